#include "platform/twips.h"

#include <QScreen>
#include <QWidget>

namespace zks::twips {

int toPixels(int twips, qreal dpi)
{
    return qRound(twips * dpi / PerInch);
}

int fromPixels(int pixels, qreal dpi)
{
    return qRound(pixels * PerInch / dpi);
}

QPointF logicalDpi(const QWidget* widget)
{
    const QScreen* screen = widget ? widget->screen() : nullptr;
    return screen ? QPointF(screen->logicalDotsPerInchX(), screen->logicalDotsPerInchY()) : QPointF(96.0, 96.0);
}

QRect toPixels(int left, int top, int width, int height, QPointF dpi)
{
    return QRect(toPixels(left, dpi.x()), toPixels(top, dpi.y()), toPixels(width, dpi.x()), toPixels(height, dpi.y()));
}

void place(QWidget* widget, int left, int top, int width, int height)
{
    widget->setGeometry(toPixels(left, top, width, height, logicalDpi(widget)));
}

} // namespace zks::twips
