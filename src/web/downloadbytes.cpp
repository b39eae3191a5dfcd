#include "web/downloadbytes.h"

#include "exports/wholefile.h"
#include "web/stocksource.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace zks::web {

using namespace Qt::Literals::StringLiterals;

namespace {

/// True when the folder still takes a file written whole: a writer that failed in a folder that does not is
/// out of room, not out of order.
bool folderTakesFiles(const QString& folder)
{
    const QString probe = QDir(folder).filePath(u"probe"_s);
    const bool taken = bool(writeWholeFile(probe, QByteArray(64 * 1024, '\0')));
    QFile::remove(probe);
    return taken;
}

} // namespace

Result<QByteArray> exportedBytes(const QString& name,
                                 const std::function<Result<ExportWarnings>(const QString& path)>& write)
{
    QTemporaryDir dir;
    if (!dir.isValid())
        return serverFault(ServerFault::Disk,
                           fail(QDir::tempPath(), u"no folder can be made there: "_s + dir.errorString()));
    // The title may hold a slash ("A/B"): the file's name here is only the format's suffix.
    const QString path = dir.filePath(u"download."_s + QFileInfo(name).suffix());
    if (const Result<ExportWarnings> done = write(path); !done)
        return serverFault(folderTakesFiles(dir.path()) ? ServerFault::Own : ServerFault::Disk,
                           Failure{name, done.failure().why});
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return serverFault(ServerFault::Disk, fail(path, file.errorString()));
    const qint64 size = file.size();
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError || bytes.size() != size || bytes.isEmpty())
        return serverFault(
            ServerFault::Disk,
            fail(path, u"read back %1 of %2 bytes: %3"_s.arg(bytes.size()).arg(size).arg(file.errorString())));
    return bytes;
}

Result<const ExportFormat*> offeredFormat(const QList<const ExportFormat*>& offered, const QString& name)
{
    for (const ExportFormat* format : offered)
        if (format->name == name)
            return format;
    return fail(name, u"not a format of this address"_s);
}

} // namespace zks::web
