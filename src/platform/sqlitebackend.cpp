// SQLite under DbConnection: the suite's file shared by several programs, statements of a run sent
// to the engine itself.
#include "platform/dbbackend.h"
#include "platform/dbfailure.h"
#include "platform/driverhandle.h"
#include "platform/stopsignal.h"
#include "platform/storedtext.h"

#include <QFileInfo>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>

namespace zks {
namespace {

/// A SQLite value as the Qt driver types it; a text character for character (storedTextValue()).
QVariant sqliteValue(sqlite3_stmt* stmt, int column)
{
    switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_INTEGER:
        return QVariant(static_cast<qlonglong>(sqlite3_column_int64(stmt, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(stmt, column));
    case SQLITE_NULL:
        return QVariant();
    case SQLITE_BLOB: {
        // An empty BLOB is a value too, never NULL.
        const char* blob = static_cast<const char*>(sqlite3_column_blob(stmt, column));
        return QVariant(QByteArray(blob ? blob : "", sqlite3_column_bytes(stmt, column)));
    }
    default: {
        const char* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
        return storedTextValue(QByteArrayView(text, sqlite3_column_bytes(stmt, column)));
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
                row.emplaceBack(sqliteValue(stmt, c));
            out.rows.emplaceBack(std::move(row));
        }
    }
    if (rc != SQLITE_OK && rc != SQLITE_DONE) {
        const QString text = QString::fromUtf8(sqlite3_errmsg(lite));
        out.rows.clear();
        out.errorNumber = dbfailure::errorNumber(QString(), text);
        out.errorDescription = text;
    }
    sqlite3_finalize(stmt);
}

int onProgress(void* ticker)
{
    static_cast<WaitingTicker*>(ticker)->tick();
    return 0; // go on with the statement
}

class SqliteBackend final : public DbBackend
{
public:
    QSqlDatabase addDatabase(const QString& name, const DbSettings& settings) const override
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(settings.database);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(settings.busyTimeoutMs));
        return db;
    }

    Result<void> refuseBeforeOpen(const DbSettings& settings) const override
    {
        // The SQLite driver would create a missing file: an empty database in place of the suite's.
        if (!QFileInfo(settings.database).isFile())
            return fail(QStringLiteral("database file not found"), settings.database);
        return {};
    }

    Result<void> prepareSession(QSqlDatabase& db, const DbSettings& settings) override
    {
        // Opening is lazy: read the schema once so that a file that is no database fails here.
        QSqlQuery check(db);
        if (!check.exec(QStringLiteral("select count(*) from sqlite_master")))
            return fail(settings.database, dbfailure::describe(check.lastError()));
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
        return {};
    }

    BackslashInLiteral backslashInLiteral(QSqlDatabase&) const override { return BackslashInLiteral::Literal; }
    bool isServer() const override { return false; }

    // The statements go to the engine itself: the same texts, without the Qt layer's work around
    // each, which costs as much as a small count.
    EachRun runEach(const QSqlDatabase& db, const QStringList& statements, const StatementDone& done,
                    const std::function<void()>& waiting, bool stopAtFailure, StopSignal* stop) override
    {
        sqlite3* const lite = driverhandle::sqlite(db);
        if (!lite)
            return EachRun::NotRun;
        WaitingTicker ticker(waiting);
        // SQLite calls back every few thousand steps of a statement; set once for the whole list.
        if (waiting)
            sqlite3_progress_handler(lite, 2000, &onProgress, &ticker);
        const auto uninstall = qScopeGuard([&] {
            if (waiting)
                sqlite3_progress_handler(lite, 0, nullptr, nullptr);
        });
        // sqlite3_interrupt may come from any thread while the connection is open; a statement
        // that has not started yet is kept back by the checks of the loop.
        const StopSignal::Armed armed(stop, [lite] { sqlite3_interrupt(lite); });
        const auto stopped = [stop] { return stop && stop->requested(); };
        for (qsizetype i = 0; i < statements.size() && !stopped(); ++i) {
            StatementOutcome out;
            runOnSqlite(lite, statements.at(i).toUtf8(), out);
            if (stopped())
                break;
            done(i, out);
            if (stopAtFailure && out.failed())
                break;
        }
        return EachRun::Ran;
    }

    std::function<void()> interrupter(const QSqlDatabase& db) const override
    {
        sqlite3* const lite = driverhandle::sqlite(db);
        if (!lite)
            return {};
        return [lite] { sqlite3_interrupt(lite); };
    }

    QList<QStringList> indexColumns(const QSqlDatabase& db, const QString& table) const override
    {
        QSqlQuery query(db);
        query.prepare(
            QStringLiteral("select il.name, ii.name from pragma_index_list(?) il, pragma_index_info(il.name) ii "
                           "order by il.name, ii.seqno"));
        query.addBindValue(table);
        if (!query.exec())
            return {};
        return indexColumnsOf(query);
    }

    int columnType(const QSqlQuery& query, const QSqlField&, int position) const override
    {
        // QSqlField knows only a few types here; the declared type comes from SQLite itself.
        sqlite3_stmt* stmt = driverhandle::sqliteStatement(query);
        const char* declared = stmt ? sqlite3_column_decltype(stmt, position) : nullptr;
        return declared ? AdoType::fromDeclaredType(QString::fromUtf8(declared)) : AdoType::Empty;
    }
};

} // namespace

std::unique_ptr<DbBackend> makeSqliteBackend()
{
    return std::make_unique<SqliteBackend>();
}

} // namespace zks
