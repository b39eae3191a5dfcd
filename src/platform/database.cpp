#include "platform/database.h"

#include "platform/zkserror.h"

#include <QAtomicInt>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>
#include <QSqlResult>

#include <cerrno>
#include <libpq-fe.h>
#include <poll.h>
#include <sql.h>
#include <sqlext.h>
#include <sqlite3.h>

namespace zks {
namespace {

QAtomicInt g_connectionSerial;

qint32 errorNumber(const QString& native, const QString& text)
{
    if (native == QLatin1String("42P01") || native == QLatin1String("42S02") ||
        text.contains(QLatin1String("no such table"), Qt::CaseInsensitive) ||
        (text.contains(QLatin1String("relation"), Qt::CaseInsensitive) &&
         text.contains(QLatin1String("does not exist"), Qt::CaseInsensitive)))
        return ErrorNumber::TableNotFound;
    if (native.startsWith(QLatin1String("42")) || text.contains(QLatin1String("syntax error"), Qt::CaseInsensitive))
        return ErrorNumber::SyntaxError;
    return ErrorNumber::Unspecified;
}

qint32 errorNumber(const QSqlError& error)
{
    return errorNumber(error.nativeErrorCode(), error.text());
}

QString describe(const QSqlError& error)
{
    QString text = error.databaseText().trimmed();
    if (text.isEmpty())
        text = error.text().trimmed();
    return text;
}

bool isConnectionLoss(const QSqlError& error)
{
    if (error.type() == QSqlError::ConnectionError)
        return true;
    const QString text = error.text();
    return text.contains(QLatin1String("server closed the connection"), Qt::CaseInsensitive) ||
           text.contains(QLatin1String("no connection to the server"), Qt::CaseInsensitive) ||
           text.contains(QLatin1String("terminating connection"), Qt::CaseInsensitive) ||
           text.contains(QLatin1String("connection not open"), Qt::CaseInsensitive) ||
           text.contains(QLatin1String("could not send data"), Qt::CaseInsensitive) ||
           error.nativeErrorCode().startsWith(QLatin1String("08"));
}

// A query or a deletion leaves the data as it was when it runs a second time. Anything else (an
// insert above all) may already have been carried out by a server that died before it answered.
bool isSafeToRepeat(const QString& sql)
{
    static const QRegularExpression firstWord(QStringLiteral("^\\s*([A-Za-z]+)"));
    const QString word = firstWord.match(sql).captured(1);
    return word.compare(QLatin1String("select"), Qt::CaseInsensitive) == 0 ||
           word.compare(QLatin1String("delete"), Qt::CaseInsensitive) == 0;
}

// The data source's own name of a result column's type ("varchar", "int4", "timestamp"); empty when
// the driver names none. Read from the described result, so it costs no round trip to the server.
QString odbcTypeName(SQLHSTMT stmt, int position)
{
    static_assert(sizeof(SQLWCHAR) == sizeof(char16_t));
    SQLWCHAR name[64] = {};
    SQLSMALLINT bytes = 0;
    const SQLRETURN r = SQLColAttributeW(stmt, static_cast<SQLUSMALLINT>(position + 1), SQL_DESC_TYPE_NAME, name,
                                         sizeof name, &bytes, nullptr);
    if (!SQL_SUCCEEDED(r) || bytes <= 0)
        return {};
    const qsizetype length = qMin<qsizetype>(bytes / qsizetype(sizeof(SQLWCHAR)), std::size(name) - 1);
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(name), length);
}

// How often a statement that takes its time lets the caller look after its window.
constexpr int WaitingIntervalMs = 40;

/// Calls the waiting function at most every WaitingIntervalMs.
class WaitingTicker final
{
public:
    explicit WaitingTicker(const std::function<void()>& waiting) : m_waiting(waiting) { m_timer.start(); }
    void tick()
    {
        if (m_waiting && m_timer.elapsed() >= WaitingIntervalMs) {
            m_waiting();
            m_timer.restart();
        }
    }
    static int sqliteProgress(void* ticker)
    {
        static_cast<WaitingTicker*>(ticker)->tick();
        return 0; // go on with the statement
    }

private:
    const std::function<void()>& m_waiting;
    QElapsedTimer m_timer;
};

template <typename Handle> Handle* driverHandle(const QSqlDatabase& db, const char* typeName)
{
    if (!db.isValid() || !db.driver())
        return nullptr;
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), typeName) != 0)
        return nullptr;
    return *static_cast<Handle* const*>(handle.constData());
}

