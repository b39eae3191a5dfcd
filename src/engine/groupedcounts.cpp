#include "engine/groupedcounts.h"

#include "engine/countqueries.h"

#include <QMetaType>

namespace zks {
namespace {

bool isBlankEntry(const ValueInfo& value)
{
    return value.Text == blankValueText();
}

bool isNumericStored(const QVariant& stored)
{
    switch (stored.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

// "column = N": a stored number equal to N. A text stored in the column compares as text with the
// number's decimal form, as SQLite compares a text column with a number; NULL equals nothing.
bool equalsNumber(const QVariant& stored, qint32 n)
{
    if (stored.isNull())
        return false;
    if (isNumericStored(stored))
        return stored.toDouble() == static_cast<double>(n);
    return stored.toString() == QString::number(n);
}

// "column = 'T'": the stored text equal to T, character for character; NULL equals nothing.
bool equalsText(const QVariant& stored, const QString& text)
{
    return !stored.isNull() && stored.toString() == text;
}

bool equalsAnyText(const QVariant& stored, const QStringList& texts)
{
    return !stored.isNull() && texts.contains(stored.toString());
}

const QString CrLf = QStringLiteral("\r\n");

// The conditions below are those of groupCountSql() and cellCountSql() on one column each.

bool groupTotalMatches(const TableFieldInfo& first, const ValueInfo& group, const QVariant& stored)
{
    if (countsById(first))
        return equalsNumber(stored, group.Id);
    if (isBlankEntry(group))
        return equalsAnyText(stored, {group.Text, QStringLiteral(" ")});
    return equalsText(stored, group.Text);
}

bool cellGroupMatches(const TableFieldInfo& first, const TableFieldInfo& second, const ValueInfo& group,
                      const QVariant& stored)
{
    if (countsById(first))
        return equalsNumber(stored, group.Id);
    if (!isBlankEntry(group))
        return equalsText(stored, group.Text);
    if (countsById(second)) // case E
        return equalsAnyText(stored,
                             {group.Text, QStringLiteral(" "), QStringLiteral("   "), CrLf + QStringLiteral(" ")});
    return equalsAnyText(stored, {group.Text, QStringLiteral(" "), QStringLiteral("    "), CrLf}); // cases H, I
}

bool cellValueMatches(const TableFieldInfo& first, const TableFieldInfo& second, const ValueInfo& value,
                      const QVariant& stored)
{
    if (countsById(second))
        return equalsNumber(stored, value.Id);
    if (!isBlankEntry(value))
        return equalsText(stored, value.Text);
    if (countsById(first)) // case C
        return equalsAnyText(stored,
                             {value.Text, QStringLiteral(" "), QStringLiteral("  "), CrLf + QStringLiteral(" ")});
    return equalsAnyText(stored, {value.Text, QStringLiteral(" "), QStringLiteral("  "), CrLf}); // cases G, I
}

// One key per stored value that the conditions can tell apart: its NULL-ness, whether it is a
// number, and its text.
QString storedKey(const QVariant& stored)
{
    if (stored.isNull())
        return QStringLiteral("null");
    return (isNumericStored(stored) ? QStringLiteral("n:") : QStringLiteral("t:")) + stored.toString();
}

} // namespace

QString groupedCountSql(const TableFieldInfo& first, const TableFieldInfo& second)
{
    return QStringLiteral("select ") + first.FieldName + QStringLiteral(", ") + second.FieldName +
           QStringLiteral(", count(*) as num_num from sample_info where (num_state = 2 or num_state = 11) and "
                          "num_deleted <> 1 group by ") +
           first.FieldName + QStringLiteral(", ") + second.FieldName;
}

GroupedCounts::GroupedCounts(const TableFieldInfo& first, const TableFieldInfo& second, const QList<ValueInfo>& groups,
                             const QList<ValueInfo>& values)
    : m_first(first), m_second(second), m_groups(groups), m_values(values), m_totals(groups.size(), 0),
      m_cells(groups.size() * values.size(), 0)
{
}

const GroupedCounts::FirstMatches& GroupedCounts::firstMatches(const QVariant& stored)
{
    const QString key = storedKey(stored);
    auto it = m_firstSeen.find(key);
    if (it != m_firstSeen.end())
        return *it;
    FirstMatches matches;
    for (qsizetype g = 0; g < m_groups.size(); ++g) {
        if (groupTotalMatches(m_first, m_groups.at(g), stored))
            matches.totals << g;
        if (cellGroupMatches(m_first, m_second, m_groups.at(g), stored))
            matches.cells << g;
    }
    return *m_firstSeen.insert(key, matches);
}

const QList<qsizetype>& GroupedCounts::secondMatches(const QVariant& stored)
{
    const QString key = storedKey(stored);
    auto it = m_secondSeen.find(key);
    if (it != m_secondSeen.end())
        return *it;
    QList<qsizetype> matches;
    for (qsizetype v = 0; v < m_values.size(); ++v)
        if (cellValueMatches(m_first, m_second, m_values.at(v), stored))
            matches << v;
    return *m_secondSeen.insert(key, matches);
}

void GroupedCounts::add(const QVariant& firstStored, const QVariant& secondStored, qint64 count)
{
    const FirstMatches& first = firstMatches(firstStored);
    for (const qsizetype g : first.totals)
        m_totals[g] += count;
    if (first.cells.isEmpty())
        return;
    const QList<qsizetype>& second = secondMatches(secondStored);
    for (const qsizetype g : first.cells)
        for (const qsizetype v : second)
            m_cells[g * m_values.size() + v] += count;
}

} // namespace zks
