/*
 * Drives StatisticsRun against real databases and checks what a run leaves behind: this computer's
 * rows in temp_11004, the counts and progress in the SelectionState, and the calls, messages and
 * bar positions noted by a RecordingView. The first two tests call InsertTj alone on a hand-made
 * state whose progress is preset; the others go through run(), which counts, deletes the old rows,
 * writes the new ones and hands over to the view. The run changes the caller's state in place, so
 * the expected rows are often worked out from that state afterwards. Failures are planted with
 * triggers, a dropped table, an empty second text or a view callback that throws.
 */
#include "engine/resulttable.h"
#include "engine/runsession.h"
#include "engine/samplecounts.h"
#include "engine/statisticsrun.h"
#include "enginefixture.h"
#include "platform/zkserror.h"
#include "services/env.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QThread>
#include <QtTest>

using namespace zks;
using namespace zks::test;

namespace {

// The quote in the name makes each test that uses this host also a test of escaping: a statement
// that pasted it in raw would break.
const QString Host = QStringLiteral("lab'pc");
const QString OtherHost = QStringLiteral("other-pc");

// One row of temp_11004 without its host name. The defaulted comparison is exact for the rate too,
// so a rate must come back from the database as the very same float.
struct Row
{
    qint32 groupId;
    qint32 sid;
    QString group;
    QString name;
    qint32 count;
    float rate;
    bool operator==(const Row&) const = default;
};

// The order by group id and then num_sid is part of the contract: the expected lists have to be
// written or sorted the same way, whatever order the run inserted in.
QList<Row> hostRows(const EngineFixture& fx, const QString& host)
{
    QString h = host;
    // Doubling the quote turns lab'pc into lab''pc, which the database reads back as the original
    // name.
    h.replace(QLatin1Char('\''), QStringLiteral("''"));
    QList<Row> out;
    for (const QVariantList& r :
         fx.rows(QStringLiteral("select num_groupid, num_sid, chr_group, chr_name, num_storagenum, "
                                "num_rate from temp_11004 where chr_hostname = '%1' order by "
                                "num_groupid, num_sid")
                     .arg(h)))
        out << Row{r.at(0).toInt(),    r.at(1).toInt(), r.at(2).toString(),
                   r.at(3).toString(), r.at(4).toInt(), static_cast<float>(r.at(5).toDouble())};
    return out;
}

GroupItem cell(qint32 id, const QString& text, qint32 count, float rate)
{
    return GroupItem{ValueInfo{id, text, 0}, count, rate};
}

// Total is left unset, which is enough for InsertTj since the rates come ready-made with the
// cells. Passing 0 for selected makes a group the run has to pass over.
GroupInfo group(qint32 id, const QString& text, QList<GroupItem> items, qint32 selected = 1)
{
    GroupInfo g;
    g.Value = ValueInfo{id, text, 0};
    // The size has to be taken before the next line moves the items away.
    g.ItemCount = static_cast<qint32>(items.size());
    g.Items = std::move(items);
    g.Selected = selected;
    return g;
}

// Makes the database itself refuse a row with this chr_name, so the failure reaches the run as a
// real driver error. The name goes into the SQL as it is, so callers pass text without quotes.
bool refuseName(const EngineFixture& fx, const QString& name)
{
    // SQLite takes the condition and the abort in the trigger itself; the other two drivers need a
    // plpgsql function for the trigger to call.
    if (fx.driver() == DbDriver::Sqlite)
        return fx.exec(QStringLiteral("create trigger refuse_name before insert on temp_11004 when new.chr_name = '%1' "
                                      "begin select raise(abort, 'row refused'); end")
                           .arg(name));
    // The ODBC data source's database keeps the function of an earlier run.
    return fx.exec(QStringLiteral(
                       "create or replace function refuse_name() returns trigger language plpgsql as $$ begin if "
                       "new.chr_name = '%1' then raise exception 'row refused'; end if; return new; end $$")
                       .arg(name)) &&
           fx.exec(QStringLiteral("drop trigger if exists refuse_name on temp_11004")) &&
           fx.exec(QStringLiteral("create trigger refuse_name before insert on temp_11004 for each row execute "
                                  "function refuse_name()"));
}

// The ids, count and rate are fixed, so rows of one host differ only in the group text. A failing
// QVERIFY here leaves only this helper: the test is marked failed but its caller goes on.
void insertRow(const EngineFixture& fx, const QString& host, const QString& groupText)
{
    QString h = host;
    h.replace(QLatin1Char('\''), QStringLiteral("''"));
    QVERIFY(fx.exec(QStringLiteral("insert into temp_11004 (chr_hostname, num_groupid, num_sid, chr_group, chr_name, "
                                   "num_storagenum, num_rate) values ('%1', 1, 1, '%2', 'x', 7, 0.5)")
                        .arg(h, groupText)));
}

/// A state over the demo's sample types and containers.
SelectionState demoState(const EngineFixture& fx)
{
    return fx.stateFor(QStringLiteral("num_sampletype"), fx.codedValues(QStringLiteral("num_sampletype")),
                       QStringLiteral("num_container"), fx.codedValues(QStringLiteral("num_container")));
}

/// Every group's total followed by its cells' counts.
QList<qint32> countsOf(const QList<GroupInfo>& groups)
{
    // A flat list can be compared with one QCOMPARE: a group with total 5 and cells 2 and 3 gives
    // 5, 2, 3.
    QList<qint32> out;
    for (const GroupInfo& g : groups) {
        out << g.Total;
        for (const GroupItem& item : g.Items)
            out << item.Count;
    }
    return out;
}

/// Puts a view in the place of sample_info whose every statement waits for minutes before it reads
/// a row (a constant subquery the engines run once per statement); the guard puts the table back.
[[nodiscard]] auto slowSampleTable(const EngineFixture& fx)
{
    // SQLite has no sleep function in SQL, so it counts through a recursion of four thousand
    // million steps; the other drivers sleep for 600 seconds. Both conditions are true in the end,
    // so the view would still give every row.
    const bool lite = fx.driver() == DbDriver::Sqlite;
    const QString wait = lite ? QStringLiteral("(with recursive n(i) as (select 1 union all select i + 1 from n "
                                               "where i < 4000000000) select count(*) from n) > 0")
                              : QStringLiteral("(select count(*) from pg_sleep(600)) = 1");
    // The table must be renamed first to free its name for the view. If the rename fails, the view
    // is not attempted.
    const bool made = fx.exec(QStringLiteral("alter table sample_info rename to sample_kept")) &&
                      fx.exec(QStringLiteral("create view sample_info as select * from sample_kept where ") + wait);
    if (!made)
        qWarning("the slow sample table could not be made");
    // The view has to go before the table can take its name back. The guard holds fx by reference,
    // so it must end before the fixture does; dropping the returned guard at once would undo the
    // slow view, hence nodiscard.
    return qScopeGuard([&fx] {
        fx.exec(QStringLiteral("drop view if exists sample_info"));
        fx.exec(QStringLiteral("alter table sample_kept rename to sample_info"));
    });
}

} // namespace