/// A PostgreSQL value of the text format as the Qt driver would give it.
QVariant pgValue(const PGresult* result, int row, int column)
{
    if (PQgetisnull(result, row, column))
        return QVariant();
    const char* text = PQgetvalue(result, row, column);
    switch (PQftype(result, column)) {
    case 20: // int8
    case 21: // int2
    case 23: // int4
        return QVariant(QByteArray(text).toLongLong());
    case 700:  // float4
    case 701:  // float8
    case 1700: // numeric
        return QVariant(QByteArray(text).toDouble());
    default:
        return QVariant(QString::fromUtf8(text));
    }
}

void setPgFailure(StatementOutcome& out, const PGresult* result, PGconn* pg)
{
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    const char* primary = result ? PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    QString text = QString::fromUtf8(primary ? primary : PQerrorMessage(pg)).trimmed();
    if (text.isEmpty())
        text = QStringLiteral("the statement failed");
    out.errorNumber = errorNumber(QString::fromLatin1(state ? state : ""), text);
    out.errorDescription = text;
}

/// Waits until libpq has a result ready, calling the ticker meanwhile; false when the connection broke.
bool waitForPgResult(PGconn* pg, WaitingTicker& ticker)
{
    while (PQisBusy(pg)) {
        pollfd fd{PQsocket(pg), POLLIN, 0};
        if (poll(&fd, 1, WaitingIntervalMs) < 0 && errno != EINTR)
            return false;
        if (PQconsumeInput(pg) == 0)
            return false;
        ticker.tick();
    }
    return true;
}

/// Reads the results of one pipelined statement up to and including its sync point; false when
/// the connection broke (out then holds that failure).
bool readPipelined(PGconn* pg, StatementOutcome& out, WaitingTicker& ticker)
{
    for (;;) {
        if (!waitForPgResult(pg, ticker)) {
            setPgFailure(out, nullptr, pg);
            return false;
        }
        PGresult* result = PQgetResult(pg);
        if (!result) {
            // The end of the statement's results; its sync point comes next. A connection that broke
            // meanwhile has nothing more to give.
            if (PQstatus(pg) != CONNECTION_OK) {
                if (!out.failed())
                    setPgFailure(out, nullptr, pg);
                return false;
            }
            continue;
        }
        const ExecStatusType status = PQresultStatus(result);
        if (status == PGRES_PIPELINE_SYNC) {
            PQclear(result);
            return true;
        }
        // The rows may come one result each (the Qt driver reads in single-row mode), ended by an empty result.
        if (status == PGRES_TUPLES_OK || status == PGRES_SINGLE_TUPLE) {
            const int rows = PQntuples(result);
            const int columns = PQnfields(result);
            out.rows.reserve(rows);
            for (int r = 0; r < rows; ++r) {
                QVariantList row;
                row.reserve(columns);
                for (int c = 0; c < columns; ++c)
                    row << pgValue(result, r, c);
                out.rows << row;
            }
        } else if (status != PGRES_COMMAND_OK && status != PGRES_EMPTY_QUERY && !out.failed()) {
            setPgFailure(out, result, pg);
        }
        PQclear(result);
    }
}

/// A SQLite value as the Qt driver gives it.
QVariant sqliteValue(sqlite3_stmt* stmt, int column)
{
    switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_INTEGER:
        return QVariant(static_cast<qlonglong>(sqlite3_column_int64(stmt, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(stmt, column));
    case SQLITE_NULL:
        return QVariant();
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char*>(sqlite3_column_blob(stmt, column)),
                                   sqlite3_column_bytes(stmt, column)));
    default: {
        const char* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
        const QByteArrayView bytes(text, sqlite3_column_bytes(stmt, column));
        // An older program may have written its own code page, and a NUL cuts a statement's text:
        // such a value stays bytes, so that it can be counted as stored.
        if (!bytes.isValidUtf8() || bytes.contains('\0'))
            return QVariant::fromValue(UndecodedText{bytes.toByteArray()});
        return QVariant(QString::fromUtf8(bytes));
    }
    }
}

