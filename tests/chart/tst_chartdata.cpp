/*
 * Checks the steps between a finished run and what a chart, the clipboard or a screen reader gets
 * from it, without opening a window. Most tests build a SelectionState with the fixture's run
 * builder, change what the case is about, and pass it to the drawing or text functions; drawing
 * writes into a ChartGrid, whose labels, values and colours are then read back. The remaining
 * tests cover colour splitting, number formatting and the placement rules, which work on plain
 * values and need no run. No state is shared between tests.
 */
#include "backends.h"
#include "chart/chartdatatext.h"
#include "chart/chartdrawing.h"
#include "chart/chartgrid.h"
#include "chart/statpiclayout.h"
#include "chartfixture.h"
#include "platform/zkserror.h"

#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

using namespace zks;

namespace {

/// Five groups, of which the second and fourth were moved back before the run.
SelectionState fiveGroupsTwoLeft()
{
    // The counted groups are the first, third and fifth, with totals 4, 4 and 1. Their shares are
    // 0.75/0.25, 0/1 and 1/0, which float holds exactly, so the tests can compare them without an
    // allowance.
    return test::runState({QStringLiteral("华北"), QStringLiteral("华东"), QStringLiteral("华南"),
                           QStringLiteral("西南"), QStringLiteral("西北")},
                          {QStringLiteral("血清"), QStringLiteral("血浆")}, {{3, 1}, {5, 5}, {0, 4}, {2, 2}, {1, 0}},
                          {1, 0, 1, 0, 1});
}

} // namespace

// Qt Test calls a slot ending in _data first and then runs the slot of the same name once for each
// row it added. The column names in addColumn must match the variables in QFETCH.
class TestChartData : public QObject
{
    Q_OBJECT

private slots:
    void coloursSplitIntoChannels_data()
    {
        QTest::addColumn<qint32>("color");
        QTest::addColumn<int>("red");
        QTest::addColumn<int>("green");
        QTest::addColumn<int>("blue");
        QTest::newRow("red") << 255 << 255 << 0 << 0;
        QTest::newRow("blue") << 16711680 << 0 << 0 << 255;
        // Three different channel values reveal swapped channels, which white could not:
        // 0x00804020 has blue 0x80 in the high byte, green 0x40 in the middle and red 0x20 in the
        // low one.
        QTest::newRow("mixed") << 0x00804020 << 0x20 << 0x40 << 0x80;
        QTest::newRow("white") << 0x00FFFFFF << 255 << 255 << 255;
    }

    void coloursSplitIntoChannels()
    {
        QFETCH(qint32, color);
        QFETCH(int, red);
        QFETCH(int, green);
        QFETCH(int, blue);
        const SuiteRgb rgb = splitSuiteColor(color);
        QCOMPARE(rgb.red, red);
        QCOMPARE(rgb.green, green);
        QCOMPARE(rgb.blue, blue);
    }

    void sharesReachTheChartWithSevenSignificantDigits_data()
    {
        QTest::addColumn<float>("rate");
        QTest::addColumn<QString>("text");
        // The nearest float to a third is about 0.33333334, so an eighth digit would already show
        // the rounding of the type. Seven digits give 0.3333333.
        QTest::newRow("third") << 1.0f / 3.0f << QStringLiteral("0.3333333");
        QTest::newRow("two sevenths") << 2.0f / 7.0f << QStringLiteral("0.2857143");
        QTest::newRow("half") << 0.5f << QStringLiteral("0.5");
        QTest::newRow("whole") << 1.0f << QStringLiteral("1");
        QTest::newRow("none") << 0.0f << QStringLiteral("0");
    }

    void sharesReachTheChartWithSevenSignificantDigits()
    {
        QFETCH(float, rate);
        QFETCH(QString, text);
        QCOMPARE(chartValueText(rate), text);
    }

