/*
 * Counts samples for many pairs of fields and compares every group total and cell with figures
 * computed separately from the same database. The tests fill a SelectionState, run the count on
 * it, and read the totals, cells, rates and progress back out of that same state. Two of them call
 * the counting function directly, while the refusal test goes through StatisticsRun with a
 * recording view, to see messages, focus changes and log entries as well. Each test builds its own
 * fixture for the driver named in its data row.
 */
#include "engine/samplecounts.h"
#include "engine/statisticsrun.h"
#include "enginefixture.h"
#include "platform/zkserror.h"
#include "selection/valueloading.h"
#include "services/env.h"

#include <QtTest>

#include <algorithm>

using namespace zks;
using namespace zks::test;

namespace {

// The text shown for the entry of empty values. The data also holds a sample whose stored value is
// these same six dashes, so the text alone does not tell the two entries apart; Stored has to be
// looked at too.
const QString Blank = QStringLiteral("------");
// The source name under which failed counts are looked up in the log. It has to match the name the
// run logs under, or the lookups come back empty.
const QString CountSource = QStringLiteral("zks_frmstat11004-GetGroupSampleInfo()");

// The counts worked out a second way: one grouped query over the stock, each stored value put
// into the entry it belongs to here in C++, by the rules the lists are made by.
class Reference
{
public:
    // Reads all it needs here, so later changes to the table are not seen. Build it after the
    // fixture's data is in place.
    Reference(const EngineFixture& fx, const TableFieldInfo& first, const TableFieldInfo& second)
        : m_first(fx, first), m_second(fx, second)
    {
        // Grouped by the raw stored values, so several rows may belong to one entry; the matchers
        // bring them together later. The condition on state and deletion has to stay the same as
        // in the query below, or the two could not be compared.
        m_rows = fx.rows(QStringLiteral("select %1, %2, count(*) from sample_info where num_state in (2, 11) and "
                                        "num_deleted <> 1 group by %1, %2")
                             .arg(first.FieldName, second.FieldName));
        // Asked separately rather than summed from m_rows, so that a stored value no entry takes
        // in shows up as a difference from the grand total.
        for (const QVariantList& r : fx.rows(QStringLiteral("select count(*) from sample_info where num_state in "
                                                            "(2, 11) and num_deleted <> 1")))
            m_inStock = r.at(0).toInt();
    }

    // Adds up every row of the group whatever its second value, even one that no second entry
    // holds. Comparing it with the sum of the cells therefore shows whether the second list covers
    // all values.
    qint32 total(const ValueInfo& group) const
    {
        qint32 n = 0;
        for (const QVariantList& r : m_rows)
            if (m_first.holds(group, r.at(0)))
                n += r.at(2).toInt();
        return n;
    }

    qint32 cell(const ValueInfo& group, const ValueInfo& value) const
    {
        qint32 n = 0;
        for (const QVariantList& r : m_rows)
            if (m_first.holds(group, r.at(0)) && m_second.holds(value, r.at(1)))
                n += r.at(2).toInt();
        return n;
    }

    qint32 inStock() const { return m_inStock; }

private:
    EntryMatcher m_first;
    EntryMatcher m_second;
    // Each row holds the stored first value, the stored second value and the number of samples, in
    // that order.
    QList<QVariantList> m_rows;
    qint32 m_inStock = 0;
};

// Runs the count on the fixture's catalogue and connection. Errors go to log when one is given and
// are dropped otherwise, so a caller that expects none should pass a list and check that it is
// empty.
CountStatus count(SelectionState& state, const EngineFixture& fx, const QString& secondText, QStringList* log = nullptr)
{
    return countGroupSamples(state, fx.catalogue(), secondText, fx.env().Conn(), [log](const ZksError& e) {
        if (log)
            *log << e.numberAndDescription();
    });
}

} // namespace

// Qt Test calls the slot ending in _data before the test of the same name and runs the test once
// per row. A failed QVERIFY or QCOMPARE returns from the slot, so the checks after it are not
// reached.
class TestSampleCounts : public QObject
{
    Q_OBJECT

private slots:
    void countsMatchAnIndependentComputation_data() { addDriverRows(); }

