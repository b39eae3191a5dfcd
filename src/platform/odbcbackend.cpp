// ODBC under DbConnection: the data source named in the settings, column types by the data
// source's own type names.
#include "platform/dbbackend.h"
#include "platform/dbfailure.h"
#include "platform/driverhandle.h"
#include "platform/stopsignal.h"

#include <QDateTime>
#include <QScopeGuard>
#include <QSqlField>
#include <QSqlQuery>

#include <algorithm>
#include <chrono>
#include <future>
#include <sqlext.h>
#include <string>

namespace zks {
namespace {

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

QString fromWide(const SQLWCHAR* text, qsizetype length)
{
    // Taken as it stands: QString::fromUtf16 would read a U+FEFF or U+FFFE at the start of a piece as
    // a byte-order mark, dropping it or swapping the bytes of the rest.
    static_assert(sizeof(SQLWCHAR) == sizeof(QChar));
    return QString(reinterpret_cast<const QChar*>(text), length);
}

/// The first diagnostic record of a handle as an outcome's failure.
void setOdbcFailure(StatementOutcome& out, SQLSMALLINT handleType, SQLHANDLE handle)
{
    SQLWCHAR state[6] = {};
    SQLWCHAR text[1024] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    QString description;
    QString sqlState;
    if (SQL_SUCCEEDED(
            SQLGetDiagRecW(handleType, handle, 1, state, &native, text, SQLSMALLINT(std::size(text)), &length))) {
        sqlState = fromWide(state, 5);
        description = fromWide(text, qMin<qsizetype>(length, std::size(text) - 1)).trimmed();
    }
    if (description.isEmpty())
        description = QStringLiteral("the statement failed");
    out.rows.clear();
    out.errorNumber = dbfailure::errorNumber(sqlState, description);
    out.errorDescription = description;
}

/// An attribute value of an ODBC connection string: as it stands, or in braces with every "}" doubled
/// where it holds a character that would end the attribute or open a braced one.
QString connectionValue(const QString& value)
{
    static const QString special = QStringLiteral(";{}=");
    const bool plain = std::none_of(value.cbegin(), value.cend(), [](QChar c) { return special.contains(c); }) &&
                       value == value.trimmed();
    if (plain)
        return value;
    QString braced = value;
    braced.replace(QLatin1Char('}'), QStringLiteral("}}"));
    return QLatin1Char('{') + braced + QLatin1Char('}');
}

/// The data source and the login as the Qt driver's database name. The driver puts "DSN=" before the
/// name and adds user and password unquoted; the login therefore travels in the name, quoted, and the
/// driver's own user and password stay empty. A name that holds "DRIVER=" or "SERVER=" the driver takes as a
/// whole connection string, which then names the data source itself.
QString odbcConnectionAttributes(const DbSettings& settings)
{
    QString attributes = connectionValue(settings.dsn);
    if (!settings.user.isEmpty())
        attributes += QStringLiteral(";UID=") + connectionValue(settings.user);
    if (!settings.password.isEmpty())
        attributes += QStringLiteral(";PWD=") + connectionValue(settings.password);
    const bool whole = attributes.contains(QLatin1String("DRIVER="), Qt::CaseInsensitive) ||
                       attributes.contains(QLatin1String("SERVER="), Qt::CaseInsensitive);
    return whole ? QStringLiteral("DSN=") + attributes : attributes;
}

/// One column's value of the current row, typed as the Qt ODBC driver types it.
QVariant odbcValue(SQLHSTMT stmt, SQLUSMALLINT column, SQLSMALLINT sqlType, bool* ok)
{
    SQLLEN indicator = 0;
    *ok = true;
    switch (sqlType) {
    case SQL_INTEGER:
    case SQL_SMALLINT:
    case SQL_TINYINT:
    case SQL_BIGINT: {
        qint64 n = 0;
        *ok = SQL_SUCCEEDED(SQLGetData(stmt, column, SQL_C_SBIGINT, &n, sizeof n, &indicator));
        return !*ok || indicator == SQL_NULL_DATA ? QVariant() : QVariant(static_cast<qlonglong>(n));
    }
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_NUMERIC:
    case SQL_DECIMAL: {
        double d = 0;
        *ok = SQL_SUCCEEDED(SQLGetData(stmt, column, SQL_C_DOUBLE, &d, sizeof d, &indicator));
        return !*ok || indicator == SQL_NULL_DATA ? QVariant() : QVariant(d);
    }
    case SQL_BIT: {
        unsigned char bit = 0;
        *ok = SQL_SUCCEEDED(SQLGetData(stmt, column, SQL_C_BIT, &bit, sizeof bit, &indicator));
        return !*ok || indicator == SQL_NULL_DATA ? QVariant() : QVariant(bit != 0);
    }
    case SQL_TYPE_DATE:
    case SQL_DATE: {
        DATE_STRUCT d = {};
        *ok = SQL_SUCCEEDED(SQLGetData(stmt, column, SQL_C_TYPE_DATE, &d, sizeof d, &indicator));
        return !*ok || indicator == SQL_NULL_DATA ? QVariant() : QVariant(QDate(d.year, d.month, d.day));
    }
    case SQL_TYPE_TIME:
    case SQL_TIME: {
        TIME_STRUCT t = {};
        *ok = SQL_SUCCEEDED(SQLGetData(stmt, column, SQL_C_TYPE_TIME, &t, sizeof t, &indicator));
        return !*ok || indicator == SQL_NULL_DATA ? QVariant() : QVariant(QTime(t.hour, t.minute, t.second));
    }
    case SQL_TYPE_TIMESTAMP:
    case SQL_TIMESTAMP: {
        TIMESTAMP_STRUCT ts = {};
        *ok = SQL_SUCCEEDED(SQLGetData(stmt, column, SQL_C_TYPE_TIMESTAMP, &ts, sizeof ts, &indicator));
        if (!*ok || indicator == SQL_NULL_DATA)
            return {};
        return QVariant(QDateTime(QDate(ts.year, ts.month, ts.day),
                                  QTime(ts.hour, ts.minute, ts.second, static_cast<int>(ts.fraction / 1000000))));
    }
    default:
        break;
    }
    // Text of any length, read in pieces.
    QString text;
    SQLWCHAR piece[512];
    for (;;) {
        const SQLRETURN r = SQLGetData(stmt, column, SQL_C_WCHAR, piece, sizeof piece, &indicator);
        if (r == SQL_NO_DATA)
            break;
        if (!SQL_SUCCEEDED(r)) {
            *ok = false;
            return {};
        }
        if (indicator == SQL_NULL_DATA)
            return {};
        const qsizetype whole = std::size(piece) - 1;
        const qsizetype got = indicator == SQL_NO_TOTAL || indicator / qsizetype(sizeof(SQLWCHAR)) > whole
                                  ? whole
                                  : indicator / qsizetype(sizeof(SQLWCHAR));
        text += fromWide(piece, got);
        if (r == SQL_SUCCESS)
            break;
    }
    return text;
}

/// Runs one statement on its own statement handle and reads every row into out.
void runOnOdbc(SQLHSTMT stmt, const QString& sql, StatementOutcome& out)
{
    std::u16string text = sql.toStdU16String();
    SQLRETURN r = SQLExecDirectW(stmt, reinterpret_cast<SQLWCHAR*>(text.data()), static_cast<SQLINTEGER>(text.size()));
    if (r == SQL_NO_DATA)
        return; // a statement that touched no row
    if (!SQL_SUCCEEDED(r)) {
        setOdbcFailure(out, SQL_HANDLE_STMT, stmt);
        return;
    }
    SQLSMALLINT columns = 0;
    SQLNumResultCols(stmt, &columns);
    QList<SQLSMALLINT> types;
    for (SQLUSMALLINT c = 1; c <= columns; ++c) {
        // The column's concise SQL type; some drivers describe nothing without a name buffer.
        SQLLEN type = SQL_UNKNOWN_TYPE;
        if (!SQL_SUCCEEDED(SQLColAttributeW(stmt, c, SQL_DESC_CONCISE_TYPE, nullptr, 0, nullptr, &type)))
            type = SQL_UNKNOWN_TYPE;
        types << static_cast<SQLSMALLINT>(type);
    }
    while (columns > 0 && SQL_SUCCEEDED(r = SQLFetch(stmt))) {
        QVariantList row;
        row.reserve(columns);
        for (SQLUSMALLINT c = 1; c <= columns; ++c) {
            bool ok = true;
            row << odbcValue(stmt, c, types.at(c - 1), &ok);
            if (!ok) {
                setOdbcFailure(out, SQL_HANDLE_STMT, stmt);
                return;
            }
        }
        out.rows << row;
    }
    if (columns > 0 && r != SQL_NO_DATA)
        setOdbcFailure(out, SQL_HANDLE_STMT, stmt);
}

class OdbcBackend final : public DbBackend
{
public:
    QSqlDatabase addDatabase(const QString& name, const DbSettings& settings) const override
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), name);
        db.setDatabaseName(odbcConnectionAttributes(settings));
        return db;
    }

    Result<void> prepareSession(QSqlDatabase&, const DbSettings&) override { return {}; }

    // An ODBC call blocks until the statement is done. For a caller that waits or may stop, each
    // statement runs on a thread of its own over the connection's handle, while the caller's thread
    // looks after its window and can cancel it (SQLCancel from another thread). Without either, they
    // run on the caller's thread. Either way the texts are read here, not by the Qt driver, which
    // takes a U+FEFF at the start of a text for a byte-order mark.
    EachRun runEach(const QSqlDatabase& db, const QStringList& statements, const StatementDone& done,
                    const std::function<void()>& waiting, bool stopAtFailure, StopSignal* stop) override
    {
        SQLHDBC dbc = driverhandle::odbc(db);
        if (!dbc)
            return EachRun::NotRun;
        WaitingTicker ticker(waiting);
        const auto stopped = [stop] { return stop && stop->requested(); };
        for (qsizetype i = 0; i < statements.size() && !stopped(); ++i) {
            StatementOutcome out;
            SQLHSTMT stmt = SQL_NULL_HSTMT;
            if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt))) {
                setOdbcFailure(out, SQL_HANDLE_DBC, dbc);
            } else {
                const auto release = qScopeGuard([stmt] { SQLFreeHandle(SQL_HANDLE_STMT, stmt); });
                const StopSignal::Armed armed(stop, [stmt] { SQLCancel(stmt); });
                const QString& sql = statements.at(i);
                if (waiting || stop) {
                    std::future<void> running =
                        std::async(std::launch::async, [stmt, &sql, &out] { runOnOdbc(stmt, sql, out); });
                    while (running.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready)
                        ticker.tick();
                    running.get();
                } else {
                    runOnOdbc(stmt, sql, out);
                }
            }
            if (stopped())
                break;
            done(i, out);
            if (stopAtFailure && out.failed())
                break;
        }
        return EachRun::Ran;
    }

    // The catalogue function of ODBC itself, whatever the data source behind it.
    QList<QStringList> indexColumns(const QSqlDatabase& db, const QString& table) const override
    {
        SQLHDBC dbc = driverhandle::odbc(db);
        SQLHSTMT stmt = SQL_NULL_HSTMT;
        if (!dbc || !SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt)))
            return {};
        const auto release = qScopeGuard([stmt] { SQLFreeHandle(SQL_HANDLE_STMT, stmt); });
        std::u16string name = table.toStdU16String();
        if (!SQL_SUCCEEDED(SQLStatisticsW(stmt, nullptr, 0, nullptr, 0, reinterpret_cast<SQLWCHAR*>(name.data()),
                                          static_cast<SQLSMALLINT>(name.size()), SQL_INDEX_ALL, SQL_QUICK)))
            return {};
        QList<QStringList> indexes;
        QString current;
        while (SQL_SUCCEEDED(SQLFetch(stmt))) {
            bool ok = true;
            const QVariant index = odbcValue(stmt, 6, SQL_WVARCHAR, &ok);
            const QVariant column = odbcValue(stmt, 9, SQL_WVARCHAR, &ok);
            if (!ok || index.isNull() || column.isNull())
                continue; // the table's own statistics row names no index
            if (indexes.isEmpty() || index.toString() != current)
                indexes.append(QStringList());
            current = index.toString();
            indexes.last() << column.toString();
        }
        return indexes;
    }

    int columnType(const QSqlQuery& query, const QSqlField& field, int position) const override
    {
        // psqlODBC's Unicode driver reports every character column as a wide SQL type, varchar too;
        // the data source's own type name keeps varchar apart from text.
        int code = AdoType::Empty;
        if (SQLHSTMT stmt = driverhandle::odbcStatement(query))
            code = AdoType::fromDeclaredType(odbcTypeName(stmt, position));
        if (code == AdoType::Empty)
            code = AdoType::fromOdbcSqlType(field.typeID());
        return code;
    }
};

} // namespace

std::unique_ptr<DbBackend> makeOdbcBackend()
{
    return std::make_unique<OdbcBackend>();
}

} // namespace zks
