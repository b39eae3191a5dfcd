/*
 * Times the program from process start to an answering window and records its peak memory. Since
 * an outside process cannot be asked what its pickers hold, the same window is first built inside
 * this process and its lists are checked; the timed rounds then run the real program and poll the
 * window registry. The times count as a result only if that check found the lists filled. The
 * launcher for the child process is shared with the shutdown measurement.
 */
#include "startupbench.h"

#include "app/zks_frmstat11004.h"
#include "measure.h"
#include "platform/suitelibs.h"
#include "services/env.h"
#include "suite/suite.h"
#include "ui/qtuiservices.h"

#include <QComboBox>
#include <QFileInfo>
#include <QListWidget>
#include <QProcess>
#include <QThread>

namespace zks::bench {
namespace {

// Collects the messages instead of showing them, so that a start-up that ends with a message
// neither waits for a click nor loses its reason.
class SilentMessageBox final : public MessageBoxService
{
public:
    void information(const QString& text) override { texts << text; }
    QStringList texts;
};

/// Builds the statistics window on the root as the program does and says what its start-up
/// filled; empty when it filled the pickers, the counted list and the chart-type picker.
QString whatIsNotFilled(const BenchRoot& root, qint32 processNo)
{
    SilentMessageBox box;
    // Supplies every service except the message box. Both objects stand before the window, so they
    // are destroyed after it.
    QtUiServices real;
    UiServices services{box, real.colorDialog, real.clipboard, real.printer, real.fileDialog};
    Suite suite(root.path, EntryEnvironment::fromProcess());
    zks_frmstat11004 window(suite, services);
    window.Form_Load(QStringLiteral("%1,%2").arg(processNo).arg(ProgramFields));
    // An ended start-up is reported with its collected messages, and the pickers are not looked
    // at.
    if (window.hasEnded())
        return QStringLiteral("the start-up ended the program (%1)").arg(box.texts.join(QStringLiteral(" / ")));
    QStringList missing;
    if (window.cmbFirstGroup->count() == 0 || window.cmbSecondGroup->count() == 0)
        missing << QStringLiteral("the field pickers are empty");
    if (window.lstSelect->count() == 0)
        missing << QStringLiteral("the counted list is empty");
    if (window.cmbPictype->count() != 12)
        missing << QStringLiteral("the chart-type picker has %1 entries").arg(window.cmbPictype->count());
    window.Form_Unload(0);
    return missing.join(QStringLiteral(", "));
}

// Either failure is set, or seconds and peakMiB come from the same start; -1 means not measured.
struct Start
{
    double seconds = -1;
    double peakMiB = -1;
    QString failure;
};

/// One start of the program, timed to the moment its window answers through the registry.
Start startOnce(const BenchRoot& root, const QString& program, qint32 processNo)
{
    Start result;
    QProcess child;
    // Taken before the launch, so that creating the process is part of the measured time.
    const double start = now();
    startProgram(child, program, root, processNo);
    if (!child.waitForStarted(10000)) {
        result.failure = QStringLiteral("does not start");
        return result;
    }
    SuiteLibs libs(root.path, EntryEnvironment::fromProcess());
    zks_mwin_open(libs);
    while (now() - start < 60) {
        if (child.state() == QProcess::NotRunning) {
            result.failure = QStringLiteral("ended (status %1) before its window answered").arg(child.exitCode());
            break;
        }
        const qint32 found = zks_mwin_findproc(libs, processNo, ProgramModule);
        if (found <= 0) {
            QThread::usleep(500);
            continue;
        }
        // Registered; the answer comes once the start-up is over. A wait that runs out (1 s) is asked again.
        const double asked = now();
        // The call blocks until the window answers or the wait runs out, so its duration tells the
        // two apart. With start at 0, a request at 0.40 s answered at 0.62 s gives 0.62 s. A call
        // that took 0.9 s or longer is not accepted even if it returns 0, and the loop asks again
        // while the clock keeps running from the same start.
        const qint32 sent = zks_mwin_restore(libs, found);
        const double answered = now();
        if (sent == 0 && answered - asked < 0.9) {
            result.seconds = answered - start;
            // Has to be read while the process still lives, so it comes before the kill below.
            result.peakMiB = peakMemoryMiB(child.processId());
            break;
        }
    }
    // The loop ran its 60 s without an accepted answer; an early exit has already set its own
    // failure.
    if (result.seconds < 0 && result.failure.isEmpty())
        result.failure = QStringLiteral("did not answer within 60 s");
    zks_mwin_close(libs);
    child.kill();
    child.waitForFinished(10000);
    return result;
}

} // namespace

void startProgram(QProcess& child, const QString& program, const BenchRoot& root, qint32 processNo)
{
    // Begins with the caller's environment and then overrides two entries, so a ZKS_ROOT set
    // outside does not win over the measured root.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ZKS_ROOT"), root.path);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(environment);
    // With the output sent to the null device, the polling loops need not read any pipes while
    // they wait.
    child.setStandardOutputFile(QProcess::nullDevice());
    child.setStandardErrorFile(QProcess::nullDevice());
    child.start(program, {QStringLiteral("%1,%2").arg(processNo).arg(ProgramFields)});
}

void benchStartup(const BenchRoot& root, const QString& program, int rounds, QStringList& summary)
{
    print(QStringLiteral("start-up on %1 (%2), offscreen, fields %3:").arg(root.label(), root.path, ProgramFields));
    if (!QFileInfo(program).isExecutable()) {
        print(QStringLiteral("  not available: %1 is not built").arg(program));
        summary << QStringLiteral("start-up: not available (no program)");
        return;
    }
    // Process number 92000 belongs to the window in this process; the children count up from
    // 92001, so the registry entries stay apart.
    const QString notFilled = whatIsNotFilled(root, 92000);

    Samples times;
    double peak = 0;
    for (int i = 0; i < rounds; ++i) {
        const Start s = startOnce(root, program, 92001 + i);
        if (!s.failure.isEmpty()) {
            print(QStringLiteral("  not available: %1 %2").arg(program, s.failure));
            summary << QStringLiteral("start-up: not available (%1)").arg(s.failure);
            return;
        }
        times.add(s.seconds);
        // Memory is reported as the highest of the rounds, while the time is reported as their
        // median.
        peak = qMax(peak, s.peakMiB);
    }
    // The times are still printed here, but the summary gets no figure, because an unfilled window
    // would make the start look faster than it is.
    if (!notFilled.isEmpty()) {
        print(QStringLiteral("  not available: the window does not fill yet (%1)").arg(notFilled));
        print(QStringLiteral("  (to an answering, unfilled window: %1, peak memory %2 MiB)")
                  .arg(times.text())
                  .arg(peak, 0, 'f', 1));
        summary << QStringLiteral("start-up: not available (the window does not fill yet)");
        return;
    }
    print(QStringLiteral("  process start to filled window  ") + times.text());
    print(QStringLiteral("  peak memory of the program      %1 MiB").arg(peak, 0, 'f', 1));
    summary << QStringLiteral("start-up on %1: %2 s (target <= 1 s: %3), peak memory %4 MiB")
                   .arg(root.label())
                   .arg(times.median(), 0, 'f', 3)
                   .arg(times.median() <= 1.0 ? QStringLiteral("met") : QStringLiteral("MISSED"))
                   .arg(peak, 0, 'f', 1);
}

} // namespace zks::bench
