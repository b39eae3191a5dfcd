#pragma once

#include "platform/result.h"
#include "report/shapeddata.h"
#include "selection/selectionstate.h"

#include <QString>

namespace zks {
class Suite;
}

namespace zks::batch {

/// Whether a batch run on the suite counts without writing, asked of the server once at the start: the reason the
/// result rows cannot be written (a read-only database, a login without INSERT or DELETE on temp_11004), or empty
/// when they can. A question that cannot be asked is taken as a database that can be written, whose writes then
/// say what keeps them out.
QString countOnlyReason(Suite& suite);

/// The one line a batch program prints on standard error when it counts without writing.
QString countOnlyLine(const QString& reason);

/// The report's two levels as the report reads them from this host's rows of temp_11004 (groups in the database's
/// text order, or by their sums; each group's rows in num_sid order, or by count), made from the run's results
/// without writing them.
ShapedRecordset reportRowsOfResults(const SelectionState& state, const QString& host, bool byCount);

} // namespace zks::batch
