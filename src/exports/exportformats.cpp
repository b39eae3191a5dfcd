/*
 * Keeps one table of file formats, each entry pairing its names and suffixes with the functions
 * that write it. Which writers an entry has decides what it can export, and the lookups by path,
 * by kind and for downloads all rest on that. The pointers they return lead into the table, so
 * they last no longer than the ExportFormats object that gave them.
 */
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
    what.setFlag(Exportable::PickList, bool(pickList));
    return what;
}

// The path's suffix is lowered before the comparison, so "Counts.CSV" matches, and the table's
// suffixes must be in lower case. Only what follows the last dot counts: "a.pdf.csv" is csv.
bool ExportFormat::isFormatOf(const QString& path) const
{
    return suffixes.contains(QFileInfo(path).suffix().toLower());
}

QString ExportFormat::downloadName(const QString& subject) const
{
    // "血清 / 冻存管 2ml": a slash would start a folder wherever the browser puts the file.
    QString name;
    name.reserve(subject.size());
    for (const QChar c : subject)
        name += c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control ||
                        c == QChar::LineSeparator || c == QChar::ParagraphSeparator
                    ? QLatin1Char('_')
                    : c;
    name = name.trimmed();
    // A subject of blanks alone is empty after trimming, and becomes for example "download.csv".
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        name = QStringLiteral("download");
    return name + QLatin1Char('.') + suffixes.first();
}

const ExportFormats& ExportFormats::standard()
{
    // The five writers are matched by position: run results, report, picture, sample list, pick
    // list. An empty pair of braces marks a kind the format cannot write, so a writer put in the
    // wrong slot changes what is offered. The order of the entries is the order able() lists them
    // in.
    static const ExportFormats formats({
        {QStringLiteral("pdf"),
         {QStringLiteral("pdf")},
         "PdfFiles",
         "PDF document (*.pdf)",
         "application/pdf",
         {},
         writePdf,
         {},
         {},
         [](const QString& path, const PickList& list) { return writePdf(path, pickListDocument(list)); }},
        {QStringLiteral("xlsx"),
         {QStringLiteral("xlsx")},
         "XlsxFiles",
         "Excel workbook (*.xlsx)",
         "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet",
         [](const QString& path, const ResultsDocument& results) { return writeXlsx(path, results); },
         {},
         {},
         [](const QString& path, const RowTable& table) { return writeRowTableXlsx(path, table); },
         {}},
        {QStringLiteral("csv"),
         {QStringLiteral("csv")},
         "CsvFiles",
         "CSV file (*.csv)",
         "text/csv; charset=utf-8",
         writeCsv,
         {},
         {},
         writeRowTableCsv,
         {}},
        {QStringLiteral("png"),
         {QStringLiteral("png")},
         "PngFiles",
         "PNG picture (*.png)",
         "image/png",
         {},
         {},
         writePng,
         {},
         {}},
        {QStringLiteral("svg"),
         {QStringLiteral("svg")},
         "SvgFiles",
         "SVG vector picture (*.svg)",
         "image/svg+xml",
         {},
         {},
         writeSvg,
         {},
         {}},
    });
    return formats;
}

// One shared kind is enough: asking for Report and Picture together gives pdf, png and svg, though
// none of them writes both.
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
        // A request for a report alone picks csv here, which has no report writer, so the answer
        // is nullptr.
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

// For RunResults this gives "*.xlsx, *.csv", in table order.
QString ExportFormats::suffixList(Exportables what) const
{
    QStringList suffixes;
    for (const ExportFormat* format : able(what))
        for (const QString& suffix : format->suffixes)
            suffixes << QStringLiteral("*.") + suffix;
    return suffixes.join(QStringLiteral(", "));
}

namespace {

// Keeps the order of the names given, not that of the table, and skips a name the table lacks.
QList<const ExportFormat*> namedFormats(const ExportFormats& formats, std::initializer_list<const char*> names)
{
    QList<const ExportFormat*> found;
    for (const char* name : names)
        if (const ExportFormat* format = formats.named(QLatin1String(name)))
            found << format;
    return found;
}

} // namespace

QList<const ExportFormat*> ExportFormats::runDownloads() const
{
    return namedFormats(*this, {"csv", "xlsx", "pdf"});
}

QList<const ExportFormat*> ExportFormats::cellDownloads() const
{
    return namedFormats(*this, {"pdf", "csv"});
}

const ExportFormat& ExportFormats::pagePicture() const
{
    // The table must keep its entry named "svg", as the result is dereferenced without a check.
    return *named(QStringLiteral("svg"));
}

} // namespace zks
