/*
 * Flattens the selected groups into export cells, passing over those that isResultRowSkipped()
 * rejects, and builds the export table from them with the value texts and the grand total.
 */
#include "engine/resultexport.h"

#include "engine/resulttable.h"

namespace zks {

ExportTable exportTableOf(const SelectionState& state)
{
    QList<ExportCell> cells;
    for (const GroupInfo& group : state.FirstItems) {
        if (group.Selected != 1)
            continue;
        // The smaller of the two sizes keeps at() within the list.
        const qsizetype count = qMin<qsizetype>(group.ItemCount, group.Items.size());
        for (qsizetype j = 0; j < count; ++j) {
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
