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

// A sign, a number and then only words: "-80℃冰箱 2号", "+86 10 1234", "-12". A spreadsheet reads such a text as
// text (or as the number it is); without an operator, a bracket or a reference sign in the rest nothing can be
// evaluated, so it is written without the apostrophe that would otherwise show in every freezer name.
bool signedNumberThenWords(const QString& text)
{
    if (text.size() < 2 || (text.front() != u'-' && text.front() != u'+') || !text.at(1).isDigit())
        return false;
    static const QString unitSigns = QStringLiteral("℃°%‰.·");
    for (qsizetype i = 2; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (!c.isLetterOrNumber() && c != u' ' && c != QChar(0x3000) && !unitSigns.contains(c))
            return false;
    }
    return true;
}

} // namespace

QString csvSafeText(const QString& text)
{
    // The blank entry "------" cannot be read as anything but what it is.
    static const QRegularExpression blank(QStringLiteral("^-+$"));
    if (!startsLikeFormula(text) || signedNumberThenWords(text) || blank.match(text).hasMatch())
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
