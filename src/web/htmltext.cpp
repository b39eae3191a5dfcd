/*
 * Prepares text for a place in HTML or SVG markup, and text for one component of a URL.
 */
#include "web/htmltext.h"

#include "exports/xmlchars.h"

#include <QUrl>

namespace zks::web {

QString htmlText(const QString& text)
{
    QString out;
    out.reserve(text.size() + text.size() / 8);
    // Goes by whole code points, since a character beyond U+FFFF is two surrogates in a QString
    // and xmlAllows would otherwise be asked about each half.
    for (const char32_t c : text.toUcs4()) {
        switch (c) {
        case U'&':
            out += QLatin1String("&amp;");
            break;
        case U'<':
            out += QLatin1String("&lt;");
            break;
        case U'>':
            out += QLatin1String("&gt;");
            break;
        case U'"':
            out += QLatin1String("&quot;");
            break;
        case U'\'':
            out += QLatin1String("&#39;");
            break;
        default:
            if (xmlAllows(c))
                out += QString::fromUcs4(&c, 1);
            else
                out += QChar(0xFFFD);
        }
    }
    return out;
}

QString urlPart(const QString& text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

} // namespace zks::web
