#include "engine/countqueries.h"

#include "catalogue/fieldcatalogue.h"
#include "catalogue/sqlidentifier.h"
#include "engine/filtercondition.h"
#include "platform/sqlliteral.h"

namespace zks {
namespace {

// The statements of ordinary values keep their own spacing; the other programs of the suite count
// with the same texts. A statement is its head and its condition, and the sample lists select with
// the same conditions, so that a list holds exactly the samples its count counted. The special entries have one
// condition each, the same in every statement.
const QString Head = QStringLiteral("select count(*) as num_num from sample_info where ");
const QString InStock = inStockCondition() + QStringLiteral(" and ");
const QString Tail = QStringLiteral(" and ") + inStockCondition();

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
        return first.FieldName + QStringLiteral("= ") + QString::number(group.Id);
    return first.FieldName + QStringLiteral("= '") + sqlLiteralText(storedText(group), backslash) + QStringLiteral("'");
}

/// The condition of a second-level value inside a cell statement.
QString secondCondition(const TableFieldInfo& second, const ValueInfo& value, BackslashInLiteral backslash)
{
    if (const std::optional<QString> special = specialEntryCondition(second, value))
        return *special;
    if (countsById(second))
        return second.FieldName + QStringLiteral(" = ") + QString::number(value.Id);
    return second.FieldName + QStringLiteral(" = '") + sqlLiteralText(storedText(value), backslash) +
           QStringLiteral("'");
}

QString cellConditionOf(const TableFieldInfo& first, const TableFieldInfo& second, const ValueInfo& group,
                        const ValueInfo& value, BackslashInLiteral backslash);

} // namespace

bool isCodedField(const TableFieldInfo& field)
{
    return countsById(field) && !field.LinkTable.trimmed().isEmpty() && isPlainIdentifier(field.LinkTable) &&
           isPlainIdentifier(field.LinkField);
}

EntryKind entryKindOf(const TableFieldInfo& field, const ValueInfo& value)
{
    // A stored text that reads "------" is an ordinary value: the load records it as stored.
    if (!countsById(field))
        return isBlankEntry(value) && value.Stored.isEmpty() ? EntryKind::BlankText : EntryKind::Ordinary;
    if (isCodedField(field))
        return value.Id == 0 && value.Text == otherValueText() ? EntryKind::OtherCode : EntryKind::Ordinary;
    return isBlankEntry(value) ? EntryKind::NullNumber : EntryKind::Ordinary;
}

QString blankTextCondition(const QString& column)
{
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

QString otherCodeCondition(const TableFieldInfo& field)
{
    const QString& f = field.FieldName;
    return QLatin1Char('(') + f + QStringLiteral(" is null or ") + f + QStringLiteral(" not in (select ") +
           field.LinkField + QStringLiteral(" from ") + field.LinkTable + QStringLiteral(" where ") + field.LinkField +
           QStringLiteral(" is not null))");
}

std::optional<QString> specialEntryCondition(const TableFieldInfo& field, const ValueInfo& value)
{
    switch (entryKindOf(field, value)) {
    case EntryKind::BlankText:
        return blankTextCondition(field.FieldName);
    case EntryKind::NullNumber:
        return nullNumberCondition(field.FieldName);
    case EntryKind::OtherCode:
        return otherCodeCondition(field);
    case EntryKind::Ordinary:
        break;
    }
    return std::nullopt;
}

QString storedText(const ValueInfo& value)
{
    return value.Stored.isEmpty() ? value.Text : value.Stored;
}

QString sqlLiteralText(const QString& text, BackslashInLiteral backslash)
{
    return sqlStringBody(text, backslash);
}

bool countsById(const TableFieldInfo& field)
{
    return field.TypeWord == QLatin1String("long");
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
                                      const QString& filter)
{
    if (first.TypeWord != QLatin1String("long") && first.TypeWord != QLatin1String("string"))
        return std::nullopt;
    if (const std::optional<QString> special = specialEntryCondition(first, group))
        return withFilter(InStock + *special, filter);
    const QString& f1 = first.FieldName;
    if (first.TypeWord == QLatin1String("long"))
        return withFilter(InStock + f1 + QStringLiteral(" = ") + QString::number(group.Id), filter);
    const QString t1 = sqlLiteralText(storedText(group), backslash);
    return withFilter(InStock + f1 + QStringLiteral("= '") + t1 + QStringLiteral("'"), filter);
}

std::optional<QString> groupCountSql(const TableFieldInfo& first, const ValueInfo& group, BackslashInLiteral backslash,
                                     const QString& filter)
{
    if (const std::optional<QString> condition = groupCondition(first, group, backslash, filter))
        return Head + *condition;
    return std::nullopt;
}

QString cellCountSql(const TableFieldInfo& first, const TableFieldInfo& second, const ValueInfo& group,
                     const ValueInfo& value, BackslashInLiteral backslash, const QString& filter)
{
    return Head + cellCondition(first, second, group, value, backslash, filter);
}

QString cellCondition(const TableFieldInfo& first, const TableFieldInfo& second, const ValueInfo& group,
                      const ValueInfo& value, BackslashInLiteral backslash, const QString& filter)
{
    return withFilter(cellConditionOf(first, second, group, value, backslash), filter);
}

namespace {

QString cellConditionOf(const TableFieldInfo& first, const TableFieldInfo& second, const ValueInfo& group,
                        const ValueInfo& value, BackslashInLiteral backslash)
{
    const QString& f1 = first.FieldName;
    const QString& f2 = second.FieldName;
    const QString n1 = QString::number(group.Id);
    const QString n2 = QString::number(value.Id);
    const QString t1 = sqlLiteralText(storedText(group), backslash);
    const QString t2 = sqlLiteralText(storedText(value), backslash);
    if (specialEntryCondition(first, group) || specialEntryCondition(second, value))
        return secondCondition(second, value, backslash) + QStringLiteral(" and ") +
               firstCondition(first, group, backslash) + Tail;

    switch (cellQueryCase(first, second, group, value)) {
    case CellQueryCase::A:
        return f2 + QStringLiteral(" = ") + n2 + QStringLiteral(" and ") + f1 + QStringLiteral("= ") + n1 + Tail;
    case CellQueryCase::B:
        return f2 + QStringLiteral(" = '") + t2 + QStringLiteral("'") + QStringLiteral(" and ") + f1 +
               QStringLiteral("= ") + n1 + Tail;
    case CellQueryCase::D:
        return f2 + QStringLiteral(" = ") + n2 + QStringLiteral(" and ") + f1 + QStringLiteral("= '") + t1 +
               QStringLiteral("'") + Tail;
    case CellQueryCase::F:
        return f2 + QStringLiteral(" = '") + t2 + QStringLiteral("'") + QStringLiteral(" and ") + f1 +
               QStringLiteral("= '") + t1 + QStringLiteral("'") + Tail;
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
