// zks_bench: what a statistics run, the start-up, the report and the charts cost, each measured
// side by side with the floor the database or the job sets. A measuring tool, not a test: it
// prints its figures and never fails on a slow one.
#include "batch/batchstartup.h"
#include "benchroots.h"
#include "catalogue/fieldcatalogue.h"
#include "celllistbench.h"
#include "countbench.h"
#include "filterbench.h"
#include "measure.h"
#include "outputbench.h"
#include "pickerbench.h"
#include "platform/entryenvironment.h"
#include "platform/exitstatus.h"
#include "platform/programhelp.h"
#include "platform/zkserror.h"
#include "samplelistbench.h"
#include "services/env.h"
#include "shutdownbench.h"
#include "standbybench.h"
#include "startupbench.h"
#include "stopbench.h"
#include "suite/suite.h"
#include "webbench.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>

#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace {

using namespace zks;
using namespace zks::bench;

/// A suite context on the root, opened by the program's start-up without a window.
std::unique_ptr<Suite> openSuite(const BenchRoot& root)
{
    // A failed start-up becomes an exception, which main() prints before ending with the Failed
    // status. The caller owns the suite and calls closeEnv() on it when its measurement is over,
    // while the object still exists.
    auto suite = std::make_unique<Suite>(root.path, EntryEnvironment::fromProcess());
    if (const Result<void> started = batch::startUp(*suite, -1); !started)
        throw std::runtime_error((QStringLiteral("cannot open the root: ") + started.failure().text()).toStdString());
    return suite;
}

/// The program's shutdown of what openSuite() opened.
void closeEnv(Suite& suite)
{
    batch::shutDown(suite);
}

// Reads a comma-separated list of sizes with an optional k or m suffix in either case: "100k,1M"
// gives 100000 and 1000000. One bad part clears ok but does not stop the loop, so the list may
// only be used once ok has been checked. Empty parts are skipped; an empty text therefore gives an
// empty list with ok still true, and callers test the length themselves.
QList<qint64> rowCounts(const QString& text, bool* ok)
{
    QList<qint64> rows;
    *ok = true;
    for (const QString& part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        QString t = part.trimmed().toLower();
        qint64 factor = 1;
        if (t.endsWith(QLatin1Char('k')))
            factor = 1000;
        else if (t.endsWith(QLatin1Char('m')))
            factor = 1000000;
        // Only a recognised suffix is cut off. "5m" becomes "5" with factor 1000000, while "5x"
        // keeps its letter and fails the conversion below.
        if (factor > 1)
            t.chop(1);
        bool numberOk = false;
        // A failed conversion yields 0, so a bad part still adds an entry to the list. A plain 0
        // counts as valid here; run() refuses it for --rows but accepts it for
        // --unindexed-max-rows.
        const qint64 n = t.toLongLong(&numberOk) * factor;
        *ok = *ok && numberOk && n >= 0;
        rows << n;
    }
    return rows;
}

