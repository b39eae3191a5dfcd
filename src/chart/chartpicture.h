#pragma once

#include "exports/picturefile.h"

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

/// The chart under its heading as a picture of `size` logical pixels for the export formats (an SVG keeps it
/// vector), titled with the heading's title; it refers to the grid, which must outlive it.
PictureDocument chartPicture(const ChartGrid& grid, const QSize& size, const ChartHeading& heading);

} // namespace zks
