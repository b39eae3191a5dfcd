/*
 * Compares a grouped count over one pair of number fields on four routes to the same data: the
 * primary, its streaming standby, and the primary behind a pooler in session and in transaction
 * mode. benchStandby makes the servers and a suite root for each route, and fills the database
 * once, through the primary's root, before the standby is made. measureOn then opens one root at a
 * time and alternates the program's run with a bare GROUP BY. At the end the totals are compared
 * and the program's medians become ratios to the primary.
 */
#include "standbybench.h"

#include "batch/batchrun.h"
#include "batch/batchstartup.h"
#include "benchroots.h"
#include "demoroot.h"
#include "measure.h"
#include "platform/entryenvironment.h"
#include "privatecluster.h"
#include "privatepooler.h"
#include "services/env.h"
#include "suite/suite.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <memory>
#include <stdexcept>

namespace zks::bench {
namespace {

using loopback::PrivateCluster;
using loopback::PrivatePooler;

[[noreturn]] void fail(const QString& text)
{
    throw std::runtime_error(text.toStdString());
}

// The numbers pair of the counting part: 30 box numbers by 20 volumes, every one occurring.
const QString First = QStringLiteral("盒号");
const QString Second = QStringLiteral("体积");
// A row whose num_deleted is null is left out, because null <> 1 is not true in SQL. The rows this
// returns are only timed, not compared with the program's total.
const QByteArray GroupBy = "select num_boxno, num_volume, count(*) from sample_info where num_state in (2, 11) and "
                           "num_deleted <> 1 group by num_boxno, num_volume";

QString connInfoOn(const QString& host, int port, const QString& user)
{
    return QStringLiteral("host=%1 port=%2 dbname=postgres user=%3").arg(host).arg(port).arg(user);
}

/// A suite root below `folder` on the database of a conninfo; with `fill` the demo's rows go in, else the files
/// alone are written (a standby's copy, the primary behind a pooler).
BenchRoot rootOn(const QString& folder, const QString& connInfo, qint64 rows, bool fill)
{
    // The conninfo goes into the BenchRoot, which DirectDb opens, and into the options the suite
    // root is made from, so both sides of a measurement use the same server.
    BenchRoot root;
    root.path = folder;
    root.driver = DbDriver::PostgreSql;
    root.rows = rows;
    root.pgConnInfo = connInfo;
    demo::RootOptions options;
    options.root = folder;
    options.rows = rows;
    options.driver = DbDriver::PostgreSql;
    options.pgConnInfo = connInfo;
    options.createDatabase = fill;
    if (const Result<demo::RootMade> made = demo::createSuiteRoot(options); !made)
        fail(QStringLiteral("cannot make the root %1: %2").arg(folder, made.failure().text()));
    return root;
}

struct Figures
{
    Samples program; ///< the program's run of the pair, grouped, no row written
    Samples groupBy; ///< the bare GROUP BY through libpq
    // Negative until a first run has given its grand total.
    qint64 total = -1;
};

/// The pair counted on a root in rounds, the program's run and the bare statement alternating.
Figures measureOn(const BenchRoot& root, int rounds)
{
    Suite suite(root.path, EntryEnvironment::fromProcess());
    // A program that only reads, as zks_export and zks_serve: on a standby too.
    suite.env().setDatabaseUse(DatabaseUse::Reads);
    if (const Result<void> started = batch::startUp(suite, -1); !started)
        fail(QStringLiteral("cannot open the root %1: %2").arg(root.path, started.failure().text()));
    // Set up only once startUp() has succeeded, and run on every way out, including a throw from
    // fail(). Locals go in reverse order, so db is destroyed before the suite is shut down, and
    // suite itself goes last.
    const auto shutDown = qScopeGuard([&] { batch::shutDown(suite); });
    suite.env().setCountMethod(CountMethod::Grouped);
    const std::unique_ptr<DirectDb> db = DirectDb::open(root);
    batch::RunHooks hooks;
    hooks.echoMessages = false;
    hooks.countOnly = true;
    Figures f;
    const auto runProgram = [&](bool keep) {
        const double start = now();
        const batch::RunOutcome run = batch::runStatistics(suite, First, Second, hooks);
        // Read before the checks below, so that they are not part of the time.
        const double end = now();
        if (!run.ok())
            fail(QStringLiteral("the run on %1 failed: %2")
                     .arg(root.path, run.messages.join(QLatin1Char(' ')) + run.failureText()));
        // The untimed first run finds total at -1 and sets it; each timed run after it must count
        // the same, or the benchmark stops.
        if (f.total >= 0 && run.grandTotal != f.total)
            fail(QStringLiteral("the run on %1 counted %2, before %3").arg(root.path).arg(run.grandTotal).arg(f.total));
        f.total = run.grandTotal;
        if (keep)
            f.program.add(end - start);
    };
    const auto runGroupBy = [&](bool keep) {
        const double start = now();
        db->readAll(GroupBy);
        if (keep)
            f.groupBy.add(now() - start);
    };
    // Untimed once, to fill the caches.
    runProgram(false);
    runGroupBy(false);
    alternate(rounds, {[&] { runProgram(true); }, [&] { runGroupBy(true); }});
    return f;
}

// The width -36 pads on the right, so that the times line up: "primary" gets 29 blanks, and the
// longest label, with 35 characters, gets one. The empty string in the second line becomes 36
// blanks.
void printRow(const QString& where, const Figures& f)
{
    print(QStringLiteral("  %1  program (grouped, no row written) %2").arg(where, -36).arg(f.program.text()));
    print(QStringLiteral("  %1  bare GROUP BY                     %2").arg(QString(), -36).arg(f.groupBy.text()));
}

} // namespace

void benchStandby(qint64 rows, int rounds, QStringList& summary)
{
    print(QStringLiteral("== PostgreSQL primary, streaming standby and pooler of the benchmark's own, %1 rows, pair "
                         "%2 x %3")
              .arg(rows)
              .arg(First, Second));
    QElapsedTimer setUp;
    setUp.start();
    // Declared before the standby and the poolers that are made from it, and therefore destroyed
    // after them.
    PrivateCluster primary;
    if (!primary.isValid())
        fail(QStringLiteral("no PostgreSQL cluster of our own: ") + primary.error());
    QTemporaryDir roots;
    if (!roots.isValid())
        fail(QStringLiteral("no temporary folder for the roots"));
    const BenchRoot onPrimary = rootOn(roots.filePath(QStringLiteral("primary")),
                                       connInfoOn(primary.host(), primary.port(), primary.user()), rows, true);
    // Index-only scans need the visibility map that a vacuum writes; the standby's copy has it too.
    if (!primary.psql(QStringLiteral("vacuum analyze sample_info")))
        fail(primary.error());
    // Made after the fill and the vacuum, so that it starts from the finished table and its root
    // needs only the files.
    PrivateCluster standby(PrivateCluster::StandbyOf{primary});
    if (!standby.isValid())
        fail(QStringLiteral("no standby: ") + standby.error());
    const BenchRoot onStandby = rootOn(roots.filePath(QStringLiteral("standby")),
                                       connInfoOn(standby.host(), standby.port(), standby.user()), rows, false);
    // Both stand in front of the one primary. Their roots differ in host and port but keep the
    // primary's user, and they are made without filling because the rows are already there.
    PrivatePooler session(primary, PrivatePooler::Mode::Session);
    PrivatePooler transaction(primary, PrivatePooler::Mode::Transaction);
    if (!session.isValid() || !transaction.isValid())
        fail(QStringLiteral("no pooler: ") + session.error() + transaction.error());
    const BenchRoot onSession = rootOn(roots.filePath(QStringLiteral("session")),
                                       connInfoOn(session.host(), session.port(), primary.user()), rows, false);
    const BenchRoot onTransaction =
        rootOn(roots.filePath(QStringLiteral("transaction")),
               connInfoOn(transaction.host(), transaction.port(), primary.user()), rows, false);
    print(QStringLiteral("  servers made and filled in %1 s").arg(double(setUp.elapsed()) / 1000.0, 0, 'f', 1));

    // The routes are measured one after another; rounds alternate only the two methods within a
    // route. A drift of the machine between routes therefore shows in the ratios.
    const Figures direct = measureOn(onPrimary, rounds);
    printRow(QStringLiteral("primary"), direct);
    const Figures replica = measureOn(onStandby, rounds);
    printRow(QStringLiteral("standby"), replica);
    const Figures pooledSession = measureOn(onSession, rounds);
    printRow(QStringLiteral("primary, pooler in session mode"), pooledSession);
    const Figures pooledTransaction = measureOn(onTransaction, rounds);
    printRow(QStringLiteral("primary, pooler in transaction mode"), pooledTransaction);
    // A total that differs between routes only prints a warning, while one that changes within a
    // route throws in measureOn.
    for (const Figures* f : {&replica, &pooledSession, &pooledTransaction})
        if (f->total != direct.total)
            print(QStringLiteral("  WARNING: %1 counted beside %2 on the primary").arg(f->total).arg(direct.total));

    const QString label = QStringLiteral("PostgreSQL %1 rows").arg(rows);
    // These are medians of the program's run, not of the bare statement: 0.52 s on the standby and
    // 0.50 s on the primary give 1.04.
    summary << QStringLiteral("%1, grouped run: standby/primary %2, pooler (session)/direct %3, pooler "
                              "(transaction)/direct %4 (informative)")
                   .arg(label, ratioText(replica.program, direct.program),
                        ratioText(pooledSession.program, direct.program),
                        ratioText(pooledTransaction.program, direct.program));
}

} // namespace zks::bench
