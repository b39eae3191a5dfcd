#include "engine/groupedcounts.h"

#include "catalogue/fieldcatalogue.h"
#include "catalogue/numbers.h"
#include "engine/countqueries.h"
#include "engine/filtercondition.h"
#include "engine/periods.h"
#include "platform/database.h"
#include "platform/sqlliteral.h"
#include "selection/valueloading.h"

#include <QMetaType>

#include <algorithm>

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

bool isUndecoded(const QVariant& stored)
{
    return stored.metaType() == QMetaType::fromType<UndecodedText>();
}

bool isPlainText(const QVariant& stored)
{
    return stored.typeId() == QMetaType::QString;
}

// A driver may hand a single-precision number over as its text, in the server's shortest form
// ("1.6777216e+07"); it is the number that text reads as.
bool isNumberText(const QVariant& stored)
{
    return isPlainText(stored) && exactNumberText(stored).has_value();
}

// "column = N": a stored number equal to N. Another text stored in the column compares as text with the
// number's decimal form, as SQLite compares a text column with a number; NULL equals nothing.
bool equalsNumber(const QVariant& stored, qint32 n)
{
    if (stored.isNull())
        return false;
    if (isNumericStored(stored))
        return stored.toDouble() == static_cast<double>(n);
    if (isNumberText(stored))
        return stored.toString().toDouble() == static_cast<double>(n);
    return isPlainText(stored) && stored.toString() == QString::number(n);
}

// "column = X" for a number kept in its exact form (numberLiteral()); a stored form that is no number, which
// the statements compare with null, equals nothing.
bool equalsExactNumber(const QVariant& stored, const std::optional<SqlNumber>& exact)
{
    if (!exact)
        return false;
    if (isPlainText(stored)) {
        // A driver may hand a single-precision number over as its text.
        bool ok = false;
        const double number = stored.toString().toDouble(&ok);
        return ok && number == exact->value();
    }
    if (!isNumericStored(stored))
        return false;
    if (exact->isWhole() && stored.typeId() != QMetaType::Double)
        return stored.toLongLong() == exact->wholeValue();
    return stored.toDouble() == exact->value();
}

bool equalsNumberOf(const QVariant& stored, const ValueInfo& entry)
{
    return entry.Stored.isEmpty() ? equalsNumber(stored, entry.Id) : equalsExactNumber(stored, numberOf(entry));
}

// "column = 'T'": the stored text equal to T, character for character, or the stored bytes equal to the
// entry's where they are no UTF-8 text or a BLOB, each only with its own storage class; NULL equals nothing.
bool equalsText(const QVariant& stored, const ValueInfo& entry)
{
    if (entry.StoredBlob)
        return stored.typeId() == QMetaType::QByteArray && stored.toByteArray() == entry.StoredBytes;
    if (entry.storedAsBytes())
        return isUndecoded(stored) && stored.value<UndecodedText>().bytes == entry.StoredBytes;
    return isPlainText(stored) && stored.toString() == storedText(entry);
}

/// A listed key of "_Other" as the entry of its own row compares it.
ValueInfo keyEntry(const QString& exact)
{
    ValueInfo key;
    bool whole = false;
    key.Id = exact.toInt(&whole);
    if (!whole)
        key.Stored = exact;
    return key;
}

/// True when an "_Other" of the entries asks the link table which codes are keys.
bool asksLinkTable(const TableFieldInfo& field, const QList<ValueInfo>& entries)
{
    return isCodedField(field) && std::any_of(entries.cbegin(), entries.cend(), [&](const ValueInfo& e) {
               return entryKindOf(field, e) == EntryKind::OtherCode && !e.ListedKeys;
           });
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
    // A period's or band's row holds the key of its grain's expression, never the stored value.
    if (entry.Bucket)
        return bucketKeyOf(stored.value) == entry.Bucket->key;
    switch (entryKindOf(field, entry)) {
    case EntryKind::BlankText:
        if (entry.BlankForms) // blankTextCondition() with the forms the load found
            return stored.value.isNull() ||
                   (isPlainText(stored.value) && entry.BlankForms->contains(stored.value.toString()));
        return !isUndecoded(stored.value) && isBlankStoredText(stored.value);
    case EntryKind::NullNumber:
        return stored.value.isNull();
    case EntryKind::OtherCode:
        if (entry.ListedKeys) // otherCodeCondition() with the listed keys
            return stored.value.isNull() ||
                   std::none_of(entry.ListedKeys->cbegin(), entry.ListedKeys->cend(), [&](const QString& key) {
                       return (isNumericStored(stored.value) || isNumberText(stored.value)) &&
                              equalsNumberOf(stored.value, keyEntry(key));
                   });
        return !stored.isKey;
    case EntryKind::Ordinary:
        break;
    }
    if (countsById(field))
        return equalsNumberOf(stored.value, entry);
    return equalsText(stored.value, entry);
}