/// Measures each part asked for on each root, adding a line per figure to the summary.
void measureParts(const QStringList& parts, const QList<BenchRoot>& roots, const CountOptions& counting,
                  const QString& work, const QString& program, QStringList& summary)
{
    // Counting and memory share one loop so that both sets of figures for a root stand under a
    // single heading.
    if (parts.contains(QLatin1String("counting")) || parts.contains(QLatin1String("memory"))) {
        for (const BenchRoot& root : std::as_const(roots)) {
            print(QString());
            print(QStringLiteral("== %1 (%2)").arg(root.label(), root.path));
            const std::unique_ptr<Suite> suite = openSuite(root);
            if (parts.contains(QLatin1String("counting")))
                benchCounting(suite->catalogue(), root, counting, summary);
            // The suite is shut down before the memory runs, which take place in processes of
            // their own on the same root, so this process no longer has it open beside them.
            closeEnv(*suite);
            if (parts.contains(QLatin1String("memory")))
                benchRunMemory(root, summary);
        }
    }

    // These pages are measured with the root alone; no suite is opened on it in this process,
    // unlike for the parts that need a catalogue.
    if (parts.contains(QLatin1String("webpages")))
        for (const BenchRoot& root : roots) {
            print(QString());
            print(QStringLiteral("== %1: the pages of a big cell at the web view").arg(root.label()));
            benchWebPages(root, summary);
        }

    if (parts.contains(QLatin1String("celllist")))
        for (const BenchRoot& root : roots) {
            print(QString());
            print(QStringLiteral("== %1: a cell's list alone").arg(root.label()));
            // The work folder is handed on besides the root, and the rounds are those of --rounds,
            // as for the other parts.
            benchCellList(root, work, counting.rounds, summary);
        }

    if (parts.contains(QLatin1String("codedpair")))
        for (const BenchRoot& root : roots) {
            print(QString());
            print(QStringLiteral("== %1: the coded pair").arg(root.label()));
            // Each part opens a suite of its own per root and closes it before the next root, so
            // only one is open at a time.
            const std::unique_ptr<Suite> suite = openSuite(root);
            benchCodedPair(suite->catalogue(), root, counting, summary);
            closeEnv(*suite);
        }

    if (parts.contains(QLatin1String("pickers")))
        for (const BenchRoot& root : std::as_const(roots)) {
            print(QString());
            print(QStringLiteral("== %1: picker changes").arg(root.label()));
            const std::unique_ptr<Suite> suite = openSuite(root);
            benchPickerChanges(suite->catalogue(), root, counting.rounds, summary);
            closeEnv(*suite);
        }

    const bool needsSmallRoot = parts.contains(QLatin1String("startup")) || parts.contains(QLatin1String("report"));
    // Start-up and report are measured on a SQLite root of 100000 rows, whatever --rows, --pg and
    // --no-sqlite say. It is requested only when one of the two parts is wanted; otherwise an
    // empty BenchRoot stands in that nothing below reads.
    const BenchRoot small = needsSmallRoot ? sqliteRoot(work, 100000) : BenchRoot();
    if (parts.contains(QLatin1String("startup"))) {
        print(QString());
        // Both take the path of the program to measure, from --program, instead of a suite opened
        // here.
        benchStartup(small, program, counting.rounds, summary);
        benchShutdown(small, program, counting.rounds, summary);
    }
    if (parts.contains(QLatin1String("report"))) {
        print(QString());
        const std::unique_ptr<Suite> suite = openSuite(small);
        benchReport(suite->env(), small, work, counting.rounds, summary);
        closeEnv(*suite);
    }
    // The charts need no root, so they are measured once per call and not once per size.
    if (parts.contains(QLatin1String("chart"))) {
        print(QString());
        benchCharts(counting.rounds, summary);
    }
    if (parts.contains(QLatin1String("samplelist")))
        for (const BenchRoot& root : std::as_const(roots)) {
            print(QString());
            print(QStringLiteral("== %1: sample lists").arg(root.label()));
            const std::unique_ptr<Suite> suite = openSuite(root);
            benchSampleList(suite->catalogue(), root, counting.rounds, summary);
            closeEnv(*suite);
        }

    if (parts.contains(QLatin1String("stop")))
        for (const BenchRoot& root : std::as_const(roots)) {
            print(QString());
            benchStop(root, counting.rounds, summary);
        }
    if (parts.contains(QLatin1String("filter")))
        for (const BenchRoot& root : std::as_const(roots)) {
            print(QString());
            print(QStringLiteral("== %1: a filter on an indexed field").arg(root.label()));
            const std::unique_ptr<Suite> suite = openSuite(root);
            benchFilter(suite->catalogue(), root, counting.rounds, summary);
            closeEnv(*suite);
        }

    if (parts.contains(QLatin1String("web")))
        for (const BenchRoot& root : std::as_const(roots)) {
            print(QString());
            print(QStringLiteral("== %1: a crowd at the web view").arg(root.label()));
            benchWeb(root, summary);
        }
}

