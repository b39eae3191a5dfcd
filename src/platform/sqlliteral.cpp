#include "platform/sqlliteral.h"

#include <charconv>
#include <cmath>

namespace zks {

QString sqlStringBody(const QString& text, BackslashInLiteral backslash)
{
    QString body = text;
    if (backslash == BackslashInLiteral::Escape)
        body.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    body.replace(QLatin1Char('\''), QStringLiteral("''"));
    return body;
}

QString sqlTextLiteral(const QString& text, BackslashInLiteral backslash)
{
    return QLatin1Char('\'') + sqlStringBody(text, backslash) + QLatin1Char('\'');
}

std::optional<SqlNumber> SqlNumber::parse(QStringView text)
{
    // [+-]? (digits [. digits?] | . digits), read by hand: the grouped count parses for every stored number.
    qsizetype i = 0;
    if (i < text.size() && (text.at(i) == u'+' || text.at(i) == u'-'))
        ++i;
    qsizetype digits = 0;
    bool point = false;
    for (; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c >= u'0' && c <= u'9')
            ++digits;
        else if (c == u'.' && !point)
            point = true;
        else
            return std::nullopt;
    }
    if (digits == 0)
        return std::nullopt;
    bool ok = false;
    if (!point) {
        const qint64 n = text.toLongLong(&ok, 10);
        if (ok)
            return whole(n);
    }
    const double d = text.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return real(d);
}

SqlNumber SqlNumber::whole(qint64 value)
{
    SqlNumber n;
    n.m_integer = value;
    return n;
}

std::optional<SqlNumber> SqlNumber::real(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    SqlNumber n;
    n.m_whole = false;
    // -0 and 0 are one number, written "0".
    n.m_real = value == 0 ? 0.0 : value;
    return n;
}

QString SqlNumber::text() const
{
    if (m_whole)
        return QString::number(m_integer);
    // The largest finite double has 309 digits before the point; the shortest fixed form of any double fits.
    char buffer[400];
    const std::to_chars_result r = std::to_chars(buffer, buffer + sizeof buffer, m_real, std::chars_format::fixed);
    return r.ec == std::errc() ? QString::fromLatin1(buffer, r.ptr - buffer) : QStringLiteral("0");
}

QString sqlNumberLiteral(const SqlNumber& number)
{
    const QString text = number.text();
    if (text.contains(QLatin1Char('.')))
        return QStringLiteral("cast(") + text + QStringLiteral(" as real)");
    return text;
}

QString sqliteBytesLiteral(const QByteArray& bytes, StoredBytesKind kind)
{
    // Hexadecimal digits only: nothing of the value reaches the statement's text as it stands.
    const QString blob = QStringLiteral("x'") + QString::fromLatin1(bytes.toHex()) + QLatin1Char('\'');
    return kind == StoredBytesKind::Blob ? blob : QStringLiteral("cast(") + blob + QStringLiteral(" as text)");
}

} // namespace zks
