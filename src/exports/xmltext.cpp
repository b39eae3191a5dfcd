#include "exports/xmltext.h"

namespace zks {

QString xmlSafeText(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out += c;
            out += text.at(++i);
        } else {
            out += c.isSurrogate() || !xmlAllows(c.unicode()) ? QChar(QChar::ReplacementCharacter) : c;
        }
    }
    return out;
}

QString xmlEscaped(const QString& text)
{
    const QString safe = xmlSafeText(text);
    QString out;
    out.reserve(safe.size() + safe.size() / 8);
    for (const QChar c : safe) {
        switch (c.unicode()) {
        case u'&':
            out += QLatin1String("&amp;");
            break;
        case u'<':
            out += QLatin1String("&lt;");
            break;
        case u'>':
            out += QLatin1String("&gt;");
            break;
        case u'"':
            out += QLatin1String("&quot;");
            break;
        case u'\'':
            out += QLatin1String("&#39;");
            break;
        case u'\r':
            // A reader would make a line break of it: the reference keeps the character itself.
            out += QLatin1String("&#13;");
            break;
        default:
            out += c;
        }
    }
    return out;
}

QByteArray xmlSafeDocument(const QByteArray& utf8)
{
    // Most documents hold no such character: they are returned as they are.
    bool clean = true;
    for (qsizetype i = 0; i < utf8.size() && clean; ++i) {
        const auto byte = uchar(utf8.at(i));
        // A control character, or the lead byte of U+E000..U+FFFF (U+FFFE, U+FFFF among them) or of a
        // surrogate's encoding: looked at more closely below.
        clean = !(byte < 0x20 && !xmlAllows(byte)) && byte != 0xED && byte != 0xEF;
    }
    if (clean)
        return utf8;
    return xmlSafeText(QString::fromUtf8(utf8)).toUtf8();
}

} // namespace zks
