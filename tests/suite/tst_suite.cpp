#include "fakes.h"
#include "lang/langmessages.h"
#include "platform/codepage.h"
#include "platform/database.h"
#include "platform/languagetexts.h"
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

/// Starts a root's suite context the way the batch commands do (no window).
StartUpReply startOn(const test::TestRoot& root, test::RecordingMessageBox& box)
{
    return startUp(root.suite(), box, StartUpPlan{});
}

/// A text of a shipped language file, read here with a code page of its own.
QString shippedText(int langId, const QString& key)
{
    CodePage utf8;
    utf8.setName(QStringLiteral("UTF-8"));
    return parseLanguageTexts(utf8, demo::shippedFile(QStringLiteral("language/%1/zks_11004.txt").arg(langId)))
        .value(key.toLower())
        .trimmed();
}

} // namespace

class TestSuite : public QObject
{
    Q_OBJECT

private slots:
    // Two contexts in one process, each on its own root: each reads and writes its own database,
    // speaks its own language in its own code page, logs to its own root, and shutting one down
    // leaves the other open.
    void contextsKeepToTheirOwnRoots()
    {
        test::TestRoot small(test::optionsFor(DbDriver::Sqlite, nullptr, 30));
        demo::RootOptions english = test::optionsFor(DbDriver::Sqlite, nullptr, 90);
        english.langId = 1;
        english.codePage = QStringLiteral("UTF-8");
        test::TestRoot large(english);
        QVERIFY2(small.isValid() && large.isValid(), qPrintable(small.error() + large.error()));
        test::RecordingMessageBox box;
        QCOMPARE(startOn(small, box).status, StartUpStatus::Ready);
        QCOMPARE(startOn(large, box).status, StartUpStatus::Ready);
        QCOMPARE(box.messages, QStringList());

        QCOMPARE(small.libs().codePage().name(), QStringLiteral("GBK"));
        QCOMPARE(large.libs().codePage().name(), QStringLiteral("UTF-8"));
        const QString noData = QStringLiteral("zks_11004.zks_frmstat11004.NoData");
        QCOMPARE(GetLangMsg2(small.libs(), noData, {}), shippedText(0, noData));
        QCOMPARE(GetLangMsg2(large.libs(), noData, {}), shippedText(1, noData));
        QVERIFY(shippedText(0, noData) != shippedText(1, noData));
        small.env().WriteLog(1, QStringLiteral("tst_suite"), QStringLiteral("small"));
        large.env().WriteLog(1, QStringLiteral("tst_suite"), QStringLiteral("large"));
        QCOMPARE(small.logMessages(QStringLiteral("tst_suite")), QStringList{QStringLiteral("small")});
        QCOMPARE(large.logMessages(QStringLiteral("tst_suite")), QStringList{QStringLiteral("large")});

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
        const StartUpReply reply = startOn(root, box);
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
