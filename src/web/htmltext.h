#pragma once

#include <QString>

namespace zks::web {

/// Text made safe to stand in HTML, between tags or inside a quoted attribute: the five markup
/// characters become references, and characters that XML 1.0 does not allow become U+FFFD, so
/// that a value from the database always shows as text.
QString htmlText(const QString& text);

/// The same for text inside inline SVG (XML): the same escapes, the same replacement.
inline QString svgText(const QString& text)
{
    return htmlText(text);
}

/// A text as one component of a URL's query or path (UTF-8, percent-encoded).
QString urlPart(const QString& text);

} // namespace zks::web
