#pragma once

#include <QString>

namespace zks {

/// How a server reads a backslash between the quotes of a string literal.
enum class BackslashInLiteral {
    Literal, ///< as any other character, as standard SQL has it
    Escape,  ///< as the start of an escape (PostgreSQL with standard_conforming_strings off)
};

/// The text of a value between the quotes of an SQL string literal: every apostrophe doubled and,
/// where the server reads backslashes as escapes, every backslash doubled too, so that no value can
/// end the literal early.
QString sqlStringBody(const QString& text, BackslashInLiteral backslash);

} // namespace zks