    // Row numbers count only the groups that take part, so they are not positions in FirstItems:
    // row 3 is the fifth group here. Rows and columns of the grid are numbered from 1.
    void onlyCountedGroupsBecomeRowsInLoadOrder()
    {
        SelectionState state = fiveGroupsTwoLeft();
        state.ChartType = ChartKind::Bar2d;
        ChartGrid grid;
        drawStatisticsChart(state, grid);
        QCOMPARE(grid.chartType(), ChartKind::Bar2d);
        QCOMPARE(grid.rowCount(), 3);
        QCOMPARE(grid.columnCount(), 2);
        QCOMPARE(grid.rowLabel(1), QStringLiteral("华北"));
        QCOMPARE(grid.rowLabel(2), QStringLiteral("华南"));
        QCOMPARE(grid.rowLabel(3), QStringLiteral("西北"));
        QCOMPARE(grid.columnLabel(1), QStringLiteral("血清"));
        QCOMPARE(grid.columnLabel(2), QStringLiteral("血浆"));
        // Three of the group's four samples: 3 / 4 = 0.75.
        QCOMPARE(grid.value(1, 1), 0.75);
        QCOMPARE(grid.value(2, 1), 0.0);
        QCOMPARE(grid.value(2, 2), 1.0);
        QCOMPARE(grid.value(3, 1), 1.0);
        QCOMPARE(grid.value(3, 2), 0.0);
    }

    // Running totals follow the periods' own order (their Ids), whatever order the rows stand in, and leave out the
    // groups that were not counted.
    void cumulativeValuesRunInThePeriodsOrder()
    {
        SelectionState state = test::runState({QStringLiteral("2024-02"), QStringLiteral("2024-01"),
                                               QStringLiteral("2024-04"), QStringLiteral("2024-03")},
                                              {QStringLiteral("血清"), QStringLiteral("血浆")},
                                              {{5, 5}, {3, 1}, {0, 4}, {7, 7}}, {1, 1, 1, 0});
        // The run builder numbers groups 1 to 4 in list order, which would make load order and
        // period order the same. These Ids follow the months instead, so the first row, February,
        // is the second period.
        const QList<qint32> ids = {2, 1, 4, 3};
        for (qsizetype g = 0; g < ids.size(); ++g)
            state.FirstItems[g].Value.Id = ids.at(g);
        state.FirstGrain = FieldGrain{Grain::Month, std::nullopt, {}};
        state.ChartType = ChartKind::Line2d;
        ChartGrid grid;
        drawStatisticsChart(state, grid, ChartValues::Cumulative);
        QCOMPARE(grid.rowCount(), 3);
        QCOMPARE(grid.rowLabel(1), QStringLiteral("2024-02"));
        // In Id order January gives 3 and 1, February adds 5 and 5 for 8 and 6, March is not
        // counted so its 7 and 7 are left out, and April adds 0 and 4 for 8 and 10. The rows
        // themselves stay in load order: February, January, April.
        const QList<QList<double>> expected = {{8, 6}, {3, 1}, {8, 10}};
        for (int r = 1; r <= 3; ++r)
            for (int c = 1; c <= 2; ++c)
                QCOMPARE(grid.value(r, c), expected.at(r - 1).at(c - 1));
    }

    void theLineKindSetsPensEveryOtherKindFills_data()
    {
        QTest::addColumn<qint32>("kind");
        QTest::newRow("2D line") << ChartKind::Line2d;
        QTest::newRow("3D line") << ChartKind::Line3d;
        QTest::newRow("pie") << ChartKind::Pie2d;
    }

    void theLineKindSetsPensEveryOtherKindFills()
    {
        QFETCH(qint32, kind);
        SelectionState state = fiveGroupsTwoLeft();
        // Only the second-level list is recoloured, after the run was built. The colours expected
        // below therefore have to come from SecondItems and not from the values kept with the
        // groups' items.
        state.SecondItems[0].Color = 255;
        state.SecondItems[1].Color = 16711680;
        state.ChartType = kind;
        ChartGrid grid;
        drawStatisticsChart(state, grid);
        // The 3D line counts as a fill kind; the pen is used for the 2D line alone.
        const bool pen = kind == ChartKind::Line2d;
        const std::optional<QColor> first = pen ? grid.seriesPen(1) : grid.seriesFill(1);
        const std::optional<QColor> second = pen ? grid.seriesPen(2) : grid.seriesFill(2);
        QCOMPARE(first, std::optional<QColor>(QColor(255, 0, 0)));
        QCOMPARE(second, std::optional<QColor>(QColor(0, 0, 255)));
        // The attribute that the kind does not use must stay unset, not merely hold another
        // colour.
        QVERIFY(!(pen ? grid.seriesFill(1) : grid.seriesPen(1)).has_value());
        QCOMPARE(grid.seriesColor(1), QColor(255, 0, 0));
    }

