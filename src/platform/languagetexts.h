#pragma once

#include "platform/codepage.h"

#include <QByteArray>
#include <QHash>
#include <QString>

namespace zks {

/// The texts of a language file, "key=text" lines in the given code page, by key folded to lower case.
/// The first line of a key wins; lines without "=" or beginning with ";" or "#" are no texts. A
/// UTF-8 byte-order mark at the start is ignored.
QHash<QString, QString> parseLanguageTexts(const CodePage& codePage, const QByteArray& content);

} // namespace zks
