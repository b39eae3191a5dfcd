#pragma once

#include "catalogue/tablefieldinfo.h"
#include "selection/selectionstate.h"

#include <QString>

#include <optional>

namespace zks {

/// The nine forms of a cell count statement, by the kinds of the two fields and whether the
/// group or the value is the blank entry "------".
enum class CellQueryCase { A, B, C, D, E, F, G, H, I };

/// The text of a value inside an SQL string literal for the suite connection: every apostrophe
/// doubled, and every backslash too where that server reads backslashes as escapes.
QString sqlLiteralText(const QString& text);

/// True when the catalogue's type word makes the field count by Id ("long"); every other word counts by Text.
bool countsById(const TableFieldInfo& field);

/// The form of the cell statement for these two fields and this group and value.
CellQueryCase cellQueryCase(const TableFieldInfo& first, const TableFieldInfo& second, const ValueInfo& group,
                            const ValueInfo& value);

/// The statement that counts the samples in stock of one group; nullopt when the first-level
/// field's type word is neither "long" nor "string".
std::optional<QString> groupCountSql(const TableFieldInfo& first, const ValueInfo& group);

/// The statement that counts the samples in stock with both the group's value and one second-level value.
QString cellCountSql(const TableFieldInfo& first, const TableFieldInfo& second, const ValueInfo& group,
                     const ValueInfo& value);

} // namespace zks
