#include "engine/groupedcounts.h"

#include "catalogue/fieldcatalogue.h"
#include "engine/countqueries.h"
#include "selection/valueloading.h"

#include <QMetaType>

namespace zks {
namespace {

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

/// A stored value of one column with what the grouped statement says of it beside the value.
struct Stored
{
    const QVariant& value;
    bool isKey; ///< coded fields: the value is a key of the link table
};

// The condition that the value's own count statements put on the column (countqueries.cpp).
bool entryMatches(const TableFieldInfo& field, const ValueInfo& entry, const Stored& stored)
{
    switch (entryKindOf(field, entry)) {
    case EntryKind::BlankText:
        return isBlankStoredText(stored.value); // blankTextCondition()
    case EntryKind::NullNumber:
        return stored.value.isNull();
    case EntryKind::OtherCode:
        return !stored.isKey;
    case EntryKind::Ordinary:
        break;
    }
    if (countsById(field))
        return equalsNumber(stored.value, entry.Id);
    return equalsText(stored.value, storedText(entry));
}

// One key per stored value that the conditions can tell apart: its NULL-ness, whether it is a
// number, its text, and whether it is a key of the link table.
QString storedKey(const Stored& stored)
{
    if (stored.value.isNull())
        return QStringLiteral("null");
    return (isNumericStored(stored.value) ? QStringLiteral("n") : QStringLiteral("t")) +
           (stored.isKey ? QStringLiteral("k:") : QStringLiteral(":")) + stored.value.toString();
}

/// "case when F in (select key ...) then 1 else 0 end": whether a coded field's value is a key.
QString keyColumn(const TableFieldInfo& field, const char* name)
{
    return QStringLiteral(", case when ") + field.FieldName + QStringLiteral(" in (select ") + field.LinkField +
           QStringLiteral(" from ") + field.LinkTable + QStringLiteral(" where ") + field.LinkField +
           QStringLiteral(" is not null) then 1 else 0 end as ") + QLatin1String(name);
}

/// The entries of a level whose statements count a stored value in the field's column, worked out
/// once per distinct stored value.
const QList<qsizetype>& matchesOf(const TableFieldInfo& field, const QList<ValueInfo>& entries,
                                  QHash<QString, QList<qsizetype>>& seen, const QVariant& value, bool isKey)
{
    const Stored stored{value, isKey};
    const QString key = storedKey(stored);
    auto it = seen.find(key);
    if (it != seen.end())
        return *it;
    QList<qsizetype> matches;
    for (qsizetype e = 0; e < entries.size(); ++e)
        if (entryMatches(field, entries.at(e), stored))
            matches << e;
    return *seen.insert(key, matches);
}

} // namespace

QStringList groupedCountColumns(const TableFieldInfo& first, const TableFieldInfo& second)
{
    return {first.FieldName, second.FieldName, QStringLiteral("num_state"), QStringLiteral("num_deleted")};
}

QString groupedCountSql(const TableFieldInfo& first, const TableFieldInfo& second, bool avoidIndexes)
{
    // A coded field's "_Other" counts the codes outside its link table: each group row says whether
    // its code is a key, worked out once per row of the result, not once per sample.
    return QStringLiteral("select ") + first.FieldName + QStringLiteral(", ") + second.FieldName +
           QStringLiteral(", count(*) as num_num") +
           (isCodedField(first) ? keyColumn(first, "num_firstkey") : QString()) +
           (isCodedField(second) ? keyColumn(second, "num_secondkey") : QString()) +
           QStringLiteral(" from sample_info") + (avoidIndexes ? QStringLiteral(" not indexed") : QString()) +
           QStringLiteral(" where ") + inStockCondition() + QStringLiteral(" group by ") + first.FieldName +
           QStringLiteral(", ") + second.FieldName;
}

GroupedCounts::GroupedCounts(const TableFieldInfo& first, const TableFieldInfo& second, const QList<ValueInfo>& groups,
                             const QList<ValueInfo>& values)
    : m_first(first), m_second(second), m_groups(groups), m_values(values), m_totals(groups.size(), 0),
      m_cells(groups.size() * values.size(), 0)
{
}

qsizetype GroupedCounts::columnCount() const
{
    return 3 + isCodedField(m_first) + isCodedField(m_second);
}

bool GroupedCounts::add(const QVariantList& row, qint64 count)
{
    if (row.size() < columnCount())
        return false;
    qsizetype column = 3;
    const bool firstIsKey = isCodedField(m_first) && row.at(column++).toInt() == 1;
    const bool secondIsKey = isCodedField(m_second) && row.at(column).toInt() == 1;
    const QList<qsizetype>& groups = matchesOf(m_first, m_groups, m_firstSeen, row.at(0), firstIsKey);
    if (groups.isEmpty())
        return true;
    for (const qsizetype g : groups)
        m_totals[g] += count;
    const QList<qsizetype>& values = matchesOf(m_second, m_values, m_secondSeen, row.at(1), secondIsKey);
    for (const qsizetype g : groups)
        for (const qsizetype v : values)
            m_cells[g * m_values.size() + v] += count;
    return true;
}

} // namespace zks
