#pragma once

#include <QImage>
#include <QList>
#include <QPainterPath>
#include <QRectF>
#include <QSize>

#include <optional>

class QPainter;

namespace zks {

class ChartGrid;

/// Where a cell of the grid was drawn: its bar, point, band or slice, in the painter's coordinates.
struct ChartCellArea
{
    QPainterPath area;
    int category = 0; ///< the grid's row, from 0
    int series = 0;   ///< the grid's column, from 0
};

/// Draws the chart in its kind onto a painter, filling `rect` (in the painter's coordinates):
/// backdrop, plot with category labels and a value axis, and a legend of the series at the right.
/// `areas`, when given, receives where each cell was drawn, in drawing order.
void paintChart(QPainter& painter, const ChartGrid& grid, const QRectF& rect, QList<ChartCellArea>* areas = nullptr);

/// The cell drawn at a point: the last drawn of the areas that hold it; nullopt when none does.
std::optional<ChartCellArea> cellAreaAt(const QList<ChartCellArea>& areas, const QPointF& point);

/// The chart as a picture of `size` logical pixels with `scale` image pixels per logical pixel.
QImage renderChart(const ChartGrid& grid, const QSize& size, qreal scale = 1.0);

} // namespace zks
