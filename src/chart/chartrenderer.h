#pragma once

#include <QImage>
#include <QRectF>
#include <QSize>

class QPainter;

namespace zks {

class ChartGrid;

/// Draws the chart in its kind onto a painter, filling `rect` (in the painter's coordinates):
/// backdrop, plot with category labels and a value axis, and a legend of the series at the right.
void paintChart(QPainter& painter, const ChartGrid& grid, const QRectF& rect);

/// The chart as a picture of `size` logical pixels with `scale` image pixels per logical pixel.
QImage renderChart(const ChartGrid& grid, const QSize& size, qreal scale = 1.0);

} // namespace zks
