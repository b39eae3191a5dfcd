#pragma once

#include "catalogue/tablefieldinfo.h"
#include "selection/selectionstate.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

namespace zks {

/// The one statement of a grouped run: the samples in stock counted by every (first, second) pair
/// of stored values.
QString groupedCountSql(const TableFieldInfo& first, const TableFieldInfo& second);

/// The rows of the grouped statement mapped onto a run's groups and cells. Each stored value is
/// matched with the condition that the group's or the cell's own count statement puts on its
/// column, so that every total and cell comes out as that statement counts it.
class GroupedCounts final
{
public:
    GroupedCounts(const TableFieldInfo& first, const TableFieldInfo& second, const QList<ValueInfo>& groups,
                  const QList<ValueInfo>& values);

    /// Adds one row of the grouped statement.
    void add(const QVariant& firstStored, const QVariant& secondStored, qint64 count);

    qint64 total(qsizetype group) const { return m_totals.at(group); }
    qint64 cell(qsizetype group, qsizetype value) const { return m_cells.at(group * m_values.size() + value); }

private:
    struct FirstMatches
    {
        QList<qsizetype> totals; ///< groups whose total statement counts the value
        QList<qsizetype> cells;  ///< groups whose cell statements count the value in the first column
    };
    const FirstMatches& firstMatches(const QVariant& stored);
    const QList<qsizetype>& secondMatches(const QVariant& stored);

    TableFieldInfo m_first;
    TableFieldInfo m_second;
    QList<ValueInfo> m_groups;
    QList<ValueInfo> m_values;
    QList<qint64> m_totals;
    QList<qint64> m_cells;
    QHash<QString, FirstMatches> m_firstSeen;
    QHash<QString, QList<qsizetype>> m_secondSeen;
};

} // namespace zks
