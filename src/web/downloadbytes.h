#pragma once

#include "exports/exportformats.h"
#include "platform/result.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

/// The bytes of a download: a file made by one of the exports' writers, as zks_export writes it.
namespace zks::web {

/// Writes a file with one of the exports' writers into a folder of its own and reads it back whole: the bytes
/// zks_export writes. A folder that cannot be made or written is the disk's failure, the writer's own is the
/// server's (serverFault()).
Result<QByteArray> exportedBytes(const QString& name,
                                 const std::function<Result<ExportWarnings>(const QString& path)>& write);

/// The format of that name among those an address offers.
Result<const ExportFormat*> offeredFormat(const QList<const ExportFormat*>& offered, const QString& name);

} // namespace zks::web
