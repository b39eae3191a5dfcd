#include "engine/samplecounts.h"
#include "engine/statisticsrun.h"
#include "enginefixture.h"
#include "platform/zkserror.h"
#include "services/env.h"

#include <QtTest>

using namespace zks;
using namespace zks::test;

namespace {

const QString Blank = QStringLiteral("------");
const QString CountSource = QStringLiteral("zks_frmstat11004-GetGroupSampleInfo()");

// The counts worked out a second way: one grouped query over the stock, matched in C++ with the
// blank forms that each kind of statement accepts.
class Reference
{
public:
    Reference(const EngineFixture& fx, const TableFieldInfo& first, const TableFieldInfo& second)
        : m_firstNumeric(first.TypeWord == QLatin1String("long")),
          m_secondNumeric(second.TypeWord == QLatin1String("long"))
    {
        m_rows = fx.rows(QStringLiteral("select %1, %2, count(*) from sample_info where num_state in (2, 11) and "
                                        "num_deleted <> 1 group by %1, %2")
                             .arg(first.FieldName, second.FieldName));
    }

    qint32 total(const ValueInfo& group) const
    {
        qint32 n = 0;
        for (const QVariantList& r : m_rows)
            if (matches(r.at(0), m_firstNumeric, group, {Blank, QStringLiteral(" ")}))
                n += r.at(2).toInt();
        return n;
    }

    qint32 cell(const ValueInfo& group, const ValueInfo& value) const
    {
        const QStringList valueBlanks =
            m_firstNumeric ? QStringList{Blank, QStringLiteral(" "), QStringLiteral("  "), QStringLiteral("\r\n ")}
                           : QStringList{Blank, QStringLiteral(" "), QStringLiteral("  "), QStringLiteral("\r\n")};
        const QStringList groupBlanks =
            m_secondNumeric ? QStringList{Blank, QStringLiteral(" "), QStringLiteral("   "), QStringLiteral("\r\n ")}
                            : QStringList{Blank, QStringLiteral(" "), QStringLiteral("    "), QStringLiteral("\r\n")};
        qint32 n = 0;
        for (const QVariantList& r : m_rows)
            if (matches(r.at(0), m_firstNumeric, group, groupBlanks) &&
                matches(r.at(1), m_secondNumeric, value, valueBlanks))
                n += r.at(2).toInt();
        return n;
    }

private:
    static bool matches(const QVariant& stored, bool numeric, const ValueInfo& value, const QStringList& blanks)
    {
        if (stored.isNull())
            return false;
        if (numeric)
            return stored.toLongLong() == value.Id;
        return value.Text == Blank ? blanks.contains(stored.toString()) : stored.toString() == value.Text;
    }

    bool m_firstNumeric;
    bool m_secondNumeric;
    QList<QVariantList> m_rows;
};

CountStatus count(SelectionState& state, const EngineFixture& fx, const QString& secondText, QStringList* log = nullptr)
{
    return countGroupSamples(state, fx.catalogue(), secondText, Env::instance().Conn(), [log](const ZksError& e) {
        if (log)
            *log << e.numberAndDescription();
    });
}

} // namespace

class TestSampleCounts : public QObject
{
    Q_OBJECT

private slots:
    void countsMatchAnIndependentComputation_data() { addDriverRows(); }

    void countsMatchAnIndependentComputation()
    {
        QFETCH(int, driver);
        EngineFixture fx(static_cast<DbDriver>(driver));
        QVERIFY2(fx.isValid(), qPrintable(fx.error()));

        const QList<ValueInfo> types = fx.codedValues(QStringLiteral("num_sampletype"));
        const QList<ValueInfo> containers = fx.codedValues(QStringLiteral("num_container"));
        const QList<ValueInfo> sexes = textValues({QStringLiteral("男"), QStringLiteral("女"), Blank});
        const QList<ValueInfo> diseases =
            textValues({QStringLiteral("高血压"), QStringLiteral("糖尿病"), QStringLiteral("肺癌"),
                        QStringLiteral("肝癌"), QStringLiteral("健康对照"), QStringLiteral("冠心病"), Blank});
        const QList<ValueInfo> hospitals = textValues(
            {QStringLiteral("协和医院"), QStringLiteral("St. Mary's 医院"), QStringLiteral("中山医院"), Blank});

        struct Pair
        {
            const char* name;
            QString first;
            QList<ValueInfo> groups;
            QString second;
            QList<ValueInfo> values;
        };
        const QList<Pair> pairs = {
            {"coded x coded", QStringLiteral("num_sampletype"), types, QStringLiteral("num_container"), containers},
            {"coded x text", QStringLiteral("num_sampletype"), types, QStringLiteral("chr_sex"), sexes},
            {"text x numeric", QStringLiteral("chr_disease"), diseases, QStringLiteral("num_container"), containers},
            {"text x text", QStringLiteral("chr_hospital"), hospitals, QStringLiteral("chr_disease"), diseases},
            {"blank x blank", QStringLiteral("chr_disease"), diseases, QStringLiteral("chr_sex"), sexes},
        };

        for (const Pair& p : pairs) {
            SelectionState state = fx.stateFor(p.first, p.groups, p.second, p.values);
            // A group left out of the count keeps what it held.
            state.FirstItems[1].Selected = 0;
            state.FirstItems[1].Total = 999;
            state.SelectedGroupCount -= 1;

            QStringList failures;
            QCOMPARE(count(state, fx, fx.catalogue().field(state.SecondFieldIndex).ShowName, &failures),
                     CountStatus::Done);
            QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));

