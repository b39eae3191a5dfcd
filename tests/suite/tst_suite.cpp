#include "fakes.h"
#include "platform/database.h"
#include "report/dataenvironment.h"
#include "report/shapecommand.h"
#include "suite/startup.h"
#include "suite/suite.h"
#include "testroot.h"

#include <QtTest>

using namespace zks;

namespace {

/// The number of rows of a statement's first column, read on a connection.
qint64 countOf(DbConnection& connection, const QString& sql)
{
    Recordset rs;
    rs.open(sql, connection);
    const qint64 n = rs.field(rs.fieldName(0)).toLongLong();
    rs.close();
    return n;
}

/// Starts a suite context on a root the way the batch commands do (no window).
StartUpReply startOn(Suite& suite, const test::TestRoot& root, test::RecordingMessageBox& box)
{
    qputenv("ZKS_ROOT", QFile::encodeName(root.path()));
    return startUp(suite, box, StartUpPlan{});
}

} // namespace

class TestSuite : public QObject
{
    Q_OBJECT

private slots:
    // Two contexts in one process, each on its own root: each reads and writes its own database,
    // and shutting one down leaves the other open.
    void contextsKeepToTheirOwnRoots()
    {
        test::TestRoot small(test::optionsFor(DbDriver::Sqlite, nullptr, 30));
        test::TestRoot large(test::optionsFor(DbDriver::Sqlite, nullptr, 90));
        QVERIFY2(small.isValid() && large.isValid(), qPrintable(small.error() + large.error()));
        test::RecordingMessageBox box;
        QCOMPARE(startOn(small.suite(), small, box).status, StartUpStatus::Ready);
        QCOMPARE(startOn(large.suite(), large, box).status, StartUpStatus::Ready);
        QCOMPARE(box.messages, QStringList());

        QCOMPARE(small.env().AppPath(), small.path());
        QCOMPARE(large.env().AppPath(), large.path());
        const QString all = QStringLiteral("select count(*) as n from sample_info");
        QCOMPARE(countOf(small.env().Conn(), all), 30);
        QCOMPARE(countOf(large.env().Conn(), all), 90);
        QVERIFY(small.suite().catalogue().TableFieldsLoaded());
        QVERIFY(large.suite().catalogue().TableFieldsLoaded());

        // The report of one context reads the rows its own connection wrote.
        small.env().Conn().execute(
            QStringLiteral("insert into temp_11004 (chr_hostname, num_groupid, num_sid, chr_group, chr_name, "
                           "num_storagenum, num_rate) values ('ws', 1, 1, 'g-small', 'x', 3, 1.0)"));
        DataCommand& smallReport = small.suite().dataEnvironment().command(QStringLiteral("temp_tj"));
        DataCommand& largeReport = large.suite().dataEnvironment().command(QStringLiteral("temp_tj"));
        for (DataCommand* command : {&smallReport, &largeReport})
            command->setCommandText(buildStatisticsShapeText(QStringLiteral("ws"), BackslashInLiteral::Literal));
        QCOMPARE(smallReport.recordset().rows.size(), 1);
        QCOMPARE(largeReport.recordset().rows.size(), 0);
        smallReport.closeRecordset();
        largeReport.closeRecordset();

        shutDown(small.suite(), std::nullopt);
        QVERIFY(!small.env().isInitialised());
        QVERIFY(large.env().isInitialised());
        QCOMPARE(countOf(large.env().Conn(), all), 90);
        shutDown(large.suite(), std::nullopt);
    }

    // A root that cannot be used ends the start-up with the message the window shows, and opens nothing.
    void aBrokenRootEndsTheStartUp()
    {
        test::TestRoot root(test::optionsFor(DbDriver::Sqlite, nullptr, 10));
        QVERIFY(QFile::remove(root.file(QStringLiteral("data/zksamples.db"))));
        test::RecordingMessageBox box;
        const StartUpReply reply = startOn(root.suite(), root, box);
        QCOMPARE(reply.status, StartUpStatus::EnvFailed);
        QCOMPARE(reply.exitCode, 1);
        QVERIFY2(reply.envMessage.startsWith(QStringLiteral("Env类环境初始化失败\n")), qPrintable(reply.envMessage));
        QVERIFY2(reply.envMessage.contains(QStringLiteral("zksamples.db")), qPrintable(reply.envMessage));
        QVERIFY(!root.suite().catalogue().TableFieldsLoaded());
        QVERIFY(!root.env().isInitialised());
    }
};

QTEST_GUILESS_MAIN(TestSuite)
#include "tst_suite.moc"
