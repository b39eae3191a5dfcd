#pragma once

#include "exports/xmlchars.h"

#include <QByteArray>
#include <QString>

namespace zks {

// The one escaping of texts for markup: every writer that puts a text from the data into XML, SVG or HTML
// goes through these, whichever markup it writes. HTML reads the escapes of xmlEscaped() alike between tags and
// in quoted attributes (inline SVG too), so the web pages' htmlText() is the same function.

/// The text with every character that XML 1.0 does not allow (the C0 controls but TAB, LF and CR, a lone
/// surrogate, U+FFFE and U+FFFF) as U+FFFD, for a writer that escapes the markup characters itself (the workbook
/// library) or a painter whose generator does.
QString xmlSafeText(const QString& text);

/// The text as the content of an element or the value of an attribute in either quotes: xmlSafeText(), and
/// `&`, `<`, `>`, `"` and `'` as references, so that no text can end the element or the attribute, open a tag,
/// a comment or a CDATA section, or name an entity; CR too, which a reader would read as a line break.
QString xmlEscaped(const QString& text);

/// A UTF-8 document with every character that XML 1.0 does not allow as U+FFFD, the markup as it stands: for
/// documents that a generator writes with the texts it was given (QSvgGenerator's texts; its own markup is
/// ASCII without a control character).
QByteArray xmlSafeDocument(const QByteArray& utf8);

} // namespace zks
