#pragma once

#include "exports/exporttable.h"
#include "exports/exportwarnings.h"
#include "platform/result.h"

#include <QByteArray>
#include <QString>

namespace zks {

/// The flat table as CSV (RFC 4180): UTF-8 with a byte-order mark, CRLF line ends, a heading row, then one row per
/// cell. Counts are plain integers; shares are fractions with enough digits to read back the same double; texts
/// are kept from being read as formulas (csvSafeText()).
QByteArray csvText(const ExportTable& table, const ExportTexts& texts);

/// Writes csvText() to a file, whole or not at all.
Result<ExportWarnings> writeCsv(const QString& path, const ResultsDocument& results);

} // namespace zks
