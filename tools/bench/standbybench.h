#pragma once

#include <QString>
#include <QStringList>

namespace zks::bench {

/// The grouped count beyond one server: a PostgreSQL primary, its streaming hot standby and a connection pooler in
/// front of the primary in session and in transaction pooling, each started by the benchmark for this part on
/// loopback ports and ended after it. On each, the program's run without a row written (as on a standby) of the
/// numbers pair by the grouped method, beside its bare GROUP BY through libpq on the same server or pooler,
/// printed; the standby beside the primary and the pooler beside the direct connection go to the summary.
void benchStandby(qint64 rows, int rounds, QStringList& summary);

} // namespace zks::bench
