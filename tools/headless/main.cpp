// zks_headless: runs the statistics of the program on a suite root without a window and checks
// its counts against a GROUP BY over the same database, and that the result table and the report
// give back exactly what the run wrote.
#include "headlessrun.h"

#include "batch/batchstartup.h"
#include "batch/valuelist.h"
#include "batch/viewoptions.h"
#include "engine/runsession.h"
#include "platform/entryenvironment.h"
#include "platform/exitstatus.h"
#include "platform/programhelp.h"
#include "platform/stoponsignal.h"
#include "platform/suiteroot.h"
#include "services/env.h"
#include "suite/suite.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QThread>

#include <csignal>
#include <cstdio>

namespace {

using namespace zks::exitstatus;

// Passes the text through "%s", so a percent sign in a field name or an error message is not read
// as a format. The flush matters when standard output is a pipe: whoever waits for "ready" has to
// see it while this process is still running.
void print(FILE* stream, const QString& text)
{
    std::fprintf(stream, "%s\n", text.toLocal8Bit().constData());
    std::fflush(stream);
}

} // namespace

// Checks the whole command line first, then starts the suite, optionally waits for the start file,
// and makes the runs one after another until one fails or a signal arrives. The status variable
// carries the result down to the single shutDown() at the end; the earlier returns are a command
// line that ends the program and an environment that did not initialise.
int main(int argc, char** argv)
{
    zks::EntryEnvironment::provideRuntimeFolder();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zks_headless"));
    QCommandLineParser parser;
    zks::ProgramHelp help;
    help.description = QStringLiteral(
        "Runs the statistics report of zks_11004 on the suite root without a window: loads the values of a pair of "
        "fields, counts, writes this computer's rows of temp_11004 and reads them back through the report's data "
        "environment, checking every count against a GROUP BY of its own.");
    using Variable = zks::HelpVariable;
    help.environment = zks::environmentHelp(
        {Variable::Root, Variable::HostName, Variable::RightsUser, Variable::DatabaseLogin, Variable::RuntimeFolder});
    // The statuses main() can return, for --help. A stop by signal is SignalBase plus the signal's
    // number, which is how SIGTERM, number 15, comes to 143.
    help.exitStatuses = {
        {Ok, QStringLiteral("Every count agrees.")},
        {Mismatch, QStringLiteral("A count, the result table or the report disagrees.")},
        envFailedRow(),
        {RunFailed, QStringLiteral("A run fails.")},
        usageRow(),
        {SignalBase + SIGINT, QStringLiteral("Stopped by SIGINT (143: by SIGTERM): the statement under way is "
                                             "cancelled, nothing more is written.")}};
    help.usageStatus = Usage;
    // This option has no default in the parser; the default pair is appended below when the list
    // of pairs stays empty. A default changed there has to be changed in this help text too.
    const QCommandLineOption pair(QStringLiteral("pair"),
                                  QStringLiteral("First and second field by display name, as FIRST,SECOND; given "
                                                 "several times, the runs take the pairs in turn (default "
                                                 "样品类型,容器)."),
                                  QStringLiteral("FIRST,SECOND"));
    const QCommandLineOption repeat(QStringLiteral("repeat"), QStringLiteral("Number of runs (default 1)."),
                                    QStringLiteral("N"), QStringLiteral("1"));
    const QCommandLineOption digest(QStringLiteral("digest"),
                                    QStringLiteral("Print one line per run with fingerprints of the rows written, "
                                                   "read back and reported."));
    const QCommandLineOption startWhen(QStringLiteral("start-when"),
                                       QStringLiteral("Once ready to run, print \"ready\" and wait until FILE exists, "
                                                      "so that several workstations can start their runs together."),
                                       QStringLiteral("FILE"));
    parser.addOptions({pair, repeat, digest, startWhen});
    // A value here means the program is to end now with that status, as after --help or a wrong
    // option; an empty optional means go on.
    if (const std::optional<int> end = zks::parseProgramArguments(parser, QCoreApplication::arguments(), help))
        return *end;
    if (!parser.positionalArguments().isEmpty())
        return fail(Usage,
                    QStringLiteral("unexpected argument %1 (see --help)").arg(parser.positionalArguments().first()));

    QList<QPair<QString, QString>> pairs;
    for (const QString& text : parser.values(pair)) {
        // Quoted as a CSV line, a display name may hold a comma.
        const zks::Result<QStringList> fields = zks::batch::parseValueList(text);
        // Exactly two non-empty fields are accepted: "A,B" passes, while "A", "A," and "A,B,C" end
        // with Usage before any database is touched.
        if (!fields || fields->size() != 2 || fields->at(0).isEmpty() || fields->at(1).isEmpty()) {
            return fail(Usage, QStringLiteral("--pair wants FIRST,SECOND, not: ") + text);
        }
        pairs.append({fields->at(0), fields->at(1)});
    }
    if (pairs.isEmpty())
        pairs.append({QStringLiteral("样品类型"), QStringLiteral("容器")});
    // toInt() gives 0 for text that is no number, so the flag tells "abc" from a typed 0. Both are
    // refused, as are negative numbers.
    bool repeatOk = false;
    const int runs = parser.value(repeat).toInt(&repeatOk);
    if (!repeatOk || runs < 1) {
        return fail(Usage, QStringLiteral("--repeat wants a positive number"));
    }

    // From here on a signal stops the run at its next statement, cancelling the one under way.
    zks::RunSession session;
    // Declared after the session whose stop it works on, so it is destroyed first and the session
    // outlives it.
    const zks::StopOnSignal onSignal(session.stop);
    const zks::EntryEnvironment environment = zks::EntryEnvironment::fromProcess();
    zks::Suite suite(zks::suite::rootPath(environment.root), environment);
    zks::Env& env = suite.env();
    int status = Ok;
    // Two kinds of failure part here. If the environment is not initialised, the program returns
    // at once with EnvFailed. Otherwise the status becomes RunFailed, which skips the wait and the
    // loop below but still reaches shutDown().
    if (const zks::Result<void> started = zks::batch::startUp(suite, -1); !started) {
        if (!env.isInitialised()) {
            // The first line as the window shows it, then what to fix.
            print(stderr, started.failure().what + QLatin1Char('\n') + started.failure().why);
            return EnvFailed;
        }
        status = fail(RunFailed, started.failure().text());
    }
    if (status == Ok && parser.isSet(startWhen)) {
        print(stdout, QStringLiteral("ready"));
        // The wait ends when the file exists, when a signal arrives or after one minute, whichever
        // comes first. After the minute the runs start without the file.
        QDeadlineTimer deadline(std::chrono::minutes(1));
        while (!QFileInfo::exists(parser.value(startWhen)) && !deadline.hasExpired() && onSignal.signalNumber() == 0)
            QThread::msleep(5);
    }
    // Stops at the first run that does not succeed, so the exit status is that of the failing run
    // and later runs cannot hide it.
    for (int run = 1; status == Ok && run <= runs; ++run) {
        // The run looks the fields up by the pickers' texts; the display name and the column name them too.
        const QString first = zks::batch::pickerTextNamed(suite.catalogue(), pairs.at((run - 1) % pairs.size()).first);
        const QString second =
            zks::batch::pickerTextNamed(suite.catalogue(), pairs.at((run - 1) % pairs.size()).second);
        // Wall clock time in milliseconds since the epoch, not an elapsed timer, so that the lines
        // of several workstations can be set side by side to see which runs overlapped.
        const qint64 began = QDateTime::currentMSecsSinceEpoch();
        zks::batch::RunHooks hooks;
        hooks.session = &session;
        const zks::headless::RunOutcome outcome = zks::headless::runStatistics(suite, first, second, hooks);
        const qint64 ended = QDateTime::currentMSecsSinceEpoch();
        const QString line = zks::headless::summaryLine(run, env.HostName(), first, second, outcome) +
                             QStringLiteral("\tbegan=%1\tended=%2").arg(began).arg(ended);
        // A good run is silent unless --digest is given. A failed one prints its line in either
        // case, on standard error, which keeps standard output to the good runs.
        if (parser.isSet(digest) || !outcome.ok())
            print(outcome.ok() ? stdout : stderr, line);
        // Looked at before the outcome, because a run cancelled by the signal may also report a
        // failure. The status is then set from the signal below.
        if (onSignal.signalNumber() != 0)
            break;
        // Mismatches mean the run finished its comparison and found a difference; a failure
        // without them means the run itself broke off.
        if (!outcome.ok())
            status = outcome.mismatches.isEmpty() ? RunFailed : Mismatch;
    }
    // A signal overrides whatever status was reached, also when it came during the wait for the
    // start file and no run was made.
    if (onSignal.signalNumber() != 0) {
        status = fail(onSignal.exitStatus(), QStringLiteral("stopped by signal %1").arg(onSignal.signalNumber()));
    }

    // Reached after failed and stopped runs as well as good ones; a new return between startUp()
    // and here would skip it.
    zks::batch::shutDown(suite);
    return status;
}
