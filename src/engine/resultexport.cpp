#include "engine/resultexport.h"

#include "engine/resulttable.h"

#include <QHash>

#include <algorithm>
#include <numeric>

namespace zks {
namespace {

/// The positions of a group's first `count` items in the order its lines are listed: as they are, or, largest
/// first, by the group's own counts (ties in the values' order), as the report lists them.
QList<qsizetype> lineOrder(const GroupInfo& group, qsizetype count, ResultOrder order)
{
    QList<qsizetype> lines(count);
    std::iota(lines.begin(), lines.end(), 0);
    if (order == ResultOrder::CountDescending)
        std::stable_sort(lines.begin(), lines.end(),
                         [&](qsizetype a, qsizetype b) { return group.Items.at(a).Count > group.Items.at(b).Count; });
    return lines;
}

} // namespace

QList<qsizetype> countedInEntryOrder(const SelectionState& state)
{
    QList<qsizetype> order;
    for (qsizetype g = 0; g < state.FirstItems.size(); ++g)
        if (state.FirstItems.at(g).Selected == 1)
            order << g;
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        return state.FirstItems.at(a).Value.Id < state.FirstItems.at(b).Value.Id;
    });
    return order;
}

namespace {

/// Each counted cell's running total over the counted groups in the order of their entries, by group and value
/// index; empty when the first field is not grouped by a grain.
QHash<std::pair<qsizetype, qsizetype>, qint64> runningTotals(const SelectionState& state)
{
    QHash<std::pair<qsizetype, qsizetype>, qint64> totals;
    if (state.FirstGrain.isValue())
        return totals;
    const QList<qsizetype> order = countedInEntryOrder(state);
    QList<qint64> sums(state.SecondItemCount(), 0);
    for (const qsizetype g : order) {
        const GroupInfo& group = state.FirstItems.at(g);
        for (qsizetype j = 0; j < qMin<qsizetype>(group.Items.size(), sums.size()); ++j) {
            sums[j] += group.Items.at(j).Count;
            totals.insert({g, j}, sums.at(j));
        }
    }
    return totals;
}

} // namespace

bool hasRunningTotal(const SelectionState& state)
{
    return !state.FirstGrain.isValue();
}

QHash<QString, qint64> groupRunningTotals(const SelectionState& state)
{
    QHash<QString, qint64> totals;
    if (!hasRunningTotal(state))
        return totals;
    qint64 sum = 0;
    for (const qsizetype g : countedInEntryOrder(state)) {
        sum += state.FirstItems.at(g).Total;
        totals.insert(state.FirstItems.at(g).Value.Text, sum);
    }
    return totals;
}

ExportTable exportTableOf(const SelectionState& state)
{
    const QHash<std::pair<qsizetype, qsizetype>, qint64> running = runningTotals(state);
    QList<ExportCell> cells;
    for (qsizetype g = 0; g < state.FirstItems.size(); ++g) {
        const GroupInfo& group = state.FirstItems.at(g);
        if (group.Selected != 1)
            continue;
        const qsizetype count = qMin<qsizetype>(group.ItemCount, group.Items.size());
        for (const qsizetype j : lineOrder(group, count, state.Order)) {
            const GroupItem& item = group.Items.at(j);
            if (!isResultRowSkipped(group, item, state.HideZero))
                cells << ExportCell{group.Value.Text, item.Value.Text, item.Count, group.Total,
                                    running.value({g, j}, -1)};
        }
    }
    QStringList values;
    for (const ValueInfo& value : state.SecondItems)
        values << value.Text;
    // Hidden zeros leave no empty column either.
    if (state.HideZero)
        values.clear();
    return ExportTable::fromCells(cells, values, state.GrandTotal);
}

ExportTable withCountsThen(const ExportTable& table, const QHash<std::pair<QString, QString>, qint64>& countsThen)
{
    QList<ExportCell> cells = table.cells();
    for (ExportCell& cell : cells)
        cell.countThen = countsThen.value({cell.group, cell.value});
    return ExportTable::fromCells(cells, table.values(), table.grandTotal());
}

} // namespace zks
