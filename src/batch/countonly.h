#pragma once

#include "platform/result.h"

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

} // namespace zks::batch