/// Runs one statement on the SQLite connection itself and reads every row into out.
void runOnSqlite(sqlite3* lite, const QByteArray& sql, StatementOutcome& out)
{
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(lite, sql.constData(), static_cast<int>(sql.size()), &stmt, nullptr);
    if (rc == SQLITE_OK && stmt) {
        const int columns = sqlite3_column_count(stmt);
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            QVariantList row;
            row.reserve(columns);
            for (int c = 0; c < columns; ++c)
                row << sqliteValue(stmt, c);
            out.rows << row;
        }
    }
    if (rc != SQLITE_OK && rc != SQLITE_DONE) {
        const QString text = QString::fromUtf8(sqlite3_errmsg(lite));
        out.rows.clear();
        out.errorNumber = errorNumber(QString(), text);
        out.errorDescription = text;
    }
    sqlite3_finalize(stmt);
}

} // namespace

DbDriver driverFromName(const QString& name, bool* ok)
{
    const QString n = name.trimmed().toLower();
    bool known = true;
    DbDriver driver = DbDriver::Sqlite;
    if (n == QLatin1String("postgresql") || n == QLatin1String("postgres") || n == QLatin1String("pg"))
        driver = DbDriver::PostgreSql;
    else if (n == QLatin1String("odbc"))
        driver = DbDriver::Odbc;
    else if (n != QLatin1String("sqlite") && !n.isEmpty())
        known = false;
    if (ok)
        *ok = known;
    return driver;
}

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

