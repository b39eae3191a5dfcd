#pragma once

#include "exports/workbookparts.h"
#include "exports/xlsxexport.h"

#include <xlsxwriter.h>

namespace zks {

/// Adds the native chart of the cross table under it (the cross table's totals row is `totalRow`): the kind, counts
/// or each group's shares (written to a sheet of their own first), colours, title with date and axis titles of `style`.
/// `utf8` keeps the texts handed to the library until the workbook is closed.
void insertCrossChart(lxw_workbook* book, lxw_worksheet* cross, const QString& crossName, const ExportTable& table,
                      const ExportTexts& texts, const SheetChartStyle& style, lxw_row_t totalRow, Utf8Texts& utf8);

} // namespace zks
