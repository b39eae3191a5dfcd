#pragma once

#include "catalogue/fieldgrain.h"
#include "catalogue/tablefieldinfo.h"
#include "selection/selectionstate.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

namespace zks {

/// Which coded fields' "is a key" columns the grouped statement reads: only an "_Other" that does not
/// know the keys listed before it asks the link table, since the statement compares the column with the
/// link table's keys there, which an engine refuses when their types differ (a text key).
struct GroupedKeyColumns
{
    bool first = true;
    bool second = true;
};

/// What the grouped statement groups a field by its grain by, and the measure it counts.
struct GroupedBuckets
{
    QString first;  ///< the first field's grain expression (bucketKeyExpression()); "" for its stored values
    QString second; ///< the same for the second field
    Measure measure = Measure::Stock;
};

/// The one statement of a grouped run: the samples in stock counted by every (first, second) pair
/// of stored values (columns 0, 1 and num_num), and for each coded field that `keys` names whether the row's
/// code is a key of its link table (1 or 0; the first field's column before the second's). The filters' condition, when
/// not "", is joined to the stock condition. With `avoidIndexes` the table is read as it is stored (SQLite's
/// "not indexed"): for an index that does not hold every column the statement reads, SQLite's planner would
/// look up each sample's row through it in the order of the groups, several times slower than reading the
/// table once and sorting.
QString groupedCountSql(const TableFieldInfo& first, const TableFieldInfo& second, const QString& filter = {},
                        bool avoidIndexes = false, GroupedKeyColumns keys = {}, const GroupedBuckets& buckets = {});

/// The columns of sample_info that the grouped statement reads, the filters' fields aside.
QStringList groupedCountColumns(const TableFieldInfo& first, const TableFieldInfo& second);

/// The rows of the grouped statement mapped onto a run's groups and cells. Each stored value is
/// matched with the condition that the group's or the cell's own count statement puts on its
/// column, so that every total and cell comes out as that statement counts it.
class GroupedCounts final
{
public:
    GroupedCounts(const TableFieldInfo& first, const TableFieldInfo& second, const QList<ValueInfo>& groups,
                  const QList<ValueInfo>& values);

    /// The key columns the statement must read for these entries.
    GroupedKeyColumns keyColumns() const { return m_keyColumns; }
    /// The columns a row of the grouped statement holds.
    qsizetype columnCount() const;
    /// Adds one row of the grouped statement with its count; false when the row has too few columns.
    bool add(const QVariantList& row, qint64 count);

    qint64 total(qsizetype group) const { return m_totals.at(group); }
    qint64 cell(qsizetype group, qsizetype value) const { return m_cells.at(group * m_values.size() + value); }

private:
    TableFieldInfo m_first;
    TableFieldInfo m_second;
    QList<ValueInfo> m_groups;
    QList<ValueInfo> m_values;
    GroupedKeyColumns m_keyColumns;
    QList<qint64> m_totals;
    QList<qint64> m_cells;
    QHash<QString, QList<qsizetype>> m_firstSeen;
    QHash<QString, QList<qsizetype>> m_secondSeen;
};

} // namespace zks