// Builds the help that parseProgramArguments() is given. A new part has to be described in this
// text as well as in the --parts option, the list of known parts and the code that runs it.
ProgramHelp benchHelp()
{
    ProgramHelp help;
    help.description = QStringLiteral(
        "Measures what zks_11004 costs, each figure beside the floor the database or the job sets: a statistics run "
        "of 30 groups x 20 values counted by the program, by the same statements straight through the database's C "
        "API and by one GROUP BY (counting), the same of the coded pair with \"_Other\" (codedpair), a cell's list "
        "alone by zks_export as CSV and workbook beside sqlite3 -csv and the workbook library's own writing "
        "(celllist), the peak memory "
        "of a run (memory), picker changes (pickers), the "
        "window's start-up and shutdown (startup), the report (report), the charts (chart), sample lists "
        "(samplelist), a count under a filter (filter), stopping a run (stop), a crowd at the web view (web), the "
        "pages of a big cell under a crowd there (webpages) and the "
        "grouped count on a streaming standby beside its primary and through a connection pooler beside the direct "
        "connection (standby; it starts a PostgreSQL primary, its standby and the pooler of its own and ends them). "
        "It makes suite roots of its own under --work once and reuses them: SQLite ones, and with --pg PostgreSQL "
        "databases too. A measuring tool, not a test: it prints medians with their range and the targets beside "
        "them, and never fails on a slow figure.");
    using Variable = HelpVariable;
    // The rows are shown in the order they are added, so the PostgreSQL login is put between the
    // two groups that environmentHelp() supplies.
    help.environment = environmentHelp({Variable::RightsUser});
    help.environment.append({QStringLiteral("PGUSER, PGPASSWORD"),
                             QStringLiteral("The PostgreSQL login when the conninfo of --pg names none.")});
    help.environment += environmentHelp({Variable::QtPlatform, Variable::RuntimeFolder});
    help.exitStatuses = {
        {exitstatus::Ok, QStringLiteral("Everything asked for was measured.")},
        {exitstatus::Failed, QStringLiteral("A suite root cannot be made or opened, or a measurement cannot be run.")},
        exitstatus::usageRow()};
    return help;
}

