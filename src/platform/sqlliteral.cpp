/*
 * Escapes a value for an SQL literal: it's becomes it''s, and with Escape a\b becomes a\\b.
 */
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

} // namespace zks