// Qt Test pairs each slot with the one of the same name ending in _data and runs it once per data
// row. Each test function builds its own fixture, state and view, so no result in memory passes
// from one row to the next.
class TestStatisticsRun : public QObject
{
    Q_OBJECT

private slots:
    void writesOneRowPerCell_data() { addDriverRows(); }

    // Covers the choice of rows and their numbering. A row is left out when its count is 0 and its
    // group or its cell has id 0; a zero count between two real ids is still written.
    void writesOneRowPerCell()
    {
        QFETCH(int, driver);
        EngineFixture fx(static_cast<DbDriver>(driver), Host);
        QVERIFY2(fx.isValid(), qPrintable(fx.error()));

        // A third has no exact binary form, so this rate shows whether the value survives the way
        // through the SQL and back without losing digits.
        const float third = static_cast<float>(40.0 / 120.0);
        const QString mary = QStringLiteral("St. Mary's 医院");
        const QString other = QStringLiteral("_Other");
        const QString blank = QStringLiteral("------");
        SelectionState state;
        // The groups stand in the order 5, 6, 0, while hostRows sorts by id, so the rows of group
        // 0 come first in the expected list.
        state.FirstItems = {
            group(5, mary,
                  {cell(1, QStringLiteral("it's"), 40, third), cell(0, other, 0, 0.0f), cell(3, blank, 0, 0.0f)}),
            group(6, QStringLiteral("skipped"), {cell(1, QStringLiteral("it's"), 9, 1.0f)}, 0),
            group(0, other,
                  {cell(1, QStringLiteral("it's"), 0, 0.0f), cell(0, other, 3, 0.6f), cell(3, blank, 2, 0.4f)}),
        };
        // Two groups are selected with three cells each, so six steps remain: the position starts
        // at 2 and must end at 8. The cells of the unselected group are not part of the total.
        state.SelectedGroupCount = 2;
        state.ProgressTotal = 8;
        state.ProgressPos = 2;

        RecordingView view;
        StatisticsRun run(state, fx.catalogue(), fx.env(), view);
        QCOMPARE(run.InsertTj(), qint16(0));

        // Steps 3 to 8 of 8 as whole percentages, rounded down: 3/8 is 37.5 and shows as 37, 5/8
        // is 62.5 and shows as 62. There are six steps for four rows, since a cell without a row
        // moves the bar as well.
        QCOMPARE(view.bars, (QList<qint32>{37, 50, 62, 75, 87, 100}));
        QCOMPARE(view.labelsAtEvents,
                 (QStringList{QStringLiteral("37%"), QStringLiteral("50%"), QStringLiteral("62%"),
                              QStringLiteral("75%"), QStringLiteral("87%"), QStringLiteral("100%")}));
        QCOMPARE(state.ProgressPos, 8);
        // "_Other" cells with no samples get no row; the texts come back as they were, and so does each rate.
        const QList<Row> expected = {
            {0, 2, other, other, 3, 0.6f},
            {0, 3, other, blank, 2, 0.4f},
            {5, 1, mary, QStringLiteral("it's"), 40, third},
            {5, 3, mary, blank, 0, 0.0f},
        };
        QCOMPARE(hostRows(fx, Host), expected);
    }