    void drawingStopsAtAGroupThatWasNeverCounted()
    {
        SelectionState state = fiveGroupsTwoLeft();
        // This is the second counted group, so one complete row is written before the drawing
        // reaches the gap.
        state.FirstItems[2].Items.clear(); // counted list changed without a run
        ChartGrid grid;
        try {
            drawStatisticsChart(state, grid);
            // Without this line a drawing that raised no error would pass, since the checks after
            // the block hold for a full drawing as well.
            QFAIL("drawing went on");
        } catch (const ZksError& e) {
            // Number 9 is the "Subscript out of range" error: the group is marked as counted but
            // has no item to read.
            QCOMPARE(e.number(), 9);
        }
        // What was set before the failing step stays.
        QCOMPARE(grid.rowLabel(1), QStringLiteral("华北"));
        QCOMPARE(grid.value(1, 1), 0.75);
    }

    void copiedDataIsTheBlockTextOfTheCountedGroups()
    {
        SelectionState state =
            test::runState({QStringLiteral("华北"), QStringLiteral("华东"), QStringLiteral("华南")},
                           {QStringLiteral("血清"), QStringLiteral("血浆")}, {{7, 0}, {9, 9}, {1, 2}}, {1, 0, 1});
        // An earlier run counted the group that has since been moved back.
        state.FirstItems[1].Items = state.FirstItems[0].Items;
        // With items, item count and total all filled in, the Selected flag is the one thing that
        // tells this group from a counted one.
        state.FirstItems[1].ItemCount = 2;
        state.FirstItems[1].Total = 7;
        // A block is the group's name, a heading line, one line per item, the total and an empty
        // line. Cells end with a tab, also the last of a line, and lines end with CR LF. Shares
        // are of the group: 1 of 3 is 33.33%, 2 of 3 is 66.67%, and a count of 0 still gets its
        // line.
        const QString expected = QStringLiteral("华北\r\n"
                                                "样品类型\t库存数量\t库存百分比\t\r\n"
                                                "血清\t7\t100.00%\t\r\n"
                                                "血浆\t0\t0.00%\t\r\n"
                                                "组库存总量\t7\t\r\n"
                                                "\r\n"
                                                "华南\r\n"
                                                "样品类型\t库存数量\t库存百分比\t\r\n"
                                                "血清\t1\t33.33%\t\r\n"
                                                "血浆\t2\t66.67%\t\r\n"
                                                "组库存总量\t3\t\r\n"
                                                "\r\n");
        QCOMPARE(chartDataText(state), expected);
    }

    void theSpokenChartNamesEveryCountOfTheCountedGroups()
    {
        // The third group has a zero count, which must be spoken like the others rather than
        // skipped.
        SelectionState state = test::runState({QStringLiteral("血清"), QStringLiteral("血浆"), QStringLiteral("全血")},
                                              {QStringLiteral("冻存管 2ml"), QStringLiteral("冻存管 5ml")},
                                              {{35, 12}, {9, 9}, {0, 4}}, {1, 0, 1});
        // A group moved back after a run keeps its old counts; they are not read out.
        state.FirstItems[1].Items = state.FirstItems[0].Items;
        state.FirstItems[1].ItemCount = 2;
        QCOMPARE(chartSpokenText(state),
                 QStringLiteral("血清: 冻存管 2ml 35, 冻存管 5ml 12; 全血: 冻存管 2ml 0, 冻存管 5ml 4"));
    }

    void sharesShowTwoDecimalsAndALeadingZero_data()
    {
        QTest::addColumn<float>("rate");
        QTest::addColumn<QString>("text");
        QTest::newRow("half") << 0.5f << QStringLiteral("50.00%");
        // 0.0042 is 0.42 per cent: the digit before the point has to be written even when it is 0.
        QTest::newRow("below one per cent") << 0.0042f << QStringLiteral("0.42%");
        QTest::newRow("zero") << 0.0f << QStringLiteral("0.00%");
        QTest::newRow("whole") << 1.0f << QStringLiteral("100.00%");
    }

    void sharesShowTwoDecimalsAndALeadingZero()
    {
        QFETCH(float, rate);
        QFETCH(QString, text);
        QCOMPARE(chartShareText(rate), text);
    }

