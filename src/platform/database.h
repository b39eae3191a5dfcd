#pragma once

#include "platform/adotype.h"
#include "platform/dbservers.h"
#include "platform/result.h"
#include "platform/sqlliteral.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

namespace zks {

enum class DbDriver { Sqlite, PostgreSql, Odbc };

/// Where the suite database is and how to log in; read from "\etc\zksamples.ini" by Env.
struct DbSettings
{
    DbDriver driver = DbDriver::Sqlite;
    QString database; // SQLite: file path; PostgreSQL: database name
    QString host;     ///< PostgreSQL: one host, or several separated by commas (setServers())
    int port = 5432;
    QString dsn; // ODBC data source name
    QString user;
    QString password;
    int busyTimeoutMs = 5000;
    QList<int> ports = {}; ///< PostgreSQL: one port for each host when they differ; empty: every host on `port`
    TargetSession targetSession = TargetSession::Any; ///< which of several servers a session takes
};

/// The driver a name of the settings file stands for ("sqlite", "postgresql", "odbc"; empty for SQLite);
/// a name it does not know fails.
Result<DbDriver> driverFromName(const QString& name);
QString driverName(DbDriver driver);

/// A text value that SQLite holds as bytes no QString carries back unchanged (bytes that are not UTF-8,
/// a NUL): the bytes as stored. DbConnection::runEach gives it in place of a QString, so that such a
/// value can be told apart from others and compared as stored.
struct UndecodedText
{
    QByteArray bytes;
    bool operator==(const UndecodedText&) const = default;
};

/// What one statement of DbConnection::runEach gave: its rows, or the failure of that statement alone.
struct StatementOutcome
{
    /// Every row, values in column order; a null QVariant for NULL, an UndecodedText for a text SQLite
    /// cannot give as UTF-8.
    QList<QVariantList> rows;
    qint32 errorNumber = 0; ///< 0 when the statement ran
    QString errorDescription;
    bool failed() const { return errorNumber != 0; }
};

/// Hears of each statement of DbConnection::runEach by its position in the list.
using StatementDone = std::function<void(qsizetype, StatementOutcome&)>;

class DbBackend;
class StopSignal;

/// The open connection to the suite database. Statements run exactly as given, apart from the one
/// dialect adaptation in adaptSql(). A connection lost to the server is opened again: a query or a
/// deletion that meets the loss runs once more on the new connection; any other statement fails,
/// since the server may have carried it out before it went away, and the next statement reconnects.
class DbConnection final
{
public:
    DbConnection();
    ~DbConnection();
    Q_DISABLE_COPY_MOVE(DbConnection)

    /// Opens the connection; a failure says why (and never holds the password).
    /// An SQLite file must exist and be a database: it is never created here.
    Result<void> open(const DbSettings& settings);
    void close();
    bool isOpen() const;
    DbDriver driver() const { return m_settings.driver; }
    const DbSettings& settings() const { return m_settings; }

    /// Runs a statement whose rows are discarded (options -1). Throws ZksError on failure.
    void execute(const QString& sql, int options = -1);

    /// Rewrites "select top N ..." for engines without TOP; every other text is returned unchanged.
    QString adaptSql(const QString& sql) const;

    /// One page of an ordered query: at most `limit` rows from row `offset` (counted from 0) on.
    QString pageSql(const QString& sql, qint64 limit, qint64 offset) const;

    /// Prepares and runs a query for a Recordset; throws ZksError on failure.
    QSqlQuery runQuery(const QString& sql);
    /// The key columns of every index on the table, each in key order (names in lower case); empty
    /// when it has none or they cannot be read.
    QList<QStringList> indexColumns(const QString& table);
    /// The ADO code of a column of a query of this connection from the driver's own type;
    /// AdoType::Empty when the driver names none.
    int columnType(const QSqlQuery& query, const QSqlField& field, int position) const;