    // Every pair of field kinds, with the values as the pickers load them: every cell is the
    // independent count, the cells of a group add up to its total, the totals to the stock.
    void countsMatchAnIndependentComputation()
    {
        QFETCH(int, driver);
        EngineFixture fx(static_cast<DbDriver>(driver));
        QVERIFY2(fx.isValid(), qPrintable(fx.error()));

        for (const FieldPair& p : fieldKindPairs()) {
            SelectionState state;
            QVERIFY2(loadPair(state, fx.catalogue(), p), p.name);

            QStringList failures;
            QCOMPARE(count(state, fx, p.second, &failures), CountStatus::Done);
            QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));

            // The field indexes are set by loadPair, so the reference can be built only after the
            // pair is loaded.
            const Reference ref(fx, fx.catalogue().field(state.FirstFieldIndex),
                                fx.catalogue().field(state.SecondFieldIndex));
            qint32 grand = 0;
            for (const GroupInfo& g : std::as_const(state.FirstItems)) {
                const QString where = QStringLiteral("%1, group [%2]").arg(QLatin1String(p.name), g.Value.Text);
                QVERIFY2(g.Total == ref.total(g.Value),
                         qPrintable(where + QStringLiteral(": %1 instead of %2").arg(g.Total).arg(ref.total(g.Value))));
                grand += g.Total;
                QCOMPARE(g.ItemCount, state.SecondItemCount());
                qint32 cells = 0;
                double shares = 0;
                for (const GroupItem& item : g.Items) {
                    const qint32 expected = ref.cell(g.Value, item.Value);
                    QVERIFY2(item.Count == expected, qPrintable(where + QStringLiteral(" / [%1]: %2 instead of %3")
                                                                            .arg(item.Value.Text)
                                                                            .arg(item.Count)
                                                                            .arg(expected)));
                    cells += item.Count;
                    shares += item.Rate;
                }
                QVERIFY2(cells == g.Total, qPrintable(where + QStringLiteral(": cells add up to %1").arg(cells)));
                // A group without samples has rates of 0, which add up to 0 and not 1. The
                // tolerance is there because the rates are rounded fractions: three cells of one
                // sample each give three thirds that need not sum to exactly 1.
                if (g.Total > 0)
                    QVERIFY2(qAbs(shares - 1.0) < 1e-5, qPrintable(where + QStringLiteral(": shares %1").arg(shares)));
            }
            QCOMPARE(state.GrandTotal, grand);
            // If one stored value belonged to two entries, grand would exceed the stock; if it
            // belonged to none, grand would fall short. Errors of both kinds could cancel out
            // here, which the checks per group above guard against.
            QVERIFY2(grand == ref.inStock(), p.name);
        }

        // The messy values are listed and counted: the apostrophe, the backslash, the blanks outside.
        SelectionState state;
        QVERIFY(loadFirstItems(state, fx.catalogue(), QStringLiteral("疾病")).loaded);
        QVERIFY(loadSecondItems(state, fx.catalogue(), QStringLiteral("性别")).loaded);
        QCOMPARE(count(state, fx, QStringLiteral("性别")), CountStatus::Done);
        QStringList counted;
        for (const GroupInfo& g : std::as_const(state.FirstItems))
            if (g.Total > 0)
                counted << g.Value.Stored;
        for (const char* stored : {"O'Brien", "C:\\temp\\", " A", "A ", "A B", "------"})
            QVERIFY2(counted.contains(QString::fromUtf8(stored)), stored);
        // Exactly one entry may stand for the empty values. Testing Stored as well leaves out the
        // real value of six dashes, which the loop above requires as an entry of its own.
        QCOMPARE(std::count_if(state.FirstItems.cbegin(), state.FirstItems.cend(),
                               [](const GroupInfo& g) { return g.Value.Text == Blank && g.Value.Stored.isEmpty(); }),
                 1);
    }

    void edgeCases_data() { addDriverRows(); }

    void edgeCases()
    {
        QFETCH(int, driver);
        EngineFixture fx(static_cast<DbDriver>(driver));
        QVERIFY2(fx.isValid(), qPrintable(fx.error()));
        const QString containerName = QStringLiteral("容器");

        // No counted group: no count, the two steps of the run only.
        SelectionState none =
            fx.stateFor(QStringLiteral("num_sampletype"), fx.codedValues(QStringLiteral("num_sampletype")),
                        QStringLiteral("num_container"), fx.codedValues(QStringLiteral("num_container")));
        for (GroupInfo& g : none.FirstItems)
            g.Selected = 0;
        // A leftover from an imagined earlier run; the count must reset it to 0 even when there is
        // no group to add up.
        none.GrandTotal = 5;
        QCOMPARE(count(none, fx, containerName), CountStatus::Done);
        QCOMPARE(none.GrandTotal, 0);
        QCOMPARE(none.ProgressTotal, 2);

        // An empty second list: totals counted, no cells.
        SelectionState empty =
            fx.stateFor(QStringLiteral("num_sampletype"), fx.codedValues(QStringLiteral("num_sampletype")),
                        QStringLiteral("num_container"), {});
        QCOMPARE(count(empty, fx, containerName), CountStatus::Done);
        // Two steps for the run plus one for each group's total; with no second values there are
        // no cells to add.
        QCOMPARE(empty.ProgressTotal, 2 + empty.FirstItemCount());
        QVERIFY(empty.GrandTotal > 0);
        for (const GroupInfo& g : std::as_const(empty.FirstItems)) {
            QCOMPARE(g.ItemCount, 0);
            QVERIFY(g.Items.isEmpty());
        }

        // A group total of 0 gives rates of 0; a new run rebuilds the cells of the earlier one.
        SelectionState zero =
            fx.stateFor(QStringLiteral("num_sampletype"), {ValueInfo{77, QStringLiteral("77"), 0}},
                        QStringLiteral("num_container"), fx.codedValues(QStringLiteral("num_container")));
        // Two stale cells with a count of 9 and a rate of 0.5. Had the run kept or appended to
        // them, the size or the zero checks below would fail.
        zero.FirstItems[0].Items = QList<GroupItem>(2, GroupItem{{}, 9, 0.5f});
        QCOMPARE(count(zero, fx, containerName), CountStatus::Done);
        QCOMPARE(zero.FirstItems.at(0).Total, 0);
        QCOMPARE(zero.FirstItems.at(0).Items.size(), zero.SecondItems.size());
        for (const GroupItem& item : zero.FirstItems.at(0).Items) {
            QCOMPARE(item.Count, 0);
            QCOMPARE(item.Rate, 0.0f);
        }
    }

    void refusalsAndFailures_data() { addDriverRows(); }

    void refusalsAndFailures()
    {
        QFETCH(int, driver);
        EngineFixture fx(static_cast<DbDriver>(driver));
        QVERIFY2(fx.isValid(), qPrintable(fx.error()));
        const QList<ValueInfo> types = fx.codedValues(QStringLiteral("num_sampletype"));
        const QList<ValueInfo> containers = fx.codedValues(QStringLiteral("num_container"));
        // One view serves all the runs below, so its messages and focus count accumulate and the
        // expected numbers depend on the order of the steps.
        RecordingView view;
        Env& env = fx.env();

        // The second-level picker's text must name a field, whatever SecondFieldIndex holds.
        SelectionState state =
            fx.stateFor(QStringLiteral("num_sampletype"), types, QStringLiteral("num_container"), containers);
        // An arbitrary mark: finding 41 again afterwards shows that a refused run leaves the
        // progress alone.
        state.ProgressTotal = 41;
        for (const QString& text : {QString(), QStringLiteral("no such field")}) {
            view.secondText = text;
            StatisticsRun run(state, fx.catalogue(), env, view);
            QCOMPARE(run.GetGroupSampleInfo(), qint16(-1));
        }
        QCOMPARE(view.messages, QStringList(2, QStringLiteral("Please Select the Second Item!")));
        QCOMPARE(view.secondFocused, 2);
        QCOMPARE(state.ProgressTotal, 41);
        QCOMPARE(state.FirstItems.at(0).ItemCount, 0);

        // The picker names a field whose values were never loaded: the run refuses, naming it,
        // instead of counting nothing.
        SelectionState unloaded = fx.stateFor(QStringLiteral("num_sampletype"), types, QString(), {});
        view.secondText = QStringLiteral("容器");
        {
            StatisticsRun run(unloaded, fx.catalogue(), env, view);
            QCOMPARE(run.GetGroupSampleInfo(), qint16(-1));
        }
        QCOMPARE(view.messages.last(), shippedMessage(QStringLiteral("SecondNotLoaded")).replace(u"%1"_qs, u"容器"_qs));
        QCOMPARE(view.secondFocused, 3);
        QCOMPARE(unloaded.FirstItems.at(0).ItemCount, 0);
        // Brings the list back to the two earlier messages, so that the size check after the next
        // run shows whether that run added one.
        view.messages.removeLast();

        // A first-level field that cannot be counted stops at the first counted group, silently.
        view.secondText = QStringLiteral("容器");
        SelectionState dates = fx.stateFor(QStringLiteral("dat_intime"), textValues({QStringLiteral("2020-01-01")}),
                                           QStringLiteral("num_container"), containers);
        {
            StatisticsRun run(dates, fx.catalogue(), env, view);
            QCOMPARE(run.GetGroupSampleInfo(), qint16(-1));
        }
        QCOMPARE(dates.ProgressTotal, 0);
        QCOMPARE(view.messages.size(), 2);
        QVERIFY(fx.root().logMessages(CountSource).isEmpty());

        // Failing counts are logged and the step goes on, but the run is told that the numbers are
        // not to be trusted. The six cells fail alike: one entry at the first, one with the count.
        FieldCatalogue broken(env);
        QList<TableFieldInfo> fields = fx.catalogue().TableFields();
        // The field index counts from 1 and the list from 0, hence the subtraction. Only the
        // second field's column is spoiled, so the group totals can still be counted while every
        // cell fails.
        fields[fx.index(QStringLiteral("num_container")) - 1].FieldName = QStringLiteral("num_nosuchcolumn");
        broken.setFields(fields);
        SelectionState failing = fx.stateFor(QStringLiteral("num_sampletype"), types.mid(0, 2),
                                             QStringLiteral("num_container"), containers.mid(0, 3));
        {
            StatisticsRun run(failing, broken, env, view);
            QCOMPARE(run.GetGroupSampleInfo(), qint16(-1));
        }
        // The log was found empty for this source just above, so both entries come from this run.
        // Two groups by three values make six failing cells: the first is logged at once, and the
        // closing entry repeats its text with the count of 6.
        const QStringList logged = fx.root().logMessages(CountSource);
        QCOMPARE(logged.size(), 2);
        QVERIFY2(logged.first().startsWith(QString::number(ErrorNumber::SyntaxError)) ||
                     logged.first().startsWith(QString::number(ErrorNumber::Unspecified)),
                 qPrintable(logged.first()));
        QCOMPARE(logged.last(), logged.first() + QStringLiteral(" (6 times in this run)"));
        // The group totals were still counted, and the step ran to its end.
        QVERIFY(failing.FirstItems.at(0).Total > 0);
        // With 2 groups and 3 values this is 2 + 8 + 6 = 16, the full length of the run, so failed
        // cells do not shorten the progress.
        QCOMPARE(failing.ProgressTotal, 2 + 2 * 4 + 2 * 3);
        QCOMPARE(failing.GrandTotal, failing.FirstItems.at(0).Total + failing.FirstItems.at(1).Total);
    }
};

// Runs without a GUI application. The moc file is included below because the class with Q_OBJECT
// is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestSampleCounts)
#include "tst_samplecounts.moc"