    void copiedDataReadsAsThreeColumnsInASpreadsheet()
    {
        const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
        if (python.isEmpty())
            ZKS_SKIP_OR_FAIL("python3 is not installed");
        const QString text = chartDataText(test::labState());
        // A spreadsheet paste reads the text as tab-separated rows; each item line must give its
        // text, count and share in three cells, with nothing after them.
        QProcess reader;
        // Passing newline='' leaves CR LF for the csv reader to handle. Empty cells are dropped
        // before counting, so the tab at a line's end does not count as a fourth cell. The script
        // prints the number of filled cells, a blank, and the cells joined by a bar.
        reader.start(python, {QStringLiteral("-c"), QStringLiteral(R"(
import csv, io, sys
rows = list(csv.reader(io.StringIO(sys.stdin.buffer.read().decode('utf-8'), newline=''), delimiter='\t'))
for row in rows:
    cells = [c for c in row if c != '']
    print(len(cells), '|'.join(cells))
)")});
        reader.write(text.toUtf8());
        // The script reads its input to the end, so it would wait until the timeout if the channel
        // stayed open.
        reader.closeWriteChannel();
        QVERIFY(reader.waitForFinished(20000));
        QCOMPARE(reader.exitCode(), 0);
        const QStringList lines = QString::fromUtf8(reader.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        int itemLines = 0;
        for (const QString& line : lines) {
            const QStringList cells = line.section(u' ', 1).split(u'|');
            // A percent sign at the end of the third cell marks an item line; value() gives an
            // empty string for shorter rows, so names, totals and blank lines fall through.
            if (cells.value(2).endsWith(u'%')) {
                QCOMPARE(line.section(u' ', 0, 0), QStringLiteral("3"));
                // The lab's smallest count is 30, so a zero here means that the text in the cell
                // did not read as a number.
                QVERIFY2(cells.at(1).toInt() > 0, qPrintable(line));
                ++itemLines;
            }
        }
        QCOMPARE(itemLines, 6 * 5);
        QVERIFY(lines.contains(QStringLiteral("3 样品类型|库存数量|库存百分比")));
        // The first hospital's row adds up: 412 + 268 + 190 + 75 + 55 = 1000.
        QVERIFY(lines.contains(QStringLiteral("2 组库存总量|1000")));
    }

    void relayoutFollowsTheWindowSize_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("design size") << StatPicDesignWidth << StatPicDesignHeight;
        QTest::newRow("narrower") << 8000 << 6000;
        QTest::newRow("wider and taller") << 16000 << 9000;
    }

    void relayoutFollowsTheWindowSize()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        StatPicLayout layout;
        // The rules change the layout in place, so the designed places are copied first to compare
        // with.
        const StatPicLayout before = layout;
        relayoutStatPic(layout, width, height);
        QCOMPARE(layout.lblTitle.left, width / 2 - before.lblTitle.width / 2);
        QCOMPARE(layout.picTj.width, width);
        QCOMPARE(layout.picMschart.width, width);
        // For a window of 8000 by 6000 this gives a panel 6000 - 1230 - 900 = 3870 high and a
        // chart 75 less, 3795. The print button's top comes to 6000 - 735 - 390 = 4875.
        QCOMPARE(layout.picMschart.height, height - 1230 - 900);
        QCOMPARE(layout.chart.height, height - 1230 - 900 - 75);
        QCOMPARE(layout.chart.width, width - 240);
        QCOMPARE(layout.line1X2, width - 240 + 60);
        QCOMPARE(layout.cmdPrint.top, height - 735 - 390);
        QCOMPARE(layout.cmdClose.top, layout.cmdPrint.top);
        // The close button is placed from the right edge: at a width of 8000 its left is 8000 -
        // 1110 - 2580 = 4310.
        QCOMPARE(layout.cmdClose.left, width - 1110 - 2580);
        // What the rules do not name keeps its place.
        QCOMPARE(layout.cmdPrint.left, before.cmdPrint.left);
        QCOMPARE(layout.picTj.height, before.picTj.height);
        QCOMPARE(layout.chart.left, before.chart.left);
        QCOMPARE(layout.line1X1, before.line1X1);
    }

    void aTooShortWindowStopsTheRulesAtTheFailingOne()
    {
        StatPicLayout layout;
        // The panel's height would be 2000 - 1230 - 900 = -130, which raises the error. Rules run
        // in order and are not undone, so earlier ones keep their effect and later ones leave the
        // designed values.
        QVERIFY_THROWS_EXCEPTION(ZksError, relayoutStatPic(layout, 9000, 2000));
        QCOMPARE(layout.picMschart.width, 9000);                               // rule 2 ran
        QCOMPARE(layout.picMschart.height, StatPicLayout{}.picMschart.height); // rule 3 failed
        QCOMPARE(layout.cmdClose.left, StatPicLayout{}.cmdClose.left);         // rule 7 never ran
    }
};

// The tests here create no widget and paint nothing, so an application object without a GUI is
// enough.
QTEST_GUILESS_MAIN(TestChartData)
#include "tst_chartdata.moc"
