/*
 * Times how long the program takes to go away after it is asked to close. Each round starts a
 * fresh process under its own process number, polls the window registry until the window answers,
 * sends the terminate request and waits for the process to end. A round yields a time only if the
 * exit is normal with code 0 and the registration is gone. The first failing round ends the
 * measurement with its reason in place of a median.
 */
#include "shutdownbench.h"

#include "measure.h"
#include "platform/suitelibs.h"
#include "startupbench.h"

#include <QFileInfo>
#include <QProcess>
#include <QThread>

namespace zks::bench {
namespace {

// Either failure is set or seconds holds the time; seconds stays at -1 on the failing paths.
struct Shutdown
{
    double seconds = -1;
    QString failure;
};

/// True once the program's window answers through the registry, that is once its start-up is over.
bool waitForWindow(SuiteLibs& libs, QProcess& child, qint32 processNo)
{
    const double start = now();
    // A child that dies early ends the wait at once instead of using up the 60 s.
    while (now() - start < 60 && child.state() == QProcess::Running) {
        const qint32 found = zks_mwin_findproc(libs, processNo, ProgramModule);
        if (found > 0 && zks_mwin_restore(libs, found) == 0)
            return true;
        QThread::usleep(500);
    }
    return false;
}

Shutdown closeOnce(const BenchRoot& root, const QString& program, qint32 processNo)
{
    Shutdown result;
    QProcess child;
    startProgram(child, program, root, processNo);
    SuiteLibs libs(root.path, EntryEnvironment::fromProcess());
    zks_mwin_open(libs);
    if (!child.waitForStarted(10000) || !waitForWindow(libs, child, processNo)) {
        result.failure = QStringLiteral("its window did not answer");
    } else {
        const double asked = now();
        child.terminate();
        const bool ended = child.waitForFinished(10000);
        // Read before the registry lookup below, so that the lookup does not add to the measured
        // time.
        const double gone = now();
        if (!ended)
            result.failure = QStringLiteral("did not end within 10 s");
        else if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
            result.failure = QStringLiteral("ended with status %1 instead of closing").arg(child.exitCode());
        else if (zks_mwin_findproc(libs, processNo, ProgramModule) != 0)
            result.failure = QStringLiteral("left its registration behind");
        else
            result.seconds = gone - asked;
    }
    zks_mwin_close(libs);
    // Reached with a live process when the window never answered or the close ran out of time.
    if (child.state() != QProcess::NotRunning) {
        child.kill();
        child.waitForFinished(10000);
    }
    return result;
}

} // namespace

void benchShutdown(const BenchRoot& root, const QString& program, int rounds, QStringList& summary)
{
    print(QStringLiteral("shutdown on %1 (%2), offscreen:").arg(root.label(), root.path));
    if (!QFileInfo(program).isExecutable()) {
        print(QStringLiteral("  not available: %1 is not built").arg(program));
        summary << QStringLiteral("shutdown: not available (no program)");
        return;
    }
    Samples times;
    for (int i = 0; i < rounds; ++i) {
        // The process number changes with each round (93001, 93002, ...), so a lookup cannot match
        // another round's registration.
        const Shutdown s = closeOnce(root, program, 93001 + i);
        if (!s.failure.isEmpty()) {
            print(QStringLiteral("  not available: %1 %2").arg(program, s.failure));
            summary << QStringLiteral("shutdown: not available (%1)").arg(s.failure);
            return;
        }
        times.add(s.seconds);
    }
    print(QStringLiteral("  close asked for to process gone ") + times.text());
    summary << QStringLiteral("shutdown on %1: %2 s (target < 0.5 s: %3)")
                   .arg(root.label())
                   .arg(times.median(), 0, 'f', 3)
                   .arg(times.median() < 0.5 ? QStringLiteral("met") : QStringLiteral("MISSED"));
}

} // namespace zks::bench
