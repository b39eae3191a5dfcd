#include "exports/exportformats.h"

#include "exports/csvexport.h"
#include "exports/xlsxexport.h"

#include <QFileInfo>

namespace zks {

Exportables ExportFormat::exportables() const
{
    Exportables what;
    what.setFlag(Exportable::RunResults, bool(runResults));
    what.setFlag(Exportable::Report, bool(report));
    what.setFlag(Exportable::Picture, bool(picture));
    what.setFlag(Exportable::SampleList, bool(sampleList));
    return what;
}

bool ExportFormat::isFormatOf(const QString& path) const
{
    return suffixes.contains(QFileInfo(path).suffix().toLower());
}

const ExportFormats& ExportFormats::standard()
{
    static const ExportFormats formats({
        {QStringLiteral("pdf"), {QStringLiteral("pdf")}, "PdfFiles", "PDF document (*.pdf)", {}, writePdf, {}, {}},
        {QStringLiteral("xlsx"),
         {QStringLiteral("xlsx")},
         "XlsxFiles",
         "Excel workbook (*.xlsx)",
         [](const QString& path, const ResultsDocument& results) { return writeXlsx(path, results); },
         {},
         {},
         [](const QString& path, const RowTable& table) { return writeRowTableXlsx(path, table); }},
        {QStringLiteral("csv"),
         {QStringLiteral("csv")},
         "CsvFiles",
         "CSV file (*.csv)",
         writeCsv,
         {},
         {},
         writeRowTableCsv},
        {QStringLiteral("png"), {QStringLiteral("png")}, "PngFiles", "PNG picture (*.png)", {}, {}, writePng, {}},
        {QStringLiteral("svg"),
         {QStringLiteral("svg")},
         "SvgFiles",
         "SVG vector picture (*.svg)",
         {},
         {},
         writeSvg,
         {}},
    });
    return formats;
}

QList<const ExportFormat*> ExportFormats::able(Exportables what) const
{
    QList<const ExportFormat*> able;
    for (const ExportFormat& format : m_formats)
        if (format.exportables() & what)
            able << &format;
    return able;
}

const ExportFormat* ExportFormats::forFile(const QString& path, Exportables what) const
{
    // Standard output without a suffix: the text format that is written as it is made.
    if (path == QLatin1String("-")) {
        const ExportFormat* streamed =
            named(what & Exportable::Picture ? QStringLiteral("svg") : QStringLiteral("csv"));
        return streamed && able(what).contains(streamed) ? streamed : nullptr;
    }
    for (const ExportFormat* format : able(what))
        if (format->isFormatOf(path))
            return format;
    return nullptr;
}

const ExportFormat* ExportFormats::named(const QString& name) const
{
    for (const ExportFormat& format : m_formats)
        if (format.name == name)
            return &format;
    return nullptr;
}

QString ExportFormats::suffixList(Exportables what) const
{
    QStringList suffixes;
    for (const ExportFormat* format : able(what))
        for (const QString& suffix : format->suffixes)
            suffixes << QStringLiteral("*.") + suffix;
    return suffixes.join(QStringLiteral(", "));
}

} // namespace zks