namespace AdoType {

int fromDeclaredType(const QString& declared)
{
    QString t = declared.trimmed().toUpper();
    const qsizetype paren = t.indexOf(QLatin1Char('('));
    if (paren >= 0)
        t = t.left(paren).trimmed();
    if (t == QLatin1String("INT") || t == QLatin1String("INTEGER") || t == QLatin1String("INT4") ||
        t == QLatin1String("LONG"))
        return Integer;
    if (t == QLatin1String("SMALLINT") || t == QLatin1String("INT2"))
        return SmallInt;
    if (t == QLatin1String("TINYINT"))
        return TinyInt;
    if (t == QLatin1String("BIGINT") || t == QLatin1String("INT8"))
        return BigInt;
    if (t == QLatin1String("REAL") || t == QLatin1String("FLOAT4"))
        return Single;
    if (t == QLatin1String("FLOAT") || t == QLatin1String("DOUBLE") || t == QLatin1String("DOUBLE PRECISION") ||
        t == QLatin1String("FLOAT8"))
        return Double;
    if (t == QLatin1String("NUMERIC") || t == QLatin1String("DECIMAL") || t == QLatin1String("MONEY"))
        return Numeric;
    if (t == QLatin1String("BIT") || t == QLatin1String("BOOLEAN") || t == QLatin1String("BOOL"))
        return Boolean;
    if (t == QLatin1String("NVARCHAR") || t == QLatin1String("NCHAR") || t == QLatin1String("NTEXT") ||
        t == QLatin1String("TEXT") || t == QLatin1String("NATIONAL VARCHAR"))
        return VarWChar;
    if (t == QLatin1String("VARCHAR") || t == QLatin1String("CHAR") || t == QLatin1String("CHARACTER") ||
        t == QLatin1String("CHARACTER VARYING") || t == QLatin1String("BPCHAR"))
        return VarChar;
    if (t == QLatin1String("DATETIME") || t == QLatin1String("TIMESTAMP") || t == QLatin1String("SMALLDATETIME") ||
        t == QLatin1String("TIMESTAMPTZ") || t == QLatin1String("TIMESTAMP WITHOUT TIME ZONE") ||
        t == QLatin1String("TIMESTAMP WITH TIME ZONE"))
        return DbTimeStamp;
    if (t == QLatin1String("DATE"))
        return Date;
    return Empty;
}

int fromPostgresOid(int oid)
{
    switch (oid) {
    case 16:
        return Boolean;
    case 20:
        return BigInt;
    case 21:
        return SmallInt;
    case 23:
        return Integer;
    case 25:
        return VarWChar; // text
    case 19:
        return VarWChar; // name
    case 700:
        return Single;
    case 701:
        return Double;
    case 1042:
        return VarChar; // char(n)
    case 1043:
        return VarChar; // varchar(n)
    case 1082:
        return Date;
    case 1114:
        return DbTimeStamp;
    case 1184:
        return DbTimeStamp;
    case 1700:
        return Numeric;
    default:
        return Empty;
    }
}

int fromOdbcSqlType(int sqlType)
{
    switch (sqlType) {
    case 4:
        return Integer; // SQL_INTEGER
    case 5:
        return SmallInt; // SQL_SMALLINT
    case -6:
        return TinyInt; // SQL_TINYINT
    case -5:
        return BigInt; // SQL_BIGINT
    case 7:
        return Single; // SQL_REAL
    case 6:
        return Double; // SQL_FLOAT
    case 8:
        return Double; // SQL_DOUBLE
    case 2:
        return Numeric; // SQL_NUMERIC
    case 3:
        return Numeric; // SQL_DECIMAL
    case -7:
        return Boolean; // SQL_BIT
    case -9:
        return VarWChar; // SQL_WVARCHAR
    case -8:
        return VarWChar; // SQL_WCHAR
    case -10:
        return VarWChar; // SQL_WLONGVARCHAR
    case 12:
        return VarChar; // SQL_VARCHAR
    case 1:
        return VarChar; // SQL_CHAR
    case -1:
        return LongVarChar; // SQL_LONGVARCHAR
    case 93:
        return DbTimeStamp; // SQL_TYPE_TIMESTAMP
    case 11:
        return DbTimeStamp; // SQL_TIMESTAMP
    case 91:
        return Date; // SQL_TYPE_DATE
    case 9:
        return Date; // SQL_DATE
    default:
        return Empty;
    }
}

// Fallback when the driver does not name the column's type (expressions, aggregates).
int fromMetaType(const QMetaType& type)
{
    switch (type.id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
        return Integer;
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return BigInt;
    case QMetaType::Double:
        return Double;
    case QMetaType::Float:
        return Single;
    case QMetaType::Bool:
        return Boolean;
    case QMetaType::QString:
        return VarWChar;
    case QMetaType::QDate:
        return Date;
    case QMetaType::QDateTime:
        return DbTimeStamp;
    default:
        return Empty;
    }
}

} // namespace AdoType

DbConnection::DbConnection() : m_name(QStringLiteral("zks_conn_%1").arg(g_connectionSerial.fetchAndAddRelaxed(1))) {}

DbConnection::~DbConnection()
{
    close();
}

bool DbConnection::open(const DbSettings& settings, QString* error)
{
    close();
    m_settings = settings;
    if (reopen())
        return true;
    if (error)
        *error = m_lastError;
    return false;
}

