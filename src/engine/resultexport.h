#pragma once

#include "exports/exporttable.h"
#include "selection/selectionstate.h"

#include <QHash>

#include <utility>

namespace zks {

/// True when the results carry a running total: the first field is grouped by a period or band.
bool hasRunningTotal(const SelectionState& state);

/// The counted groups' indexes in the order of their entries: a period's or band's Id is its place.
QList<qsizetype> countedInEntryOrder(const SelectionState& state);

/// Each counted group's running total of its group total over the counted groups in the order of their entries, by
/// the group's text, as the report's group lines and the web table show it; empty when hasRunningTotal() is false.
QHash<QString, qint64> groupRunningTotals(const SelectionState& state);

/// The last run's results as the exports write them: one cell per row the run writes to temp_11004, groups in the
/// order they were counted, each group's cells largest first by its own counts where the run orders by count,
/// every second-level value as a column (in one order for all groups), the run's group and grand totals, and
/// each cell's running total (in the entries' order) where the first field is grouped by a period or band.
ExportTable exportTableOf(const SelectionState& state);

/// The table with each cell's count in a compared snapshot, by group and value (0 for a cell it lacks).
ExportTable withCountsThen(const ExportTable& table, const QHash<std::pair<QString, QString>, qint64>& countsThen);

} // namespace zks
