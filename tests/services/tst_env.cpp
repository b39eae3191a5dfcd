/*
 * Checks how Env::Init starts up, and how it fails, on throwaway roots whose settings, credentials
 * and database files the tests alter beforehand. The successful paths open a demo database per
 * driver row, trim the root path and get past junk in the settings. The failing paths run from a
 * table of faults: each row damages a fresh root, runs Init with standard error captured, then
 * looks for the same identifying text in lastError, the captured output and, where the row asks
 * for it, the log. A known password is planted first so that those outputs can also be searched
 * for a leak.
 */
#include "platform/database.h"
#include "platform/profilefile.h"
#include "services/env.h"
#include "testroot.h"

#include <QDir>
#include <QFile>
#include <QTemporaryFile>
#include <QtTest>

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace zks;

namespace {

// Distinctive enough that a plain substring search finds it in any output. Its length of 20
// characters matters to the long-password case, which pads it to just over the limit.
const QString Password = QStringLiteral("Pw-Of-The-Suite-7731");

// Runs Env::Init with the process's standard error captured, so that a test can read what it printed.
qint32 initCapturingStderr(Env& env, QString* printed)
{
    QTemporaryFile capture;
    // This early return is negative too, so the caller's status check alone cannot tell it from a
    // failed Init. The caller's text stays empty, however, and its search for the named fault then
    // fails.
    if (!capture.open())
        return -100;
    // Text still buffered belongs to the real standard error and must leave before the descriptor
    // is switched, or it would turn up in the capture.
    std::fflush(stderr);
    // Redirecting descriptor 2 itself catches output written through stdio as well as direct
    // writes to the descriptor. The duplicate keeps the original target open so that it can be put
    // back.
    const int saved = ::dup(2);
    ::dup2(capture.handle(), 2);
    const qint32 status = env.Init();
    // Flushed again while descriptor 2 still points at the capture; otherwise buffered output of
    // Init would go to the real standard error and be missing from the result.
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    // Descriptors joined by dup2 share one file offset, which the captured writes have moved to
    // the end, so reading has to start with a rewind.
    capture.seek(0);
    *printed = QString::fromLocal8Bit(capture.readAll());
    return status;
}

void setKey(const test::TestRoot& root, const char* section, const char* key, const QString& value)
{
    // A failing QVERIFY returns from this helper alone: the test is marked as failed, but the
    // calling test function carries on.
    QVERIFY(root.writeSuiteSetting(QString::fromLatin1(section), QString::fromLatin1(key), value));
}

// A root whose settings name a PostgreSQL server that nobody listens on.
void pointAtClosedPort(const test::TestRoot& root)
{
    // These four values are a base that some faults refine, so a caller that wants another Host or
    // Port must set it after this call.
    setKey(root, "DATABASE", "Driver", u"postgresql"_qs);
    setKey(root, "DATABASE", "Database", u"zksamples"_qs);
    setKey(root, "DATABASE", "Host", u"127.0.0.1"_qs);
    setKey(root, "DATABASE", "Port", u"1"_qs);
}

} // namespace

// Qt Test runs each private slot as a test and pairs it with the slot of the same name plus _data,
// whose rows QFETCH reads. Each test builds its own TestRoot on the stack, so changes to files do
// not carry over to the next.
class TestEnv : public QObject
{
    Q_OBJECT

private slots:
    void initOpensTheDemoDatabase_data() { test::addDriverRows(); }

    void initOpensTheDemoDatabase()
    {
        QFETCH(int, driver);
        // Declared before the root so that it is destroyed after it: the server must outlive the
        // environment that connects to it.
        test::PgDatabase pg;
        test::TestRoot root(test::optionsFor(DbDriver(driver), &pg, 200));
        QVERIFY2(root.isValid(), qPrintable(root.error()));
        // Set before initEnv because Init is what takes the name over; the non-ASCII characters
        // show that it arrives undamaged.
        root.libs().environment().hostName = QStringLiteral("工作站-7");
        QCOMPARE(root.initEnv(), 0);
        Env& env = root.env();
        QVERIFY(env.isInitialised());
        QCOMPARE(env.AppPath(), root.path());
        QVERIFY(!env.AppPath().endsWith(QLatin1Char('/')));
        QCOMPARE(env.HostName(), u"工作站-7"_qs);
        QCOMPARE(env.Conn().driver(), DbDriver(driver));
        Recordset rs;
        rs.open(QStringLiteral("select count(*) as num_num from sample_info"), env.Conn());
        // Matches the 200 samples requested from optionsFor, which shows that the connection
        // reaches this root's own data.
        QCOMPARE(rs.field(QStringLiteral("num_num")).toInt(), 200);
        rs.close();
        env.Terminate();
        QVERIFY(!env.Conn().isOpen());
    }

