#pragma once

#include "catalogue/fieldcatalogue.h"
#include "catalogue/fieldgrain.h"
#include "platform/sqlliteral.h"
#include "selection/selectionstate.h"

#include <QString>

#include <optional>

namespace zks {

/// The nine forms of a cell count statement, by the kinds of the two fields and whether the
/// group or the value is the blank entry "------".
enum class CellQueryCase { A, B, C, D, E, F, G, H, I };

/// The entries that stand for more than one stored value, and ordinary values.
enum class EntryKind {
    Ordinary,   ///< one stored value: compared with "=" as the value's own statement says
    BlankText,  ///< "------" of a text field: NULL, '' and every text of spaces, tabs, CR and LF only
    NullNumber, ///< "------" of a numeric field without a link table: NULL
    OtherCode,  ///< "_Other" of a coded field: every code that is not a key of the link table, NULL included
};

// Every literal of the statements below comes from the one builder of platform/sqlliteral.h; each builder takes
// how the server reads backslashes (DbConnection::backslashInLiteral()) for its text literals.

// How a field counts (by Id or by Text, coded or not) is its FieldKind (catalogue/fieldcatalogue.h).

/// What the value stands for in the statements of its field.
EntryKind entryKindOf(const TableFieldInfo& field, const ValueInfo& value);

/// The condition on a column that the blank entry of a text field stands for: NULL or one of the blank
/// texts the load found (which an index on the column seeks), or, when they are not known, every text
/// of spaces, tabs, CR and LF only.
QString blankTextCondition(const QString& column, const std::optional<QStringList>& forms = std::nullopt);
/// The condition on a numeric column that its "------" entry stands for.
QString nullNumberCondition(const QString& column);
/// The condition on a coded field's column that its "_Other" entry stands for: NULL or any code that
/// none of the listed keys is (written as ranges an index seeks), or, when the keys are not known, any
/// code that is not a key of the link table.
QString otherCodeCondition(const TableFieldInfo& field, const std::optional<QStringList>& listedKeys = std::nullopt);
/// The terms of otherCodeCondition() with the listed keys, which no code meets two of: NULL, then the ranges around
/// the keys (or, with many keys, every other code).
QStringList otherCodeTerms(const TableFieldInfo& field, const QStringList& listedKeys);
/// The condition of a special entry (nullopt for an ordinary value).
std::optional<QString> specialEntryCondition(const TableFieldInfo& field, const ValueInfo& value);

/// The text a text value is compared with: the stored value, or Text when none is recorded.
QString storedText(const ValueInfo& value);

/// A text value as an SQL literal: the stored text in apostrophes, or the stored bytes by their
/// hexadecimal form where they are no text a statement can carry.
QString textLiteral(const ValueInfo& value, BackslashInLiteral backslash);

/// The number a numeric value stands for: its Id, or its stored exact form when it is no 32-bit whole number;
/// nullopt when the stored form is no number (SqlNumber::parse()).
std::optional<SqlNumber> numberOf(const ValueInfo& value);

/// A numeric value as an SQL number: numberOf() as sqlNumberLiteral() writes it, the stored text never as it
/// stands; "null" (which equals nothing) for a value that is no number.
QString numberLiteral(const ValueInfo& value);

/// A numeric value as an SQL number compared with the field's column: numberLiteral(), which compares a
/// fraction in single precision, for a single-precision column and one whose type is not known; for a
/// column of any other numeric type the exact number, since a decimal column compares a fraction exactly.
QString fieldNumberLiteral(const TableFieldInfo& field, const ValueInfo& value);

/// The form of the cell statement for these two fields and this group and value.
CellQueryCase cellQueryCase(const TableFieldInfo& first, const TableFieldInfo& second, const ValueInfo& group,
                            const ValueInfo& value);

// Every condition and statement takes the filters' condition (filtercondition.h), joined after its
// own, and the measure (the stock unless given); without either the texts are those the other programs of the
// suite send. A period or band (ValueInfo::Bucket) stands as its own condition, like a special entry.

/// The condition (the text after "where") that picks the samples in stock of one group; nullopt when the
/// first-level field is not counted (isCounted()).
std::optional<QString> groupCondition(const TableFieldInfo& first, const ValueInfo& group, BackslashInLiteral backslash,
                                      const QString& filter = {}, Measure measure = Measure::Stock);
/// The condition (the text after "where") that picks the samples in stock of one cell.
QString cellCondition(const TableFieldInfo& first, const TableFieldInfo& second, const ValueInfo& group,
                      const ValueInfo& value, BackslashInLiteral backslash, const QString& filter = {},
                      Measure measure = Measure::Stock);

/// The statement that counts the samples in stock of one group: "select count(*) ... where " and
/// groupCondition(); nullopt when the first-level field is not counted (isCounted()). "_Other" with its listed keys
/// is counted as the sum of one count per term of its condition (otherCodeTerms()), which an index seeks each, in
/// the cell statements too.
std::optional<QString> groupCountSql(const TableFieldInfo& first, const ValueInfo& group, BackslashInLiteral backslash,
                                     const QString& filter = {}, Measure measure = Measure::Stock);

/// The statement that counts the samples in stock with both the group's value and one second-level
/// value: "select count(*) ... where " and cellCondition().
QString cellCountSql(const TableFieldInfo& first, const TableFieldInfo& second, const ValueInfo& group,
                     const ValueInfo& value, BackslashInLiteral backslash, const QString& filter = {},
                     Measure measure = Measure::Stock);

} // namespace zks
