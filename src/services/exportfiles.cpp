#include "services/exportfiles.h"

#include "platform/profilefile.h"
#include "platform/suiteroot.h"
#include "platform/uiservices.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace zks {
namespace {

const QString Section = QStringLiteral("Export");
const QString Key = QStringLiteral("LastFolder");
// Folders are longer than the suite's 128-byte buffers.
constexpr int FolderBuffer = 4096;

QString settingsFile()
{
    return suite::localPath(QStringLiteral("\\etc\\zks_11004.ini"));
}

} // namespace

QString lastExportFolder()
{
    const QString stored = profile::readString(Section, Key, QString(), settingsFile(), FolderBuffer);
    if (!stored.isEmpty() && QFileInfo(stored).isDir())
        return stored;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return documents.isEmpty() ? QDir::homePath() : documents;
}

QString chooseExportFile(FileDialogService& dialog, QWidget* parent, const QString& caption, const QString& baseName,
                         const QList<ExportFormat>& formats)
{
    QStringList filters;
    for (const ExportFormat& format : formats)
        filters << format.filter;
    const QString first = formats.isEmpty() ? QString() : QStringLiteral(".") + formats.first().suffix;
    QString chosenFilter = filters.value(0);
    QString file = dialog.saveFileName(parent, caption, QDir(lastExportFolder()).filePath(baseName + first), filters,
                                       &chosenFilter);
    if (file.isEmpty())
        return {};
    if (QFileInfo(file).suffix().isEmpty()) {
        for (const ExportFormat& format : formats)
            if (format.filter == chosenFilter)
                file += QStringLiteral(".") + format.suffix;
    }
    profile::writeString(Section, Key, QFileInfo(file).absolutePath(), settingsFile());
    return file;
}

} // namespace zks
