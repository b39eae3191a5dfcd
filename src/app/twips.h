#pragma once

#include <QRect>
#include <QScreen>
#include <QWidget>

/// Places and sizes are designed in 1/1440 inch; they become pixels at the screen's logical DPI.
namespace zks::twips {

inline constexpr int PerInch = 1440;

inline int toPixels(int twips, qreal dpi)
{
    return qRound(twips * dpi / PerInch);
}

/// The logical DPI of the screen a widget is on (96 when there is no screen).
inline QPointF logicalDpi(const QWidget* widget)
{
    const QScreen* screen = widget ? widget->screen() : nullptr;
    return screen ? QPointF(screen->logicalDotsPerInchX(), screen->logicalDotsPerInchY()) : QPointF(96.0, 96.0);
}

/// A rectangle given as left, top, width and height in 1/1440 inch, in pixels.
inline QRect toPixels(int left, int top, int width, int height, QPointF dpi)
{
    return QRect(toPixels(left, dpi.x()), toPixels(top, dpi.y()), toPixels(width, dpi.x()), toPixels(height, dpi.y()));
}

/// Sets a widget's geometry from a place designed in 1/1440 inch (relative to its parent).
inline void place(QWidget* widget, int left, int top, int width, int height)
{
    widget->setGeometry(toPixels(left, top, width, height, logicalDpi(widget)));
}

} // namespace zks::twips