// Checks the whole command line before the work folder or any root is made, so a usage error
// leaves nothing behind on disk. Then it makes the roots, measures the parts and prints the
// summary. Errors during measuring are not handled here but pass up to main() as exceptions.
int run()
{
    QCommandLineParser parser;
    const QCommandLineOption rowsOption(QStringLiteral("rows"), QStringLiteral("Sizes of sample_info (100k,1M,5M)."),
                                        QStringLiteral("LIST"), QStringLiteral("100k,1M,5M"));
    const QCommandLineOption workOption(QStringLiteral("work"),
                                        QStringLiteral("Folder of the benchmark's own suite roots, made once and "
                                                       "reused (/tmp/zks_bench)."),
                                        QStringLiteral("DIR"), QStringLiteral("/tmp/zks_bench"));
    const QCommandLineOption pgOption(QStringLiteral("pg"),
                                      QStringLiteral("libpq conninfo of a PostgreSQL server: measure there too, in "
                                                     "databases zks_bench_<rows>."),
                                      QStringLiteral("CONNINFO"));
    const QCommandLineOption roundsOption(QStringLiteral("rounds"),
                                          QStringLiteral("Repetitions of each method, at least 5 (5)."),
                                          QStringLiteral("N"), QStringLiteral("5"));
    const QCommandLineOption unindexedOption(
        QStringLiteral("unindexed-max-rows"),
        QStringLiteral("Largest root on which A and B are measured without the pair's index as well (100k); "
                       "each such run reads the table 630 times. G and C run without the index at every size."),
        QStringLiteral("N"), QStringLiteral("100k"));
    const QCommandLineOption partsOption(
        QStringLiteral("parts"),
        QStringLiteral("What to measure (counting,codedpair,celllist,webpages,memory,pickers,startup,report,chart,"
                       "samplelist,filter,stop,web,standby)."),
        QStringLiteral("LIST"), QStringLiteral("counting,memory,pickers,startup,report,chart,samplelist,stop"));
    // The default is looked up beside this executable, which needs the application object, so
    // run() may only be called after main() has created it.
    const QCommandLineOption programOption(
        QStringLiteral("program"),
        QStringLiteral("The program whose start-up is measured (zks_11004 "
                       "beside this one)."),
        QStringLiteral("PATH"),
        QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("zks_11004")));
    const QCommandLineOption noSqliteOption(QStringLiteral("no-sqlite"),
                                            QStringLiteral("Count on the PostgreSQL server only (with --pg)."));
    parser.addOptions(
        {noSqliteOption, rowsOption, workOption, pgOption, roundsOption, unindexedOption, partsOption, programOption});
    // A value means the program ends here with that status; without one the options are parsed and
    // can be read.
    if (const std::optional<int> end = parseProgramArguments(parser, QCoreApplication::arguments(), benchHelp()))
        return *end;
    if (!parser.positionalArguments().isEmpty())
        return exitstatus::fail(
            exitstatus::Usage,
            QStringLiteral("unexpected argument %1 (see --help)").arg(parser.positionalArguments().first()));

    bool rowsOk = false;
    const QList<qint64> sizes = rowCounts(parser.value(rowsOption), &rowsOk);
    bool unindexedOk = false;
    const QList<qint64> unindexed = rowCounts(parser.value(unindexedOption), &unindexedOk);
    CountOptions counting;
    // Text that is not a number converts to 0 and is then turned away by the check for at least 5
    // rounds.
    counting.rounds = parser.value(roundsOption).toInt();
    const QStringList parts = parser.value(partsOption).split(QLatin1Char(','), Qt::SkipEmptyParts);
    // The empty list needs its own test because rowCounts() reports success for a text such as
    // ",".
    if (!rowsOk || sizes.isEmpty() || sizes.contains(0))
        return exitstatus::fail(exitstatus::Usage, QStringLiteral("--rows wants sizes above 0 such as 100k,1M, not ") +
                                                       parser.value(rowsOption));
    // The option shares the parser of --rows to get the k and m suffixes, so a list like "100k,1M"
    // parses well and has to be refused by its length.
    if (!unindexedOk || unindexed.size() != 1)
        return exitstatus::fail(exitstatus::Usage, QStringLiteral("--unindexed-max-rows wants one size, not ") +
                                                       parser.value(unindexedOption));
    // Names are compared exactly, with case and spaces: "counting, memory" is refused because of
    // the blank before the second name.
    const QStringList known = {QStringLiteral("counting"),   QStringLiteral("memory"),  QStringLiteral("pickers"),
                               QStringLiteral("startup"),    QStringLiteral("report"),  QStringLiteral("chart"),
                               QStringLiteral("samplelist"), QStringLiteral("filter"),  QStringLiteral("stop"),
                               QStringLiteral("web"),        QStringLiteral("standby"), QStringLiteral("codedpair"),
                               QStringLiteral("celllist"),   QStringLiteral("webpages")};
    for (const QString& part : parts)
        if (!known.contains(part))
            return exitstatus::fail(exitstatus::Usage,
                                    QStringLiteral("--parts knows %1, not %2").arg(known.join(QLatin1Char(',')), part));
    if (counting.rounds < 5)
        return exitstatus::fail(exitstatus::Usage,
                                QStringLiteral("--rounds wants 5 or more, not ") + parser.value(roundsOption));
    counting.unindexedMaxRows = unindexed.first();
    // Made absolute so that the paths built from it do not depend on the current folder, whichever
    // process uses them.
    const QString work = QDir(parser.value(workOption)).absolutePath();
    QDir().mkpath(work);
    // The rows the runs write carry their own host name.
    qputenv("ZKS_HOSTNAME", "zks_bench");

    print(QStringLiteral("zks_bench on ") + machineDescription());
    print(QStringLiteral("A: the program's run (delete, count, write; src/engine on the Env connection) with "
                         "CountMethod statements, B: the same statements straight through the C API, G: the "
                         "program's run with CountMethod grouped, C: one GROUP BY with the stock filter; "
                         "%1 rounds, the order reversed every other round; medians, with min .. max.")
              .arg(counting.rounds));
    QStringList summary;

    // Every root is made before the first measurement. With --rows 100k,1M and --pg there are
    // four: SQLite at both sizes, then PostgreSQL at both. With --no-sqlite and no --pg the list
    // stays empty, and the parts that go through the roots have nothing to do.
    QList<BenchRoot> roots;
    if (!parser.isSet(noSqliteOption))
        for (const qint64 rows : sizes)
            roots << sqliteRoot(work, rows);
    if (parser.isSet(pgOption))
        for (const qint64 rows : sizes)
            roots << postgresRoot(work, rows, parser.value(pgOption));
    // The parts run in the fixed order of measureParts(), not in the order they are named in
    // --parts.
    measureParts(parts, roots, counting, work, parser.value(programOption), summary);
    // The standby part stays out of measureParts() because it works from the sizes alone: it sets
    // up servers of its own and uses none of the roots above. It runs last.
    if (parts.contains(QLatin1String("standby")))
        for (const qint64 rows : sizes) {
            print(QString());
            benchStandby(rows, counting.rounds, summary);
        }

    // The summary lines are collected across all parts and printed once at the end, so an
    // exception on the way loses this table but not the figures already printed.
    print(QString());
    print(QStringLiteral("== the figures against their targets (informative, never asserted)"));
    for (const QString& line : std::as_const(summary))
        print(QStringLiteral("  ") + line);
    return 0;
}

} // namespace

