/*
 * Builds throwaway suite roots and PostgreSQL databases for the tests. A test turns a driver and
 * row count into options, gives them to a TestRoot, which fills a temporary folder, and then calls
 * initEnv to open the services on it. For PostgreSQL a PgDatabase has to exist first, because the
 * options copy its connection string, and it has to outlive the root that uses it. The environment
 * variable ZKS_ROOT is shared by the whole process, so the root that set it last owns it.
 */
#include "testroot.h"

#include "backends.h"

#include "platform/codepage.h"
#include "platform/profilefile.h"
#include "services/env.h"
#include "suite/suite.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QtTest>

#include <libpq-fe.h>
#include <unistd.h>

namespace zks::test {
namespace {

// Counts the databases made by this process; together with the process id it keeps their names
// distinct.
QAtomicInt g_serial;

// Runs one statement on a connection of its own. Success means PGRES_COMMAND_OK, so a statement
// that returns rows counts as failed.
bool runOnServer(const QString& connInfo, const QString& sql)
{
    PGconn* conn = PQconnectdb(connInfo.toUtf8().constData());
    bool ok = PQstatus(conn) == CONNECTION_OK;
    if (ok) {
        PGresult* r = PQexec(conn, sql.toUtf8().constData());
        ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        if (!ok)
            qWarning("%s: %s", qPrintable(sql), PQerrorMessage(conn));
        PQclear(r);
    }
    // libpq needs this even when the connection failed, or the PGconn leaks.
    PQfinish(conn);
    return ok;
}

// Points a connection string at another database: "host=db dbname=postgres" with the name
// zks_t41_0 becomes "host=db dbname=zks_t41_0". Without a dbname, one is appended.
QString replaceDbName(const QString& connInfo, const QString& name)
{
    QString out = connInfo;
    const QString current = demo::connInfoValue(connInfo, QStringLiteral("dbname"));
    if (current.isEmpty())
        return out + QStringLiteral(" dbname=") + name;
    return out.replace(QStringLiteral("dbname=") + current, QStringLiteral("dbname=") + name);
}

} // namespace

// The Suite takes its path from m_dir, so m_dir must be declared before m_suite.
TestRoot::TestRoot(demo::RootOptions options)
    : m_suite(std::make_unique<Suite>(m_dir.path())), m_codePage(options.codePage)
{
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return;
    }
    options.root = m_dir.path();
    const Result<demo::RootMade> created = demo::createSuiteRoot(options);
    m_valid = created.ok();
    if (!created)
        m_error = created.failure().text();
    qputenv("ZKS_ROOT", QFile::encodeName(m_dir.path()));
}

TestRoot::~TestRoot() = default;

Env& TestRoot::env() const
{
    return m_suite->env();
}

SuiteLibs& TestRoot::libs() const
{
    return m_suite->libs();
}

int TestRoot::initEnv() const
{
    // Set again because a TestRoot constructed since may have pointed the variable at its own
    // folder.
    qputenv("ZKS_ROOT", QFile::encodeName(m_dir.path()));
    return m_suite->env().Init();
}

QList<QStringList> TestRoot::logEntries() const
{
    QList<QStringList> entries;
    QDir logDir(file(QStringLiteral("log")));
    const QStringList files = logDir.entryList({QStringLiteral("*.log")}, QDir::Files, QDir::Name);
    // Files are read in name order; the empty piece after a final newline is dropped below.
    for (const QString& name : files) {
        QFile f(logDir.filePath(name));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> lines = f.readAll().split('\n');
        for (const QByteArray& line : lines)
            if (!line.isEmpty())
                entries.append(QString::fromUtf8(line).split(QLatin1Char('\t')));
    }
    return entries;
}

QStringList TestRoot::logMessages(const QString& source) const
{
    QStringList messages;
    // Field 3 is matched as the source and field 4 is the message; shorter lines are passed over.
    for (const QStringList& e : logEntries())
        if (e.size() >= 5 && e.at(3) == source)
            messages.append(e.at(4));
    return messages;
}

bool TestRoot::writeSuiteSetting(const QString& section, const QString& key, const QString& value) const
{
    return profile::writeString(libs(), section, key, value, file(QStringLiteral("etc/zksamples.ini")));
}

void TestRoot::writeLanguage(int langId, const QStringList& lines) const
{
    QDir().mkpath(file(QStringLiteral("language/%1").arg(langId)));
    QFile f(file(QStringLiteral("language/%1/zks_11004.txt").arg(langId)));
    CodePage codePage;
    codePage.setName(m_codePage);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(codePage.encode(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
}

PgDatabase::PgDatabase(const QString& options) : m_server(qEnvironmentVariable("ZKS_TEST_PG"))
{
    if (m_server.isEmpty())
        return;
    // Process 4711 names its first database zks_t4711_0 and its second zks_t4711_1.
    m_name = QStringLiteral("zks_t%1_%2").arg(::getpid()).arg(g_serial.fetchAndAddRelaxed(1));
    if (runOnServer(m_server, QStringLiteral("CREATE DATABASE ") + m_name +
                                  (options.isEmpty() ? QString() : QLatin1Char(' ') + options)))
        m_connInfo = replaceDbName(m_server, m_name);
}

PgDatabase::~PgDatabase()
{
    // The connection string is set only once CREATE DATABASE succeeded, so empty means there is
    // nothing to drop.
    if (m_connInfo.isEmpty())
        return;
    // FORCE ends sessions still connected, which would otherwise make the drop fail.
    runOnServer(m_server, QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_name));
}

bool driverWanted(DbDriver driver)
{
    switch (driver) {
    case DbDriver::Sqlite:
        return true;
    case DbDriver::PostgreSql:
        // A required backend is wanted even when absent, so its tests run and fail instead of
        // vanishing from the data rows.
        return PgDatabase::available() || allBackendsRequired();
    case DbDriver::Odbc:
        return odbcAvailable() || allBackendsRequired();
    }
    return false;
}

void addDriverRows(const QList<DbDriver>& drivers)
{
    QTest::addColumn<int>("driver");
    for (const DbDriver driver : drivers)
        if (driverWanted(driver))
            QTest::newRow(qPrintable(driverName(driver))) << int(driver);
}

demo::RootOptions optionsFor(DbDriver driver, const PgDatabase* pg, qint64 rows)
{
    demo::RootOptions options;
    options.rows = rows;
    options.driver = driver;
    if (driver == DbDriver::PostgreSql && pg)
        options.pgConnInfo = pg->connInfo();
    if (driver == DbDriver::Odbc) {
        options.odbcDsn = qEnvironmentVariable("ZKS_TEST_ODBC");
        options.pgConnInfo = qEnvironmentVariable("ZKS_TEST_ODBC_PG");
    }
    return options;
}

} // namespace zks::test
