#pragma once

#include "exports/xmltext.h"

#include <QByteArray>
#include <QString>

namespace zks::web {

// Every text of the data goes into a page, its inline SVG or a header through one of these, each for where it
// goes; the pages build no markup from a text any other way.

/// Text made safe to stand in HTML, between tags or inside a quoted attribute: the five markup characters become
/// references, and characters that XML 1.0 does not allow become U+FFFD, so that a value from the database always
/// shows as text. The same escaping as the exports' XML (xmlEscaped()), which HTML reads alike.
inline QString htmlText(const QString& text)
{
    return xmlEscaped(text);
}

/// The same for text inside inline SVG (XML): the same escapes, the same replacement.
inline QString svgText(const QString& text)
{
    return xmlEscaped(text);
}

/// A text as one component of a URL's query or path (UTF-8, percent-encoded).
QString urlPart(const QString& text);

/// The Content-Disposition header's value for a download of that name: `attachment`, the name as a quoted string
/// of printable ASCII (every other character, the quote and the backslash as "_") for old clients and as UTF-8
/// percent-encoded (RFC 6266, RFC 8187) for the others, so that no name ends the header, adds a parameter or a
/// header, or names a folder.
QByteArray attachmentDisposition(const QString& fileName);

} // namespace zks::web