// Picks one of three modes: two probes, each recognised by its flag and exact argument count, and
// the normal run. Each mode creates its own application object, and Qt allows only one at a time,
// so the probes must return before the QApplication below is made.
int main(int argc, char** argv)
{
    // Done ahead of the choice of mode, so that the probe processes go through it too.
    zks::EntryEnvironment::provideRuntimeFolder();
    // The body of a process of its own that measures the peak memory of one run: no widgets, no
    // screen, nothing but the run.
    if (argc == 6 && std::strcmp(argv[1], "--probe-list") == 0) {
        QCoreApplication app(argc, argv);
        try {
            // The flag and its four values, together with the program name, make the argc of 6
            // tested above. The values are passed on by position.
            return probeList(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                             QString::fromLocal8Bit(argv[4]), QString::fromLocal8Bit(argv[5]));
        } catch (const std::exception& e) {
            std::fprintf(stderr, "zks_bench: %s\n", e.what());
            return 1;
        }
    }
    if (argc == 5 && std::strcmp(argv[1], "--probe-run") == 0) {
        QCoreApplication app(argc, argv);
        try {
            // The order is root path, pair index, method. Whatever starts this mode has to keep to
            // it, since the values carry no names.
            return probeRun(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]).toInt(),
                            QString::fromLocal8Bit(argv[4]));
        } catch (const std::exception& e) {
            std::fprintf(stderr, "zks_bench: %s\n", e.what());
            return 1;
        }
    }
    // Windows, reports and charts are drawn without a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt chooses its platform plugin while this object is constructed, so the variable has to be
    // set before it. A platform the user has already set is kept.
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("zks_bench"));
    try {
        // Usage errors and the end after --help come back as ordinary return values; only
        // exceptions reach the handlers below.
        return run();
    } catch (const ZksError& e) {
        std::fprintf(stderr, "zks_bench: %s\n", e.numberAndDescription().toLocal8Bit().constData());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zks_bench: %s\n", e.what());
    }
    // Reached only after one of the handlers has printed its message.
    return exitstatus::Failed;
}
