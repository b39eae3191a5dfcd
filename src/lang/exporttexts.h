#pragma once

#include "exports/exportformats.h"
#include "exports/exporttable.h"

#include <QDate>
#include <QString>

class QWidget;

namespace zks {

class FileDialogService;
class SuiteLibs;

/// A text of the export commands and dialogs ("export." + key) in the interface language; the
/// fallback when the language file lacks it.
QString exportText(SuiteLibs& libs, const char* key, const QString& fallback);
inline QString exportText(SuiteLibs& libs, const char* key, const char* fallbackUtf8)
{
    return exportText(libs, key, QString::fromUtf8(fallbackUtf8));
}

/// The headings, sheet names and title of an export in the interface language, with the two fields' labels as the
/// headings of their columns; `filters`, the run's filters in words, are stated on the data sheets.
ExportTexts exportTexts(SuiteLibs& libs, const QString& firstLabel, const QString& secondLabel,
                        const QString& title = {}, const QString& filters = {});

/// The title of a statistic: the two fields' labels joined by "-", then one space only in English (LangId 1), then
/// the report word.
QString statisticsTitle(const QString& firstLabel, const QString& secondLabel, qint32 langId,
                        const QString& reportText);

/// The name an export is offered under: the title, "-" and the date ("样品类型-容器统计报表-2026-12-25"), with the
/// characters that file names cannot hold made "_".
QString exportBaseName(const QString& title, const QDate& date);

/// The file an export goes to and the format it is written in.
struct ChosenExport
{
    QString file;
    const ExportFormat* format = nullptr;
};

/// Asks for the file of an export of `what`, offering the formats of `formats` that can write it with their dialog
/// filters in the interface language (see chooseExportFile()); an empty file when cancelled.
ChosenExport chooseExport(SuiteLibs& libs, FileDialogService& dialog, QWidget* parent, const QString& caption,
                          const QString& baseName, Exportables what,
                          const ExportFormats& formats = ExportFormats::standard());

/// The message a window shows when an export failed: the file and why ("export.WriteError").
QString exportFailureText(SuiteLibs& libs, const Failure& failure);
/// The message a window shows when an export was written with warnings ("export.WrittenWithWarnings").
QString exportWarningsText(SuiteLibs& libs, const QString& file, const ExportWarnings& written);

} // namespace zks
