/*
 * Turns the counted results of a selection into the labels, colours and cells of a ChartGrid.
 * drawStatisticsChart() goes series by series and, inside each, through the groups whose Selected
 * is 1, moving the grid's current cell before it writes there. Running totals are summed
 * beforehand in entry order and looked up by group index, so rows can stay in FirstItems order.
 */
#include "chart/chartdrawing.h"

#include "chart/chartgrid.h"
#include "engine/resultexport.h"
#include "platform/zkserror.h"

#include <QHash>

#include <algorithm>

namespace zks {
namespace {

// Rejects what a qint16 cannot hold before the cast, because 32768 would otherwise wrap to -32768.
qint16 toCount(qint32 value)
{
    if (value < 0 || value > 32767)
        throw ZksError(ErrorNumber::Overflow, QStringLiteral("Overflow"));
    return static_cast<qint16>(value);
}

/// Each counted cell's running total of counts over the counted groups in the order of their entries, by group
/// index and value index.
QHash<std::pair<qsizetype, qsizetype>, qint64> cumulativeCounts(const SelectionState& state)
{
    QHash<std::pair<qsizetype, qsizetype>, qint64> totals;
    QList<qint64> sums(state.SecondItemCount(), 0);
    // `sums` lives across the groups, one slot per value: counts 3, 5 and 2 of the same value in
    // three successive groups are stored as 3, 8 and 10.
    for (const qsizetype g : countedInEntryOrder(state)) {
        const GroupInfo& group = state.FirstItems.at(g);
        for (qsizetype j = 0; j < qMin<qsizetype>(group.Items.size(), sums.size()); ++j)
            totals.insert({g, j}, sums[j] += group.Items.at(j).Count);
    }
    return totals;
}

} // namespace

const QList<ChartKindItem>& chartKindItems()
{
    static const QList<ChartKindItem> items = {
        {QStringLiteral("mnu2dtxt"), QStringLiteral("2D柱状图"), ChartKind::Bar2d},
        {QStringLiteral("mnu3dtxt"), QStringLiteral("3D柱状图"), ChartKind::Bar3d},
        {QStringLiteral("mnu2dzxt"), QStringLiteral("2D折线图"), ChartKind::Line2d},
        {QStringLiteral("mnu3dzxt"), QStringLiteral("3D折线图"), ChartKind::Line3d},
        {QStringLiteral("mnu2dbt"), QStringLiteral("2D饼图"), ChartKind::Pie2d},
        {QStringLiteral("mnu2dmjt"), QStringLiteral("2D面积图"), ChartKind::Area2d},
        {QStringLiteral("mnu3dmjt"), QStringLiteral("3D面积图"), ChartKind::Area3d},
        {QStringLiteral("mnu2dljt"), QStringLiteral("2D累计图"), ChartKind::Step2d},
        {QStringLiteral("mnu3dljt"), QStringLiteral("3D累计图"), ChartKind::Step3d},
        {QStringLiteral("mnu2dzht"), QStringLiteral("2D组合图"), ChartKind::Combination2d},
        {QStringLiteral("mnu3dzht"), QStringLiteral("3D组合图"), ChartKind::Combination3d},
        {QStringLiteral("mnu2dsdt"), QStringLiteral("2DXY散点图"), ChartKind::XYScatter2d},
    };
    return items;
}

// Takes the highest channel off first and subtracts it from the rest: 0x102030 is 1056816, which
// gives blue 16, then green 8240 / 256 = 32, and leaves red 48.
SuiteRgb splitSuiteColor(qint32 color)
{
    SuiteRgb rgb;
    rgb.blue = color / 65536;
    rgb.green = (color - 65536 * rgb.blue) / 256;
    rgb.red = color - 256 * rgb.green - 65536 * rgb.blue;
    return rgb;
}

QString chartValueText(float rate)
{
    // Seven digits hide the binary tail of a widened float: 0.1f is written as "0.1", not as
    // 0.1000000015.
    return QString::number(static_cast<double>(rate), 'g', 7);
}

void drawStatisticsChart(const SelectionState& state, ChartGrid& chart, ChartValues values)
{
    chart.setChartType(state.ChartType);
    chart.setValuesAreShares(values == ChartValues::Shares);
    const qint16 series = toCount(state.SecondItemCount());
    const QHash<std::pair<qsizetype, qsizetype>, qint64> running =
        values == ChartValues::Cumulative ? cumulativeCounts(state) : QHash<std::pair<qsizetype, qsizetype>, qint64>();
    chart.setColumnCount(series);
    for (qint16 c = 1; c <= series; ++c) {
        const ValueInfo& value = state.SecondItems.at(c - 1);
        // A grid without rows has no row 1 to address; its rows come with setRowCount() below.
        if (chart.rowCount() >= 1)
            chart.setRow(1);
        chart.setColumn(c);
        chart.setColumnLabel(value.Text);
        const SuiteRgb rgb = splitSuiteColor(value.Color);
        if (state.ChartType == ChartKind::Line2d)
            chart.setSeriesPen(c, rgb.red, rgb.green, rgb.blue);
        else
            chart.setSeriesFill(c, rgb.red, rgb.green, rgb.blue);
        // Must precede setRow(r), which refuses a row outside the grid.
        chart.setRowCount(toCount(state.SelectedGroupCount));
        qint16 r = 1;
        for (qsizetype g = 0; g < state.FirstItems.size(); ++g) {
            const GroupInfo& group = state.FirstItems.at(g);
            if (group.Selected != 1)
                continue;
            chart.setRow(r);
            chart.setRowLabel(group.Value.Text);
            // A counted group needs an item for each series; the check stands before at(c - 1),
            // which must not run past the list.
            if (c > group.Items.size())
                throw ZksError(ErrorNumber::SubscriptOutOfRange, QStringLiteral("Subscript out of range"));
            const GroupItem& item = group.Items.at(c - 1);
            // A pair without a running total reads as 0 here, the default of QHash::value().
            chart.setData(values == ChartValues::Shares       ? chartValueText(item.Rate)
                          : values == ChartValues::Cumulative ? QString::number(running.value({g, c - 1}))
                                                              : QString::number(item.Count));
            ++r;
        }
    }
}

} // namespace zks
