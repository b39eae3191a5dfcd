#pragma once

#include "batch/batchrun.h"
#include "engine/samplelist.h"
#include "platform/result.h"
#include "selection/selectionstate.h"

#include <QString>

namespace zks {
class Suite;
}

/// The sample list of one cell of a statistic, made without counting the statistic: the list's statement is the
/// cell's own condition, so its cost is that of the cell's samples, whatever the rest of the pair holds.
namespace zks::batch {

/// Loads the values of the two fields (by their pickers' texts) under the filters and picks the groups to count,
/// as runStatistics() does before its counting, and counts nothing. The hooks' prepare and chooseGroups are those
/// of a run; a message of a load fails it as it fails a run.
Result<SelectionState> loadPairValues(Suite& suite, const QString& firstField, const QString& secondField,
                                      const RunHooks& hooks = {});

/// The list of a cell of a loaded or counted state and what names it.
struct CellListing
{
    SampleListQuery query;
    QString subject; ///< "group / value", as the list's window and files name the cell
};

/// The statement of the list of the cell that `cell` names (findCell()); a failure says why, `cell` its what.
/// Throws ZksError when the columns of sample_info cannot be read.
Result<CellListing> cellListing(Suite& suite, const SelectionState& state, const QString& cell);

} // namespace zks::batch
