// zks_serve's user commands as an administrator runs them beside a running server: what is refused is refused
// before the password is asked for, with one line and nothing stored.
#include "platform/suitelibs.h"
#include "web/webusers.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace zks;
using namespace Qt::Literals::StringLiterals;

namespace {

struct Run
{
    // Stays -1 when the program does not start, does not end in time or crashes.
    int status = -1;
    QStringList lines; ///< what it said on standard error, less Qt's own notes
};

// Runs one command to its end on the given root, with input as its whole standard input. The root
// is passed through ZKS_ROOT.
Run serve(const QString& root, const QStringList& arguments, const QByteArray& input)
{
    QProcess p;
    // setProcessEnvironment replaces the whole environment, so the test's own is copied and added
    // to.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"ZKS_ROOT"_s, root);
    p.setProcessEnvironment(env);
    p.start(qEnvironmentVariable("ZKS_BIN_DIR") + u"/zks_serve"_s, arguments);
    p.write(input);
    // The child sees the end of input after these bytes, so a password prompt on empty input
    // cannot wait for more.
    p.closeWriteChannel();
    Run run;
    if (!p.waitForFinished(60000))
        return run;
    run.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    // Only lines with the program's own prefix count, which lets a test ask for exactly one.
    for (const QString& line : QString::fromUtf8(p.readAllStandardError()).split(u'\n', Qt::SkipEmptyParts))
        if (line.startsWith(u"zks_serve: "_s))
            run.lines << line;
    return run;
}

QByteArray content(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// Each test run makes a temporary root of its own and adds alice first, so no users carry over
// between runs.
class TstServeUsers : public QObject
{
    Q_OBJECT

private slots:
    void refusesBeforeAskingAndStoresNothing_data();
    void refusesBeforeAskingAndStoresNothing();
    void replacesAPasswordOnlyWhenAsked();
};

void TstServeUsers::refusesBeforeAskingAndStoresNothing_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("input");
    // 64 is for a wrong command line or name, 3 for a request turned down over the stored users or
    // the password.
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("said");
    // Standard input is empty where the refusal must come before the password is read.
    QTest::newRow("a name that is there")
        << QStringList{u"--add-user"_s, u"alice"_s} << QByteArray() << 3 << u"alice is a user already"_s;
    QTest::newRow("a forbidden name") << QStringList{u"--add-user"_s, u"a=b"_s} << QByteArray() << 64
                                      << u"no control characters"_s;
    // The name is free here, so the password is read before it is refused: "short" has 5
    // characters.
    QTest::newRow("a short password") << QStringList{u"--add-user"_s, u"bob"_s} << QByteArray("short\n") << 3
                                      << u"at least 8 characters"_s;
    QTest::newRow("replace without a name")
        << QStringList{u"--replace-password"_s} << QByteArray() << 64 << u"--replace-password goes with --add-user"_s;
    // Names are matched with their case, so ALICE does not find alice.
    QTest::newRow("remove one who is not there")
        << QStringList{u"--remove-user"_s, u"ALICE"_s} << QByteArray() << 3 << u"no such user"_s;
}

void TstServeUsers::refusesBeforeAskingAndStoresNothing()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, input);
    QFETCH(int, status);
    QFETCH(QString, said);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(u"etc"_s));
    QCOMPARE(serve(dir.path(), {u"--add-user"_s, u"alice"_s}, "alice's password\n").status, 0);
    const QString file = dir.path() + u"/etc/zks_web_users.ini"_s;
    // Taken once alice is stored, so a refused command that touched her entry would show as well.
    const QByteArray before = content(file);

    const Run run = serve(dir.path(), arguments, input);
    QCOMPARE(run.status, status);
    QCOMPARE(run.lines.size(), 1);
    QVERIFY2(run.lines.first().contains(said), qPrintable(run.lines.first()));
    QCOMPARE(content(file), before);
}

void TstServeUsers::replacesAPasswordOnlyWhenAsked()
{
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(u"etc"_s));
    QCOMPARE(serve(dir.path(), {u"--add-user"_s, u"alice"_s}, "alice's password\n").status, 0);
    // Refused without --replace-password; the first verify() below shows that the old password
    // still holds.
    QCOMPARE(serve(dir.path(), {u"--add-user"_s, u"alice"_s}, "a new password\n").status, 3);
    // Other names, as exact as they come: capitals and an emoji are users of their own.
    QCOMPARE(serve(dir.path(), {u"--add-user"_s, u"ALICE"_s}, "capital password\n").status, 0);
    QCOMPARE(serve(dir.path(), {u"--add-user"_s, u"\U0001F600alice"_s}, "emoji password\n").status, 0);
    SuiteLibs libs(dir.path());
    // This one object is used to the end while other processes change the users, so the later
    // checks also show that it sees their changes.
    web::WebUsers users(libs);
    QVERIFY(users.verify(u"alice"_s, u"alice's password"_s));
    QVERIFY(users.verify(u"ALICE"_s, u"capital password"_s));
    QVERIFY(users.verify(u"\U0001F600alice"_s, u"emoji password"_s));
    // Kept from before the change, to show that a new password gives a new stamp.
    const QByteArray stamp = users.stamp(u"alice"_s);

    QCOMPARE(serve(dir.path(), {u"--add-user"_s, u"alice"_s, u"--replace-password"_s}, "a new password\n").status, 0);
    QVERIFY(users.verify(u"alice"_s, u"a new password"_s));
    QVERIFY(users.stamp(u"alice"_s) != stamp);
    // Replacing alice's password must leave the user whose name differs only in case as it was.
    QVERIFY(users.verify(u"ALICE"_s, u"capital password"_s));
    QCOMPARE(serve(dir.path(), {u"--remove-user"_s, u"alice"_s}, {}).status, 0);
    QVERIFY(!users.exists(u"alice"_s));
    QVERIFY(users.exists(u"ALICE"_s));
}

QTEST_GUILESS_MAIN(TstServeUsers)
#include "tst_serveusers.moc"
