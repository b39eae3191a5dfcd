#pragma once

// The checker of what the SVG, XML and HTML writers produce, shared by the tests and the fuzz harness: a document
// is read back by a reader of its own (QXmlStreamReader for XML and SVG, the small HTML tokenizer below) into the
// names of its elements and attributes, which are then held against the names the writer puts there for clean
// texts. A text of the data that became markup shows as a name the clean document lacks, or as a document that
// does not read at all. Header only: the fuzz build links no test support library.

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>

#include <algorithm>

namespace zks::test {

/// The names a document uses: elements ("svg", "a"), attributes as "element@attribute", and the kinds of markup
/// that carry no name ("#comment", "#cdata", "#pi", "#dtd", "#entity", "#bogus"); a URL-bearing attribute whose
/// value is no address of the page's own server or a picture's data as "element@attribute=url".
struct MarkupNames
{
    QSet<QString> names;
    QString error; ///< why the document does not read; empty when it does

    bool operator==(const MarkupNames&) const = default;
};

namespace markupcheck_detail {

inline bool isUrlAttribute(const QString& name)
{
    return name == u"href" || name == u"src" || name == u"action" || name == u"xlink:href" || name == u"formaction" ||
           name == u"poster" || name == u"data";
}

/// An address a page or picture of this program may name: one of its own server ("/…", not "//host"), a
/// fragment, or a picture's data.
inline bool isOwnUrl(const QString& value)
{
    const QString v = value.trimmed();
    return (v.startsWith(u'/') && !v.startsWith(u"//") && !v.startsWith(u"/\\")) || v.startsWith(u'#') ||
           v.startsWith(u"data:image/png;base64,");
}

inline bool isAsciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

inline bool isHtmlSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

} // namespace markupcheck_detail

/// The names of an XML document (SVG among them); error says why it is not well-formed.
inline MarkupNames xmlNames(const QByteArray& xml)
{
    using namespace markupcheck_detail;
    MarkupNames out;
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            const QString element = reader.qualifiedName().toString();
            out.names.insert(element);
            for (const QXmlStreamAttribute& a : reader.attributes()) {
                const QString attribute = a.qualifiedName().toString();
                out.names.insert(element + u'@' + attribute);
                if (isUrlAttribute(attribute) && !isOwnUrl(a.value().toString()))
                    out.names.insert(element + u'@' + attribute + QStringLiteral("=url"));
            }
            break;
        }
        case QXmlStreamReader::Characters:
            if (reader.isCDATA())
                out.names.insert(QStringLiteral("#cdata"));
            break;
        case QXmlStreamReader::Comment:
            out.names.insert(QStringLiteral("#comment"));
            break;
        case QXmlStreamReader::DTD:
            out.names.insert(QStringLiteral("#dtd"));
            break;
        case QXmlStreamReader::EntityReference:
            out.names.insert(QStringLiteral("#entity"));
            break;
        case QXmlStreamReader::ProcessingInstruction:
            out.names.insert(QStringLiteral("#pi"));
            break;
        default:
            break;
        }
    }
    if (reader.hasError())
        out.error = QStringLiteral("line %1, column %2: %3")
                        .arg(reader.lineNumber())
                        .arg(reader.columnNumber())
                        .arg(reader.errorString());
    return out;
}

/// The texts of the elements of an XML document that have the given name, in document order.
inline QStringList xmlTexts(const QByteArray& xml, const QString& element)
{
    QStringList texts;
    QXmlStreamReader reader(xml);
    while (!reader.atEnd())
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.qualifiedName() == element)
            texts << reader.readElementText(QXmlStreamReader::IncludeChildElements);
    return texts;
}

