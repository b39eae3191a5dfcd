#pragma once

#include "exports/exporttable.h"
#include "exports/workbookparts.h"
#include "platform/result.h"

#include <xlsxwriter.h>

namespace zks {

/// Adds the native chart of the cross table under it (the cross table's totals row is `totalRow`): the kind,
/// counts or each group's shares (written to a sheet of their own first), colours, title with date and axis titles
/// of the results' chart style.
Result<void> insertCrossChart(Workbook& book, const QString& path, lxw_worksheet* cross, const ResultsDocument& results,
                              lxw_row_t totalRow);

} // namespace zks
