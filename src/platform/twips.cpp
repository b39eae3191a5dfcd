/*
 * Scales between 1/1440 inch and pixels in floating point before rounding; at 96 dpi, 1440 units
 * become 96 pixels.
 */
#include "platform/twips.h"

namespace zks::twips {

int toPixels(int twips, qreal dpi)
{
    return qRound(twips * dpi / PerInch);
}

int fromPixels(int pixels, qreal dpi)
{
    return qRound(pixels * PerInch / dpi);
}

QRect toPixels(int left, int top, int width, int height, QPointF dpi)
{
    return QRect(toPixels(left, dpi.x()), toPixels(top, dpi.y()), toPixels(width, dpi.x()), toPixels(height, dpi.y()));
}

} // namespace zks::twips