    void failingInsertKeepsTheEarlierRows_data() { addDriverRows(); }

    // The middle one of three cells is refused. InsertTj reports it with -1, and the row written
    // before it stays, so the cells are not written as one transaction.
    void failingInsertKeepsTheEarlierRows()
    {
        QFETCH(int, driver);
        EngineFixture fx(static_cast<DbDriver>(driver), Host);
        QVERIFY2(fx.isValid(), qPrintable(fx.error()));
        QVERIFY(refuseName(fx, QStringLiteral("boom")));

        SelectionState state;
        state.FirstItems = {group(1, QStringLiteral("g"),
                                  {cell(1, QStringLiteral("a"), 1, 0.5f), cell(2, QStringLiteral("boom"), 1, 0.5f),
                                   cell(3, QStringLiteral("c"), 0, 0.0f)})};
        state.SelectedGroupCount = 1;
        state.ProgressTotal = 5;
        state.ProgressPos = 2;

        RecordingView view;
        StatisticsRun run(state, fx.catalogue(), fx.env(), view);
        QCOMPARE(run.InsertTj(), qint16(-1));
        // Nothing is sent after the failure; on PostgreSQL the rows that were already on their way
        // in the pipeline are written all the same.
        QList<Row> expected = {{1, 1, QStringLiteral("g"), QStringLiteral("a"), 1, 0.5f}};
        if (fx.driver() == DbDriver::PostgreSql)
            expected << Row{1, 3, QStringLiteral("g"), QStringLiteral("c"), 0, 0.0f};
        QCOMPARE(hostRows(fx, Host), expected);
        // Only the first cell moves the bar, from 2 to 3 of 5, which is 60%. The refused cell and
        // the one after it add no step.
        QCOMPARE(view.bars, QList<qint32>{60});
        const QStringList logged = fx.root().logMessages(QStringLiteral("zks_frmstat11004-InsertTj()"));
        QCOMPARE(logged.size(), 1);
        // The first character must not be the r of "row refused": the logged message has to put
        // something before the trigger's own words.
        QVERIFY2(logged.at(0).contains(QLatin1String("row refused")) && logged.at(0).at(0) != QLatin1Char('r'),
                 qPrintable(logged.at(0)));
    }

