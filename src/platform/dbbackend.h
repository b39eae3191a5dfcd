#pragma once

#include "platform/database.h"

#include <QElapsedTimer>
#include <QSqlQuery>

#include <functional>
#include <memory>

class QSqlField;

namespace zks {

class StopSignal;

/// What one engine does its own way under DbConnection: how its Qt SQL connection is made and
/// prepared, how a list of statements travels, how a result column's type is read. DbConnection
/// keeps what all share: the connection's life, reconnecting, the Qt SQL path for statements.
class DbBackend
{
public:
    virtual ~DbBackend() = default;

    /// Adds the Qt SQL connection `name` for the settings, not yet open.
    virtual QSqlDatabase addDatabase(const QString& name, const DbSettings& settings) const = 0;
    /// Fails when the settings must not be opened at all.
    virtual Result<void> refuseBeforeOpen(const DbSettings& settings) const;
    /// Sets up a session that has just opened; fails when the database is unusable.
    virtual Result<void> prepareSession(QSqlDatabase& db, const DbSettings& settings) = 0;
    /// How the prepared session reads a backslash in a string literal.
    virtual BackslashInLiteral backslashInLiteral(QSqlDatabase& db) const;
    /// After a session that must take writes could not be opened: why, when every server that answers is one that
    /// only reads (a standby, a read-only default), so that the caller can say the database is read-only; empty
    /// when that is not what kept the session out. `name` is free for a connection of the backend's own.
    virtual QString writesRefused(const QString& name, const DbSettings& settings) const;
    /// True for a server, whose connection may be lost and opened again; false for a local file.
    virtual bool isServer() const { return true; }

    /// How runEach went in the backend's own way.
    enum class EachRun {
        NotRun,        ///< left to the Qt SQL path
        Ran,           ///< every outcome was handed to done
        ConnectionLost ///< ran, and the connection must be opened again before the next statement
    };
    /// Runs DbConnection::runEach's statements (already adapted) in the engine's own way. A stop
    /// asked for sends nothing more, interrupts the statement under way and hands done nothing more.
    virtual EachRun runEach(const QSqlDatabase& db, const QStringList& statements, const StatementDone& done,
                            const std::function<void()>& waiting, bool stopAtFailure, StopSignal* stop);

    /// What ends the statement under way on the open session from any thread (sqlite3_interrupt, a cancel
    /// request to the server); empty when the engine's statements can only be ended inside runEach.
    virtual std::function<void()> interrupter(const QSqlDatabase& db) const;

    /// The key columns of every index on the table, each in key order; empty when it has none or
    /// they cannot be read.
    virtual QList<QStringList> indexColumns(const QSqlDatabase& db, const QString& table) const = 0;

    /// The ADO code of a result column from the driver's own type; AdoType::Empty when it names none.
    virtual int columnType(const QSqlQuery& query, const QSqlField& field, int position) const = 0;
};

std::unique_ptr<DbBackend> makeSqliteBackend();
std::unique_ptr<DbBackend> makePostgresBackend();
std::unique_ptr<DbBackend> makeOdbcBackend();

/// The index columns of a query whose rows are (index name, column name) in key order.
inline QList<QStringList> indexColumnsOf(QSqlQuery& query)
{
    QList<QStringList> indexes;
    QString current;
    while (query.next()) {
        const QString index = query.value(0).toString();
        if (indexes.isEmpty() || index != current)
            indexes.append(QStringList());
        current = index;
        indexes.last() << query.value(1).toString();
    }
    return indexes;
}

/// Calls a caller's waiting function at most every `interval` while a statement is under way.
class WaitingTicker final
{
public:
    static constexpr int IntervalMs = 40;
    explicit WaitingTicker(const std::function<void()>& waiting) : m_waiting(waiting) { m_timer.start(); }
    void tick()
    {
        if (m_waiting && m_timer.elapsed() >= IntervalMs) {
            m_waiting();
            m_timer.restart();
        }
    }

private:
    const std::function<void()>& m_waiting;
    QElapsedTimer m_timer;
};

} // namespace zks
