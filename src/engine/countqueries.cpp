#include "engine/countqueries.h"

#include "catalogue/fieldcatalogue.h"
#include "catalogue/numbers.h"
#include "catalogue/sqlidentifier.h"
#include "engine/filtercondition.h"
#include "platform/adotype.h"
#include "platform/sqlliteral.h"

#include <algorithm>
#include <functional>

namespace zks {
namespace {

// The statements of ordinary values keep their own spacing; the other programs of the suite count
// with the same texts. A statement is its head and its condition, and the sample lists select with
// the same conditions, so that a list holds exactly the samples its count counted. The special entries have one
// condition each, the same in every statement.
const QString Head = QStringLiteral("select count(*) as num_num from sample_info where ");

/// The measure's condition before a group's own, and after a cell's.
QString leading(Measure measure)
{
    return measureCondition(measure) + QStringLiteral(" and ");
}
QString trailing(Measure measure)
{
    return QStringLiteral(" and ") + measureCondition(measure);
}

bool isBlankEntry(const ValueInfo& value)
{
    return value.Text == blankValueText();
}

/// The condition of a first-level group inside a cell statement.
QString firstCondition(const TableFieldInfo& first, const ValueInfo& group, BackslashInLiteral backslash)
{
    if (const std::optional<QString> special = specialEntryCondition(first, group))
        return *special;
    if (countsById(first))
        return first.FieldName + QStringLiteral("= ") + fieldNumberLiteral(first, group);
    return first.FieldName + QStringLiteral("= ") + textLiteral(group, backslash);
}

/// The condition of a second-level value inside a cell statement.
QString secondCondition(const TableFieldInfo& second, const ValueInfo& value, BackslashInLiteral backslash)
{
    if (const std::optional<QString> special = specialEntryCondition(second, value))
        return *special;
    if (countsById(second))
        return second.FieldName + QStringLiteral(" = ") + fieldNumberLiteral(second, value);
    return second.FieldName + QStringLiteral(" = ") + textLiteral(value, backslash);
}

QString cellConditionOf(const TableFieldInfo& first, const TableFieldInfo& second, const ValueInfo& group,
                        const ValueInfo& value, BackslashInLiteral backslash, Measure measure);

/// "a or b or c" of the terms, each in its own parentheses where it has an "and".
QString anyOf(const QStringList& terms)
{
    return QLatin1Char('(') + terms.join(QStringLiteral(" or ")) + QLatin1Char(')');
}

/// A listed key of "_Other" by its value and as the statements write it.
struct ListedKey
{
    double value;
    QString literal;
};

/// The listed keys that read as numbers, in ascending order, each once.
QList<ListedKey> sortedKeys(const TableFieldInfo& field, const QStringList& listed)
{
    QList<ListedKey> keys;
    for (const QString& text : listed) {
        const std::optional<QString> exact = exactNumberText(QVariant(text));
        if (!exact)
            continue;
        ValueInfo key;
        bool whole = false;
        key.Id = exact->toInt(&whole);
        if (!whole)
            key.Stored = *exact;
        keys << ListedKey{exact->toDouble(), fieldNumberLiteral(field, key)};
    }
    std::sort(keys.begin(), keys.end(), [](const ListedKey& a, const ListedKey& b) { return a.value < b.value; });
    keys.erase(std::unique(keys.begin(), keys.end(),
                           [](const ListedKey& a, const ListedKey& b) { return a.value == b.value; }),
               keys.end());
    return keys;
}

// Up to this many keys "_Other" is written as the ranges between them, which an index on the
// column seeks; beyond it as one list, since an engine nests a long "or" too deep.
constexpr qsizetype MaxKeyRanges = 64;

/// The terms of the entry's condition when it is "_Other" of a coded field with its listed keys; nullopt for any
/// other entry.
std::optional<QStringList> otherCodeRanges(const TableFieldInfo& field, const ValueInfo& value)
{
    if (entryKindOf(field, value) != EntryKind::OtherCode || !value.ListedKeys)
        return std::nullopt;
    return otherCodeTerms(field, *value.ListedKeys);
}

/// The statement that counts the samples of the terms, which no sample meets two of: the sum of one count per term.
/// An "or" of ranges leaves an engine reading a whole stretch of its index, or every row the terms find in the
/// table, where each range alone is one seek of an index that holds every column.
QString summedCountSql(const QStringList& terms, const std::function<QString(const QString&)>& conditionOf)
{
    QStringList counts;
    for (const QString& term : terms)
        counts << QStringLiteral("(select count(*) from sample_info where ") + conditionOf(term) + QLatin1Char(')');
    return QStringLiteral("select ") + counts.join(QStringLiteral(" + ")) + QStringLiteral(" as num_num");
}

} // namespace

EntryKind entryKindOf(const TableFieldInfo& field, const ValueInfo& value)
{
    // A stored text that reads "------" is an ordinary value: the load records it as stored.
    if (!countsById(field))
        return isBlankEntry(value) && value.Stored.isEmpty() ? EntryKind::BlankText : EntryKind::Ordinary;
    if (isCodedField(field))
        return value.Id == 0 && value.Text == otherValueText() ? EntryKind::OtherCode : EntryKind::Ordinary;
    return isBlankEntry(value) ? EntryKind::NullNumber : EntryKind::Ordinary;
}

QString blankTextCondition(const QString& column, const std::optional<QStringList>& forms)
{
    if (forms) {
        // The blank texts the load found, named one by one: an index on the column seeks each.
        if (forms->isEmpty())
            return nullNumberCondition(column);
        QStringList literals;
        for (const QString& form : *forms)
            literals << sqlTextLiteral(form, BackslashInLiteral::Literal);
        return QLatin1Char('(') + column + QStringLiteral(" is null or ") + column + QStringLiteral(" in (") +
               literals.join(QStringLiteral(", ")) + QStringLiteral("))");
    }
    // Spaces, tabs, CR and LF removed leave '' exactly for the blank texts. The characters stand
    // in the literals themselves, since the engines name them by different functions.
    QString stripped = column;
    for (const char* c : {" ", "\t", "\r", "\n"})
        stripped =
            QStringLiteral("replace(") + stripped + QStringLiteral(", '") + QLatin1String(c) + QStringLiteral("', '')");
    return QLatin1Char('(') + column + QStringLiteral(" is null or ") + stripped + QStringLiteral(" = '')");
}

QString nullNumberCondition(const QString& column)
{
    return QLatin1Char('(') + column + QStringLiteral(" is null)");
}

QStringList otherCodeTerms(const TableFieldInfo& field, const QStringList& listedKeys)
{
    // Every code that no listed entry counts, so that each sample is in exactly one entry. Each key is
    // written as its entry's own statement compares it.
    const QString& f = field.FieldName;
    const QList<ListedKey> keys = sortedKeys(field, listedKeys);
    QStringList terms{f + QStringLiteral(" is null")};
    if (keys.isEmpty()) {
        terms << f + QStringLiteral(" is not null");
    } else if (keys.size() > MaxKeyRanges) {
        QStringList list;
        for (const ListedKey& k : keys)
            list << k.literal;
        terms << f + QStringLiteral(" not in (") + list.join(QStringLiteral(", ")) + QLatin1Char(')');
    } else {
        // The ranges below, between and above the keys; between two neighbouring whole keys only
        // fractions lie, and a seek there finds nothing quickly.
        terms << f + QStringLiteral(" < ") + keys.first().literal;
        for (qsizetype i = 0; i + 1 < keys.size(); ++i)
            terms << QLatin1Char('(') + f + QStringLiteral(" > ") + keys.at(i).literal + QStringLiteral(" and ") + f +
                         QStringLiteral(" < ") + keys.at(i + 1).literal + QLatin1Char(')');
        terms << f + QStringLiteral(" > ") + keys.last().literal;
    }
    return terms;
}

QString otherCodeCondition(const TableFieldInfo& field, const std::optional<QStringList>& listedKeys)
{
    const QString& f = field.FieldName;
    if (!listedKeys) {
        return QLatin1Char('(') + f + QStringLiteral(" is null or ") + f + QStringLiteral(" not in (select ") +
               field.LinkField + QStringLiteral(" from ") + field.LinkTable + QStringLiteral(" where ") +
               field.LinkField + QStringLiteral(" is not null))");
    }
    return anyOf(otherCodeTerms(field, *listedKeys));
}

std::optional<QString> specialEntryCondition(const TableFieldInfo& field, const ValueInfo& value)
{
    if (value.Bucket)
        return value.Bucket->condition;
    switch (entryKindOf(field, value)) {
    case EntryKind::BlankText:
        return blankTextCondition(field.FieldName, value.BlankForms);
    case EntryKind::NullNumber:
        return nullNumberCondition(field.FieldName);
    case EntryKind::OtherCode:
        return otherCodeCondition(field, value.ListedKeys);
    case EntryKind::Ordinary:
        break;
    }
    return std::nullopt;
}

QString storedText(const ValueInfo& value)
{
    return value.Stored.isEmpty() ? value.Text : value.Stored;
}

QString textLiteral(const ValueInfo& value, BackslashInLiteral backslash)
{
    // Bytes that no text literal carries (not UTF-8, a NUL, a BLOB) are named by their hexadecimal form.
    if (value.storedAsBytes())
        return sqliteBytesLiteral(value.StoredBytes, value.StoredBlob ? StoredBytesKind::Blob : StoredBytesKind::Text);
    return sqlTextLiteral(storedText(value), backslash);
}

std::optional<SqlNumber> numberOf(const ValueInfo& value)
{
    if (value.Stored.isEmpty())
        return SqlNumber::whole(value.Id);
    return SqlNumber::parse(value.Stored);
}

QString numberLiteral(const ValueInfo& value)
{
    // Only a number formatted here reaches the statement, never the stored text itself; a stored text that is no
    // number (which the views file and the loads refuse before) equals no sample.
    const std::optional<SqlNumber> number = numberOf(value);
    return number ? sqlNumberLiteral(*number) : QStringLiteral("null");
}

QString fieldNumberLiteral(const TableFieldInfo& field, const ValueInfo& value)
{
    if (value.Stored.isEmpty() || field.TypeCode == AdoType::Single || field.TypeCode == AdoType::Empty)
        return numberLiteral(value);
    // Formatted here from the number it reads as, never the stored text itself.
    if (const std::optional<QString> exact = exactNumberText(QVariant(value.Stored)))
        return *exact;
    return numberLiteral(value);
}

CellQueryCase cellQueryCase(const TableFieldInfo& first, const TableFieldInfo& second, const ValueInfo& group,
                            const ValueInfo& value)
{
    const bool secondById = countsById(second);
    const bool blankGroup = entryKindOf(first, group) == EntryKind::BlankText;
    const bool blankValue = entryKindOf(second, value) == EntryKind::BlankText;
    if (countsById(first)) {
        if (secondById)
            return CellQueryCase::A;
        return blankValue ? CellQueryCase::C : CellQueryCase::B;
    }
    if (secondById)
        return blankGroup ? CellQueryCase::E : CellQueryCase::D;
    if (blankGroup)
        return blankValue ? CellQueryCase::I : CellQueryCase::H;
    return blankValue ? CellQueryCase::G : CellQueryCase::F;
}

std::optional<QString> groupCondition(const TableFieldInfo& first, const ValueInfo& group, BackslashInLiteral backslash,
                                      const QString& filter, Measure measure)
{
    // A period or a band is counted by its condition whatever its field's kind.
    if (!isCounted(first) && !group.Bucket)
        return std::nullopt;
    const QString head = leading(measure);
    if (const std::optional<QString> special = specialEntryCondition(first, group))
        return withFilter(head + *special, filter);
    const QString& f1 = first.FieldName;
    if (countsById(first))
        return withFilter(head + f1 + QStringLiteral(" = ") + fieldNumberLiteral(first, group), filter);
    return withFilter(head + f1 + QStringLiteral("= ") + textLiteral(group, backslash), filter);
}

std::optional<QString> groupCountSql(const TableFieldInfo& first, const ValueInfo& group, BackslashInLiteral backslash,
                                     const QString& filter, Measure measure)
{
    if (const std::optional<QStringList> terms = otherCodeRanges(first, group)) {
        const QString head = leading(measure);
        return summedCountSql(*terms, [&](const QString& term) { return withFilter(head + term, filter); });
    }
    if (const std::optional<QString> condition = groupCondition(first, group, backslash, filter, measure))
        return Head + *condition;
    return std::nullopt;
}

QString cellCountSql(const TableFieldInfo& first, const TableFieldInfo& second, const ValueInfo& group,
                     const ValueInfo& value, BackslashInLiteral backslash, const QString& filter, Measure measure)
{
    const QString tail = trailing(measure);
    if (const std::optional<QStringList> terms = otherCodeRanges(first, group)) {
        // A range of the first field leaves its index no seek by the second; an ordinary number of the second is
        // kept from the index (a unary plus, the same number), so that an engine reads the range and does not visit
        // every group of the index for the second's value.
        QString rest = secondCondition(second, value, backslash);
        if (entryKindOf(second, value) == EntryKind::Ordinary && countsById(second))
            rest.prepend(QLatin1Char('+'));
        return summedCountSql(*terms, [&](const QString& term) {
            return withFilter(rest + QStringLiteral(" and ") + term + tail, filter);
        });
    }
    if (const std::optional<QStringList> terms = otherCodeRanges(second, value)) {
        const QString rest = firstCondition(first, group, backslash) + tail;
        return summedCountSql(
            *terms, [&](const QString& term) { return withFilter(term + QStringLiteral(" and ") + rest, filter); });
    }
    return Head + cellCondition(first, second, group, value, backslash, filter, measure);
}

QString cellCondition(const TableFieldInfo& first, const TableFieldInfo& second, const ValueInfo& group,
                      const ValueInfo& value, BackslashInLiteral backslash, const QString& filter, Measure measure)
{
    return withFilter(cellConditionOf(first, second, group, value, backslash, measure), filter);
}

namespace {

QString cellConditionOf(const TableFieldInfo& first, const TableFieldInfo& second, const ValueInfo& group,
                        const ValueInfo& value, BackslashInLiteral backslash, Measure measure)
{
    const QString tail = trailing(measure);
    const QString& f1 = first.FieldName;
    const QString& f2 = second.FieldName;
    const QString n1 = fieldNumberLiteral(first, group);
    const QString n2 = fieldNumberLiteral(second, value);
    const QString t1 = textLiteral(group, backslash);
    const QString t2 = textLiteral(value, backslash);
    if (specialEntryCondition(first, group) || specialEntryCondition(second, value))
        return secondCondition(second, value, backslash) + QStringLiteral(" and ") +
               firstCondition(first, group, backslash) + tail;

    switch (cellQueryCase(first, second, group, value)) {
    case CellQueryCase::A:
        return f2 + QStringLiteral(" = ") + n2 + QStringLiteral(" and ") + f1 + QStringLiteral("= ") + n1 + tail;
    case CellQueryCase::B:
        return f2 + QStringLiteral(" = ") + t2 + QStringLiteral(" and ") + f1 + QStringLiteral("= ") + n1 + tail;
    case CellQueryCase::D:
        return f2 + QStringLiteral(" = ") + n2 + QStringLiteral(" and ") + f1 + QStringLiteral("= ") + t1 + tail;
    case CellQueryCase::F:
        return f2 + QStringLiteral(" = ") + t2 + QStringLiteral(" and ") + f1 + QStringLiteral("= ") + t1 + tail;
    case CellQueryCase::C:
    case CellQueryCase::E:
    case CellQueryCase::G:
    case CellQueryCase::H:
    case CellQueryCase::I:
        break; // a blank entry: its condition is built above
    }
    return {};
}

} // namespace
} // namespace zks