// One key per stored value that the conditions can tell apart: its NULL-ness, its kind (number,
// text, bytes), its value, and whether it is a key of the link table.
QString storedKey(const Stored& stored)
{
    if (stored.value.isNull())
        return QStringLiteral("null");
    QString kind;
    QString value;
    if (isUndecoded(stored.value)) {
        kind = QStringLiteral("b");
        value = QString::fromLatin1(stored.value.value<UndecodedText>().bytes.toHex());
    } else if (stored.value.typeId() == QMetaType::QByteArray) {
        kind = QStringLiteral("x");
        value = QString::fromLatin1(stored.value.toByteArray().toHex());
    } else if (isNumericStored(stored.value)) {
        kind = QStringLiteral("n");
        value = stored.value.typeId() == QMetaType::Double ? QString::number(stored.value.toDouble(), 'g', 17)
                                                           : stored.value.toString();
    } else {
        kind = QStringLiteral("t");
        value = stored.value.toString();
    }
    return kind + (stored.isKey ? QStringLiteral("k:") : QStringLiteral(":")) + value;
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

QString groupedCountSql(const TableFieldInfo& first, const TableFieldInfo& second, const QString& filter,
                        bool avoidIndexes, GroupedKeyColumns keys, const GroupedBuckets& buckets)
{
    // A field by its grain is grouped by its grain's expression, which its entries' keys are values of.
    const QString firstColumn = buckets.first.isEmpty() ? first.FieldName : buckets.first;
    const QString secondColumn = buckets.second.isEmpty() ? second.FieldName : buckets.second;
    const bool grained = !buckets.first.isEmpty() || !buckets.second.isEmpty();
    // A coded field's "_Other" counts the codes outside its link table: each group row says whether
    // its code is a key, worked out once per row of the result, not once per sample.
    return QStringLiteral("select ") + firstColumn + QStringLiteral(", ") + secondColumn +
           QStringLiteral(", count(*) as num_num") +
           (keys.first && isCodedField(first) ? keyColumn(first, "num_firstkey") : QString()) +
           (keys.second && isCodedField(second) ? keyColumn(second, "num_secondkey") : QString()) +
           QStringLiteral(" from sample_info") + (avoidIndexes ? QStringLiteral(" not indexed") : QString()) +
           QStringLiteral(" where ") + withFilter(measureCondition(buckets.measure), filter) +
           QStringLiteral(" group by ") +
           (grained ? QStringLiteral("1, 2") : first.FieldName + QStringLiteral(", ") + second.FieldName);
}

GroupedCounts::GroupedCounts(const TableFieldInfo& first, const TableFieldInfo& second, const QList<ValueInfo>& groups,
                             const QList<ValueInfo>& values)
    : m_first(first), m_second(second), m_groups(groups),
      m_values(values), m_keyColumns{asksLinkTable(first, groups), asksLinkTable(second, values)},
      m_totals(groups.size(), 0), m_cells(groups.size() * values.size(), 0)
{
}

qsizetype GroupedCounts::columnCount() const
{
    return 3 + m_keyColumns.first + m_keyColumns.second;
}

bool GroupedCounts::add(const QVariantList& row, qint64 count)
{
    if (row.size() < columnCount())
        return false;
    qsizetype column = 3;
    const bool firstIsKey = m_keyColumns.first && row.at(column++).toInt() == 1;
    const bool secondIsKey = m_keyColumns.second && row.at(column).toInt() == 1;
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
