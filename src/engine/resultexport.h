#pragma once

#include "exports/exporttable.h"
#include "selection/selectionstate.h"

namespace zks {

/// The last run's results as the exports write them: one cell per row the run writes to temp_11004, groups in the
/// order they were counted, every second-level value as a column, the run's group and grand totals.
ExportTable exportTableOf(const SelectionState& state);

} // namespace zks
