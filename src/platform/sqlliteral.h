#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <optional>

namespace zks {

// The one builder of the literals that the program's statements carry. A value from the data, a view or the
// command line reaches a statement only as one of these, each written from a typed value by this builder
// itself: a text between apostrophes with its apostrophes (and backslashes where the server reads them) doubled,
// bytes by their hexadecimal digits, a day by its digits, a number in a decimal form formatted here.

/// How a server reads a backslash between the quotes of a string literal.
enum class BackslashInLiteral {
    Literal, ///< as any other character, as standard SQL has it
    Escape,  ///< as the start of an escape (PostgreSQL with standard_conforming_strings off)
};

/// The text of a value between the quotes of an SQL string literal: every apostrophe doubled and,
/// where the server reads backslashes as escapes, every backslash doubled too, so that no value can
/// end the literal early.
QString sqlStringBody(const QString& text, BackslashInLiteral backslash);

/// A text as an SQL string literal: sqlStringBody() between apostrophes.
QString sqlTextLiteral(const QString& text, BackslashInLiteral backslash);

/// A number as the statements carry it: a whole number of 64 bits, or any other finite number as a double.
/// Only parse() and the factories make one, so that the text it is written as is always its own.
class SqlNumber final
{
public:
    /// A plain decimal number: an optional sign, digits with at most one point ("40", "-2.5", ".5", "3000000000");
    /// a whole number without a point that fits 64 bits is whole, any other a double. nullopt for anything else:
    /// an empty text, blanks, an exponent, "inf" or "nan", a number that is not finite as a double, any text
    /// around the number ("40) or (1=1").
    static std::optional<SqlNumber> parse(QStringView text);
    static SqlNumber whole(qint64 value);
    /// nullopt for infinity and NaN.
    static std::optional<SqlNumber> real(double value);

    bool isWhole() const { return m_whole; }
    qint64 wholeValue() const { return m_integer; }
    /// The number as a double (a whole number beyond 2^53 rounded).
    double value() const { return m_whole ? static_cast<double>(m_integer) : m_real; }

    /// The number's one decimal form: a whole number by its digits, a double by the shortest digits without an
    /// exponent that read back as exactly that double ("40.5", "0.1", "-3").
    QString text() const;

    bool operator==(const SqlNumber& other) const = default;

private:
    SqlNumber() = default;
    bool m_whole = true;
    qint64 m_integer = 0;
    double m_real = 0;
};

/// The number as an SQL literal: text(), and a number written with a point as cast(... as real), so that it
/// compares as the column's own kind of number holds it, also in a single-precision column.
QString sqlNumberLiteral(const SqlNumber& number);

/// The storage class of stored bytes that no string literal carries.
enum class StoredBytesKind {
    Text, ///< a text value of bytes that are no UTF-8, or hold a NUL
    Blob, ///< a BLOB in a text column
};

/// Stored bytes as an SQLite literal that compares equal with exactly that value: x'..' for a BLOB,
/// cast(x'..' as text) for a text. Only SQLite stores such values in a text column.
QString sqliteBytesLiteral(const QByteArray& bytes, StoredBytesKind kind);

} // namespace zks
