#include "web/htmltext.h"

#include <QUrl>

namespace zks::web {

QString urlPart(const QString& text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

QByteArray attachmentDisposition(const QString& fileName)
{
    QByteArray ascii;
    for (const QChar c : fileName) {
        const char16_t u = c.unicode();
        const bool plain = u >= 0x20 && u < 0x7f && u != u'"' && u != u'\\' && u != u'/';
        ascii += plain ? char(u) : '_';
    }
    // toPercentEncoding leaves only letters, digits and "-._~", which RFC 8187's attr-char allows.
    return "attachment; filename=\"" + ascii + "\"; filename*=UTF-8''" + QUrl::toPercentEncoding(fileName);
}

} // namespace zks::web
