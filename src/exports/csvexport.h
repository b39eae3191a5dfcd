#pragma once

#include "exports/exporttable.h"

#include <QByteArray>
#include <QString>

namespace zks {

/// The flat table as CSV (RFC 4180): UTF-8 with a byte-order mark, CRLF line ends, a heading row, then one row per
/// cell. Counts are plain integers; shares are fractions with enough digits to read back the same double.
QByteArray csvText(const ExportTable& table, const ExportTexts& texts);

/// Writes csvText() to a file; false with the reason in `error` when it cannot be written.
bool writeCsv(const QString& path, const ExportTable& table, const ExportTexts& texts, QString* error);

} // namespace zks