    void runsBothCommandsOverThisComputersRows_data() { addDriverRows(); }

    // Runs Report and then Chart on the same object. Two rows of another computer and one stale
    // row of this one are planted first, to show that the deletion takes all of this host's rows
    // and no others.
    void runsBothCommandsOverThisComputersRows()
    {
        QFETCH(int, driver);
        EngineFixture fx(static_cast<DbDriver>(driver), Host);
        QVERIFY2(fx.isValid(), qPrintable(fx.error()));
        insertRow(fx, OtherHost, QStringLiteral("theirs"));
        insertRow(fx, OtherHost, QStringLiteral("theirs too"));
        insertRow(fx, Host, QStringLiteral("stale"));
        const QList<Row> theirs = hostRows(fx, OtherHost);

        SelectionState state = demoState(fx);
        // These two values stand in for the chart settings of an earlier click; Report must leave
        // them alone, and only the Chart run below may replace them.
        state.ChartType = 3;
        state.ChartTitle = QStringLiteral("untouched");
        RecordingView view;
        view.secondText = QStringLiteral("容器");
        StatisticsRun run(state, fx.catalogue(), fx.env(), view);
        run.run(RunCommand::Report);

        QVERIFY2(view.messages.isEmpty(), qPrintable(view.messages.join(QLatin1Char('\n'))));
        QCOMPARE(view.calls, (QStringList{QStringLiteral("block"), QStringLiteral("show"), QStringLiteral("hide"),
                                          QStringLiteral("report"), QStringLiteral("unblock")}));
        // Each group takes one statement for its total and one for each second value. With 2
        // groups and 3 values that is 6 cells and 8 statements, so 3 + 8 + 6 = 17 bar positions.
        const qint32 cells = state.FirstItemCount() * state.SecondItemCount();
        // 0 and 1 before the counting, a step after every count statement, one when the counting is
        // done, and one after every cell written.
        const qint32 statements = state.FirstItemCount() * (1 + state.SecondItemCount());
        QCOMPARE(view.bars.size(), 3 + statements + cells);
        QCOMPARE(view.bars.mid(0, 2), (QList<qint32>{0, 1}));
        QVERIFY(view.bars.at(2) >= 2);
        QCOMPARE(view.bars.last(), 100);
        // The bar may stand still between steps but must not go back, and the commands must be
        // blocked each time the run lets events through.
        QVERIFY(std::is_sorted(view.bars.cbegin(), view.bars.cend()));
        QVERIFY(!view.blockedAtEvents.contains(false));
        QCOMPARE(state.ChartType, 3);
        QCOMPARE(state.ChartTitle, QStringLiteral("untouched"));

        // This computer's rows are exactly the cells of the run; the other computer's stay as they were.
        QList<Row> expected;
        for (const GroupInfo& g : std::as_const(state.FirstItems))
            for (qsizetype j = 0; j < g.Items.size(); ++j) {
                // num_sid is the cell's place in its group counted from 1, not its value id, so a
                // cell that is left out leaves a gap in the numbers.
                const GroupItem& item = g.Items.at(j);
                if (item.Count == 0 && (g.Value.Id == 0 || item.Value.Id == 0))
                    continue;
                expected << Row{g.Value.Id, static_cast<qint32>(j + 1), g.Value.Text, item.Value.Text, item.Count,
                                item.Rate};
            }
        // The state keeps its groups in the order of selection, so the expected rows are brought
        // into the order hostRows reads them in.
        std::sort(expected.begin(), expected.end(),
                  [](const Row& a, const Row& b) { return std::tie(a.groupId, a.sid) < std::tie(b.groupId, b.sid); });
        // With no samples at all the comparison below would hold only zero counts and prove
        // little.
        QVERIFY(state.GrandTotal > 0);
        QCOMPARE(hostRows(fx, Host), expected);
        QCOMPARE(hostRows(fx, OtherHost), theirs);

        // Only the recorded calls are cleared. The samples are unchanged, so the second run must
        // replace the rows with identical ones, and the same expected list serves again.
        view.calls.clear();
        view.pictureIndex = 4;
        run.run(RunCommand::Chart);
        QVERIFY(view.messages.isEmpty());
        QCOMPARE(view.calls.at(view.calls.size() - 2), QStringLiteral("chart"));
        QCOMPARE(state.ChartType, 14);
        QCOMPARE(state.ChartTitle, shippedMessage(QStringLiteral("SampleVSTitle")));
        QCOMPARE(hostRows(fx, Host), expected);
        QCOMPARE(hostRows(fx, OtherHost), theirs);
    }

