#include "services/exportfiles.h"

#include "platform/profilefile.h"
#include "platform/settingkeys.h"
#include "platform/suitelibs.h"
#include "platform/uiservices.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace zks {
namespace {

QString settingsFile(const SuiteLibs& libs)
{
    return libs.localPath(QString::fromLatin1(settings::ModuleFile));
}

} // namespace

QString lastExportFolder(const SuiteLibs& libs)
{
    const QString stored = settings::read(libs, settings::LastExportFolder, settingsFile(libs));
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
    // The folder is only remembered for the next dialog: the export goes on without it, and the log says so.
    if (const Result<void> kept =
            settings::write(libs, settings::LastExportFolder, QFileInfo(file).absolutePath(), settingsFile(libs));
        !kept)
        libs.log().write(1, QStringLiteral("zks_function-chooseExportFile"),
                         QStringLiteral("the last export folder is not kept: ") + kept.failure().text());
    return file;
}

} // namespace zks
