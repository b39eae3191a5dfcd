#pragma once

#include <QRectF>
#include <QSize>
#include <QString>

class QPainter;

namespace zks {

class ChartGrid;

/// What a saved picture of the chart carries above it: the title and the date line ("统计日期：2026-12-25").
struct ChartHeading
{
    QString title;
    QString date;
};

/// The date line of a heading: the caption of the date and the date, a space between them unless the caption ends in a
/// full-width colon ("统计日期：2026-12-25", "Date: 2026-12-25").
QString chartDateLine(const QString& caption, const QString& date);

/// Draws the heading (title centred, date line under it at the left) at the top of `rect` and the chart under it.
void paintHeadedChart(QPainter& painter, const ChartGrid& grid, const QRectF& rect, const ChartHeading& heading);

/// Writes the chart with its heading as a PNG or SVG file (by the suffix) of `size` logical pixels; the SVG keeps it
/// vector. False with the reason in `error` when it cannot be written.
bool writeChartPicture(const QString& path, const ChartGrid& grid, const QSize& size, const ChartHeading& heading,
                       QString* error);

} // namespace zks
