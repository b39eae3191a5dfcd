#include "exports/csvformat.h"

#include <QRegularExpression>

#include <algorithm>

namespace zks {
namespace {

/// The field as CSV after what `out` holds: in quotes, each quote doubled, when it holds a quote, comma, CR or LF.
void appendCsvField(QString& out, const QString& text)
{
    const bool quoted = std::any_of(text.cbegin(), text.cend(),
                                    [](QChar c) { return c == u'"' || c == u',' || c == u'\r' || c == u'\n'; });
    if (!quoted) {
        out += text;
        return;
    }
    out += QLatin1Char('"');
    for (const QChar c : text) {
        if (c == u'"')
            out += QLatin1Char('"');
        out += c;
    }
    out += QLatin1Char('"');
}

bool startsLikeFormula(const QString& text)
{
    if (text.isEmpty())
        return false;
    switch (text.front().unicode()) {
    case u'=':
    case u'+':
    case u'-':
    case u'@':
    case u'\t':
    case u'\r':
    case u'\n':
    case 0xFF1D: // full-width =
    case 0xFF0B: // full-width +
    case 0xFF0D: // full-width -
    case 0xFF20: // full-width @
        return true;
    default:
        return false;
    }
}

} // namespace

QString csvSafeText(const QString& text)
{
    // A negative number and the blank entry "------" cannot be read as anything but what they are.
    static const QRegularExpression harmless(QStringLiteral("^(-[0-9]+(\\.[0-9]+)?|-+)$"));
    if (!startsLikeFormula(text) || harmless.match(text).hasMatch())
        return text;
    return QLatin1Char('\'') + text;
}

void appendCsvLine(QString& out, const QStringList& texts, const QStringList& numbers)
{
    bool first = true;
    const auto separate = [&] {
        if (!first)
            out += QLatin1Char(',');
        first = false;
    };
    for (const QString& t : texts) {
        separate();
        appendCsvField(out, csvSafeText(t));
    }
    for (const QString& n : numbers) {
        separate();
        appendCsvField(out, n);
    }
    out += QStringLiteral("\r\n");
}

QString csvLine(const QStringList& texts, const QStringList& numbers)
{
    QString out;
    appendCsvLine(out, texts, numbers);
    return out;
}

QByteArray csvDocument(const QString& records)
{
    return QByteArrayLiteral("\xEF\xBB\xBF") + records.toUtf8();
}

} // namespace zks
