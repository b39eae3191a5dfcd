#include "platform/sqlliteral.h"

namespace zks {

QString sqlStringBody(const QString& text, BackslashInLiteral backslash)
{
    QString body = text;
    if (backslash == BackslashInLiteral::Escape)
        body.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    body.replace(QLatin1Char('\''), QStringLiteral("''"));
    return body;
}

QString sqlStringLiteral(const QString& text, BackslashInLiteral backslash)
{
    return QLatin1Char('\'') + sqlStringBody(text, backslash) + QLatin1Char('\'');
}

QString sqliteBytesLiteral(const QByteArray& bytes, StoredBytesKind kind)
{
    // Hexadecimal digits only: nothing of the value reaches the statement's text as it stands.
    const QString blob = QStringLiteral("x'") + QString::fromLatin1(bytes.toHex()) + QLatin1Char('\'');
    return kind == StoredBytesKind::Blob ? blob : QStringLiteral("cast(") + blob + QStringLiteral(" as text)");
}

} // namespace zks
