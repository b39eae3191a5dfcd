/*
 * Makes or reuses a suite root of a given row count, on SQLite or PostgreSQL, and opens plain C
 * API connections to it. Both makers first check whether sample_info holds exactly the wanted
 * rows: a match keeps the data and adds the indexes that are missing, a mismatch or a failed count
 * has the root created. SqliteDb and PgDb send their statements through one checked path each, so
 * a failed statement ends in fail and a std::runtime_error. The connection used for the check is
 * closed before the root is created.
 */
#include "benchroots.h"

#include "measure.h"

#include "demoroot.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>

#include <cstdio>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <stdexcept>

namespace zks::bench {
namespace {

[[noreturn]] void fail(const QString& text)
{
    throw std::runtime_error(text.toStdString());
}

class SqliteDb final : public DirectDb
{
public:
    explicit SqliteDb(const QString& file)
    {
        // Without SQLITE_OPEN_CREATE a missing file is an error here, not a new empty database.
        if (sqlite3_open_v2(QFile::encodeName(file).constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            fail(QStringLiteral("cannot open %1: %2").arg(file, QString::fromUtf8(sqlite3_errmsg(m_db))));
    }
    ~SqliteDb() override { sqlite3_close(m_db); }
    Q_DISABLE_COPY_MOVE(SqliteDb)

    qint64 count(const QByteArray& sql) override
    {
        sqlite3_stmt* stmt = prepare(sql);
        const int rc = sqlite3_step(stmt);
        // One step is enough for a count, so the statement may still stand on its row. The value
        // is read before finish finalizes it, and SQLite gives 0 for a NULL.
        const qint64 n = rc == SQLITE_ROW ? sqlite3_column_int64(stmt, 0) : 0;
        finish(stmt, rc, sql);
        return n;
    }

    qint64 readAll(const QByteArray& sql) override
    {
        sqlite3_stmt* stmt = prepare(sql);
        const int columns = sqlite3_column_count(stmt);
        qint64 rows = 0;
        int rc = SQLITE_ROW;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            for (int i = 0; i < columns; ++i)
                sqlite3_column_value(stmt, i);
            ++rows;
        }
        finish(stmt, rc, sql);
        return rows;
    }

    void exec(const QByteArray& sql) override
    {
        sqlite3_stmt* stmt = prepare(sql);
        int rc = SQLITE_ROW;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        }
        finish(stmt, rc, sql);
    }

    bool hasIndex(const QString& name) override
    {
        const QByteArray sql = "select count(*) from sqlite_master where type = 'index' and name = '" +
                               name.toUtf8().replace('\'', "''") + "'";
        return count(sql) > 0;
    }

    void analyze(const QString& index) override { exec("ANALYZE " + index.toUtf8()); }

private:
    sqlite3_stmt* prepare(const QByteArray& sql)
    {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.constData(), static_cast<int>(sql.size()), &stmt, nullptr) != SQLITE_OK)
            fail(QString::fromUtf8(sqlite3_errmsg(m_db)) + QStringLiteral(" in: ") + QString::fromUtf8(sql));
        return stmt;
    }
    void finish(sqlite3_stmt* stmt, int rc, const QByteArray& sql)
    {
        // Finalizing comes first so that fail cannot leave the statement open, which would keep
        // sqlite3_close from closing the connection; the error text stays with the connection.
        // SQLITE_ROW passes too because count stops after one step.
        sqlite3_finalize(stmt);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            fail(QString::fromUtf8(sqlite3_errmsg(m_db)) + QStringLiteral(" in: ") + QString::fromUtf8(sql));
    }

    sqlite3* m_db = nullptr;
};

class PgDb final : public DirectDb
{
public:
    explicit PgDb(const QString& connInfo) : m_conn(PQconnectdb(connInfo.toUtf8().constData()))
    {
        if (PQstatus(m_conn) != CONNECTION_OK)
            fail(QStringLiteral("cannot connect to PostgreSQL: ") +
                 QString::fromUtf8(PQerrorMessage(m_conn)).trimmed());
        PQsetClientEncoding(m_conn, "UTF8");
    }
    ~PgDb() override { PQfinish(m_conn); }
    Q_DISABLE_COPY_MOVE(PgDb)

    qint64 count(const QByteArray& sql) override
    {
        PGresult* r = run(sql);
        const qint64 n = PQntuples(r) > 0 && !PQgetisnull(r, 0, 0) ? QByteArray(PQgetvalue(r, 0, 0)).toLongLong() : 0;
        PQclear(r);
        return n;
    }

    qint64 readAll(const QByteArray& sql) override
    {
        // PQexec collects the whole result in client memory before it returns, so by now the rows
        // have been transferred.
        PGresult* r = run(sql);
        const qint64 rows = PQntuples(r);
        PQclear(r);
        return rows;
    }

    void exec(const QByteArray& sql) override { PQclear(run(sql)); }

    bool hasIndex(const QString& name) override
    {
        // PostgreSQL folds unquoted names to lower case: an index created as idx_Pair_A is listed
        // as idx_pair_a.
        return count("select count(*) from pg_indexes where indexname = '" + name.toLower().toUtf8() + "'") > 0;
    }

    // ANALYZE takes tables in PostgreSQL, not indexes, so the index name is not used.
    void analyze(const QString&) override { exec("ANALYZE sample_info"); }

private:
    PGresult* run(const QByteArray& sql)
    {
        PGresult* r = PQexec(m_conn, sql.constData());
        const ExecStatusType status = PQresultStatus(r);
        if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
            // The result is freed before fail throws; the message is still there because it
            // belongs to the connection. After a successful run the caller owns the result and has
            // to clear it.
            PQclear(r);
            fail(QString::fromUtf8(PQerrorMessage(m_conn)).trimmed() + QStringLiteral(" in: ") +
                 QString::fromUtf8(sql));
        }
        return r;
    }

    PGconn* m_conn;
};