bool DbConnection::reopen()
{
    m_lastError.clear();
    m_connectionLost = false;
    if (QSqlDatabase::contains(m_name)) {
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }
    // The SQLite driver would create a missing file: an empty database in place of the suite's.
    if (m_settings.driver == DbDriver::Sqlite && !QFileInfo(m_settings.database).isFile()) {
        m_lastError = QStringLiteral("database file not found: ") + m_settings.database;
        return false;
    }
    QSqlDatabase db;
    switch (m_settings.driver) {
    case DbDriver::Sqlite:
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(m_settings.database);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(m_settings.busyTimeoutMs));
        break;
    case DbDriver::PostgreSql:
        db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_name);
        db.setDatabaseName(m_settings.database);
        db.setHostName(m_settings.host);
        db.setPort(m_settings.port);
        db.setUserName(m_settings.user);
        db.setPassword(m_settings.password);
        db.setConnectOptions(QStringLiteral("connect_timeout=5"));
        break;
    case DbDriver::Odbc:
        db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), m_name);
        db.setDatabaseName(m_settings.dsn);
        db.setUserName(m_settings.user);
        db.setPassword(m_settings.password);
        break;
    }
    if (!db.isValid()) {
        m_lastError = QStringLiteral("the Qt SQL driver for %1 is not installed").arg(driverName(m_settings.driver));
        return false;
    }
    if (!db.open()) {
        m_lastError = db.lastError().text().trimmed();
        return false;
    }
    if (m_settings.driver == DbDriver::Sqlite) {
        // Opening is lazy: read the schema once so that a file that is no database fails here.
        QSqlQuery check(db);
        if (!check.exec(QStringLiteral("select count(*) from sqlite_master"))) {
            m_lastError = m_settings.database + QStringLiteral(": ") + describe(check.lastError());
            db.close();
            return false;
        }
        check.finish();
        // Several programs share the file; a read-only file keeps its journal mode. In WAL mode a
        // commit need not wait for the disk: the file stays consistent after a crash and at most
        // the last commits are lost, result rows that the next run writes again. A run then writes
        // its rows several times faster.
        QSqlQuery pragma(db);
        if (pragma.exec(QStringLiteral("PRAGMA journal_mode=WAL")) && pragma.next() &&
            pragma.value(0).toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0) {
            pragma.finish();
            pragma.exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
        }
    }
    if (m_settings.driver == DbDriver::PostgreSql) {
        // The same for this session on the server: a commit does not wait for its log to reach the
        // disk; a server crash loses at most the last moment's commits and never leaves the data
        // inconsistent. Each result row is its own commit, so a run writes many times faster.
        QSqlQuery setting(db);
        setting.exec(QStringLiteral("SET synchronous_commit TO OFF"));
    }
    settleStandardStrings(db);
    return true;
}

void DbConnection::settleStandardStrings(QSqlDatabase& db)
{
    m_backslash = BackslashInLiteral::Literal;
    if (m_settings.driver == DbDriver::Sqlite)
        return;
    // A server (or database, or user) set to standard_conforming_strings = off reads a backslash in
    // '...' as an escape: a value ending in a backslash would then end the literal early. The
    // session turns it on; where the server keeps it off, literals double their backslashes.
    // Through ODBC the source need not be PostgreSQL: a server that knows no such setting is taken
    // to read literals as standard SQL does.
    QSqlQuery setting(db);
    setting.exec(QStringLiteral("SET standard_conforming_strings = on"));
    setting.finish();
    QSqlQuery show(db);
    if (!show.exec(QStringLiteral("show standard_conforming_strings")) || !show.next())
        return;
    if (show.value(0).toString().trimmed().compare(QLatin1String("on"), Qt::CaseInsensitive) != 0)
        m_backslash = BackslashInLiteral::Escape;
}

