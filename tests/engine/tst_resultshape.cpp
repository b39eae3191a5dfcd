// The order and zero choices over a run's results, as the report rows, the chart and the exports read them.
#include "engine/resultexport.h"
#include "engine/resultshape.h"

#include <QtTest>

using namespace zks;

namespace {

/// Groups g1, g2, ... with the given cells over the values a, b, c; a group not selected is left out.
SelectionState counted(const QList<QList<qint32>>& cells, const QList<qint32>& selected)
{
    SelectionState state;
    for (const char* v : {"a", "b", "c"})
        state.SecondItems << ValueInfo{0, QLatin1String(v), 0};
    // The two lists run in parallel: selected needs an entry for each group, and a selected group
    // needs three cells. Ids start at 1 to agree with the names g1, g2.
    for (qsizetype g = 0; g < cells.size(); ++g) {
        GroupInfo group;
        group.Value = ValueInfo{static_cast<qint32>(g + 1), QStringLiteral("g%1").arg(g + 1), 0};
        group.Selected = selected.at(g);
        // A group that is not selected stays in FirstItems, without cells or total, and whatever
        // numbers were passed for it are ignored.
        if (group.Selected == 1) {
            group.ItemCount = 3;
            for (qsizetype j = 0; j < 3; ++j) {
                group.Items << GroupItem{state.SecondItems.at(j), cells.at(g).at(j), 0.0f};
                group.Total += cells.at(g).at(j);
            }
            state.GrandTotal += group.Total;
        }
        // The flag is added as a number, so it must be 0 or 1 for the sum to be a count of groups.
        state.SelectedGroupCount += group.Selected;
        state.FirstItems << group;
    }
    return state;
}

/// "g1:a=0,b=5 | g3:..." of the counted groups, in order.
QString shown(const SelectionState& state)
{
    QStringList groups;
    for (const GroupInfo& g : state.FirstItems) {
        if (g.Selected != 1)
            continue;
        QStringList cells;
        for (const GroupItem& item : g.Items)
            cells << item.Value.Text + QLatin1Char('=') + QString::number(item.Count);
        groups << g.Value.Text + QLatin1Char(':') + cells.join(QLatin1Char(','));
    }
    return groups.join(QStringLiteral(" | "));
}

} // namespace

class TestResultShape : public QObject
{
    Q_OBJECT

private slots:
    void shapes_data()
    {
        QTest::addColumn<bool>("byCount");
        QTest::addColumn<bool>("hideZero");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("values");
        // The exported lines: by count, each group's own largest first (g1's b=5 before c=1), ties in the values'
        // order; the chart's series keep the one order of the values.
        QTest::addColumn<QString>("lines");
        QTest::newRow("list order, zeros shown")
            << false << false << QStringLiteral("g1:a=0,b=5,c=1 | g3:a=0,b=0,c=0 | g4:a=0,b=2,c=7")
            << QStringLiteral("a,b,c") << QStringLiteral("g1:a=0,b=5,c=1 | g3:a=0,b=0,c=0 | g4:a=0,b=2,c=7");
        QTest::newRow("by count: groups by total, values by their sum in the counted groups")
            << true << false << QStringLiteral("g4:c=7,b=2,a=0 | g1:c=1,b=5,a=0 | g3:c=0,b=0,a=0")
            << QStringLiteral("c,b,a") << QStringLiteral("g4:c=7,b=2,a=0 | g1:b=5,c=1,a=0 | g3:c=0,b=0,a=0");
        QTest::newRow("zeros hidden: the empty group and the empty value go")
            << false << true << QStringLiteral("g1:b=5,c=1 | g4:b=2,c=7") << QStringLiteral("b,c")
            << QStringLiteral("g1:b=5,c=1 | g4:b=2,c=7");
        QTest::newRow("both") << true << true << QStringLiteral("g4:c=7,b=2 | g1:c=1,b=5") << QStringLiteral("c,b")
                              << QStringLiteral("g4:c=7,b=2 | g1:b=5,c=1");
    }

    void shapes()
    {
        QFETCH(bool, byCount);
        QFETCH(bool, hideZero);
        QFETCH(QString, expected);
        QFETCH(QString, values);
        QFETCH(QString, lines);
        SelectionState state = counted({{0, 5, 1}, {9, 9, 9}, {0, 0, 0}, {0, 2, 7}}, {1, 0, 1, 1});
        state.Order = byCount ? ResultOrder::CountDescending : ResultOrder::List;
        state.HideZero = hideZero;
        const SelectionState before = state;
        const SelectionState shaped = isShaped(state) ? shapedResults(state) : state;
        QCOMPARE(shown(shaped), expected);
        QStringList texts;
        for (const ValueInfo& v : shaped.SecondItems)
            texts << v.Text;
        QCOMPARE(texts.join(QLatin1Char(',')), values);
        QCOMPARE(shaped.GrandTotal, before.GrandTotal);
        QCOMPARE(shown(state), shown(before));
        // The exports write no cell of 0 when zeros are hidden, and every cell otherwise.
        const ExportTable table = exportTableOf(shaped);
        QCOMPARE(table.cells().size(), hideZero ? 4 : 9);
        QCOMPARE(table.grandTotal(), 15);
        QStringList groups;
        for (const ExportCell& cell : table.cells()) {
            const QString line = cell.value + QLatin1Char('=') + QString::number(cell.count);
            if (groups.isEmpty() || !groups.last().startsWith(cell.group + QLatin1Char(':')))
                groups << cell.group + QLatin1Char(':') + line;
            else
                groups.last() += QLatin1Char(',') + line;
        }
        QCOMPARE(groups.join(QStringLiteral(" | ")), lines);
    }
};

QTEST_GUILESS_MAIN(TestResultShape)
#include "tst_resultshape.moc"
