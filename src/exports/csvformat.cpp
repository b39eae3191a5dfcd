/*
 * Builds CSV text in two layers: csvLine() makes single records, and csvDocument() encodes the
 * joined records once, so the byte-order mark stands only at the very start.
 */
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
    // Inner quotes are doubled before the outer pair goes on; the other way round, the enclosing
    // quotes would be doubled too.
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

} // namespace

QString csvSafeText(const QString& text)
{
    // A negative number and the blank entry "------" cannot be read as anything but what they are.
    static const QRegularExpression harmless(QStringLiteral("^(-[0-9]+(\\.[0-9]+)?|-+)$"));
    // So -12 stays as it is, while -1+2 becomes '-1+2.
    if (!startsLikeFormula(text) || harmless.match(text).hasMatch())
        return text;
    return QLatin1Char('\'') + text;
}

QString csvLine(const QStringList& texts, const QStringList& numbers)
{
    QStringList out;
    // The formula check must see the bare text, since an enclosing quote would hide a leading =.
    // The text =A1,B1 becomes "'=A1,B1".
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
