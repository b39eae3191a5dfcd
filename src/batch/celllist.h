#pragma once

#include "batch/batchrun.h"
#include "platform/result.h"
#include "selection/selectionstate.h"

#include <QString>

namespace zks {
class Suite;
}

/// The values of a pair loaded for the sample list of one of its cells, without counting the statistic: the list's
/// statement is the cell's own condition (cellSamples()), so its cost is that of the cell's samples, whatever the
/// rest of the pair holds.
namespace zks::batch {

/// Loads the values of the two fields (by their pickers' texts) under the filters and picks the groups to count,
/// as runStatistics() does before its counting, and counts nothing. The hooks' prepare and chooseGroups are those
/// of a run; a message of a load fails it as it fails a run.
Result<SelectionState> loadPairValues(Suite& suite, const QString& firstField, const QString& secondField,
                                      const RunHooks& hooks = {});

} // namespace zks::batch
