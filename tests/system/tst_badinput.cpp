// Bad input from outside the program: host names and sample values that try to end their SQL
// string literal early, on a PostgreSQL database whose sessions start with
// standard_conforming_strings off, as some sites still have it (there a backslash in '...' escapes
// the quote that follows it); a field name that no column has.
#include "backends.h"
#include "platform/database.h"
#include "platform/sqlliteral.h"
#include "services/env.h"
#include "testroot.h"
#include "workstation.h"

#include <QScopeGuard>
#include <QtTest>

#include <libpq-fe.h>

using namespace zks;
using namespace zks::test;
using headless::ResultRow;

namespace {

const QString HostileHost = QStringLiteral("\\' or 1=1 --");
// Ends the literal of an inserted row and deletes every workstation's rows behind it; without
// blanks, which the value lists take out of a text.
const QString HostileValue = QStringLiteral("\\');delete/**/from/**/temp_11004;--");

/// A libpq session on a database, closed on scope exit; statements take their values as parameters.
class PgSession final
{
public:
    explicit PgSession(const QString& connInfo) : m_conn(PQconnectdb(connInfo.toUtf8().constData())) {}
    ~PgSession() { PQfinish(m_conn); }
    Q_DISABLE_COPY_MOVE(PgSession)

    bool ok() const { return PQstatus(m_conn) == CONNECTION_OK; }
    QString error() const { return QString::fromUtf8(PQerrorMessage(m_conn)); }

    /// Runs a statement; the first column of its first row (empty when none), or nullopt on failure.
    std::optional<QString> value(const QString& sql, const QStringList& parameters = {})
    {
        QList<QByteArray> bytes;
        std::vector<const char*> values;
        for (const QString& p : parameters)
            bytes << p.toUtf8();
        for (const QByteArray& b : std::as_const(bytes))
            values.push_back(b.constData());
        PGresult* r = PQexecParams(m_conn, sql.toUtf8().constData(), int(values.size()), nullptr, values.data(),
                                   nullptr, nullptr, 0);
        const auto guard = qScopeGuard([r] { PQclear(r); });
        const ExecStatusType status = PQresultStatus(r);
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
            qWarning("%s: %s", qPrintable(sql), PQerrorMessage(m_conn));
            return std::nullopt;
        }
        return PQntuples(r) > 0 ? QString::fromUtf8(PQgetvalue(r, 0, 0)) : QString();
    }

private:
    PGconn* m_conn;
};

QString runText(const HeadlessProcess& p)
{
    return QStringLiteral("exit %1: %2").arg(p.exitCode).arg(p.err);
}

} // namespace

