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
                         const QString& baseName, const QList<FileChoice>& formats)
{
    QStringList filters;
    QStringList suffixes;
    for (const FileChoice& format : formats) {
        filters << format.filter;
        suffixes << format.suffixes;
    }
    const QString first = formats.isEmpty() || formats.first().suffixes.isEmpty()
                              ? QString()
                              : QStringLiteral(".") + formats.first().suffixes.first();
    QString chosenFilter = filters.value(0);
    QString file = dialog.saveFileName(parent, caption, QDir(lastExportFolder(libs)).filePath(baseName + first),
                                       filters, &chosenFilter);
    if (file.isEmpty())
        return {};
    // The name says the format the file is written in.
    if (!suffixes.contains(QFileInfo(file).suffix().toLower())) {
        for (const FileChoice& format : formats)
            if (format.filter == chosenFilter && !format.suffixes.isEmpty())
                file += QStringLiteral(".") + format.suffixes.first();
    }
    profile::writeString(libs, Section, Key, QFileInfo(file).absolutePath(), settingsFile(libs));
    return file;
}

} // namespace zks
