#pragma once

#include "exports/exportformats.h"
#include "exports/exportwarnings.h"
#include "platform/result.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace zks {

/// The rows of a long table handed over a batch at a time: each call gives the next rows, none at the end.
/// It may throw; the file is then left as it was.
using RowBatches = std::function<QList<QStringList>()>;

/// Writes the table to a file in the format its name says, whole or not at all. CSV goes out batch by batch, so
/// that the table's length costs no memory; another format of the registry gets the table whole.
Result<ExportWarnings> writeRowBatches(const ExportFormat& format, const QString& path, const QString& title,
                                       const QStringList& headings, const RowBatches& next);

} // namespace zks
