#pragma once

#include "exports/exportformats.h"
#include "exports/exportwarnings.h"
#include "platform/result.h"

#include <QString>
#include <QStringList>

namespace zks {

/// Writes the table to a file in the format its name says, whole or not at all. CSV and workbooks go out batch by
/// batch, so that the table's length costs no memory; another format of the registry gets the table whole.
Result<ExportWarnings> writeRowBatches(const ExportFormat& format, const QString& path, const QString& title,
                                       const QStringList& headings, const RowBatches& next);

} // namespace zks
