/*
 * Checks the text helpers, the opening of recordsets, the stored database login and the user
 * lookup through their return values and the log entries they leave. Each test makes its own
 * TestRoot, writes the settings or credentials it needs, and just then calls initEnv(). The log is
 * read back by source name, so a test sees the entries of the function it called.
 */
#include "fakes.h"
#include "platform/database.h"
#include "platform/profilefile.h"
#include "platform/suitelog.h"
#include "services/apifunction.h"
#include "services/env.h"
#include "services/reportconnection.h"
#include "testroot.h"

#include <QFile>
#include <QtTest>

using namespace zks;

namespace {

// QVERIFY returns from the function it stands in, so this helper has to be void, and a failed
// write marks the test as failed without ending it.
void writeCredentials(const test::TestRoot& root, const QString& user, const QString& password)
{
    const QString file = root.file(QStringLiteral("etc/zks_db.ini"));
    QVERIFY(profile::writeString(root.libs(), u"DATABASE"_qs, u"User"_qs, user, file));
    QVERIFY(profile::writeString(root.libs(), u"DATABASE"_qs, u"Password"_qs, password, file));
}

} // namespace

class TestApiFunction : public QObject
{
    Q_OBJECT

private slots:
    // The text is cut at the first NUL before its ends are trimmed, and spaces alone are trimmed,
    // not tabs. " 样品 " followed by a NUL and "  junk" is first cut to " 样品 " and then becomes
    // "样品".
    void trimcdata_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("cut at the first NUL") << u"abc"_qs + QChar(u'\0') + u"xyz"_qs << u"abc"_qs;
        QTest::newRow("spaces on both sides") << u"  abc  "_qs << u"abc"_qs;
        QTest::newRow("leading NUL") << QString(QChar(u'\0')) + u"abc"_qs << QString();
        QTest::newRow("tab stays") << u"\tabc"_qs << u"\tabc"_qs;
        QTest::newRow("spaces before the NUL go, after it nothing counts")
            << u" 样品 "_qs + QChar(u'\0') + u"  junk"_qs << u"样品"_qs;
        QTest::newRow("only spaces") << u"    "_qs << QString();
        QTest::newRow("inner spaces stay") << u" a  b "_qs << u"a  b"_qs;
    }

    // Every call leaves a "start" trace entry (seen at LogLevel 2).
    void trimcdata()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        test::TestRoot root;
        // Written before initEnv(), so that the level is in place when the environment starts.
        QVERIFY(root.writeSuiteSetting(u"SYSTEM"_qs, u"LogLevel"_qs, u"2"_qs));
        QCOMPARE(root.initEnv(), 0);
        QCOMPARE(TRIMCDATA(root.libs(), text), expected);
        QCOMPARE(root.logMessages(u"zk_function-TRIMCDATA"_qs), QStringList{u"start"_qs});
    }

    // One pair of enclosing double quotes is removed and each apostrophe is doubled. "it's" inside
    // quotes loses the pair and becomes it''s; ''a' has three apostrophes and comes back with six.
    void getSqlStrJr_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("logged");
        QTest::newRow("apostrophe doubled") << u"O'Brien"_qs << u"O''Brien"_qs << false;
        QTest::newRow("every apostrophe") << u"''a'"_qs << u"''''a''"_qs << false;
        QTest::newRow("one pair of quotes") << u"\"x\""_qs << u"x"_qs << false;
        QTest::newRow("two pairs keep the inner") << u"\"\"x\"\""_qs << u"\"x\""_qs << false;
        QTest::newRow("quotes and apostrophe") << u"\"it's\""_qs << u"it''s"_qs << false;
        QTest::newRow("only a leading quote") << u"\"x"_qs << u"\"x"_qs << false;
        QTest::newRow("empty") << QString() << QString() << false;
        QTest::newRow("just a pair") << u"\"\""_qs << QString() << false;
        // A lone double quote is both the first and the last character but not a pair. It comes
        // back unchanged, and this is the one row that leaves a log entry.
        QTest::newRow("a single double quote") << u"\""_qs << u"\""_qs << true;
    }

    void getSqlStrJr()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QFETCH(bool, logged);
        test::TestRoot root;
        QCOMPARE(root.initEnv(), 0);
        QCOMPARE(GetSQLStrJR(root.libs(), text), expected);
        QCOMPARE(root.logMessages(u"zk_function-GetSQLStrJR"_qs).size(), logged ? 1 : 0);
    }

    // A query the database rejects: -1 and two entries, the description and then the whole statement.
    void rsOpenLogsTheStatement_data() { test::addDriverRows({DbDriver::Sqlite, DbDriver::PostgreSql}); }

    void rsOpenLogsTheStatement()
    {
        QFETCH(int, driver);
        test::PgDatabase pg;
        test::TestRoot root(test::optionsFor(DbDriver(driver), &pg, 100));
        QVERIFY2(root.isValid(), qPrintable(root.error()));
        QCOMPARE(root.initEnv(), 0);

        Recordset rs;
        // Neither SQLite nor PostgreSQL knows "top 1", so the statement has to be translated
        // before it reaches them.
        QCOMPARE(RsOpen(root.env(), rs, u"select top 1 * from sample_info where num_state = 2"_qs), 0);
        QVERIFY(rs.isOpen());
        QVERIFY(!rs.eof());
        QCOMPARE(rs.field(u"num_state"_qs).toInt(), 2);
        rs.close();
        // Nothing may be logged up to here, so the two entries counted below belong to the
        // rejected query.
        QVERIFY(root.logMessages(u"zk_profunction-RsOpen"_qs).isEmpty());

        // The line break and the tab are there for the log: the statement must arrive whole in one
        // entry, in the form SuiteLog::escape() gives it.
        const QString sql = u"select chr_typename\r\nfrom no_such_table\twhere chr_typename = '血清'"_qs;
        Recordset failed;
        QCOMPARE(RsOpen(root.env(), failed, sql), -1);
        QVERIFY(!failed.isOpen());
        const QStringList messages = root.logMessages(u"zk_profunction-RsOpen"_qs);
        QCOMPARE(messages.size(), 2);
        QVERIFY2(messages.at(0).contains(u"no_such_table"_qs), qPrintable(messages.at(0)));
        QVERIFY(!messages.at(0).startsWith(u"SQL="_qs));
        QCOMPARE(messages.at(1), SuiteLog::escape(u"SQL="_qs + sql));
    }

    // The credential service fills a 128-byte buffer: 127 bytes of a name and the NUL.
    void dbUserNameUpTo127Bytes_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("expected");
        QTest::newRow("127 characters") << QString(127, QLatin1Char('u')) << QString(127, QLatin1Char('u'));
        QTest::newRow("128 characters") << QString(128, QLatin1Char('u')) << QString(127, QLatin1Char('u'));
        // 64 characters of two bytes each take 128 bytes, one more than fits. Cutting at 127 would
        // split the last character, so 63 characters, 126 bytes, are left.
        QTest::newRow("chinese, cut on a character") << QString(64, QChar(u'用')) << QString(63, QChar(u'用'));
    }

    void dbUserNameUpTo127Bytes()
    {
        QFETCH(QString, stored);
        QFETCH(QString, expected);
        test::TestRoot root;
        writeCredentials(root, stored, u"pw"_qs);
        QCOMPARE(root.initEnv(), 0);
        QCOMPARE(GetDBUserName(root.libs()), expected);
    }

    // Both keys appear in the connection text even when their values are empty, and the login is
    // still reported as set.
    void reportLogin_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("expected");
        QTest::newRow("user and password") << u"zks"_qs << u"s3;cret"_qs << u"UID=zks;Password=s3;cret"_qs;
        QTest::newRow("empty password") << u"zks"_qs << QString() << u"UID=zks;Password="_qs;
        QTest::newRow("nothing stored") << QString() << QString() << u"UID=;Password="_qs;
    }

    void reportLogin()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, expected);
        test::TestRoot root;
        writeCredentials(root, user, password);
        QCOMPARE(root.initEnv(), 0);
        QCOMPARE(GetDBPWD(root.libs()), password);
        ReportConnection report;
        QCOMPARE(SetReportLogin(root.libs(), report), 0);
        QCOMPARE(report.connectionString(), expected);
        QCOMPARE(report.userName(), user);
        QCOMPARE(report.password(), password);
    }

    // A credentials file that group or others may read is refused: empty texts, and a log entry
    // that names the file but holds nothing of its content.
    void openCredentialsAreRefused()
    {
        test::TestRoot root;
        const QString file = root.file(QStringLiteral("etc/zks_db.ini"));
        writeCredentials(root, u"zks_user_name"_qs, u"Secret-Pw-991"_qs);
        // The permission is widened after writing. The other tests read their credentials back
        // from the same file without this step, so the group's read right is what causes the
        // refusal.
        QVERIFY(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
        QCOMPARE(root.initEnv(), 0); // the embedded database needs no login
        QCOMPARE(GetDBUserName(root.libs()), QString());
        QCOMPARE(GetDBPWD(root.libs()), QString());
        ReportConnection report;
        // A refused file does not make SetReportLogin() fail: it returns 0 and the login is built
        // from empty texts.
        QCOMPARE(SetReportLogin(root.libs(), report), 0);
        QCOMPARE(report.connectionString(), u"UID=;Password="_qs);
        const QStringList messages = root.logMessages(u"zks_db-getcredential"_qs);
        QVERIFY(!messages.isEmpty());
        for (const QString& m : messages) {
            QVERIFY2(m.contains(file), qPrintable(m));
            QVERIFY(!m.contains(u"zks_user_name"_qs));
        }
        // Looks through the entries of every source, not just the credential one, since the
        // password could be logged elsewhere.
        for (const QStringList& entry : root.logEntries())
            QVERIFY(!entry.join(QLatin1Char('\t')).contains(u"Secret-Pw-991"_qs));
    }

    void userInfo()
    {
        test::TestRoot root;
        QCOMPARE(root.initEnv(), 0);
        test::RecordingMessageBox box;
        QCOMPARE(GetUserInfo(root.libs(), box), 0);
        QVERIFY(box.messages.isEmpty());

        // The first call succeeded without a message, so the one message below comes from the
        // unknown account.
        root.libs().environment().rightsUser = QStringLiteral("no-such-account-zks");
        QCOMPARE(GetUserInfo(root.libs(), box), -1);
        QCOMPARE(box.messages, QStringList{u"取得用户信息失败"_qs});
    }
};

QTEST_GUILESS_MAIN(TestApiFunction)
#include "tst_apifunction.moc"
