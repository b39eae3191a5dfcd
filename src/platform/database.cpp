/*
 * Runs SQL text on one of three engines through a named Qt SQL connection and hands the rows back
 * in two ways: step by step through a Recordset, or as whole outcomes from runEach. Work that
 * depends on the engine goes to the backend chosen in DbConnection::open, while reconnecting,
 * stopping and the general statement path stay here. Single statements pass through runQuery,
 * which opens a lost connection again, adapts the text and turns a driver error into a ZksError.
 * runEach offers its list to the backend first and falls back to runQuery for each statement.
 * Connection and settings are kept between calls, so open must come before the first statement.
 */
#include "platform/database.h"

#include "platform/dbbackend.h"
#include "platform/dbfailure.h"
#include "platform/stopsignal.h"
#include "platform/zkserror.h"

#include <QAtomicInt>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>

namespace zks {
namespace {

// Qt keeps connections in a registry shared by the whole process, keyed by name, so two
// DbConnection objects must never share one. The counter gives zks_conn_0, zks_conn_1 and so on;
// relaxed order is enough because only uniqueness matters.
QAtomicInt g_connectionSerial;

std::unique_ptr<DbBackend> makeBackend(DbDriver driver)
{
    switch (driver) {
    case DbDriver::PostgreSql:
        return makePostgresBackend();
    case DbDriver::Odbc:
        return makeOdbcBackend();
    case DbDriver::Sqlite:
        break;
    }
    return makeSqliteBackend();
}

} // namespace

Result<DbDriver> driverFromName(const QString& name)
{
    // Case and outer blanks do not count: " PG " becomes "pg" and selects PostgreSQL, and a name
    // of blanks alone becomes empty and selects SQLite. The failure below quotes the name as it
    // was given.
    const QString n = name.trimmed().toLower();
    if (n == QLatin1String("postgresql") || n == QLatin1String("postgres") || n == QLatin1String("pg"))
        return DbDriver::PostgreSql;
    if (n == QLatin1String("odbc"))
        return DbDriver::Odbc;
    if (n == QLatin1String("sqlite") || n.isEmpty())
        return DbDriver::Sqlite;
    return fail(name, QStringLiteral("is no database driver (sqlite, postgresql or odbc)"));
}

// Gives a spelling that driverFromName accepts again; the aliases collapse, so "pg" comes back as
// "postgresql".
QString driverName(DbDriver driver)
{
    switch (driver) {
    case DbDriver::PostgreSql:
        return QStringLiteral("postgresql");
    case DbDriver::Odbc:
        return QStringLiteral("odbc");
    case DbDriver::Sqlite:
        break;
    }
    return QStringLiteral("sqlite");
}

DbConnection::DbConnection() : m_name(QStringLiteral("zks_conn_%1").arg(g_connectionSerial.fetchAndAddRelaxed(1))) {}

DbConnection::~DbConnection()
{
    close();
}

// Settings and backend are stored before connecting because reopen takes no arguments: every later
// reconnect uses what was stored here, even when this first attempt fails.
Result<void> DbConnection::open(const DbSettings& settings)
{
    close();
    m_settings = settings;
    m_backend = makeBackend(settings.driver);
    return reopen();
}

Result<void> DbConnection::reopen()
{
    // Cleared before the attempt, not after it. When the attempt fails, isOpen() is false, and
    // that alone makes the next statement try again.
    m_connectionLost = false;
    if (QSqlDatabase::contains(m_name)) {
        // The temporary handle is gone at the end of this statement, before the name is removed;
        // Qt requires that no handle is still in use then. The false keeps the lookup from opening
        // the connection.
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }
    if (!m_backend)
        return fail(QString(), QStringLiteral("the connection was never opened"));
    if (const Result<void> refused = m_backend->refuseBeforeOpen(m_settings); !refused)
        return refused;
    QSqlDatabase db = m_backend->addDatabase(m_name, m_settings);
    if (!db.isValid())
        return fail(QString(),
                    QStringLiteral("the Qt SQL driver for %1 is not installed").arg(driverName(m_settings.driver)));
    if (!db.open()) {
        // The driver's text is read before the backend makes its own attempt under a second name,
        // such as zks_conn_0_reads. A read-only finding replaces that text; an empty one also
        // wipes the reason left by an earlier attempt.
        const QString why = db.lastError().text().trimmed();
        m_writesRefused = m_backend->writesRefused(m_name + QStringLiteral("_reads"), m_settings);
        return fail(QString(), m_writesRefused.isEmpty() ? why : m_writesRefused);
    }
    m_writesRefused.clear();
    if (const Result<void> prepared = m_backend->prepareSession(db, m_settings); !prepared) {
        db.close();
        return prepared;
    }
    // Asked last because the answer belongs to this session: the backend may have to run
    // statements on it, and another server may answer differently after a reconnect.
    m_backslash = m_backend->backslashInLiteral(db);
    return {};
}

void DbConnection::close()
{
    // The inner block ends the life of db before removeDatabase, which must not run while a handle
    // exists. With no connection under the name nothing happens, so close may be called
    // repeatedly.
    if (QSqlDatabase::contains(m_name)) {
        {
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
}

bool DbConnection::isOpen() const
{
    return QSqlDatabase::contains(m_name) && QSqlDatabase::database(m_name, false).isOpen();
}

// The handle returned shares the connection rather than copying it, so a caller must let go of it
// before close() or a reconnect removes the name.
QSqlDatabase DbConnection::database() const
{
    return QSqlDatabase::database(m_name, false);
}

QString DbConnection::adaptSql(const QString& sql) const
{
    // A cheap test that spares most texts the regular expression. A word such as "stop" passes it
    // too, but then fails the match below and the text is returned unchanged.
    if (!sql.contains(QLatin1String("top"), Qt::CaseInsensitive))
        return sql;
    // None of the engines we reach speaks TOP; "select top N rest" becomes "select rest limit N".
    // A closing semicolon stays behind the limit.
    static const QRegularExpression top(QStringLiteral("^\\s*select\\s+top\\s+(\\d+)\\s+(.*?)(\\s*;\\s*)?$"),
                                        QRegularExpression::CaseInsensitiveOption |
                                            QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = top.match(sql);
    if (!m.hasMatch())
        return sql;
    // "select top 5 a from t order by a;" has the captures "5", "a from t order by a" and ";", and
    // becomes "select a from t order by a limit 5;". Without a semicolon the third capture is
    // empty and adds nothing.
    return QStringLiteral("select ") + m.captured(2) + QStringLiteral(" limit ") + m.captured(1) + m.captured(3);
}

void DbConnection::requireIdle() const
{
    // A handler that the window runs while a run's statements are under way must not put its own
    // statement between them.
    if (m_running || m_waiting)
        throw ZksError(ErrorNumber::Unspecified, QStringLiteral("the connection is busy with the statements of a run"));
}

void DbConnection::runEach(const QStringList& statements, const StatementDone& done,
                           const std::function<void()>& waiting, bool stopAtFailure, StopSignal* stop)
{
    requireIdle();
    // A stop passed in takes precedence over the one set for the whole connection.
    if (!stop)
        stop = m_stop;
    if (statements.isEmpty())
        return;
    // The caller's waiting function runs while the connection is marked busy.
    const std::function<void()> guardedWaiting = [&] {
        m_waiting = true;
        const auto reset = qScopeGuard([this] { m_waiting = false; });
        waiting();
    };
    // The backend gets an empty function when the caller gave none. guardedWaiting would always
    // look callable and would then call an empty function, which throws.
    const std::function<void()> noWaiting;
    if (m_backend && m_backend->isServer()) {
        // A server may have closed a connection that stood idle (a restart, an idle timeout). The
        // statements of a list travel on their own paths, which do not open it again; a query that
        // is safe to repeat finds out first and reconnects. On failure the Qt SQL path below
        // reports it for each statement.
        try {
            execute(QStringLiteral("select 1"));
        } catch (const ZksError&) {
        }
    }
    QStringList texts;
    texts.reserve(statements.size());
    for (const QString& sql : statements)
        texts << adaptSql(sql);

    DbBackend::EachRun ran = DbBackend::EachRun::NotRun;
    {
        // The mark covers the backend's run only. It has to be gone before the loop below, since
        // runQuery calls requireIdle itself and would refuse every statement.
        m_running = true;
        const auto idle = qScopeGuard([this] { m_running = false; });
        if (m_backend && isOpen())
            ran =
                m_backend->runEach(database(), texts, done, waiting ? guardedWaiting : noWaiting, stopAtFailure, stop);
    }
    if (ran == DbBackend::EachRun::ConnectionLost)
        m_connectionLost = true;
    // In both other cases the outcomes have already gone to done; going on would run the
    // statements a second time.
    if (ran != DbBackend::EachRun::NotRun)
        return;

    for (qsizetype i = 0; i < statements.size(); ++i) {
        if (stop && stop->requested())
            return;
        StatementOutcome out;
        try {
            // Takes the text as given, not the one from texts, because runQuery adapts it itself.
            QSqlQuery query = runQuery(statements.at(i));
            const int columns = query.record().count();
            while (query.next()) {
                QVariantList row;
                row.reserve(columns);
                for (int c = 0; c < columns; ++c)
                    row << query.value(c);
                out.rows << row;
            }
            // The loop also ends when a row cannot be read. Throwing here sends that case through
            // the same handler as a failed start, which drops the rows read so far.
            if (query.lastError().type() != QSqlError::NoError)
                throw ZksError(dbfailure::errorNumber(query.lastError()), dbfailure::describe(query.lastError()));
            query.finish();
        } catch (const ZksError& e) {
            out.rows.clear();
            // failed() takes 0 for success, so an error without a number needs another one to be
            // seen as a failure.
            out.errorNumber = e.number() == 0 ? ErrorNumber::Unspecified : e.number();
            out.errorDescription = e.description();
        }
        // A statement cut short by the stop ends as an error; the second check keeps that from
        // being reported as an outcome.
        if (stop && stop->requested())
            return;
        done(i, out);
        // Read after done, which may change the outcome: a callback that takes the rows away must
        // leave errorNumber as it is.
        if (stopAtFailure && out.failed())
            return;
    }
}

// The clause is simply appended, so sql must not end in a semicolon or carry a limit of its own. A
// limit of 50 and an offset of 100 add " limit 50 offset 100".
QString DbConnection::pageSql(const QString& sql, qint64 limit, qint64 offset) const
{
    // Every engine we reach (ODBC goes to PostgreSQL) reads LIMIT and OFFSET after the ORDER BY.
    return sql + QStringLiteral(" limit ") + QString::number(limit) + QStringLiteral(" offset ") +
           QString::number(offset);
}

QSqlQuery DbConnection::runQuery(const QString& sql)
{
    requireIdle();
    const QString text = adaptSql(sql);
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Checked on each pass, so a stop requested during the reconnect also prevents the repeat.
        if (m_stop && m_stop->requested())
            throw ZksError(ErrorNumber::Unspecified, QStringLiteral("the statement was cancelled"));
        if (m_connectionLost || !isOpen())
            if (const Result<void> reopened = reopen(); !reopened)
                throw ZksError(ErrorNumber::Unspecified, reopened.failure().text());
        QSqlQuery query(database());
        // Must be set before exec. Rows can then only be read front to back, which lets the driver
        // avoid keeping those already passed.
        query.setForwardOnly(true);
        bool ran = false;
        {
            // Without a stop, or with a backend that has no interrupter, the function is empty and
            // nothing is armed. The block limits the arming to exec itself.
            const std::function<void()> interrupt = m_stop ? m_backend->interrupter(database()) : nullptr;
            const StopSignal::Armed armed(interrupt ? m_stop : nullptr, interrupt);
            ran = query.exec(text);
        }
        if (ran)
            return query;
        const QSqlError error = query.lastError();
        if (m_backend->isServer() && dbfailure::isConnectionLoss(error)) {
            // A server that went away in between: a statement that is safe to repeat runs once more
            // on a new connection. Any other fails, and the next statement opens a new connection.
            if (attempt == 0 && dbfailure::isSafeToRepeat(text) && reopen())
                continue;
            // Also reached when the reconnect above failed. reopen had cleared the mark, so it is
            // set again, and the error thrown is the one that first ended the statement.
            m_connectionLost = true;
        }
        throw ZksError(dbfailure::errorNumber(error), dbfailure::describe(error));
    }
    throw ZksError(ErrorNumber::Unspecified, QStringLiteral("connection lost"));
}

QList<QStringList> DbConnection::indexColumns(const QString& table)
{
    requireIdle();
    // Unlike runQuery, a failed reconnect gives an empty list instead of an exception, so an empty
    // answer does not prove that the table has no index.
    if ((m_connectionLost || !isOpen()) && !reopen())
        return {};
    QList<QStringList> indexes = m_backend->indexColumns(database(), table);
    for (QStringList& columns : indexes)
        for (QString& column : columns)
            column = column.toLower();
    return indexes;
}

int DbConnection::columnType(const QSqlQuery& query, const QSqlField& field, int position) const
{
    return m_backend ? m_backend->columnType(query, field, position) : AdoType::Empty;
}

void DbConnection::execute(const QString& sql, int options)
{
    Q_UNUSED(options);
    QSqlQuery query = runQuery(sql);
    // Ends the result at once, so that unread rows do not keep the statement active on the
    // session; on SQLite that could hold a read lock.
    query.finish();
}

void Recordset::requireOpen() const
{
    if (!m_open)
        throw ZksError(3704, QStringLiteral("Operation is not allowed when the object is closed."));
}

void Recordset::open(const QString& sql, DbConnection& connection, int cursorType, int lockType, int options)
{
    Q_UNUSED(cursorType);
    Q_UNUSED(lockType);
    Q_UNUSED(options);
    // Closing first means that a query that fails to run leaves the recordset closed, not showing
    // the previous result.
    close();
    m_query = connection.runQuery(sql);
    m_record = m_query.record();
    const QSqlRecord& record = m_record;
    m_types.clear();
    for (int i = 0; i < record.count(); ++i) {
        const QSqlField f = record.field(i);
        int code = connection.columnType(m_query, f, i);
        // The driver's own type comes first; the Qt type of the field decides only where the
        // backend names none.
        if (code == AdoType::Empty)
            code = AdoType::fromMetaType(f.metaType());
        m_types.append(code);
    }
    m_open = true;
    fetchNext();
}

void Recordset::fetchNext()
{
    // next() answers false both at the end of the rows and when the row cannot be read; only the
    // error tells them apart, and a failed read must not pass for the end of the result.
    m_valid = m_query.next();
    if (!m_valid && m_query.lastError().isValid()) {
        // Copied before finish(), which resets the query's last error.
        const QSqlError error = m_query.lastError();
        m_query.finish();
        throw ZksError(dbfailure::errorNumber(error), dbfailure::describe(error));
    }
}

bool Recordset::eof() const
{
    requireOpen();
    return !m_valid;
}

void Recordset::moveNext()
{
    requireOpen();
    // Stepping on from the end is an error, so a reading loop has to ask eof() before each step.
    if (!m_valid)
        throw ZksError(3021, QStringLiteral("Either BOF or EOF is True, or the current record has been deleted."));
    fetchNext();
}

QVariant Recordset::field(const QString& name) const
{
    requireOpen();
    // QSqlRecord compares names without regard to case and gives the first match. The column is
    // checked before the row, so an unknown name is reported as such even for an empty result.
    const int index = m_record.indexOf(name);
    if (index < 0)
        throw ZksError(ErrorNumber::NotFound,
                       QStringLiteral("Item cannot be found in the collection corresponding to the requested name or "
                                      "ordinal."));
    if (!m_valid)
        throw ZksError(3021, QStringLiteral("Either BOF or EOF is True, or the current record has been deleted."));
    return m_query.value(index);
}

QVariant Recordset::value(int position) const
{
    requireOpen();
    if (position < 0 || position >= m_record.count())
        throw ZksError(ErrorNumber::NotFound,
                       QStringLiteral("Item cannot be found in the collection corresponding to the requested name or "
                                      "ordinal."));
    if (!m_valid)
        throw ZksError(3021, QStringLiteral("Either BOF or EOF is True, or the current record has been deleted."));
    return m_query.value(position);
}

int Recordset::position(const QString& name) const
{
    requireOpen();
    return m_record.indexOf(name);
}

int Recordset::fieldCount() const
{
    requireOpen();
    // open() adds one type for each column, so this equals the number of columns in the record,
    // also when there are no rows.
    return static_cast<int>(m_types.size());
}

QString Recordset::fieldName(int position) const
{
    requireOpen();
    if (position < 0 || position >= m_types.size())
        throw ZksError(ErrorNumber::NotFound, QStringLiteral("Field position out of range."));
    return m_record.fieldName(position);
}

int Recordset::fieldType(int position) const
{
    requireOpen();
    if (position < 0 || position >= m_types.size())
        throw ZksError(ErrorNumber::NotFound, QStringLiteral("Field position out of range."));
    return m_types.at(position);
}

void Recordset::close()
{
    m_query.finish();
    // An empty query replaces the old one so that this object no longer holds on to the
    // connection, whose name DbConnection may need to remove.
    m_query = QSqlQuery();
    m_record = QSqlRecord();
    m_types.clear();
    m_open = false;
    m_valid = false;
}

} // namespace zks
