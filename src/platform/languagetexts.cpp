/*
 * Decodes a language file's bytes in the given code page and sorts its lines into a lookup table
 * of texts.
 */
#include "platform/languagetexts.h"

#include "platform/regularfile.h"

#include <QStringList>

namespace zks {

QHash<QString, QString> parseLanguageTexts(const CodePage& codePage, const QByteArray& content)
{
    const QByteArray bytes =
        content.startsWith(utf8ByteOrderMark()) ? content.mid(utf8ByteOrderMark().size()) : content;
    QString text = codePage.decode(bytes);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const QStringList lines = text.split(QLatin1Char('\n'));
    QHash<QString, QString> texts;
    for (const QString& line : lines) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // The position is -1 without a "=" and 0 without a key before it.
        if (eq <= 0 || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        // Only the first "=" splits: "Title = a=b" gives the key "title" and the text " a=b",
        // leading space kept.
        const QString key = line.left(eq).trimmed().toLower();
        if (!key.isEmpty() && !texts.contains(key))
            texts.insert(key, line.mid(eq + 1));
    }
    return texts;
}

} // namespace zks
