/*
 * Times how quickly a statistics run ends once it is told to stop, by making its count statements
 * too slow to finish in that time. Each round swaps the sample table for a slow view in the
 * beforeRun hook, requests the stop from the onEvents hook and puts the table back once the run
 * has returned. The suite has to be started first, and a swap left over from a broken-off
 * measurement is undone before the first round.
 */
#include "stopbench.h"

#include "batch/batchrun.h"
#include "batch/batchstartup.h"
#include "engine/runsession.h"
#include "measure.h"
#include "services/env.h"
#include "suite/suite.h"

#include <QScopeGuard>

namespace zks::bench {
namespace {

// How long the run counts before the stop is asked for.
constexpr double CountingBeforeStop = 0.5;

// Neither condition refers to the table and both hold in the end, so the view differs from the
// table only by its wait: counting to four billion on SQLite, an hour's sleep on the other
// drivers.
QString slowTableSql(DbDriver driver)
{
    const QString wait = driver == DbDriver::Sqlite
                             ? QStringLiteral("(with recursive n(i) as (select 1 union all select i + 1 from n where "
                                              "i < 4000000000) select count(*) from n) > 0")
                             : QStringLiteral("(select count(*) from pg_sleep(3600)) = 1");
    return QStringLiteral("create view sample_info as select * from sample_kept where ") + wait;
}

/// Puts sample_info back where an earlier, interrupted measurement left the view in its place.
void restoreTable(DbConnection& conn)
{
    Recordset rs;
    const bool kept = [&] {
        try {
            // Whether this opens at all is the test for sample_kept; where 1 = 0 spares reading
            // its rows.
            rs.open(QStringLiteral("select count(*) as n from sample_kept where 1 = 0"), conn);
            return true;
        } catch (const std::exception&) {
            return false;
        }
    }();
    rs.close();
    if (!kept)
        return;
    // "if exists" covers a break between the rename and the creation of the view. The view goes
    // first because it holds the name the table takes back.
    conn.execute(QStringLiteral("drop view if exists sample_info"));
    conn.execute(QStringLiteral("alter table sample_kept rename to sample_info"));
}

} // namespace

void benchStop(const BenchRoot& root, int rounds, QStringList& summary)
{
    print(QStringLiteral("a stopped run on %1 (%2), every count statement waiting for minutes:")
              .arg(root.label(), root.path));
    Suite suite(root.path);
    if (const Result<void> started = batch::startUp(suite, -1); !started) {
        print(QStringLiteral("  not available: ") + started.failure().text());
        summary << QStringLiteral("stopped run on %1: not available").arg(root.label());
        return;
    }
    const auto shut = qScopeGuard([&suite] { batch::shutDown(suite); });
    DbConnection& conn = suite.env().Conn();
    restoreTable(conn);

    Samples answers;
    QString failure;
    for (int i = 0; i < rounds && failure.isEmpty(); ++i) {
        RunSession session;
        batch::RunHooks hooks;
        hooks.echoMessages = false;
        hooks.session = &session;
        bool slow = false;
        hooks.beforeRun = [&] {
            conn.execute(QStringLiteral("alter table sample_info rename to sample_kept"));
            conn.execute(slowTableSql(root.driver));
            // Set only after both statements went through, so that the clean-up below does not
            // drop a view that was not made.
            slow = true;
        };
        double counting = 0;
        double asked = 0;
        // The first call only starts the clock. With calls at 10.0, 10.3 and 10.52 s the stop is
        // requested at 10.52, and asked, no longer 0, prevents a second request.
        hooks.onEvents = [&](const QString&) {
            const double t = now();
            if (counting == 0)
                counting = t;
            else if (asked == 0 && t - counting >= CountingBeforeStop) {
                asked = t;
                session.stop.request();
            }
        };
        const batch::RunOutcome outcome =
            batch::runStatistics(suite, QStringLiteral("样品类型"), QStringLiteral("容器"), hooks);
        // Taken before the table is put back, so that the clean-up is not part of the answer time.
        const double answered = now();
        if (slow) {
            conn.execute(QStringLiteral("drop view sample_info"));
            conn.execute(QStringLiteral("alter table sample_kept rename to sample_info"));
        }
        if (!outcome.stopped || asked == 0)
            failure = outcome.failure ? outcome.failure->text() : QStringLiteral("the run was not stopped");
        else
            answers.add(answered - asked);
    }
    if (!failure.isEmpty()) {
        print(QStringLiteral("  not available: ") + failure);
        summary << QStringLiteral("stopped run on %1: not available (%2)").arg(root.label(), failure);
        return;
    }
    print(QStringLiteral("  stop asked for to the run's end ") + answers.text());
    // The figure is the median but the target is judged by the slowest round: 0.4, 0.4 and 1.2 s
    // print 0.400 and MISSED.
    summary << QStringLiteral("stopped run on %1: %2 s from the stop to the answer (target <= 1 s: %3)")
                   .arg(root.label())
                   .arg(answers.median(), 0, 'f', 3)
                   .arg(answers.max() <= 1.0 ? QStringLiteral("met") : QStringLiteral("MISSED"));
}

} // namespace zks::bench
