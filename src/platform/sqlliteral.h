#pragma once

#include <QByteArray>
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

/// A text as an SQL string literal, its quotes included (sqlStringBody()).
QString sqlStringLiteral(const QString& text, BackslashInLiteral backslash);

/// The storage class of stored bytes that no string literal carries.
enum class StoredBytesKind {
    Text, ///< a text value of bytes that are no UTF-8, or hold a NUL
    Blob, ///< a BLOB in a text column
};

/// Stored bytes as an SQLite literal that compares equal with exactly that value: x'..' for a BLOB,
/// cast(x'..' as text) for a text. Only SQLite stores such values in a text column.
QString sqliteBytesLiteral(const QByteArray& bytes, StoredBytesKind kind);

} // namespace zks
