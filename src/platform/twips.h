#pragma once

#include <QPointF>
#include <QRect>

/// Places and sizes are designed in 1/1440 inch; on screen they become pixels at the screen's logical DPI.
namespace zks::twips {

inline constexpr int PerInch = 1440;
/// A typographic point (1/72 inch).
inline constexpr int PerPoint = PerInch / 72;

/// 1/1440 inch to pixels at `dpi`, to the nearest pixel.
int toPixels(int twips, qreal dpi);

/// Pixels at `dpi` back to 1/1440 inch, to the nearest unit.
int fromPixels(int pixels, qreal dpi);

/// A rectangle given as left, top, width and height in 1/1440 inch, in pixels.
QRect toPixels(int left, int top, int width, int height, QPointF dpi);

} // namespace zks::twips
