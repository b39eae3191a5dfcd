/*
 * Supplies the wording around an export: headings and sheet names, the title, the offered file
 * name, the file dialog's choices and the messages afterwards. Interface texts go through
 * exportText(), which puts the export prefix before the key and hands over a fallback.
 */
#include "lang/exporttexts.h"

#include "lang/langmessages.h"
#include "services/exportfiles.h"

namespace zks {

// GetLangMsg() adds the program's own prefix, so "Count" is looked up as "zks_11004.export.Count".
QString exportText(SuiteLibs& libs, const char* key, const QString& fallback)
{
    return GetLangMsg(libs, QStringLiteral("export.") + QLatin1String(key), fallback);
}

ExportTexts exportTexts(SuiteLibs& libs, const QString& firstLabel, const QString& secondLabel, const QString& title,
                        const QString& filters)
{
    // A new ExportTexts brings its own default wording, and each lookup passes the field's present
    // value as the fallback before overwriting it. A label given by the caller wins without a
    // lookup.
    ExportTexts texts;
    texts.firstLevel = firstLabel.isEmpty() ? exportText(libs, "FirstLevel", texts.firstLevel) : firstLabel;
    texts.secondLevel = secondLabel.isEmpty() ? exportText(libs, "SecondLevel", texts.secondLevel) : secondLabel;
    texts.count = exportText(libs, "Count", texts.count);
    texts.groupTotal = exportText(libs, "GroupTotal", texts.groupTotal);
    texts.shareOfGroup = exportText(libs, "ShareOfGroup", texts.shareOfGroup);
    texts.shareOfTotal = exportText(libs, "ShareOfTotal", texts.shareOfTotal);
    texts.total = exportText(libs, "Total", texts.total);
    texts.flatSheet = exportText(libs, "DataSheet", texts.flatSheet);
    texts.crossSheet = exportText(libs, "CrossSheet", texts.crossSheet);
    texts.title = title;
    texts.filters = filters;
    return texts;
}

QString statisticsTitle(const QString& firstLabel, const QString& secondLabel, qint32 langId, const QString& reportText)
{
    // "A", "B" and "Report" give "A-B Report" for language 1 and "A-BReport" for the others.
    return firstLabel + QStringLiteral("-") + secondLabel + (langId == 1 ? QStringLiteral(" ") : QString()) +
           reportText;
}

QString exportBaseName(const QString& title, const QDate& date)
{
    // Only the title is trimmed: " Type/Box " on 25 December 2026 becomes "Type_Box-2026-12-25".
    QString name = title.trimmed() + QStringLiteral("-") + date.toString(QStringLiteral("yyyy-MM-dd"));
    for (QChar& c : name)
        if (c.unicode() < 32 || QStringLiteral("/\\:*?\"<>|").contains(c))
            c = u'_';
    return name;
}

ChosenExport chooseExport(SuiteLibs& libs, FileDialogService& dialog, QWidget* parent, const QString& caption,
                          const QString& baseName, Exportables what, const ExportFormats& formats)
{
    QList<FileChoice> choices;
    for (const ExportFormat* format : formats.able(what))
        choices << FileChoice{exportText(libs, format->filterKey, format->filterText), format->suffixes};
    // The first flag found decides the kind, so a set with both Report and Picture counts as a
    // report.
    ChosenExport chosen;
    // The preview's Export… offers the report's formats beside the tables: a report export all the same.
    const ExportKind kind = what.testFlag(Exportable::Report)       ? ExportKind::Report
                            : what.testFlag(Exportable::Picture)    ? ExportKind::Picture
                            : what.testFlag(Exportable::RunResults) ? ExportKind::Data
                                                                    : ExportKind::SampleList;
    chosen.file = chooseExportFile(libs, dialog, parent, caption, baseName, choices, kind);
    // The format follows from the chosen file, not from a dialog filter; after a cancel it stays
    // null.
    if (!chosen.file.isEmpty())
        chosen.format = formats.forFile(chosen.file, what);
    return chosen;
}

QString exportFailureText(SuiteLibs& libs, const Failure& failure)
{
    return exportText(libs, "WriteError", "The file cannot be written: %1").arg(failure.text());
}

QString exportWarningsText(SuiteLibs& libs, const QString& file, const ExportWarnings& written)
{
    // Both texts go into one arg() call, so a "%2" inside the file name is not taken for the place
    // of the warnings.
    return exportText(libs, "WrittenWithWarnings", "%1 is written, but: %2")
        .arg(file, written.warnings.join(QStringLiteral("; ")));
}

} // namespace zks