/// The names of an HTML document, read as a browser's tokenizer reads tags (HTML's tokenization, without the
/// raw-text elements: every "<" that a browser could take for a tag anywhere is taken for one here, which is the
/// stricter reading). Element and attribute names are lowercased, as HTML has them.
inline MarkupNames htmlNames(const QByteArray& html)
{
    using namespace markupcheck_detail;
    MarkupNames out;
    const QString text = QString::fromUtf8(html);
    const qsizetype n = text.size();
    qsizetype i = 0;
    const auto readName = [&](qsizetype& at) {
        QString name;
        while (at < n && !isHtmlSpace(text.at(at)) && text.at(at) != u'/' && text.at(at) != u'>')
            name += text.at(at++).toLower();
        return name;
    };
    while (i < n) {
        if (text.at(i) != u'<') {
            ++i;
            continue;
        }
        if (text.mid(i, 4) == u"<!--") {
            out.names.insert(QStringLiteral("#comment"));
            const qsizetype end = text.indexOf(QStringLiteral("-->"), i + 4);
            i = end < 0 ? n : end + 3;
            continue;
        }
        if (text.mid(i, 9) == u"<![CDATA[") {
            out.names.insert(QStringLiteral("#cdata"));
            const qsizetype end = text.indexOf(QStringLiteral("]]>"), i + 9);
            i = end < 0 ? n : end + 3;
            continue;
        }
        if (i + 1 < n && (text.at(i + 1) == u'!' || text.at(i + 1) == u'?')) {
            // A doctype, or a bogus comment up to the next ">".
            const qsizetype end = text.indexOf(u'>', i);
            const QString inside = text.mid(i + 2, (end < 0 ? n : end) - i - 2).toLower();
            out.names.insert(text.at(i + 1) == u'!' && inside.startsWith(u"doctype")
                                 ? QStringLiteral("!") + inside.simplified()
                                 : QStringLiteral("#bogus"));
            i = end < 0 ? n : end + 1;
            continue;
        }
        const bool endTag = i + 1 < n && text.at(i + 1) == u'/';
        qsizetype at = i + (endTag ? 2 : 1);
        if (at >= n || !isAsciiLetter(text.at(at))) {
            if (endTag && at < n && text.at(at) != u'>')
                out.names.insert(QStringLiteral("#bogus")); // "</" and no letter: a bogus comment to the browser
            i = at;
            continue;
        }
        const QString element = readName(at);
        if (!endTag)
            out.names.insert(element);
        // Attributes up to the ">" that ends the tag (an end tag's are read too, and must be none).
        while (at < n) {
            while (at < n && (isHtmlSpace(text.at(at)) || text.at(at) == u'/'))
                ++at;
            if (at >= n || text.at(at) == u'>')
                break;
            QString attribute;
            attribute += text.at(at++).toLower(); // a first "=" belongs to the name
            while (at < n && !isHtmlSpace(text.at(at)) && text.at(at) != u'/' && text.at(at) != u'>' &&
                   text.at(at) != u'=')
                attribute += text.at(at++).toLower();
            while (at < n && isHtmlSpace(text.at(at)))
                ++at;
            QString value;
            if (at < n && text.at(at) == u'=') {
                ++at;
                while (at < n && isHtmlSpace(text.at(at)))
                    ++at;
                if (at < n && (text.at(at) == u'"' || text.at(at) == u'\'')) {
                    const QChar quote = text.at(at++);
                    const qsizetype close = text.indexOf(quote, at);
                    value = text.mid(at, (close < 0 ? n : close) - at);
                    at = close < 0 ? n : close + 1;
                } else {
                    while (at < n && !isHtmlSpace(text.at(at)) && text.at(at) != u'>')
                        value += text.at(at++);
                }
            }
            out.names.insert((endTag ? QStringLiteral("/") : QString()) + element + u'@' + attribute);
            if (isUrlAttribute(attribute) && !isOwnUrl(value))
                out.names.insert(element + u'@' + attribute + QStringLiteral("=url"));
        }
        if (at >= n)
            out.error = QStringLiteral("a tag <%1 is not closed").arg(element);
        i = at + 1;
    }
    return out;
}

/// The names of `found` that `allowed` lacks, sorted; with found's reading error first.
inline QStringList foreignNames(const MarkupNames& found, const MarkupNames& allowed)
{
    QStringList foreign;
    for (const QString& name : found.names)
        if (!allowed.names.contains(name))
            foreign << name;
    std::sort(foreign.begin(), foreign.end());
    if (!found.error.isEmpty())
        foreign.prepend(QStringLiteral("(does not read: ") + found.error + u')');
    return foreign;
}

} // namespace zks::test