    void initTakesATrailingSeparatorOffTheRoot()
    {
        test::TestRoot root;
        // Two separators rather than one, so trimming a single character would not be enough to
        // pass.
        SuiteLibs libs(root.path() + QStringLiteral("//"));
        Env env(libs);
        QCOMPARE(env.Init(), 0);
        QCOMPARE(env.AppPath(), root.path());
    }

    // Junk in the settings file is ignored; a value that is no number is named in the log.
    void junkInTheSettingsIsIgnored()
    {
        test::TestRoot root;
        const QString ini = root.file(QStringLiteral("etc/zksamples.ini"));
        QFile file(ini);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray original = file.readAll();
        file.close();
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The original settings stay intact between the junk. The unclosed "[SYSTEM" stands
        // directly before them, so a parser that ran on into the next line would lose their first
        // section header.
        file.write("\x01\x02 binary junk\r\nno section yet=1\r\n[SYSTEM\r\n" + original +
                   "garbage line\r\n[[[\r\n=\r\n");
        file.close();
        // Written after the junk, so the profile writer has to cope with the damaged file too.
        setKey(root, "SYSTEM", "LogLevel", u"lots"_qs);
        QCOMPARE(root.initEnv(), 0);
        const QStringList messages = root.logMessages(QStringLiteral("Env-Init"));
        // Exactly one entry: the junk lines must cause none of their own, and the bad LogLevel
        // must be reported once.
        QCOMPARE(messages.size(), 1);
        QVERIFY(messages.first().contains(u"LogLevel 'lots'"_qs));
        QVERIFY(messages.first().contains(ini));
    }

    // Bad input: a negative status, a reason naming the file or setting in lastError, the log and
    // standard error, and never the password.
    void badInputIsNamed_data()
    {
        QTest::addColumn<QString>("fault");
        // Text that the error must contain. A bare relative path is completed with the root's path
        // in the test, and a %1 is replaced by the path of the credentials file.
        QTest::addColumn<QString>("named");
        // False for the missing root alone: that row initialises a different context from the one
        // whose log the test reads.
        QTest::addColumn<bool>("logged");
        QTest::newRow("missing root") << u"missing root"_qs << u"/nonexistent/zks-root"_qs << false;
        QTest::newRow("missing settings file") << u"missing settings"_qs << u"etc/zksamples.ini"_qs << true;
        QTest::newRow("settings file unreadable") << u"unreadable settings"_qs << u"etc/zksamples.ini"_qs << true;
        QTest::newRow("unknown driver") << u"unknown driver"_qs << u"Driver 'oracle'"_qs << true;
        QTest::newRow("bad port") << u"bad port"_qs << u"Port 'fivefourthreetwo'"_qs << true;
        // libpq would take one port of a shorter list for every host, or fail on a longer one.
        QTest::newRow("fewer ports than hosts") << u"port list"_qs << u"Port '1,2'"_qs << true;
        QTest::newRow("every server refuses") << u"closed ports"_qs << u"127.0.0.1:1, 127.0.0.2:2"_qs << true;
        QTest::newRow("missing database file") << u"missing database"_qs << u"data/zksamples.db"_qs << true;
        QTest::newRow("file that is no database") << u"junk database"_qs << u"data/zksamples.db"_qs << true;
        QTest::newRow("server refuses the connection") << u"closed port"_qs << u"127.0.0.1:1"_qs << true;
        QTest::newRow("credentials readable by others") << u"open credentials"_qs << u"etc/zks_db.ini"_qs << true;
        // A FIFO would block the read for ever.
        QTest::newRow("settings file a FIFO") << u"fifo settings"_qs << u"etc/zksamples.ini"_qs << true;
        QTest::newRow("credentials file a FIFO") << u"fifo credentials"_qs << u"etc/zks_db.ini"_qs << true;
        // Some editors write a byte-order mark: it must not hide the first section, or the
        // embedded database would silently stand in for the configured server.
        QTest::newRow("byte-order mark before the settings") << u"bom"_qs << u"127.0.0.1:1"_qs << true;
        QTest::newRow("password longer than 127 bytes")
            << u"long password"_qs << u"the Password in %1 is longer than 127 bytes"_qs << true;
        QTest::newRow("password with blanks inside quotes")
            << u"blank password"_qs << u"the Password in %1 begins or ends with a blank"_qs << true;
    }