    /// Runs the statements in order, each on its own with a failure of its own, outside any
    /// transaction (each one commits by itself), and calls done with each one's outcome as soon as it
    /// has come back. On PostgreSQL they travel in libpq's pipeline mode, a sync point after each,
    /// so that the whole list costs about one round trip. While a statement is under way, waiting is
    /// called every few tens of milliseconds (through ODBC only with a stop given).
    /// With stopAtFailure no statement is sent after one has failed; on PostgreSQL those already on
    /// their way still run, and done hears of them.
    /// With a stop given, a request to stop sends no further statement, interrupts the one under way
    /// (sqlite3_interrupt, a cancel request to the server, SQLCancel) and done hears of nothing more.
    /// Through ODBC a statement then runs on a thread of its own, so that waiting is called there too.
    void runEach(const QStringList& statements, const StatementDone& done, const std::function<void()>& waiting = {},
                 bool stopAtFailure = false, StopSignal* stop = nullptr);

    QSqlDatabase database() const;

    /// A stop that ends every statement of this connection, not only runEach's: while it is set, a request
    /// interrupts the query under way with the engine's own cancel (sqlite3_interrupt, a cancel request to the
    /// server; through ODBC only runEach's), and no further statement is sent until it is reset. Null: none.
    void setStop(StopSignal* stop) { m_stop = stop; }
    StopSignal* stop() const { return m_stop; }
    /// True when the server went away or could not be reached again: the next statement tries to reconnect.
    bool isLost() const { return m_connectionLost || (m_backend && !isOpen()); }
    /// Why the last attempt to open a session that takes writes failed where servers answered that only read
    /// ("the database is read-only: ..."); empty when the session is open or failed for another reason.
    QString writesRefused() const { return m_writesRefused; }

    /// How the server of this session reads a backslash in a string literal. Every PostgreSQL
    /// session, direct or through ODBC, turns standard_conforming_strings on when it connects; this
    /// says Escape where the server kept it off, so that literals double their backslashes too.
    BackslashInLiteral backslashInLiteral() const { return m_backslash; }

private:
    Result<void> reopen();
    void requireIdle() const;
    QString m_name;
    std::unique_ptr<DbBackend> m_backend;
    bool m_connectionLost = false;
    DbSettings m_settings;
    bool m_running = false; ///< runEach's statements are under way
    bool m_waiting = false; ///< runEach is in its caller's waiting function
    StopSignal* m_stop = nullptr;
    BackslashInLiteral m_backslash = BackslashInLiteral::Literal;
    QString m_writesRefused;
};

/// A static, read-only result read front to back, closed before the next one is opened.
class Recordset final
{
public:
    enum CursorType { adOpenStatic = 3 };
    enum LockType { adLockReadOnly = 1 };

    Recordset() = default;
    ~Recordset() = default;
    Q_DISABLE_COPY_MOVE(Recordset)

    /// Opens the query, positioned on the first row. Throws ZksError on failure, also when the first
    /// row cannot be read.
    void open(const QString& sql, DbConnection& connection, int cursorType = adOpenStatic,
              int lockType = adLockReadOnly, int options = -1);
    bool isOpen() const { return m_open; }
    /// True when no current row is left; at once for an empty result.
    bool eof() const;
    /// Moves to the following row. Throws ZksError when the row cannot be read, which is not the end.
    void moveNext();
    /// The value of the named column in the current row; a null QVariant for NULL. Throws when
    /// there is no such column or no current row.
    QVariant field(const QString& name) const;
    /// The same by the column's position (from 0), for a reader that looks its columns up once.
    QVariant value(int position) const;
    /// The position of the named column; -1 when there is none.
    int position(const QString& name) const;
    int fieldCount() const;
    QString fieldName(int position) const;
    /// The column's ADO data-type code, from the driver's own column type.
    int fieldType(int position) const;
    void close();

private:
    void requireOpen() const;
    void fetchNext();
    QSqlQuery m_query;
    QSqlRecord m_record; // the columns, read once at open
    QList<int> m_types;
    bool m_open = false;
    bool m_valid = false;
};

} // namespace zks
