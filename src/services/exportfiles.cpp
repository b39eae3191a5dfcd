#include "services/exportfiles.h"

#include "platform/profilefile.h"
#include "platform/suitelibs.h"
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

QString settingsFile(const SuiteLibs& libs)
{
    return libs.localPath(QStringLiteral("\\etc\\zks_11004.ini"));
}

} // namespace

QString lastExportFolder(const SuiteLibs& libs)
{
    const QString stored = profile::readString(libs, Section, Key, QString(), settingsFile(libs), FolderBuffer);
    if (!stored.isEmpty() && QFileInfo(stored).isDir())
        return stored;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return documents.isEmpty() ? QDir::homePath() : documents;
}

QString chooseExportFile(const SuiteLibs& libs, FileDialogService& dialog, QWidget* parent, const QString& caption,
                         const QString& baseName, const QList<ExportFormat>& formats)
{
    QStringList filters;
    for (const ExportFormat& format : formats)
        filters << format.filter;
    const QString first = formats.isEmpty() ? QString() : QStringLiteral(".") + formats.first().suffix;
    QString chosenFilter = filters.value(0);
    QString file = dialog.saveFileName(parent, caption, QDir(lastExportFolder(libs)).filePath(baseName + first),
                                       filters, &chosenFilter);
    if (file.isEmpty())
        return {};
    if (QFileInfo(file).suffix().isEmpty()) {
        for (const ExportFormat& format : formats)
            if (format.filter == chosenFilter)
                file += QStringLiteral(".") + format.suffix;
    }
    profile::writeString(libs, Section, Key, QFileInfo(file).absolutePath(), settingsFile(libs));
    return file;
}

} // namespace zks
