#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QWidget;

namespace zks {

class FileDialogService;
class SuiteLibs;

/// A file format an export dialog offers.
struct FileChoice
{
    QString filter;       ///< dialog filter, e.g. "CSV file (*.csv)"
    QStringList suffixes; ///< without the dot, e.g. "csv"; the first is added to a name without one of them
};

/// Asks for the file of an export. The dialog starts in the folder of the last export (kept in the module's
/// settings file, "\etc\zks_11004.ini"), the user's documents folder at first. The answer has the suffix of the
/// chosen format added when the user typed none or one that no offered format has; "" when cancelled. The folder
/// chosen is remembered.
QString chooseExportFile(const SuiteLibs& libs, FileDialogService& dialog, QWidget* parent, const QString& caption,
                         const QString& baseName, const QList<FileChoice>& formats);

/// The folder the next export dialog starts in.
QString lastExportFolder(const SuiteLibs& libs);

} // namespace zks