    void badInputIsNamed()
    {
        QFETCH(QString, fault);
        QFETCH(QString, named);
        QFETCH(bool, logged);
        test::TestRoot root;
        QVERIFY2(root.isValid(), qPrintable(root.error()));
        const QString credentials = root.file(QStringLiteral("etc/zks_db.ini"));
        // Planted before the fault is applied, because later branches replace this file, change
        // its permissions or turn it into a FIFO.
        QVERIFY(profile::writeString(root.libs(), u"DATABASE"_qs, u"Password"_qs, Password, credentials));
        const QString database = root.file(QStringLiteral("data/zksamples.db"));
        // A context on a root that is not there, for the fault that needs one.
        SuiteLibs nowhere(named);
        Env nowhereEnv(nowhere);
        // Both contexts exist in every row, but just the chosen one is initialised. In the other
        // rows the text given to the spare context is no root path at all, which does no harm as
        // long as Init is not called on it.
        Env& env = fault == u"missing root"_qs ? nowhereEnv : root.env();
        if (fault == u"missing settings"_qs) {
            QVERIFY(QFile::remove(root.file(QStringLiteral("etc/zksamples.ini"))));
        } else if (fault == u"unreadable settings"_qs) {
            // A folder in place of the file: unreadable as a file even for root, who may read any file.
            QVERIFY(QFile::remove(root.file(QStringLiteral("etc/zksamples.ini"))));
            QVERIFY(QDir().mkpath(root.file(QStringLiteral("etc/zksamples.ini"))));
        } else if (fault == u"unknown driver"_qs) {
            setKey(root, "DATABASE", "Driver", u"oracle"_qs);
        } else if (fault == u"bad port"_qs) {
            pointAtClosedPort(root);
            setKey(root, "DATABASE", "Port", u"fivefourthreetwo"_qs);
        } else if (fault == u"port list"_qs || fault == u"closed ports"_qs) {
            pointAtClosedPort(root);
            setKey(root, "DATABASE", "Host",
                   fault == u"port list"_qs ? u"127.0.0.1,127.0.0.2,127.0.0.3"_qs : u"127.0.0.1, 127.0.0.2"_qs);
            setKey(root, "DATABASE", "Port", u"1,2"_qs);
        } else if (fault == u"missing database"_qs) {
            QVERIFY(QFile::remove(database));
        } else if (fault == u"junk database"_qs) {
            QFile junk(database);
            QVERIFY(junk.open(QIODevice::WriteOnly | QIODevice::Truncate));
            // The file object goes out of scope with this branch, which writes the bytes out
            // before Init opens the database.
            junk.write(QByteArray(8192, 'x'));
        } else if (fault == u"closed port"_qs) {
            pointAtClosedPort(root);
        } else if (fault == u"open credentials"_qs) {
            // The server is unreachable as well, so the row passes only if the report names the
            // credentials file.
            pointAtClosedPort(root);
            QVERIFY(QFile::setPermissions(credentials,
                                          QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
        } else if (fault == u"fifo settings"_qs) {
            const QString ini = root.file(QStringLiteral("etc/zksamples.ini"));
            QVERIFY(QFile::remove(ini));
            QCOMPARE(::mkfifo(QFile::encodeName(ini).constData(), 0600), 0);
        } else if (fault == u"fifo credentials"_qs) {
            pointAtClosedPort(root);
            QVERIFY(QFile::remove(credentials));
            // Mode 0600 gives group and others no access, so the file type is at fault here and
            // not the permissions tested above.
            QCOMPARE(::mkfifo(QFile::encodeName(credentials).constData(), 0600), 0);
        } else if (fault == u"bom"_qs) {
            pointAtClosedPort(root);
            const QString ini = root.file(QStringLiteral("etc/zksamples.ini"));
            QFile file(ini);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray content = file.readAll();
            file.close();
            // The mark has to sit directly against a section header; with anything else first, the
            // row would prove nothing.
            QVERIFY(content.startsWith('['));
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(QByteArrayLiteral("\xEF\xBB\xBF") + content);
        } else if (fault == u"long password"_qs || fault == u"blank password"_qs) {
            pointAtClosedPort(root);
            if (fault == u"long password"_qs) {
                // 20 characters plus 108 make 128 bytes, one more than the limit named in the
                // expected message.
                QVERIFY(profile::writeString(root.libs(), u"DATABASE"_qs, u"Password"_qs,
                                             Password + QString(108, QLatin1Char('x')), credentials));
            } else {
                // As a person would type it into the file: the quotes keep the blanks.
                const QString user =
                    profile::readString(root.libs(), u"DATABASE"_qs, u"User"_qs, QString(), credentials);
                // Opening with Truncate empties the file, so the user name had to be read
                // beforehand.
                QFile file(credentials);
                QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
                file.write(
                    QStringLiteral("[DATABASE]\r\nUser=%1\r\nPassword=\"  %2  \"\r\n").arg(user, Password).toUtf8());
            }
            named = named.arg(credentials);
        }
        if (fault != u"missing root"_qs && named.contains(QLatin1Char('/')) && !named.contains(QLatin1Char(' ')))
            named = root.file(named);

        QString printed;
        QVERIFY(initCapturingStderr(env, &printed) < 0);
        QVERIFY(!env.isInitialised());
        QVERIFY2(env.lastError().contains(named), qPrintable(env.lastError()));
        QVERIFY2(printed.contains(named), qPrintable(printed));
        if (logged) {
            const QStringList messages = root.logMessages(QStringLiteral("Env-Init"));
            QVERIFY(!messages.isEmpty());
            QVERIFY2(messages.last().contains(named), qPrintable(messages.last()));
        }
        // The search also covers the padded and the blank-wrapped password, since both contain
        // this text unbroken.
        QVERIFY(!env.lastError().contains(Password));
        QVERIFY(!printed.contains(Password));
        // Goes through the whole log, not just the Env-Init entries, because a leak could come
        // from another source.
        for (const QStringList& entry : root.logEntries())
            QVERIFY2(!entry.join(QLatin1Char('\t')).contains(Password), qPrintable(entry.join(QLatin1Char(' '))));
        // SQLite by default creates a database file that does not exist, so a failed start must be
        // shown not to have left an empty one behind.
        if (fault == u"missing database"_qs)
            QVERIFY(!QFile::exists(database));
    }

    // The password of the credentials file is masked in every entry written after Init.
    void passwordNeverReachesTheLog_data() { test::addDriverRows({DbDriver::Sqlite, DbDriver::PostgreSql}); }

    void passwordNeverReachesTheLog()
    {
        QFETCH(int, driver);
        test::PgDatabase pg;
        test::TestRoot root(test::optionsFor(DbDriver(driver), &pg, 50));
        QVERIFY2(root.isValid(), qPrintable(root.error()));
        // The throwaway server trusts every local login, so any password lets the connection in.
        QVERIFY(profile::writeString(root.libs(), u"DATABASE"_qs, u"Password"_qs, Password,
                                     root.file(QStringLiteral("etc/zks_db.ini"))));
        // The password must be in the credentials file before this call, since Init is where the
        // environment learns what to mask.
        QCOMPARE(root.initEnv(), 0);
        root.env().WriteLog(1, u"zk_function-Test"_qs, u"connect with PWD="_qs + Password + u";"_qs);
        // Comparing the whole list demands a single entry in which the password alone is replaced:
        // the "PWD=" before it and the semicolon after it survive.
        QCOMPARE(root.logMessages(u"zk_function-Test"_qs), QStringList{u"connect with PWD=***;"_qs});
    }
};

// The guiless variant creates a QCoreApplication, so the tests run without a display. The moc
// output is included below because the Q_OBJECT class is defined in this source file and not in a
// header.
QTEST_GUILESS_MAIN(TestEnv)
#include "tst_env.moc"
