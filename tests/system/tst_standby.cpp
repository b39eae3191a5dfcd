// Beyond one server: a hot standby counted without a row written, a root that lists a primary and its standby
// and follows a failover, and a connection pooler in front of the server in both of its pooling modes. Each
// test starts its servers itself on loopback ports.
#include "backends.h"
#include "batch/batchstartup.h"
#include "batch/countonly.h"
#include "demoroot.h"
#include "engine/samplelist.h"
#include "platform/stopsignal.h"
#include "platform/zkserror.h"
#include "privatecluster.h"
#include "privatepooler.h"
#include "resultcheck.h"
#include "services/env.h"
#include "testroot.h"
#include "workstation.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <memory>

using namespace zks;
using namespace zks::test;
using namespace zks::loopback;

namespace {

constexpr qint64 Rows = 400;
const QString First = QStringLiteral("样品类型");
const QString Second = QStringLiteral("容器");

demo::RootOptions optionsOn(const PrivateCluster& cluster, bool fill)
{
    demo::RootOptions o;
    o.driver = DbDriver::PostgreSql;
    o.pgConnInfo = cluster.connInfo();
    o.rows = Rows;
    o.createDatabase = fill;
    return o;
}

/// The samples in stock, by a statement of the test's own on a connection of its own.
qint64 inStockOn(const DbSettings& server)
{
    DbConnection conn;
    if (!conn.open(server))
        return -1;
    Recordset rs;
    rs.open(QStringLiteral("select count(*) as n from sample_info where num_state in (2, 11) and num_deleted <> 1"),
            conn);
    return rs.value(0).toLongLong();
}

DbSettings serverOf(const QString& host, int port, const QString& user)
{
    DbSettings s;
    s.driver = DbDriver::PostgreSql;
    s.database = QStringLiteral("postgres");
    s.host = host;
    s.port = port;
    s.user = user;
    return s;
}

struct Exported
{
    int status = -1;
    QString errors;
};

Exported zksExport(const QString& root, const QStringList& arguments)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ZKS_ROOT"), root);
    environment.insert(QStringLiteral("ZKS_HOSTNAME"), QStringLiteral("lab-export"));
    process.setProcessEnvironment(environment);
    process.start(builtProgram(QStringLiteral("zks_export")), arguments);
    Exported e;
    if (!process.waitForFinished(120000))
        return e;
    e.errors = QString::fromLocal8Bit(process.readAllStandardError());
    e.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return e;
}

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

/// The codes of the samples the program lists for a cell of a run (first-level group, second-level value), read in
/// pages of a few rows so that a long list takes several statements; sorted.
QStringList listedCodes(Suite& suite, const SelectionState& state, qint32 group, qint32 value)
{
    DbConnection& conn = suite.env().Conn();
    const std::optional<SampleListRequest> request = sampleListRequest(state, suite.catalogue(), conn, group, value);
    if (!request)
        return {QStringLiteral("no request")};
    const std::optional<SampleListQuery> query =
        sampleListQuery(*request, sampleTableColumns(conn), conn.backslashInLiteral());
    if (!query)
        return {QStringLiteral("no query")};
    QStringList codes;
    for (const QStringList& row : readAllSamples(conn, *query, 7))
        codes << row.at(0);
    codes.sort();
    return codes;
}

/// The codes of the samples in stock of a hospital and a sex, asked of the server by a statement of the test's own
/// with the two texts as parameters; sorted.
QStringList codesOnServer(const DbSettings& server, const QString& hospital, const QString& sex)
{
    QStringList codes;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("oracle"));
        db.setHostName(server.host);
        db.setPort(server.port);
        db.setDatabaseName(server.database);
        db.setUserName(server.user);
        QSqlQuery q(db);
        if (db.open() && q.prepare(QStringLiteral("select chr_code from sample_info where num_state in (2, 11) and "
                                                  "num_deleted <> 1 and chr_hospital = ? and chr_sex = ?"))) {
            q.addBindValue(hospital);
            q.addBindValue(sex);
            if (q.exec())
                while (q.next())
                    codes << q.value(0).toString();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("oracle"));
    codes.sort();
    return codes;
}

