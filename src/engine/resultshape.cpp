/*
 * Rearranges a copy of the results for display. shapedResults() first settles which second-level
 * values stay and in what order, applies that one list to SecondItems and to the counted groups,
 * then sorts those groups and puts the rest behind them.
 */
#include "engine/resultshape.h"

#include <algorithm>
#include <numeric>

namespace zks {
namespace {

bool isCounted(const GroupInfo& group, qsizetype valueCount)
{
    // The loops below index Items by value position, so a group with a list of another length is
    // treated as not counted.
    return group.Selected == 1 && group.Items.size() == valueCount;
}

/// The positions 0..n-1, by the key descending where counts decide, else as they are.
QList<qsizetype> orderOf(const QList<qint64>& keys, bool byCount)
{
    QList<qsizetype> order(keys.size());
    std::iota(order.begin(), order.end(), 0);
    // The stable sort keeps ties in list order: keys 5, 9, 5 give positions 1, 0, 2.
    if (byCount)
        std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) { return keys[a] > keys[b]; });
    return order;
}

} // namespace

bool isShaped(const SelectionState& state)
{
    return state.Order != ResultOrder::List || state.HideZero;
}

SelectionState shapedResults(const SelectionState& state)
{
    SelectionState shaped = state;
    const bool byCount = state.Order == ResultOrder::CountDescending;
    const qsizetype valueCount = state.SecondItems.size();

    QList<qint64> valueTotals(valueCount, 0);
    for (const GroupInfo& group : state.FirstItems)
        if (isCounted(group, valueCount))
            for (qsizetype j = 0; j < valueCount; ++j)
                valueTotals[j] += group.Items.at(j).Count;
    // Holds positions in the original SecondItems, which also index each counted group's Items.
    QList<qsizetype> values;
    for (const qsizetype j : orderOf(valueTotals, byCount))
        if (!state.HideZero || valueTotals.at(j) != 0)
            values << j;

    shaped.SecondItems.clear();
    for (const qsizetype j : values)
        shaped.SecondItems << state.SecondItems.at(j);

    QList<qint64> groupTotals;
    QList<qsizetype> counted;
    QList<GroupInfo> rest;
    for (qsizetype g = 0; g < state.FirstItems.size(); ++g) {
        GroupInfo group = state.FirstItems.at(g);
        if (!isCounted(group, valueCount)) {
            rest << group;
            continue;
        }
        QList<GroupItem> items;
        for (const qsizetype j : values)
            items << group.Items.at(j);
        group.Items = items;
        group.ItemCount = static_cast<qint32>(items.size());
        if (state.HideZero && group.Total == 0) {
            group.Selected = 0;
            // Keeps the number of selected groups in step with the flag just cleared.
            --shaped.SelectedGroupCount;
            rest << group;
            continue;
        }
        shaped.FirstItems[g] = group;
        groupTotals << group.Total;
        counted << g;
    }
    QList<GroupInfo> groups;
    // k is a position in groupTotals, and counted leads from it back to the group: totals 4, 7
    // from groups 0, 2 give the order 2, 0.
    for (const qsizetype k : orderOf(groupTotals, byCount))
        groups << shaped.FirstItems.at(counted.at(k));
    // Groups not counted go last in their list order, even when counts do not decide the order.
    shaped.FirstItems = groups + rest;
    return shaped;
}

} // namespace zks
