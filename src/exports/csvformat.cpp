#include "exports/csvformat.h"

#include <QRegularExpression>

namespace zks {
namespace {

QString csvField(const QString& text)
{
    if (!text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('\r')) &&
        !text.contains(QLatin1Char('\n')))
        return text;
    QString quoted = text;
    quoted.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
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

QString csvLine(const QStringList& texts, const QStringList& numbers)
{
    QStringList out;
    for (const QString& t : texts)
        out << csvField(csvSafeText(t));
    for (const QString& n : numbers)
        out << csvField(n);
    return out.join(QLatin1Char(',')) + QStringLiteral("\r\n");
}

QByteArray csvDocument(const QString& records)
{
    return QByteArrayLiteral("\xEF\xBB\xBF") + records.toUtf8();
}

} // namespace zks