/// Runs a statement of 20 s on the connection, in the pipeline or as a query, and asks it to stop after 300 ms
/// from another thread: the milliseconds from the request to the statement's end, or -1 when it was not stopped.
qint64 stoppedAfter(DbConnection& conn, bool pipelined)
{
    const QString sleep = QStringLiteral("select pg_sleep(20)");
    StopSignal stop;
    QElapsedTimer sinceRequest;
    QThread* stopper = QThread::create([&] {
        QThread::msleep(300);
        sinceRequest.start();
        stop.request();
    });
    stopper->start();
    bool finished = false;
    if (pipelined) {
        conn.runEach(
            {sleep}, [&](qsizetype, StatementOutcome&) { finished = true; }, [] {}, false, &stop);
    } else {
        conn.setStop(&stop);
        try {
            Recordset rs;
            rs.open(sleep, conn);
            finished = true;
        } catch (const ZksError&) {
        }
        conn.setStop(nullptr);
    }
    const qint64 answered = sinceRequest.isValid() ? sinceRequest.elapsed() : -1;
    stopper->wait();
    delete stopper;
    return finished ? -1 : answered;
}

} // namespace

class TestStandby : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<PrivateCluster> m_primary;
    std::unique_ptr<PrivateCluster> m_standby;
    std::unique_ptr<TestRoot> m_primaryRoot;
    std::unique_ptr<TestRoot> m_standbyRoot;
    qint64 m_inStock = -1;

    DbSettings primaryServer() const { return serverOf(m_primary->host(), m_primary->port(), m_primary->user()); }

