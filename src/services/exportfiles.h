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

/// The kinds of export that each start in the folder they were last written to.
enum class ExportKind {
    Report,     ///< the banded report (the preview's PDF and its Export…)
    Data,       ///< the counts as a table (the chart's Export Data)
    Picture,    ///< the chart's picture
    SampleList, ///< a list of samples and its pick list
};

/// Asks for the file of an export. The dialog starts in the folder this kind of export last went to (kept in the
/// module's settings file, "\etc\zks_11004.ini"), else in the root's export folder (rootExportFolder()). The answer
/// has the suffix of the chosen format added when the user typed none or one that no offered format has; "" when
/// cancelled. The folder chosen is remembered for the kind.
QString chooseExportFile(const SuiteLibs& libs, FileDialogService& dialog, QWidget* parent, const QString& caption,
                         const QString& baseName, const QList<FileChoice>& formats, ExportKind kind);

/// The folder the next export dialog of the kind starts in: the one it last went to while it is a folder, else the
/// root's export folder, else (that cannot be made) the user's documents folder.
QString exportStartFolder(const SuiteLibs& libs, ExportKind kind);

/// "<root>/export", made on first use as a folder the suite owns (never a link); "" with a log entry naming it when
/// it cannot be made or is something else.
QString rootExportFolder(const SuiteLibs& libs);

} // namespace zks
