/*
 * Finds out whether a batch run has to count without writing its rows; a failed query is logged
 * and gives an empty reason, the same answer as "can be written".
 */
#include "batch/countonly.h"

#include "engine/resultaccess.h"
#include "services/env.h"
#include "suite/suite.h"

namespace zks::batch {

QString countOnlyReason(Suite& suite)
{
    const Result<QString> refusal = resultRowsRefusal(suite.env().Conn());
    if (!refusal) {
        suite.env().WriteLog(1, QStringLiteral("zks_batch-countOnlyReason"), refusal.failure().text());
        return {};
    }
    return *refusal;
}

QString countOnlyLine(const QString& reason)
{
    return QStringLiteral("counting without writing the result rows: %1").arg(reason);
}

} // namespace zks::batch