private slots:
    void initTestCase()
    {
        m_primary = std::make_unique<PrivateCluster>();
        if (!m_primary->isValid())
            ZKS_SKIP_OR_FAIL(qPrintable(QStringLiteral("no private PostgreSQL cluster: ") + m_primary->error()));
        // Every statement the primary runs is in its log, so that a test can tell whom a program asked.
        QVERIFY2(m_primary->psql(QStringLiteral("alter system set log_statement = 'all'")),
                 qPrintable(m_primary->error()));
        QVERIFY2(m_primary->psql(QStringLiteral("select pg_reload_conf()")), qPrintable(m_primary->error()));
        m_primaryRoot = std::make_unique<TestRoot>(optionsOn(*m_primary, true));
        QVERIFY2(m_primaryRoot->isValid(), qPrintable(m_primaryRoot->error()));
        m_standby = std::make_unique<PrivateCluster>(PrivateCluster::StandbyOf{*m_primary});
        QVERIFY2(m_standby->isValid(), qPrintable(m_standby->error()));
        m_standbyRoot = std::make_unique<TestRoot>(optionsOn(*m_standby, false));
        QVERIFY2(m_standbyRoot->isValid(), qPrintable(m_standbyRoot->error()));
        m_inStock = inStockOn(primaryServer());
        QVERIFY(m_inStock > 0);
    }

    // On the standby every run counts as on the primary, by either method, and writes nothing.
    void standbyCountsWithoutWriting_data()
    {
        QTest::addColumn<int>("method");
        QTest::newRow("statements") << int(CountMethod::Statements);
        QTest::newRow("grouped") << int(CountMethod::Grouped);
    }

    void standbyCountsWithoutWriting()
    {
        QFETCH(int, method);
        Suite suite(m_standbyRoot->path());
        suite.libs().environment().hostName = QStringLiteral("lab-standby");
        suite.env().setDatabaseUse(DatabaseUse::Reads);
        QVERIFY_OK(batch::startUp(suite, -1));
        const auto shutDown = qScopeGuard([&] { batch::shutDown(suite); });
        const QString reason = batch::countOnlyReason(suite);
        QVERIFY2(reason.contains(QStringLiteral("read-only")), qPrintable(reason));
        suite.env().setCountMethod(CountMethod(method));
        batch::RunHooks hooks;
        hooks.echoMessages = false;
        hooks.countOnly = true;
        const batch::RunOutcome run = batch::runStatistics(suite, First, Second, hooks);
        QVERIFY2(run.ok(), qPrintable(run.messages.join(QLatin1Char(' ')) + run.failureText()));
        QCOMPARE(qint64(run.grandTotal), m_inStock);
        // Each count against a GROUP BY on the primary.
        DbConnection primary;
        QVERIFY_OK(primary.open(primaryServer()));
        const QStringList mismatches = headless::independentMismatches(primary, suite.catalogue(), run.state);
        QVERIFY2(mismatches.isEmpty(), qPrintable(mismatches.join(QLatin1Char('\n'))));
        Recordset rows;
        rows.open(QStringLiteral("select count(*) as n from temp_11004 where chr_hostname = 'lab-standby'"), primary);
        QCOMPARE(rows.value(0).toLongLong(), 0);

        // A run that writes says once why it cannot, instead of failing at its first statement.
        Suite writer(m_standbyRoot->path());
        QVERIFY_OK(batch::startUp(writer, -1));
        const auto shutDownWriter = qScopeGuard([&] { batch::shutDown(writer); });
        hooks.countOnly = false;
        const batch::RunOutcome refused = batch::runStatistics(writer, First, Second, hooks);
        QVERIFY(!refused.reportShown);
        QCOMPARE(refused.messages.size(), 1);
        QVERIFY2(refused.messages.first().contains(QStringLiteral("read-only")), qPrintable(refused.messages.first()));
    }

    // zks_export on the standby gives the primary's file, and the primary hears none of its statements.
    void exportOnTheStandby()
    {
        QTemporaryDir out;
        const QString onPrimary = out.filePath(QStringLiteral("primary.csv"));
        const QString onStandby = out.filePath(QStringLiteral("standby.csv"));
        const QStringList pair{QStringLiteral("--pair"), First + QLatin1Char(',') + Second};
        const Exported p = zksExport(m_primaryRoot->path(),
                                     pair + QStringList{QStringLiteral("--csv"), onPrimary,
                                                        QStringLiteral("--target-session"), QStringLiteral("primary")});
        QVERIFY2(p.status == 0, qPrintable(p.errors));
        QVERIFY2(!p.errors.contains(QStringLiteral("without writing")), qPrintable(p.errors));
        const qsizetype logBefore = m_primary->serverLog().size();
        const Exported s = zksExport(m_standbyRoot->path(),
                                     pair + QStringList{QStringLiteral("--csv"), onStandby, QStringLiteral("--pdf"),
                                                        out.filePath(QStringLiteral("standby.pdf"))});
        QVERIFY2(s.status == 0, qPrintable(s.errors));
        QCOMPARE(s.errors.count(QStringLiteral("counting without writing")), 1);
        QVERIFY(!fileBytes(onPrimary).isEmpty());
        QCOMPARE(fileBytes(onStandby), fileBytes(onPrimary));
        QVERIFY(fileBytes(out.filePath(QStringLiteral("standby.pdf"))).startsWith("%PDF"));
        const QByteArray heard = m_primary->serverLog().mid(logBefore);
        QVERIFY2(!heard.contains("sample_info"), heard.constData());

        // --verify reads back rows that a standby run cannot write: a clear failure.
        const Exported v = zksExport(
            m_standbyRoot->path(), pair + QStringList{QStringLiteral("--csv"), onStandby, QStringLiteral("--verify")});
        QCOMPARE(v.status, 3);
        QVERIFY2(v.errors.contains(QStringLiteral("read-only")), qPrintable(v.errors));
    }

    // Through the pooler in either mode: the same counts by either method, the rows written, Stop and a reconnect.
    void throughThePooler_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("session pooling") << int(PrivatePooler::Mode::Session);
        QTest::newRow("transaction pooling") << int(PrivatePooler::Mode::Transaction);
    }

    void throughThePooler()
    {
        QFETCH(int, mode);
        if (PrivatePooler::program().isEmpty())
            ZKS_SKIP_OR_FAIL("no connection pooler (pgbouncer) installed");
        PrivatePooler pooler(*m_primary, PrivatePooler::Mode(mode));
        QVERIFY2(pooler.isValid(), qPrintable(pooler.error()));
        QVERIFY(m_primaryRoot->writeSuiteSetting(QStringLiteral("DATABASE"), QStringLiteral("Port"),
                                                 QString::number(pooler.port())));
        const auto direct = qScopeGuard([&] {
            m_primaryRoot->writeSuiteSetting(QStringLiteral("DATABASE"), QStringLiteral("Port"),
                                             QString::number(m_primary->port()));
        });
        Workstation ws(QStringLiteral("lab-pooled"));
        QVERIFY2(ws.start(*m_primaryRoot), qPrintable(ws.error()));
        for (const CountMethod method : {CountMethod::Statements, CountMethod::Grouped}) {
            ws.suite().env().setCountMethod(method);
            // Counted, written in one pipeline, read back and held against a GROUP BY.
            const headless::RunOutcome run = ws.run(First, Second);
            QVERIFY2(run.ok(), qPrintable(run.messages.join(QLatin1Char(' ')) + run.mismatches.join(QLatin1Char(' ')) +
                                          run.failureText()));
            QCOMPARE(qint64(run.grandTotal), m_inStock);
        }

        // Stop cancels the statement under way through the pooler, a pipelined one as a plain query, and the
        // connection goes on. The cancel request travels through the pooler, which hands it to the server.
        DbConnection& conn = ws.suite().env().Conn();
        for (const bool pipelined : {true, false}) {
            const qint64 answered = stoppedAfter(conn, pipelined);
            qInfo("Stop answered after %lld ms (%s)", static_cast<long long>(answered),
                  pipelined ? "pipeline" : "query");
            // Within moments; the bound leaves room for a loaded machine.
            QVERIFY2(answered >= 0 && answered < 2000, qPrintable(QString::number(answered)));
        }
        const headless::RunOutcome after = ws.run(First, Second);
        QVERIFY2(after.ok(), qPrintable(after.messages.join(QLatin1Char(' ')) + after.failureText()));

        // The server restarted behind the pooler: the next run reconnects.
        QVERIFY2(m_primary->restart(), qPrintable(m_primary->error()));
        headless::RunOutcome again = ws.run(First, Second);
        if (!again.ok()) // the run that met the loss fails whole; the next one reconnects
            again = ws.run(First, Second);
        QVERIFY2(again.ok(), qPrintable(again.messages.join(QLatin1Char(' ')) + again.failureText()));
        QCOMPARE(qint64(again.grandTotal), m_inStock);
    }

    // A server that reads backslashes in literals as escapes, behind the pooler in either mode: a hospital's name
    // with an apostrophe and a closing backslash is counted and listed as stored, by either method, although the
    // statements of one session reach several server connections.
    void backslashesThroughThePooler_data() { throughThePooler_data(); }

    void backslashesThroughThePooler()
    {
        QFETCH(int, mode);
        if (PrivatePooler::program().isEmpty())
            ZKS_SKIP_OR_FAIL("no connection pooler (pgbouncer) installed");
        const QString hospital = QStringLiteral("Lab O'Neil\\");
        QVERIFY2(m_primary->psql(QStringLiteral("update sample_info set chr_hospital = E'Lab O''Neil\\\\' where "
                                                "num_id % 3 = 0 and chr_sex is not null")),
                 qPrintable(m_primary->error()));
        QVERIFY2(m_primary->psql(QStringLiteral("alter system set standard_conforming_strings = off")),
                 qPrintable(m_primary->error()));
        QVERIFY2(m_primary->psql(QStringLiteral("select pg_reload_conf()")), qPrintable(m_primary->error()));
        const auto conforming = qScopeGuard([&] {
            m_primary->psql(QStringLiteral("alter system reset standard_conforming_strings"));
            m_primary->psql(QStringLiteral("select pg_reload_conf()"));
        });
        PrivatePooler pooler(*m_primary, PrivatePooler::Mode(mode));
        QVERIFY2(pooler.isValid(), qPrintable(pooler.error()));
        QVERIFY(m_primaryRoot->writeSuiteSetting(QStringLiteral("DATABASE"), QStringLiteral("Port"),
                                                 QString::number(pooler.port())));
        const auto direct = qScopeGuard([&] {
            m_primaryRoot->writeSuiteSetting(QStringLiteral("DATABASE"), QStringLiteral("Port"),
                                             QString::number(m_primary->port()));
        });
        Workstation ws(QStringLiteral("lab-escapes"));
        QVERIFY2(ws.start(*m_primaryRoot), qPrintable(ws.error()));
        if (PrivatePooler::Mode(mode) == PrivatePooler::Mode::Transaction) {
            // The premise: the session's statements run on more than one server connection.
            QSet<qint64> servers;
            for (int i = 0; i < 4; ++i) {
                Recordset rs;
                rs.open(QStringLiteral("select pg_backend_pid() as pid"), ws.suite().env().Conn());
                servers << rs.value(0).toLongLong();
            }
            QVERIFY2(servers.size() > 1, "every statement of the session met the same server connection");
        }
        for (const CountMethod method : {CountMethod::Statements, CountMethod::Grouped}) {
            ws.suite().env().setCountMethod(method);
            const headless::RunOutcome run = ws.run(QStringLiteral("来源医院"), QStringLiteral("性别"));
            QVERIFY2(run.ok(), qPrintable(run.messages.join(QLatin1Char(' ')) + run.mismatches.join(QLatin1Char(' ')) +
                                          run.failureText()));
            QCOMPARE(qint64(run.grandTotal), m_inStock);
            qint32 group = -1;
            for (qint32 g = 0; g < run.state.FirstItems.size(); ++g)
                if (run.state.FirstItems.at(g).Value.Text == hospital)
                    group = g;
            QVERIFY2(group >= 0, "the hospital with the backslash is no group of the run");
            qsizetype listed = 0;
            for (qint32 v = 0; v < run.state.SecondItems.size(); ++v) {
                const QString sex = run.state.SecondItems.at(v).Text;
                const QStringList expected = codesOnServer(primaryServer(), hospital, sex);
                if (expected.isEmpty())
                    continue;
                QCOMPARE(listedCodes(ws.suite(), run.state, group, v), expected);
                listed += expected.size();
            }
            QVERIFY(listed > 0);
        }
    }

    // A root that lists the primary and its standby follows a failover: every run is whole and right, or fails.
    void failoverBetweenRuns()
    {
        const QString hosts = m_primary->host() + QLatin1Char(',') + m_standby->host();
        const QString ports = QStringLiteral("%1,%2").arg(m_primary->port()).arg(m_standby->port());
        QVERIFY(m_primaryRoot->writeSuiteSetting(QStringLiteral("DATABASE"), QStringLiteral("Host"), hosts));
        QVERIFY(m_primaryRoot->writeSuiteSetting(QStringLiteral("DATABASE"), QStringLiteral("Port"), ports));
        Workstation ws(QStringLiteral("lab-failover"));
        QVERIFY2(ws.start(*m_primaryRoot), qPrintable(ws.error()));
        const headless::RunOutcome before = ws.run(First, Second);
        QVERIFY2(before.ok(), qPrintable(before.messages.join(QLatin1Char(' ')) + before.failureText()));

        QVERIFY2(m_primary->stop(), qPrintable(m_primary->error()));
        // No server takes writes now: the run fails, and leaves no result that could pass for one.
        const headless::RunOutcome between = ws.run(First, Second);
        QVERIFY(!between.ok());
        QVERIFY(!between.reportShown);

        QVERIFY2(m_standby->promote(), qPrintable(m_standby->error()));
        const headless::RunOutcome after = ws.run(First, Second);
        QVERIFY2(after.ok(), qPrintable(after.messages.join(QLatin1Char(' ')) +
                                        after.mismatches.join(QLatin1Char(' ')) + after.failureText()));
        QCOMPARE(qint64(after.grandTotal), m_inStock);

        // A new program on the unchanged root finds the new primary too.
        QTemporaryDir out;
        const Exported e =
            zksExport(m_primaryRoot->path(),
                      {QStringLiteral("--pair"), First + QLatin1Char(',') + Second, QStringLiteral("--csv"),
                       out.filePath(QStringLiteral("after.csv")), QStringLiteral("--verify"),
                       QStringLiteral("--target-session"), QStringLiteral("read-write")});
        QVERIFY2(e.status == 0, qPrintable(e.errors));
    }
};

QTEST_MAIN(TestStandby)
#include "tst_standby.moc"