void DbConnection::close()
{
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

QSqlDatabase DbConnection::database() const
{
    return QSqlDatabase::database(m_name, false);
}

QString DbConnection::adaptSql(const QString& sql) const
{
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
    return QStringLiteral("select ") + m.captured(2) + QStringLiteral(" limit ") + m.captured(1) + m.captured(3);
}

void DbConnection::requireIdle() const
{
    // A handler that the window runs while a run's statements are under way must not put its own
    // statement between them.
    if (m_pipelineOpen || m_waiting)
        throw ZksError(ErrorNumber::Unspecified, QStringLiteral("the connection is busy with the statements of a run"));
}

void DbConnection::runEach(const QStringList& statements, const std::function<void(qsizetype, StatementOutcome&)>& done,
                           const std::function<void()>& waiting, bool stopAtFailure)
{
    requireIdle();
    // The caller's waiting function runs while the connection is marked busy.
    const std::function<void()> guardedWaiting = [&] {
        if (!waiting)
            return;
        m_waiting = true;
        const auto reset = qScopeGuard([this] { m_waiting = false; });
        waiting();
    };
    if (statements.isEmpty())
        return;
    if (m_settings.driver == DbDriver::PostgreSql && runPipelined(statements, done, guardedWaiting, stopAtFailure))
        return;

    WaitingTicker ticker(guardedWaiting);
    // On SQLite the statements go to the engine itself: the same texts, without the Qt layer's work
    // around each, which costs as much as a small count.
    sqlite3* const lite =
        m_settings.driver == DbDriver::Sqlite && isOpen() ? driverHandle<sqlite3>(database(), "sqlite3*") : nullptr;
    // SQLite calls back every few thousand steps of a statement; set once for the whole list.
    if (lite && waiting)
        sqlite3_progress_handler(lite, 2000, &WaitingTicker::sqliteProgress, &ticker);
    const auto uninstall = qScopeGuard([&] {
        if (lite && waiting)
            sqlite3_progress_handler(lite, 0, nullptr, nullptr);
    });
    for (qsizetype i = 0; i < statements.size(); ++i) {
        StatementOutcome out;
        if (lite) {
            runOnSqlite(lite, adaptSql(statements.at(i)).toUtf8(), out);
            done(i, out);
            if (stopAtFailure && out.failed())
                return;
            continue;
        }
        try {
            QSqlQuery query = runQuery(statements.at(i));
            const int columns = query.record().count();
            while (query.next()) {
                QVariantList row;
                row.reserve(columns);
                for (int c = 0; c < columns; ++c)
                    row << query.value(c);
                out.rows << row;
            }
            if (query.lastError().type() != QSqlError::NoError)
                throw ZksError(errorNumber(query.lastError()), describe(query.lastError()));
            query.finish();
        } catch (const ZksError& e) {
            out.rows.clear();
            out.errorNumber = e.number() == 0 ? ErrorNumber::Unspecified : e.number();
            out.errorDescription = e.description();
        }
        done(i, out);
        if (stopAtFailure && out.failed())
            return;
    }
}

bool DbConnection::runPipelined(const QStringList& statements,
                                const std::function<void(qsizetype, StatementOutcome&)>& done,
                                const std::function<void()>& waiting, bool stopAtFailure)
{
    if ((m_connectionLost || !isOpen()) && !reopen())
        return false; // the plain path reports the failure of each statement
    PGconn* pg = driverHandle<PGconn>(database(), "pg_conn*");
    if (!pg || PQstatus(pg) != CONNECTION_OK || PQtransactionStatus(pg) != PQTRANS_IDLE ||
        PQpipelineStatus(pg) != PQ_PIPELINE_OFF || PQenterPipelineMode(pg) != 1)
        return false;
    m_pipelineOpen = true;
    const auto close = qScopeGuard([this] { m_pipelineOpen = false; });

    // A window of statements in flight keeps both sides' buffers far from full, so that a blocking
    // send never waits for a server that waits for us to read.
    constexpr qsizetype Window = 128;
    WaitingTicker ticker(waiting);
    QList<QByteArray> texts;
    texts.reserve(statements.size());
    for (const QString& sql : statements)
        texts << adaptSql(sql).toUtf8();
    qsizetype sent = 0;
    bool broken = false;
    bool stopped = false;
    StatementOutcome brokenOutcome;
    for (qsizetype received = 0; received < texts.size(); ++received) {
        if (stopped && received >= sent)
            break;
        while (!broken && !stopped && sent < texts.size() && sent - received < Window) {
            // Each statement is followed by a sync point: it runs and commits on its own, and a
            // failure ends only that statement.
            if (PQsendQueryParams(pg, texts.at(sent).constData(), 0, nullptr, nullptr, nullptr, nullptr, 0) != 1 ||
                PQpipelineSync(pg) != 1) {
                broken = true;
                setPgFailure(brokenOutcome, nullptr, pg);
                break;
            }
            ++sent;
        }
        StatementOutcome out;
        if (received >= sent) {
            out = brokenOutcome;
        } else if (!readPipelined(pg, out, ticker)) {
            broken = true;
            brokenOutcome = out;
            brokenOutcome.rows.clear();
        }
        stopped = stopped || (stopAtFailure && out.failed());
        done(received, out);
    }
    // A connection in a state the Qt driver cannot go on from is opened again for the next statement.
    if (broken || PQexitPipelineMode(pg) != 1 || PQstatus(pg) != CONNECTION_OK)
        m_connectionLost = true;
    return true;
}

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
        if ((m_connectionLost || !isOpen()) && !reopen())
            throw ZksError(ErrorNumber::Unspecified, m_lastError);
        QSqlQuery query(database());
        query.setForwardOnly(true);
        if (query.exec(text))
            return query;
        const QSqlError error = query.lastError();
        if (m_settings.driver != DbDriver::Sqlite && isConnectionLoss(error)) {
            // A server that went away in between: a statement that is safe to repeat runs once more
            // on a new connection. Any other fails, and the next statement opens a new connection.
            if (attempt == 0 && isSafeToRepeat(text) && reopen())
                continue;
            m_connectionLost = true;
        }
        throw ZksError(errorNumber(error), describe(error));
    }
    throw ZksError(ErrorNumber::Unspecified, QStringLiteral("connection lost"));
}

