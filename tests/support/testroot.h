#pragma once

#include "demoroot.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace zks {
class Env;
class Suite;
class SuiteLibs;
} // namespace zks

namespace zks::test {

/// A temporary suite root built by the same code as zks_mkroot, with a suite context of its own on it.
/// Its constructor also points $ZKS_ROOT at it, for the programs a test starts.
class TestRoot final
{
public:
    explicit TestRoot(demo::RootOptions options = {});
    ~TestRoot();
    Q_DISABLE_COPY_MOVE(TestRoot)

    bool isValid() const { return m_valid; }
    QString error() const { return m_error; }
    QString path() const { return m_dir.path(); }
    QString file(const QString& relative) const { return m_dir.filePath(relative); }

    /// The suite context on this root (its environment is initialised by initEnv() or a start-up).
    Suite& suite() const { return *m_suite; }
    Env& env() const;
    SuiteLibs& libs() const;
    /// Points $ZKS_ROOT here (for the programs a test starts) and runs Env::Init of the root's context; returns its
    /// status.
    int initEnv() const;
    /// The log lines written so far (all days), each split into its five fields.
    QList<QStringList> logEntries() const;
    /// The messages of the log entries with the given source.
    QStringList logMessages(const QString& source) const;
    /// Writes one key of the suite's settings file etc/zksamples.ini; false when it cannot be written.
    bool writeSuiteSetting(const QString& section, const QString& key, const QString& value) const;
    /// Writes a language file for a language id from key=text lines (in the root's code page).
    void writeLanguage(int langId, const QStringList& lines) const;

private:
    QTemporaryDir m_dir;
    QString m_error;
    bool m_valid = false;
    std::unique_ptr<Suite> m_suite;
    QString m_codePage;
};

/// A fresh PostgreSQL database on the server named by $ZKS_TEST_PG, dropped at the end.
class PgDatabase final
{
public:
    /// `options` go after the name in CREATE DATABASE (e.g. a collation: "LOCALE_PROVIDER icu ...").
    explicit PgDatabase(const QString& options = {});
    ~PgDatabase();
    Q_DISABLE_COPY_MOVE(PgDatabase)

    /// False when $ZKS_TEST_PG is not set (tests then skip) or the database could not be made.
    bool isValid() const { return !m_connInfo.isEmpty(); }
    QString connInfo() const { return m_connInfo; }
    QString name() const { return m_name; }
    static bool available() { return !qEnvironmentVariableIsEmpty("ZKS_TEST_PG"); }

private:
    QString m_server;
    QString m_name;
    QString m_connInfo;
};

/// True when $ZKS_TEST_ODBC names an ODBC data source whose database $ZKS_TEST_ODBC_PG reaches.
/// All tests share that one database: register a test that uses it with zks_add_test(... ODBC).
inline bool odbcAvailable()
{
    return !qEnvironmentVariableIsEmpty("ZKS_TEST_ODBC") && !qEnvironmentVariableIsEmpty("ZKS_TEST_ODBC_PG");
}

/// Whether a test runs on a driver: SQLite always; PostgreSQL and ODBC where the environment names their test
/// servers, and where every backend is required also without them, so that a missing one fails, never drops out.
bool driverWanted(DbDriver driver);

/// Adds the column "driver" (a DbDriver as int) and one row per driver that driverWanted(), named "sqlite",
/// "postgresql", "odbc": the one table of database backends the tests run on.
void addDriverRows(const QList<DbDriver>& drivers = {DbDriver::Sqlite, DbDriver::PostgreSql, DbDriver::Odbc});

/// Root options for a database driver: a demo on SQLite, on a fresh PostgreSQL database, or
/// (DbDriver::Odbc) on the data source $ZKS_TEST_ODBC, whose database is filled with the demo data.
demo::RootOptions optionsFor(DbDriver driver, const PgDatabase* pg, qint64 rows = 500);

} // namespace zks::test