class TestBadInput : public QObject
{
    Q_OBJECT

private slots:
    void literalsHoldOnBothServerReadings_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("host name") << HostileHost;
        QTest::newRow("value") << HostileValue;
        QTest::newRow("backslash at the end") << QStringLiteral("C:\\");
        QTest::newRow("escape letters") << QStringLiteral("\\n\\t\\x41\\101\\\\'");
    }

    // The body the program builds for each reading of the server comes back unchanged from a
    // session that reads literals that way.
    void literalsHoldOnBothServerReadings()
    {
        QFETCH(QString, text);
        if (!PgDatabase::available())
            ZKS_SKIP_OR_FAIL("no PostgreSQL server ($ZKS_TEST_PG)");
        PgSession session(qEnvironmentVariable("ZKS_TEST_PG"));
        QVERIFY2(session.ok(), qPrintable(session.error()));
        for (const auto& [setting, reading] :
             {std::pair{"on", BackslashInLiteral::Literal}, std::pair{"off", BackslashInLiteral::Escape}}) {
            QVERIFY(session.value(QStringLiteral("set escape_string_warning = off")));
            QVERIFY(session.value(QStringLiteral("set standard_conforming_strings = ") + QLatin1String(setting)));
            const std::optional<QString> back =
                session.value(QStringLiteral("select '") + sqlStringBody(text, reading) + QStringLiteral("'"));
            QCOMPARE(back, std::optional<QString>(text));
        }
    }

    void hostileHostAndValueChangeOnlyTheirOwnRows_data()
    {
        addDriverRows({DbDriver::PostgreSql, DbDriver::Odbc});
        // A row of its own where neither server is named, so that the test skips instead of having no data.
        if (!driverWanted(DbDriver::PostgreSql) && !driverWanted(DbDriver::Odbc))
            QTest::newRow("no server") << -1;
    }

    void hostileHostAndValueChangeOnlyTheirOwnRows()
    {
        QFETCH(int, driver);
        if (driver < 0)
            ZKS_SKIP_OR_FAIL("neither ZKS_TEST_PG nor ZKS_TEST_ODBC names a server");
        std::unique_ptr<PgDatabase> pg;
        QString connInfo = qEnvironmentVariable("ZKS_TEST_ODBC_PG");
        if (driver == int(DbDriver::PostgreSql)) {
            pg = std::make_unique<PgDatabase>();
            QVERIFY(pg->isValid());
            connInfo = pg->connInfo();
        }
        TestRoot root(optionsFor(DbDriver(driver), pg.get(), 300));
        QVERIFY2(root.isValid(), qPrintable(root.error()));

        const QString dbName = demo::connInfoValue(connInfo, QStringLiteral("dbname"));
        PgSession admin(connInfo);
        QVERIFY2(admin.ok(), qPrintable(admin.error()));
        // Every new session of this database starts with backslashes as escapes.
        QVERIFY(admin.value(QStringLiteral("alter database %1 set standard_conforming_strings = off").arg(dbName)));
        QVERIFY(admin.value(QStringLiteral("alter database %1 set escape_string_warning = off").arg(dbName)));
        const auto restore = qScopeGuard([&] {
            admin.value(QStringLiteral("alter database %1 reset standard_conforming_strings").arg(dbName));
            admin.value(QStringLiteral("alter database %1 reset escape_string_warning").arg(dbName));
        });
        QCOMPARE(PgSession(connInfo).value(QStringLiteral("show standard_conforming_strings")),
                 std::optional<QString>(QStringLiteral("off")));

        // The program's own sessions turn the setting on.
        QCOMPARE(root.initEnv(), 0);
        Recordset setting;
        setting.open(QStringLiteral("show standard_conforming_strings"), root.env().Conn());
        QCOMPARE(setting.field(QStringLiteral("standard_conforming_strings")).toString(), QStringLiteral("on"));
        setting.close();
        root.env().Terminate();

        // Some hospital names of samples in stock with a known sample type become the hostile value.
        QVERIFY(admin.value(QStringLiteral("update sample_info set chr_hospital = $1 where num_id % 7 = 0 and "
                                           "num_sampletype is not null"),
                            {HostileValue}));
        const QString pair = QStringLiteral("样品类型,来源医院");
        for (const QString& host : {QStringLiteral("lab-1"), QStringLiteral("lab-2")}) {
            const HeadlessProcess p = runHeadless(root.path(), host, {QStringLiteral("--pair"), pair});
            QVERIFY2(p.exitCode == 0, qPrintable(runText(p)));
        }
        QCOMPARE(root.initEnv(), 0);
        const QList<ResultRow> lab1 = headless::storedRows(root.env().Conn(), QStringLiteral("lab-1"));
        const QList<ResultRow> lab2 = headless::storedRows(root.env().Conn(), QStringLiteral("lab-2"));
        QVERIFY(!lab1.isEmpty() && !lab2.isEmpty());
        root.env().Terminate();

        // The hostile workstation runs twice (its second run deletes its first run's rows) and
        // counts the hostile value; each process compares what it stored with what it counted.
        for (int run = 0; run < 2; ++run) {
            const HeadlessProcess p = runHeadless(root.path(), HostileHost, {QStringLiteral("--pair"), pair});
            QVERIFY2(p.exitCode == 0, qPrintable(runText(p)));
        }
        QCOMPARE(root.initEnv(), 0);
        QCOMPARE(headless::storedRows(root.env().Conn(), QStringLiteral("lab-1")), lab1);
        QCOMPARE(headless::storedRows(root.env().Conn(), QStringLiteral("lab-2")), lab2);
        const QList<ResultRow> own = headless::storedRows(root.env().Conn(), HostileHost);
        root.env().Terminate();

        // The counts of the hostile value against a count of our own, with the value as a parameter.
        int checked = 0;
        for (const ResultRow& row : own) {
            if (row.name != HostileValue || row.groupId == 0)
                continue;
            const std::optional<QString> count =
                admin.value(QStringLiteral("select count(*) from sample_info where chr_hospital = $1 and "
                                           "num_sampletype = $2 and num_state in (2, 11) and num_deleted <> 1"),
                            {HostileValue, QString::number(row.groupId)});
            QVERIFY(count);
            QCOMPARE(row.count, count->toInt());
            ++checked;
        }
        QVERIFY2(checked > 0, qPrintable(QStringLiteral("no row of the hostile value was counted among %1 rows: %2")
                                             .arg(own.size())
                                             .arg(own.isEmpty() ? QString() : own.first().name)));
    }

    void unknownFieldIsNamed()
    {
        TestRoot root(optionsFor(DbDriver::Sqlite, nullptr, 20));
        QVERIFY2(root.isValid(), qPrintable(root.error()));
        const HeadlessProcess p = runHeadless(root.path(), QStringLiteral("lab-1"),
                                              {QStringLiteral("--pair"), QStringLiteral("样品类型,血型")});
        QCOMPARE(p.exitCode, 3);
        QVERIFY2(p.err.contains(QStringLiteral("unknown field: 血型")), qPrintable(p.err));
        const QStringList logged = root.logMessages(QStringLiteral("zks_headless-runStatistics"));
        QCOMPARE(logged.size(), 1);
        QVERIFY2(logged.first().contains(QStringLiteral("血型")), qPrintable(logged.first()));
    }
};

QTEST_GUILESS_MAIN(TestBadInput)
#include "tst_badinput.moc"
