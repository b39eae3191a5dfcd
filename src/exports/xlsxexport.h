#pragma once

#include "exports/exporttable.h"

#include <QColor>
#include <QList>
#include <QString>

namespace zks {

/// The spreadsheet chart that comes closest to a chart kind of the program; combinations of bars and lines become
/// columns, steps become lines.
enum class SheetChartKind { Column, Line, Area, Pie, Scatter };
SheetChartKind sheetChartKindFor(qint32 chartKind);

/// How the workbook's chart is drawn.
struct SheetChartStyle
{
    qint32 kind = 1;       ///< the program's chart kind
    bool shares = false;   ///< each value's share of its group (a share table under the cross table) or its count
    QList<QColor> colours; ///< per second-level value in the cross table's order; the spreadsheet's own past the end
    QString date;          ///< after the title, e.g. "2026-12-25"
    QString valueTitle;    ///< the value axis' title; the category axis takes the first level's heading
};

/// Writes a workbook: the flat table (numbers as numbers, shares as percent, frozen heading row, autofilter, fitted
/// widths), a cross table of groups by second-level values with row, column and grand totals, and a native chart of
/// the cross table in the spreadsheet kind closest to `chartKind`. False with the reason in `error` when the file
/// cannot be written.
bool writeXlsx(const QString& path, const ExportTable& table, const ExportTexts& texts, qint32 chartKind,
               QString* error);
/// The same with the chart drawn as `chart` asks: kind, counts or shares, colours, title with date, axis titles.
bool writeXlsx(const QString& path, const ExportTable& table, const ExportTexts& texts, const SheetChartStyle& chart,
               QString* error);

} // namespace zks