            const Reference ref(fx, fx.catalogue().field(state.FirstFieldIndex),
                                fx.catalogue().field(state.SecondFieldIndex));
            qint32 grand = 0;
            qint32 counted = 0;
            qint32 nonZeroCells = 0;
            for (const GroupInfo& g : std::as_const(state.FirstItems)) {
                if (g.Selected != 1) {
                    QCOMPARE(g.Total, 999);
                    QCOMPARE(g.ItemCount, 0);
                    QVERIFY(g.Items.isEmpty());
                    continue;
                }
                ++counted;
                QVERIFY2(g.Total == ref.total(g.Value), p.name);
                grand += g.Total;
                QCOMPARE(g.ItemCount, state.SecondItemCount());
                QCOMPARE(g.Items.size(), state.SecondItems.size());
                for (qsizetype j = 0; j < g.Items.size(); ++j) {
                    const GroupItem& item = g.Items.at(j);
                    QCOMPARE(item.Value.Text, state.SecondItems.at(j).Text);
                    QCOMPARE(item.Value.Id, state.SecondItems.at(j).Id);
                    const qint32 expected = ref.cell(g.Value, item.Value);
                    if (item.Count != expected)
                        QFAIL(qPrintable(QStringLiteral("%1: %2 / %3: %4 instead of %5")
                                             .arg(QLatin1String(p.name), g.Value.Text, item.Value.Text)
                                             .arg(item.Count)
                                             .arg(expected)));
                    nonZeroCells += expected != 0;
                    const float rate =
                        g.Total == 0 ? 0.0f : static_cast<float>(static_cast<double>(expected) / g.Total);
                    QCOMPARE(item.Rate, rate);
                }
            }
            QVERIFY2(nonZeroCells > 0, p.name);
            QCOMPARE(state.GrandTotal, grand);
            // The steps of the whole run: two, one per count statement, one per cell to write.
            QCOMPARE(state.ProgressTotal,
                     2 + counted * (1 + state.SecondItemCount()) + counted * state.SecondItemCount());
        }

        // The data meets the forms that matter: the apostrophe value and the blank group are counted.
        SelectionState state =
            fx.stateFor(QStringLiteral("chr_hospital"), textValues({QStringLiteral("St. Mary's 医院")}),
                        QStringLiteral("chr_disease"), textValues({Blank}));
        QCOMPARE(count(state, fx, QStringLiteral("疾病")), CountStatus::Done);
        QVERIFY(state.FirstItems.at(0).Total > 0);
        QVERIFY(state.FirstItems.at(0).Items.at(0).Count > 0);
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
        none.GrandTotal = 5;
        QCOMPARE(count(none, fx, containerName), CountStatus::Done);
        QCOMPARE(none.GrandTotal, 0);
        QCOMPARE(none.ProgressTotal, 2);

        // An empty second list: totals counted, no cells.
        SelectionState empty =
            fx.stateFor(QStringLiteral("num_sampletype"), fx.codedValues(QStringLiteral("num_sampletype")),
                        QStringLiteral("num_container"), {});
        QCOMPARE(count(empty, fx, containerName), CountStatus::Done);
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
        RecordingView view;
        Env& env = Env::instance();

        // The second-level picker's text must name a field, whatever SecondFieldIndex holds.
        SelectionState state =
            fx.stateFor(QStringLiteral("num_sampletype"), types, QStringLiteral("num_container"), containers);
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

        // Failing counts are logged one by one and the step goes on, but the run is told that the
        // numbers are not to be trusted.
        FieldCatalogue broken;
        QList<TableFieldInfo> fields = fx.catalogue().TableFields();
        fields[fx.index(QStringLiteral("num_container")) - 1].FieldName = QStringLiteral("num_nosuchcolumn");
        broken.setFields(fields);
        SelectionState failing = fx.stateFor(QStringLiteral("num_sampletype"), types.mid(0, 2),
                                             QStringLiteral("num_container"), containers.mid(0, 3));
        {
            StatisticsRun run(failing, broken, env, view);
            QCOMPARE(run.GetGroupSampleInfo(), qint16(-1));
        }
        const QStringList logged = fx.root().logMessages(CountSource);
        QCOMPARE(logged.size(), 6);
        for (const QString& line : logged)
            QVERIFY2(line.startsWith(QString::number(ErrorNumber::SyntaxError)) ||
                         line.startsWith(QString::number(ErrorNumber::Unspecified)),
                     qPrintable(line));
        // The group totals were still counted, and the step ran to its end.
        QVERIFY(failing.FirstItems.at(0).Total > 0);
        QCOMPARE(failing.ProgressTotal, 2 + 2 * 4 + 2 * 3);
        QCOMPARE(failing.GrandTotal, failing.FirstItems.at(0).Total + failing.FirstItems.at(1).Total);
    }
};

QTEST_GUILESS_MAIN(TestSampleCounts)
#include "tst_samplecounts.moc"
