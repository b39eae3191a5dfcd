#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace zks {

/// One CSV record as RFC 4180 writes it: fields quoted only where they need it, CRLF at the end. `texts` come first,
/// each kept from being read as a formula (see csvSafeText()); `numbers`, written by the program, follow as they are.
QString csvLine(const QStringList& texts, const QStringList& numbers = {});
/// csvLine() appended to `out`, so that many lines share one buffer.
void appendCsvLine(QString& out, const QStringList& texts, const QStringList& numbers = {});

/// A text as a spreadsheet must read it: one that begins like a formula (=, +, -, @, a tab, CR or LF, or the
/// full-width =, +, -, @) gets a leading apostrophe, unless it is a "-" or "+", a digit and then only letters,
/// digits, spaces and unit signs (-12, -0.5, "-80℃冰箱 2号", "+86 10 1234"), or the blank entry "------".
QString csvSafeText(const QString& text);

/// A CSV document of records as spreadsheets open it: UTF-8 behind a byte-order mark.
QByteArray csvDocument(const QString& records);

} // namespace zks
