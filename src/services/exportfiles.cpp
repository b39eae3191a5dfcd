/*
 * Asks the user where an export goes and remembers the answer. chooseExportFile() takes its start
 * folder from exportStartFolder(), which tries the folder stored for the kind, then
 * rootExportFolder(), then the documents folder. After a choice the folder is written back through
 * the same key that the next call reads. A failure to make or store a folder is logged and does
 * not stop the dialog.
 */
#include "services/exportfiles.h"

#include "platform/ownedfile.h"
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

// The sample list leaves the switch by break, so its key is also the answer for a value outside
// the enumeration.
const settings::TextKey& folderKey(ExportKind kind)
{
    switch (kind) {
    case ExportKind::Report:
        return settings::LastReportFolder;
    case ExportKind::Data:
        return settings::LastDataFolder;
    case ExportKind::Picture:
        return settings::LastPictureFolder;
    case ExportKind::SampleList:
        break;
    }
    return settings::LastSampleListFolder;
}

QString documentsFolder()
{
    // Qt gives an empty path when it can determine no documents location; the home folder then
    // stands in.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return documents.isEmpty() ? QDir::homePath() : documents;
}

/// The folder is only remembered for the next dialog: the export goes on without it, and the log says so.
void keepFolder(const SuiteLibs& libs, const settings::TextKey& key, const QString& folder)
{
    if (const Result<void> kept = settings::write(libs, key, folder, settingsFile(libs)); !kept)
        libs.log().write(1, QStringLiteral("zks_function-chooseExportFile"),
                         QStringLiteral("the last export folder is not kept: ") + kept.failure().text());
}

} // namespace

QString rootExportFolder(const SuiteLibs& libs)
{
    const QString folder = libs.localPath(QStringLiteral("\\export"));
    if (const Result<void> made = makeOwnedFolder(folder); !made) {
        libs.log().write(1, QStringLiteral("zks_function-rootExportFolder"),
                         QStringLiteral("the root's export folder cannot be used: ") + made.failure().text());
        return {};
    }
    return folder;
}

QString exportStartFolder(const SuiteLibs& libs, ExportKind kind)
{
    // The stored folder may have been deleted or unmounted since the last export, so it counts
    // only while it is still a directory.
    const QString stored = settings::read(libs, folderKey(kind), settingsFile(libs));
    if (!stored.isEmpty() && QFileInfo(stored).isDir())
        return stored;
    const QString root = rootExportFolder(libs);
    return root.isEmpty() ? documentsFolder() : root;
}

QString chooseExportFile(const SuiteLibs& libs, FileDialogService& dialog, QWidget* parent, const QString& caption,
                         const QString& baseName, const QList<FileChoice>& formats, ExportKind kind)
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
    // Goes in as the preselected filter and comes back as the one the user picked; with no
    // formats, value(0) is an empty string.
    QString chosenFilter = filters.value(0);
    QString file = dialog.saveFileName(parent, caption, QDir(exportStartFolder(libs, kind)).filePath(baseName + first),
                                       filters, &chosenFilter);
    if (file.isEmpty())
        return {};
    // The name says the format the file is written in.
    if (!suffixes.contains(QFileInfo(file).suffix().toLower())) {
        // Only the typed suffix is lowercased, so the formats must list theirs in lower case. With
        // "csv" offered, "counts.CSV" stays as typed, while "counts.v2" has the suffix "v2" and
        // becomes "counts.v2.csv".
        for (const FileChoice& format : formats)
            if (format.filter == chosenFilter && !format.suffixes.isEmpty())
                file += QStringLiteral(".") + format.suffixes.first();
    }
    // LastFolder too, where older versions of the program start every export.
    const QString folder = QFileInfo(file).absolutePath();
    // Reached only with a chosen file, so a cancelled dialog leaves both remembered folders as
    // they were.
    keepFolder(libs, folderKey(kind), folder);
    keepFolder(libs, settings::LastExportFolder, folder);
    return file;
}

} // namespace zks