/// The conninfo with its database replaced (libpq takes the last of repeated keys, but the root's
/// settings file reads the first, so the old one is taken out).
QString withDatabase(const QString& connInfo, const QString& dbName)
{
    QString rest = connInfo;
    // The key goes together with the space before it: "user=u dbname=a port=1" becomes "user=u
    // port=1", and the new dbname is then put at the end.
    rest.remove(QRegularExpression(QStringLiteral("(?:^|\\s)dbname\\s*=\\s*\\S+")));
    return rest.trimmed() + QStringLiteral(" dbname=") + dbName;
}

// Returns -1 when the count fails, for instance because the table does not exist. That matches no
// real row count, so the makers below go on to create the root.
qint64 sampleRows(DirectDb& db)
{
    try {
        return db.count("select count(*) from sample_info");
    } catch (const std::runtime_error&) {
        return -1;
    }
}

void createRoot(const demo::RootOptions& options)
{
    std::printf("  making %s (%lld rows; done once, reused by later runs) ...\n",
                options.root.toLocal8Bit().constData(), static_cast<long long>(options.rows));
    std::fflush(stdout);
    if (const Result<demo::RootMade> created = demo::createSuiteRoot(options); !created)
        fail(created.failure().text());
}

} // namespace

QString BenchRoot::label() const
{
    return QStringLiteral("%1, %2 rows")
        .arg(driver == DbDriver::Sqlite ? QStringLiteral("SQLite") : QStringLiteral("PostgreSQL"),
             QLocale(QLocale::English).toString(rows));
}

std::unique_ptr<DirectDb> DirectDb::open(const BenchRoot& root)
{
    if (root.driver == DbDriver::Sqlite)
        return std::make_unique<SqliteDb>(root.sqliteFile);
    return std::make_unique<PgDb>(root.pgConnInfo);
}

namespace {

/// A root made by an earlier version of the demo gets the indexes the demo has now.
void addMissingIndexes(DirectDb& db)
{
    for (const QString& statement : demo::indexStatements(true)) {
        // Sections count from 0, so "CREATE INDEX idx_a ON ..." gives idx_a. A statement with a
        // further word before the name, such as UNIQUE, would give the wrong word here.
        const QString name = statement.section(QLatin1Char(' '), 2, 2);
        if (!db.hasIndex(name)) {
            print(QStringLiteral("  adding %1 to the reused root").arg(name));
            db.exec(statement.toUtf8());
            db.analyze(name);
        }
    }
}

} // namespace

BenchRoot sqliteRoot(const QString& work, qint64 rows)
{
    BenchRoot root;
    root.path = QDir(work).absoluteFilePath(QStringLiteral("sqlite-%1").arg(rows));
    root.rows = rows;
    root.sqliteFile = root.path + QStringLiteral("/data/zksamples.db");
    bool reusable = false;
    // Both files are looked for first, because opening a missing database would throw instead of
    // leading to a new root. The connection closes at the end of this block, before createRoot
    // works on the files.
    if (QFileInfo(root.sqliteFile).isFile() && QFileInfo(root.path + QStringLiteral("/etc/zksamples.ini")).isFile()) {
        const auto db = DirectDb::open(root);
        reusable = sampleRows(*db) == rows;
        if (reusable)
            addMissingIndexes(*db);
    }
    if (!reusable) {
        demo::RootOptions options;
        options.root = root.path;
        options.rows = rows;
        createRoot(options);
    }
    return root;
}

BenchRoot postgresRoot(const QString& work, qint64 rows, const QString& serverConnInfo)
{
    BenchRoot root;
    root.path = QDir(work).absoluteFilePath(QStringLiteral("pg-%1").arg(rows));
    root.driver = DbDriver::PostgreSql;
    root.rows = rows;
    const QString dbName = QStringLiteral("zks_bench_%1").arg(rows);
    root.pgConnInfo = withDatabase(serverConnInfo, dbName);

    PGconn* probe = PQconnectdb(root.pgConnInfo.toUtf8().constData());
    // A failed connection is read as a missing database. CREATE DATABASE then goes out over the
    // server's own conninfo, and if the server itself cannot be reached, that connection throws.
    const bool exists = PQstatus(probe) == CONNECTION_OK;
    PQfinish(probe);
    if (!exists)
        PgDb(serverConnInfo).exec("CREATE DATABASE " + dbName.toUtf8());

    demo::RootOptions options;
    options.root = root.path;
    options.rows = rows;
    options.driver = DbDriver::PostgreSql;
    options.pgConnInfo = root.pgConnInfo;
    bool reusable = false;
    {
        // The block closes this connection before the root's database is made again.
        PgDb db(root.pgConnInfo);
        reusable = sampleRows(db) == rows;
        if (reusable)
            addMissingIndexes(db);
    }
    options.createDatabase = !reusable;
    if (reusable) {
        if (const Result<demo::RootMade> created = demo::createSuiteRoot(options); !created) // the files only
            fail(created.failure().text());
    } else {
        createRoot(options);
        // Index-only scans need the visibility map that a vacuum writes; a settled table has it.
        PgDb(root.pgConnInfo).exec("VACUUM ANALYZE sample_info");
    }
    return root;
}

} // namespace zks::bench
