/*
 * Gathers the groups, values and totals of a cell list once in fromCells(), for the lookups and
 * shares to use afterwards. Names and totals are parallel lists, matched by position, so each new
 * name must be added together with its total.
 */
#include "exports/exporttable.h"

namespace zks {

ExportTable ExportTable::fromCells(const QList<ExportCell>& cells, const QStringList& values, qint64 grandTotal)
{
    ExportTable table;
    table.m_cells = cells;
    // Values named up front keep their given order and appear with total 0 even without a cell;
    // repeats are dropped.
    for (const QString& value : values)
        if (!table.m_values.contains(value)) {
            table.m_values << value;
            table.m_valueTotals << 0;
        }
    QList<bool> givenTotals;
    for (const ExportCell& cell : cells) {
        qsizetype g = table.m_groups.indexOf(cell.group);
        if (g < 0) {
            g = table.m_groups.size();
            table.m_groups << cell.group;
            // A negative group total means none was given: the sum then starts at 0 and grows with
            // each cell.
            table.m_groupTotals << qMax<qint64>(0, cell.groupTotal);
            givenTotals << (cell.groupTotal >= 0);
        }
        qsizetype v = table.m_values.indexOf(cell.value);
        if (v < 0) {
            v = table.m_values.size();
            table.m_values << cell.value;
            table.m_valueTotals << 0;
        }
        // The group's first cell decides. Counts 3 and 5 with a given total of 10 leave 10; with
        // -1 they add up to 8.
        if (!givenTotals.at(g))
            table.m_groupTotals[g] += cell.count;
        table.m_valueTotals[v] += cell.count;
    }
    if (grandTotal >= 0) {
        table.m_grandTotal = grandTotal;
    } else {
        for (const qint64 total : table.m_groupTotals)
            table.m_grandTotal += total;
    }
    return table;
}

qint64 ExportTable::groupTotal(const QString& group) const
{
    const qsizetype g = m_groups.indexOf(group);
    return g < 0 ? 0 : m_groupTotals.at(g);
}

qint64 ExportTable::valueTotal(const QString& value) const
{
    const qsizetype v = m_values.indexOf(value);
    return v < 0 ? 0 : m_valueTotals.at(v);
}

qint64 ExportTable::count(const QString& group, const QString& value) const
{
    // Several cells may share a group and value, so their counts are added.
    qint64 sum = 0;
    for (const ExportCell& cell : m_cells)
        if (cell.group == group && cell.value == value)
            sum += cell.count;
    return sum;
}

double ExportTable::shareOfGroup(const ExportCell& cell) const
{
    const qint64 total = groupTotal(cell.group);
    return total == 0 ? 0.0 : double(cell.count) / double(total);
}

double ExportTable::shareOfTotal(const ExportCell& cell) const
{
    return m_grandTotal == 0 ? 0.0 : double(cell.count) / double(m_grandTotal);
}

} // namespace zks
