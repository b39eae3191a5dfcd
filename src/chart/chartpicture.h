#pragma once

#include <QSize>
#include <QString>

namespace zks {

class ChartGrid;

/// Writes the chart as a PNG or SVG file (by the suffix) of `size` logical pixels; the SVG keeps it vector. False
/// with the reason in `error` when it cannot be written.
bool writeChartPicture(const QString& path, const ChartGrid& grid, const QSize& size, const QString& title,
                       QString* error);

} // namespace zks
