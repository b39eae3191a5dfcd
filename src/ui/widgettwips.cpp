/*
 * Sets widget geometry from lengths in 1/1440 inch; at 96 DPI, 1440 units are 96 pixels.
 */
#include "ui/widgettwips.h"

#include <QScreen>
#include <QWidget>

namespace zks::twips {

QPointF logicalDpi(const QWidget* widget)
{
    // A null widget also gets 96 DPI.
    const QScreen* screen = widget ? widget->screen() : nullptr;
    return screen ? QPointF(screen->logicalDotsPerInchX(), screen->logicalDotsPerInchY()) : QPointF(96.0, 96.0);
}

void place(QWidget* widget, int left, int top, int width, int height)
{
    widget->setGeometry(toPixels(left, top, width, height, logicalDpi(widget)));
}

} // namespace zks::twips
