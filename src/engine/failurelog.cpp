/*
 * Writes a message when first added, counts its repeats, and reports totals on flush.
 */
#include "engine/failurelog.h"

namespace zks {

void FailureLog::add(const QString& message)
{
    qint64& seen = m_seen[message];
    if (++seen == 1) {
        m_order << message;
        m_write(message);
    }
}

void FailureLog::flush()
{
    for (const QString& message : std::as_const(m_order)) {
        const qint64 seen = m_seen.value(message);
        // The count includes the first writing, so 1 leaves nothing to add.
        if (seen > 1)
            m_write(QStringLiteral("%1 (%2 times in this run)").arg(message).arg(seen));
    }
    // Keeps the destructor's flush() from writing these totals again.
    m_order.clear();
    m_seen.clear();
}

} // namespace zks