    // A stop while a statement would run for minutes ends the run within moments, from the window's
    // own event handling as the Stop button does: this computer's rows of temp_11004 and the results
    // in memory stay as the last complete run left them, the view says so, and the next run counts
    // and writes as if nothing had happened.
    void stopDuringALongStatement_data()
    {
        QTest::addColumn<int>("driver");
        QTest::addColumn<int>("method");
        // Both ways of counting are stopped, since they send different statements and each has to
        // be interruptible while it waits in the database.
        const QList<std::pair<const char*, CountMethod>> methods = {{"statements", CountMethod::Statements},
                                                                    {"grouped", CountMethod::Grouped}};
        for (const char* d : {"sqlite", "postgresql", "odbc"}) {
            const DbDriver driver = *driverFromName(QLatin1String(d));
            // A server that cannot be reached gets no data row, so the test is not run for it
            // instead of failing.
            if ((driver == DbDriver::PostgreSql && !PgDatabase::available()) ||
                (driver == DbDriver::Odbc && !odbcAvailable()))
                continue;
            for (const auto& [name, method] : methods)
                QTest::newRow(qPrintable(QStringLiteral("%1/%2").arg(QLatin1String(d), QLatin1String(name))))
                    << int(driver) << int(method);
        }
    }
    void stopDuringALongStatement()
    {
        QFETCH(int, driver);
        QFETCH(int, method);
        EngineFixture fx(static_cast<DbDriver>(driver), Host);
        QVERIFY2(fx.isValid(), qPrintable(fx.error()));
        fx.env().setCountMethod(static_cast<CountMethod>(method));
        SelectionState state = demoState(fx);
        RunSession session;
        RecordingView view;
        view.secondText = QStringLiteral("容器");
        // A complete run first, to have rows and results that the stopped run could damage.
        StatisticsRun(state, fx.catalogue(), fx.env(), view, &session).run(RunCommand::Report);
        const QList<Row> complete = hostRows(fx, Host);
        QVERIFY(!complete.isEmpty());
        const qint32 grandTotal = state.GrandTotal;
        // A copy, not a reference: the stopped run works on the same state, and comparing the
        // state with itself would show nothing.
        const QList<GroupInfo> results = state.FirstItems;

        {
            // The inner block ends the guard, so the real sample table is back before the last run
            // counts again.
            const auto restore = slowSampleTable(fx);
            view.messages.clear();
            view.calls.clear();
            view.stoppable.clear();
            QElapsedTimer sinceStart;
            sinceStart.start();
            // Called whenever the run lets the view handle events. The stop is asked for after 300
            // ms, when the statement is already waiting, so it is only noticed if the run keeps
            // handling events during a statement.
            view.onEvents = [&] {
                if (sinceStart.elapsed() > 300)
                    session.stop.request();
            };
            StatisticsRun(state, fx.catalogue(), fx.env(), view, &session).run(RunCommand::Report);
            // Far below the 600 seconds of the sleep, so passing means the statement was broken
            // off and not waited out.
            QVERIFY2(sinceStart.elapsed() < 20000, qPrintable(QString::number(sinceStart.elapsed())));
            // The callback refers to the timer of this block and must not outlive it, as the view
            // is used again below.
            view.onEvents = {};
        }
        QCOMPARE(view.messages, QStringList{shippedMessage(QStringLiteral("RunStopped"))});
        QVERIFY(!view.calls.contains(QStringLiteral("report")));
        QCOMPARE(view.calls.last(), QStringLiteral("unblock"));
        // Stopping was switched on once for the run and off again at its end.
        QCOMPARE(view.stoppable, (QList<bool>{true, false}));
        QVERIFY(!view.progressVisible);
        // The old rows can only still be there because the run deletes them after the counting has
        // succeeded.
        QCOMPARE(hostRows(fx, Host), complete);
        QCOMPARE(state.GrandTotal, grandTotal);
        QCOMPARE(countsOf(state.FirstItems), countsOf(results));
        // A stop is the user's wish and not an error, so the counting must not log it.
        QVERIFY(fx.root().logMessages(QStringLiteral("zks_frmstat11004-GetGroupSampleInfo()")).isEmpty());

        // The next run, its Stop cleared as the window does before each click, starts clean.
        session.stop.reset();
        view.messages.clear();
        view.calls.clear();
        // Without this the rows of the first run could pass for those of the new one in the last
        // comparison.
        fx.exec(QStringLiteral("delete from temp_11004"));
        StatisticsRun(state, fx.catalogue(), fx.env(), view, &session).run(RunCommand::Report);
        QVERIFY2(view.messages.isEmpty(), qPrintable(view.messages.join(u'|')));
        QVERIFY(view.calls.contains(QStringLiteral("report")));
        QCOMPARE(hostRows(fx, Host), complete);
    }

