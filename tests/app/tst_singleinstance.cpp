// One window per process number: real program processes on one suite root.
#include "app/zks_frmstat11004.h"
#include "fakes.h"
#include "platform/profilefile.h"
#include "platform/suitelibs.h"
#include "services/env.h"
#include "suite/suite.h"
#include "testroot.h"

#include <QProcess>
#include <QtTest>

using namespace zks;

namespace {

// Upper bound in milliseconds for one wait on a child process. The QTRY macros poll and go on as
// soon as their condition holds, so only a failing run takes this long.
constexpr int StartTimeoutMs = 15000;

// Returns without waiting for the program to come up, so callers poll for its registration or its
// end. The caller owns the process; destroying a QProcess that still runs kills it, which also
// covers a test that returns early on a failed check.
std::unique_ptr<QProcess> startProgram(const test::TestRoot& root, const QString& argument)
{
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The child works on the suite root of the test, so both see the same etc/zks_11004.ini and
    // the same window registrations.
    env.insert(QStringLiteral("ZKS_ROOT"), root.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process->setProcessEnvironment(env);
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The whole argument is one list element, so "21,样品类型,容器" arrives as a single argument, commas
    // included.
    process->start(qEnvironmentVariable("ZKS_BIN_DIR") + QStringLiteral("/zks_11004"), {argument});
    return process;
}

// Ends the child by force, without the shutdown that terminate() is tested for below, then waits
// so that no process outlives the test.
void stop(QProcess* process)
{
    if (process->state() != QProcess::NotRunning) {
        process->kill();
        process->waitForFinished();
    }
}

// Opens the registry on every call, so it can be polled before anything else in the test has
// opened it. Tests that use it call zks_mwin_close at their end.
bool registered(SuiteLibs& libs, qint32 processNo)
{
    zks_mwin_open(libs);
    return zks_mwin_findproc(libs, processNo, 11004) > 0;
}

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestSingleInstance : public QObject
{
    Q_OBJECT

private slots:
    void secondStartRestoresTheRunningWindow()
    {
        test::TestRoot root(test::optionsFor(DbDriver::Sqlite, nullptr, 20));
        QVERIFY2(root.isValid(), qPrintable(root.error()));
        test::FakeUiServices ui(root.path());
        zks_frmstat11004 window(root.suite(), ui.services());
        window.Form_Load(QStringLiteral("21"));
        QVERIFY(!window.hasEnded());
        // The window must still be hidden here, or the visibility check after the second start
        // would prove nothing.
        QVERIFY(!window.isVisible());

        auto second = startProgram(root, QStringLiteral("21,样品类型,容器"));
        // Polling keeps this process's event loop running, which the window needs to react to the
        // second start; a blocking waitForFinished() would hold it up.
        QTRY_VERIFY_WITH_TIMEOUT(second->state() == QProcess::NotRunning, StartTimeoutMs);
        QCOMPARE(second->exitStatus(), QProcess::NormalExit);
        QCOMPARE(second->exitCode(), 0);
        QTRY_VERIFY(window.isVisible());
        window.Form_Unload(0);
    }

    void oneWindowPerProcessNumber()
    {
        test::TestRoot root(test::optionsFor(DbDriver::Sqlite, nullptr, 20));
        QVERIFY2(root.isValid(), qPrintable(root.error()));
        const QString ini = root.file(QStringLiteral("etc/zks_11004.ini"));
        profile::writeString(root.libs(), QStringLiteral("SYSTEM"), QStringLiteral("First"), QStringLiteral("样品类型"),
                             ini);
        // Taken before either process starts, so the later comparison covers the writes of both.
        const QByteArray stored = fileBytes(ini);

        auto first = startProgram(root, QStringLiteral("31"));
        // The second start must find number 31 registered already; starting both at once would
        // leave open which of them comes first.
        QTRY_VERIFY_WITH_TIMEOUT(registered(root.libs(), 31), StartTimeoutMs);

        auto second = startProgram(root, QStringLiteral("31"));
        QVERIFY(second->waitForFinished(StartTimeoutMs));
        QCOMPARE(second->exitStatus(), QProcess::NormalExit);
        QCOMPARE(second->exitCode(), 0);
        QCOMPARE(fileBytes(ini), stored); // its early exit stored nothing
        QCOMPARE(first->state(), QProcess::Running);
        QVERIFY(registered(root.libs(), 31));

        auto other = startProgram(root, QStringLiteral("32"));
        QTRY_VERIFY_WITH_TIMEOUT(registered(root.libs(), 32), StartTimeoutMs);
        QCOMPARE(other->state(), QProcess::Running);
        QCOMPARE(first->state(), QProcess::Running);

        stop(first.get());
        stop(other.get());
        zks_mwin_close(root.libs());
    }

    void aSignalToEndClosesTheWindowAsTheUserWould()
    {
        test::TestRoot root(test::optionsFor(DbDriver::Sqlite, nullptr, 20));
        QVERIFY2(root.isValid(), qPrintable(root.error()));
        auto program = startProgram(root, QStringLiteral("41,样品类型,容器"));
        QTRY_VERIFY_WITH_TIMEOUT(registered(root.libs(), 41), StartTimeoutMs);
        // On Unix this sends SIGTERM. A process that merely died of it would report CrashExit, so
        // NormalExit with code 0 shows that the program ended itself.
        program->terminate();
        QVERIFY(program->waitForFinished(StartTimeoutMs));
        QCOMPARE(program->exitStatus(), QProcess::NormalExit);
        QCOMPARE(program->exitCode(), 0);
        // The shutdown ran: both names stored, the registration gone.
        const profile::Snapshot stored(root.libs(), root.file(QStringLiteral("etc/zks_11004.ini")));
        QCOMPARE(stored.readString(QStringLiteral("SYSTEM"), QStringLiteral("FIRST"), QString()),
                 QStringLiteral("样品类型"));
        QCOMPARE(stored.readString(QStringLiteral("SYSTEM"), QStringLiteral("SECOND"), QString()),
                 QStringLiteral("容器"));
        QVERIFY(!registered(root.libs(), 41));
        zks_mwin_close(root.libs());
    }
};

QTEST_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