void DbConnection::execute(const QString& sql, int options)
{
    Q_UNUSED(options);
    QSqlQuery query = runQuery(sql);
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
    close();
    m_query = connection.runQuery(sql);
    m_record = m_query.record();
    const QSqlRecord& record = m_record;
    m_types.clear();
    // Both drivers hand out their statement: SQLite's declared types and the ODBC data source's
    // type names give the same codes as PostgreSQL's own types.
    const QVariant handle = m_query.result() ? m_query.result()->handle() : QVariant();
    sqlite3_stmt* stmt = nullptr;
    SQLHSTMT odbcStmt = nullptr;
    if (connection.driver() == DbDriver::Sqlite && handle.isValid() && qstrcmp(handle.typeName(), "sqlite3_stmt*") == 0)
        stmt = *static_cast<sqlite3_stmt* const*>(handle.constData());
    if (connection.driver() == DbDriver::Odbc && handle.isValid() &&
        handle.metaType() == QMetaType::fromType<SQLHANDLE>())
        odbcStmt = *static_cast<const SQLHSTMT*>(handle.constData());
    for (int i = 0; i < record.count(); ++i) {
        const QSqlField f = record.field(i);
        int code = AdoType::Empty;
        switch (connection.driver()) {
        case DbDriver::Sqlite:
            if (stmt) {
                const char* decl = sqlite3_column_decltype(stmt, i);
                if (decl)
                    code = AdoType::fromDeclaredType(QString::fromUtf8(decl));
            }
            break;
        case DbDriver::PostgreSql:
            code = AdoType::fromPostgresOid(f.typeID());
            break;
        case DbDriver::Odbc:
            // psqlODBC's Unicode driver reports every character column as a wide SQL type, varchar too;
            // the data source's own type name keeps varchar apart from text.
            if (odbcStmt)
                code = AdoType::fromDeclaredType(odbcTypeName(odbcStmt, i));
            if (code == AdoType::Empty)
                code = AdoType::fromOdbcSqlType(f.typeID());
            break;
        }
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
        const QSqlError error = m_query.lastError();
        m_query.finish();
        throw ZksError(errorNumber(error), describe(error));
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
    if (!m_valid)
        throw ZksError(3021, QStringLiteral("Either BOF or EOF is True, or the current record has been deleted."));
    fetchNext();
}

QVariant Recordset::field(const QString& name) const
{
    requireOpen();
    const int index = m_record.indexOf(name);
    if (index < 0)
        throw ZksError(ErrorNumber::NotFound,
                       QStringLiteral("Item cannot be found in the collection corresponding to the requested name or "
                                      "ordinal."));
    if (!m_valid)
        throw ZksError(3021, QStringLiteral("Either BOF or EOF is True, or the current record has been deleted."));
    return m_query.value(index);
}

int Recordset::fieldCount() const
{
    requireOpen();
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
    m_query = QSqlQuery();
    m_record = QSqlRecord();
    m_types.clear();
    m_open = false;
    m_valid = false;
}

} // namespace zks
