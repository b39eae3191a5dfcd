#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>

namespace zks {

/// The failures of one run, written to the suite log once each: the first time a message comes it
/// is written at once; when the same message comes again, the repeats are only counted, and one
/// more entry at the end of the run says how often it came. A server that goes away during a run
/// so leaves two lines, not one per statement.
class FailureLog final
{
public:
    using Write = std::function<void(const QString& message)>;
    explicit FailureLog(Write write) : m_write(std::move(write)) {}
    ~FailureLog() { flush(); }
    Q_DISABLE_COPY_MOVE(FailureLog)

    void add(const QString& message);
    /// Writes the counts of the messages that came more than once, and forgets them all.
    void flush();

private:
    Write m_write;
    QStringList m_order;           ///< the messages in the order they first came
    QHash<QString, qint64> m_seen; ///< how often each came
};

} // namespace zks
