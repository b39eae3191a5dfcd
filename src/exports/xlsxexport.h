#pragma once

#include "exports/exporttable.h"
#include "platform/chartkinds.h"

#include <QString>

namespace zks {

/// The spreadsheet chart that comes closest to a chart kind of the program (columns for a code that names none).
SheetChartKind sheetChartKindFor(qint32 chartKind);

/// Writes a workbook: the flat table (numbers as numbers, shares as percent, frozen heading row, autofilter, fitted
/// widths), a cross table of groups by second-level values with row, column and grand totals, and a native chart of
/// the cross table in the spreadsheet kind closest to `chartKind`. False with the reason in `error` when the file
/// cannot be written.
bool writeXlsx(const QString& path, const ExportTable& table, const ExportTexts& texts, qint32 chartKind,
               QString* error);

} // namespace zks
