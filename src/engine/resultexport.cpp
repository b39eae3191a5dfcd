#include "engine/resultexport.h"

#include "engine/resulttable.h"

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

ExportTable exportTableOf(const SelectionState& state)
{
    QList<ExportCell> cells;
    for (const GroupInfo& group : state.FirstItems) {
        if (group.Selected != 1)
            continue;
        const qsizetype count = qMin<qsizetype>(group.ItemCount, group.Items.size());
        for (const qsizetype j : lineOrder(group, count, state.Order)) {
            const GroupItem& item = group.Items.at(j);
            if (!isResultRowSkipped(group, item, state.HideZero))
                cells << ExportCell{group.Value.Text, item.Value.Text, item.Count, group.Total};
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

} // namespace zks
