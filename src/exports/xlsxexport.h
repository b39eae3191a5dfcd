#pragma once

#include "exports/exporttable.h"
#include "exports/exportwarnings.h"
#include "exports/rowtable.h"
#include "platform/chartkinds.h"
#include "platform/result.h"

#include <QString>

namespace zks {

/// The spreadsheet chart that comes closest to a chart kind of the program (columns for a code that names none).
SheetChartKind sheetChartKindFor(qint32 chartKind);

/// Writes a workbook: the flat table (numbers as numbers, shares as percent, frozen heading row, autofilter, fitted
/// widths), a cross table of groups by second-level values with row, column and grand totals, and a native chart of
/// the cross table in the spreadsheet kind closest to the chart kind. Whole or not at all; a flat table longer than a
/// sheet (`sheetRows`, the heading among them) goes on to further sheets, a cross table wider or longer than a sheet
/// fails saying how much fits.
Result<ExportWarnings> writeXlsx(const QString& path, const ResultsDocument& results, qint64 sheetRows = SheetRowMax);

} // namespace zks