    // After a count by statements that took longer than the bound, the run asks once in the session
    // whether to count in one statement from now on; yes writes CountMethod=auto to the suite's
    // settings, keeping the rest of the file, and the session counts that way at once.
    void slowStatementsOfferTheFastMethodOnce_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::newRow("yes") << true;
        QTest::newRow("no") << false;
    }
    // The same session object goes into both runs, because it is what remembers that the question
    // was asked.
    void slowStatementsOfferTheFastMethodOnce()
    {
        QFETCH(bool, answer);
        EngineFixture fx(DbDriver::Sqlite, Host);
        QVERIFY2(fx.isValid(), qPrintable(fx.error()));
        const QString ini = fx.env().localPath(QStringLiteral("\\etc\\zksamples.ini"));
        QFile file(ini);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray before = file.readAll();
        file.close();
        // Makes sure the file starts from the setting the test expects to change. The line breaks
        // on both sides tie the match to the whole line, here and in the replacement below.
        QVERIFY(before.contains("\r\nCountMethod=statements\r\n"));

        SelectionState state = demoState(fx);
        RunSession session;
        RecordingView view;
        view.secondText = QStringLiteral("容器");
        view.answer = answer;
        // The window is slow to look after its events while the run counts.
        bool slept = false;
        view.onEvents = [&] {
            // Sleeps once, and only while the run can be stopped, so the delay falls into the time
            // measured for the counting. One sleep of 100 ms over the bound is enough to make the
            // count slow.
            if (!slept && !view.stoppable.isEmpty() && view.stoppable.last()) {
                QThread::msleep(StatisticsRun::SlowCountMs + 100);
                slept = true;
            }
        };
        StatisticsRun(state, fx.catalogue(), fx.env(), view, &session).run(RunCommand::Report);
        QCOMPARE(view.questions.size(), 1);
        // The question must name a number: a lone digit from 3 to 9 or one of two digits. Together
        // with the check for a left-over %1 this shows that the placeholder was filled in.
        QVERIFY2(view.questions.first().contains(QRegularExpression(QStringLiteral("\\b[3-9]\\b|\\b\\d\\d\\b"))),
                 qPrintable(view.questions.first()));
        QVERIFY(!view.questions.first().contains(QStringLiteral("%1")));
        QCOMPARE(fx.env().countMethod(), answer ? CountMethod::Auto : CountMethod::Statements);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray after = file.readAll();
        file.close();
        if (answer) {
            QByteArray expected = before;
            expected.replace("\r\nCountMethod=statements\r\n", "\r\nCountMethod=auto\r\n");
            // Compared byte for byte, so the other settings, their order and the line ends must
            // all survive the writing.
            QCOMPARE(after, expected);
        } else {
            QCOMPARE(after, before);
        }

        // Never again in the session, however slow.
        fx.env().setCountMethod(CountMethod::Statements);
        // Lets the second run be slow as well; otherwise the missing question would prove nothing.
        slept = false;
        StatisticsRun(state, fx.catalogue(), fx.env(), view, &session).run(RunCommand::Report);
        QCOMPARE(view.questions.size(), 1);
    }

    void guardAndNoData_data() { addDriverRows(); }

    // Tells apart two ends without a result: with no group selected the run stops before blocking
    // the commands or touching the table, while groups without samples go through the whole run
    // and replace the old rows.
    void guardAndNoData()
    {
        QFETCH(int, driver);
        EngineFixture fx(static_cast<DbDriver>(driver), Host);
        QVERIFY2(fx.isValid(), qPrintable(fx.error()));
        insertRow(fx, Host, QStringLiteral("earlier"));

        // Nothing to count: the message only, and this computer's rows stay.
        SelectionState state = demoState(fx);
        state.SelectedGroupCount = 0;
        RecordingView view;
        view.secondText = QStringLiteral("容器");
        {
            StatisticsRun run(state, fx.catalogue(), fx.env(), view);
            run.run(RunCommand::Report);
            run.run(RunCommand::Chart);
        }
        QCOMPARE(view.messages, QStringList(2, shippedMessage(QStringLiteral("MustSelectOneGroup"))));
        // A message and nothing else for each click: no block, no progress and so nothing to undo.
        QCOMPARE(view.calls, QStringList(2, QStringLiteral("message")));
        QCOMPARE(hostRows(fx, Host).size(), 1);

        // Groups without samples: their rows are written, then the run says there is no data.
        SelectionState empty =
            fx.stateFor(QStringLiteral("num_sampletype"), {ValueInfo{77, QStringLiteral("77"), 0}},
                        QStringLiteral("num_container"), fx.codedValues(QStringLiteral("num_container")));
        RecordingView emptyView;
        emptyView.secondText = QStringLiteral("容器");
        StatisticsRun run(empty, fx.catalogue(), fx.env(), emptyView);
        run.run(RunCommand::Chart);
        QCOMPARE(emptyView.messages, QStringList{shippedMessage(QStringLiteral("NoData"))});
        QVERIFY(!emptyView.calls.contains(QStringLiteral("chart")));
        QVERIFY(!emptyView.progressVisible);
        const QList<Row> rows = hostRows(fx, Host);
        // The "_Other" cell has id 0 and a count of 0, which is the case that gets no row.
        QCOMPARE(rows.size(), empty.SecondItemCount() - 1); // all but "_Other"
        // The group id also shows that the row planted at the start, in group 1, is gone. The rate
        // must be a plain 0 even though the group's total is 0.
        for (const Row& r : rows)
            QVERIFY(r.groupId == 77 && r.count == 0 && r.rate == 0.0f);
    }

    // Each row names the step that fails. An empty message list stands for an unexpected error,
    // whose text is checked apart; a bar of -1 or -2 stands for a position that depends on the
    // state and is worked out in the test.
    void failuresEndTheClick_data()
    {
        QTest::addColumn<int>("command");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<qint32>("bar");
        const QString secondMissing = QStringLiteral("Please Select the Second Item!");
        QTest::newRow("count, report") << int(RunCommand::Report) << QStringLiteral("second")
                                       << QStringList{secondMissing,
                                                      shippedMessage(QStringLiteral("GetGroupSampleError"))}
                                       << 1;
        QTest::newRow("count, chart") << int(RunCommand::Chart) << QStringLiteral("second")
                                      << QStringList{secondMissing, shippedMessage(QStringLiteral("GetGroupError"))}
                                      << 1;
        QTest::newRow("write") << int(RunCommand::Report) << QStringLiteral("write")
                               << QStringList{shippedMessage(QStringLiteral("WriteDBError"))}
                               << -1; // two of 54 cells written before the refused third, see below

        // The old rows are deleted once the counting is through: the bar stands where the counting left it.
        QTest::newRow("delete, report") << int(RunCommand::Report) << QStringLiteral("delete") << QStringList() << -2;
        QTest::newRow("delete, chart") << int(RunCommand::Chart) << QStringLiteral("delete") << QStringList() << -2;
        // The cells are all written before the view is handed the result, so the bar is already
        // full when this one fails.
        QTest::newRow("hand-over") << int(RunCommand::Report) << QStringLiteral("hand-over") << QStringList() << 100;
    }

    // An expected failure shows its prepared messages and leaves the progress on screen; an
    // unexpected one shows number and text and logs the same. Both must unblock the commands.
    void failuresEndTheClick()
    {
        QFETCH(int, command);
        QFETCH(QString, failure);
        QFETCH(QStringList, messages);
        QFETCH(qint32, bar);
        EngineFixture fx(DbDriver::Sqlite, Host);
        QVERIFY2(fx.isValid(), qPrintable(fx.error()));

        SelectionState state = demoState(fx);
        RecordingView view;
        // An empty second text makes the counting refuse before its first statement, which is why
        // the bar stays at 1.
        view.secondText = failure == QLatin1String("second") ? QString() : QStringLiteral("容器");
        if (failure == QLatin1String("write"))
            QVERIFY(refuseName(fx, QStringLiteral("96-well plate")));
        // With the table gone the run gets through the counting and fails at the deletion of the
        // old rows.
        if (failure == QLatin1String("delete"))
            QVERIFY(fx.exec(QStringLiteral("drop table temp_11004")));
        if (failure == QLatin1String("hand-over"))
            view.onHandOver = [] { throw ZksError(5, QStringLiteral("Invalid procedure call or argument")); };

        StatisticsRun run(state, fx.catalogue(), fx.env(), view);
        run.run(static_cast<RunCommand>(command));

        // Every way out gives the commands back.
        QCOMPARE(view.calls.first(), QStringLiteral("block"));
        QCOMPARE(view.calls.last(), QStringLiteral("unblock"));
        QVERIFY(!view.runInProgress);
        if (bar == -1) // the steps of deleting, counting and the two cells of 56 + the count statements
            bar = progressPercent(state.ProgressTotal - 54 + 2, state.ProgressTotal);
        // Two opening steps and the count statements are done, but no cell. For 60 statements and
        // 54 cells that would be step 62 of 116, which is 53%.
        if (bar == -2)
            bar = progressPercent(2 + countStatementsOfRun(state), state.ProgressTotal);
        QCOMPARE(view.bar, bar);
        if (bar == 1)
            QCOMPARE(view.label, QStringLiteral("1%"));

        if (!messages.isEmpty()) {
            QCOMPARE(view.messages, messages);
            QVERIFY(view.progressVisible);
            // The checks below are for unexpected errors only.
            return;
        }
        // Unexpected failures: the error number and description in a message, then the same in the log.
        const QString source = command == int(RunCommand::Report)
                                   ? QStringLiteral("zks_frmstat11004-CmdConfirm_Click()")
                                   : QStringLiteral("zks_frmstat11004-cmdPicture_Click()");
        QCOMPARE(view.messages.size(), 1);
        // The log is looked up under the name of the clicked command, so this also checks that
        // each command reports its errors under its own source.
        QCOMPARE(fx.root().logMessages(source), view.messages);
        if (failure == QLatin1String("hand-over"))
            QCOMPARE(view.messages.at(0), QStringLiteral("5: Invalid procedure call or argument"));
        else
            QVERIFY2(view.messages.at(0).startsWith(QString::number(ErrorNumber::TableNotFound)),
                     qPrintable(view.messages.at(0)));
    }
};

// No window is needed, as the RecordingView takes its place, so the test runs without a GUI
// application.
QTEST_GUILESS_MAIN(TestStatisticsRun)
#include "tst_statisticsrun.moc"
