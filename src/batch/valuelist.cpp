/*
 * Reads and writes comma-separated lists in which a text may be quoted as in CSV. The parser moves
 * one position through the string, taking a quoted or plain field and then its comma, and the two
 * writers produce lists it reads back to the same texts, provided there is at least one.
 */
#include "batch/valuelist.h"

namespace zks::batch {
namespace {

QString quoted(const QString& text)
{
    QString inner = text;
    inner.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

} // namespace

Result<QStringList> parseValueList(const QString& text)
{
    QStringList texts;
    qsizetype at = 0;
    for (;;) {
        QString field;
        if (at < text.size() && text.at(at) == QLatin1Char('"')) {
            // Kept for the error messages, which quote up to 40 characters from the opening quote
            // on.
            const qsizetype opened = at++;
            for (;;) {
                const qsizetype quote = text.indexOf(QLatin1Char('"'), at);
                if (quote < 0)
                    return fail(text.mid(opened, 40), QStringLiteral("opens a quote that is not closed"));
                field += QStringView(text).mid(at, quote - at);
                at = quote + 1;
                // A doubled quote stands for one and the field goes on: "a""b" reads as a"b.
                if (at < text.size() && text.at(at) == QLatin1Char('"')) {
                    field += QLatin1Char('"');
                    ++at;
                    continue;
                }
                break;
            }
            if (at < text.size() && text.at(at) != QLatin1Char(','))
                return fail(text.mid(opened, 40), QStringLiteral("has text after its closing quote: put the whole "
                                                                 "text in the quotes"));
        } else {
            const qsizetype comma = text.indexOf(QLatin1Char(','), at);
            const qsizetype end = comma < 0 ? text.size() : comma;
            field = text.mid(at, end - at);
            at = end;
        }
        texts << field;
        if (at >= text.size())
            return texts;
        // Looping once more after a final comma makes "a," two texts, the second empty; an empty
        // input is one empty text.
        ++at; // the comma
    }
}

QString valueListText(const QStringList& texts)
{
    QStringList fields;
    for (const QString& text : texts)
        fields << (text.contains(QLatin1Char(',')) || text.startsWith(QLatin1Char('"')) ? quoted(text) : text);
    return fields.join(QLatin1Char(','));
}

QString quotedValueList(const QStringList& texts)
{
    QStringList fields;
    for (const QString& text : texts)
        fields << quoted(text);
    return fields.join(QLatin1Char(','));
}

} // namespace zks::batch
