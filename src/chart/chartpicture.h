#pragma once

#include "chart/chartdrawing.h"
#include "chart/chartgrid.h"
#include "exports/exporttable.h"
#include "exports/picturefile.h"

#include <QRectF>
#include <QSize>
#include <QString>

class QPainter;

namespace zks {

class SuiteLibs;
struct SelectionState;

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

/// A caption of one of the chart window's controls ("zk_statpic.<control>.Caption") without its access key, for
/// the words an exported chart carries.
QString statpicCaption(SuiteLibs& libs, const char* control, const char* fallbackUtf8);

/// The value axis' title: what the values are ("样品数", or "组内占比 (%)" for the shares within each group).
QString chartValueTitle(SuiteLibs& libs, ChartValues values);

/// The statistics chart as an exported picture shows it, with the heading above it.
struct ExportedChart
{
    ChartGrid grid;
    ChartHeading heading;
};

/// Draws the results of `state` as chart `kind` for a picture file or a page: a white backdrop, the first field's
/// label and the value axis' title on the axes, under the chart window's title with the filters in words and the
/// date line. Throws ZksError as drawStatisticsChart() does.
ExportedChart exportedChart(SuiteLibs& libs, SelectionState state, qint32 kind, const QString& firstLabel,
                            const QString& secondLabel, const QString& filterWords, ChartValues values,
                            const QString& date);

/// The workbook's chart in the chart window's style: counts or shares, the second-level values' colours as the
/// state has them, the date and the value axis' title.
SheetChartStyle sheetChartStyle(SuiteLibs& libs, const SelectionState& state, const QString& secondLabel,
                                ChartValues values, const QString& date);

} // namespace zks
