/*
 * Chooses by the format's name how a table arriving in batches reaches its file: CSV is appended
 * to a WholeFile here, a workbook is left to writeRowBatchesXlsx(), and other formats go to
 * format.sampleList().
 */
#include "exports/rowstream.h"

#include "exports/csvformat.h"
#include "exports/wholefile.h"

namespace zks {
namespace {

/// The same bytes as rowTableCsv() gives for the whole table.
Result<ExportWarnings> writeCsvBatches(const QString& path, const QStringList& headings, const RowBatches& next)
{
    WholeFile file(path);
    if (Result<void> opened = file.open(); !opened)
        return opened.failure();
    // csvDocument() wraps just this first piece, so what it puts at the head of the file appears
    // once; the batches follow as bare UTF-8.
    if (Result<void> written = file.write(csvDocument(csvLine(headings))); !written)
        return written.failure();
    // An empty batch ends the table, even if the source has more rows to give.
    for (QList<QStringList> batch = next(); !batch.isEmpty(); batch = next()) {
        QString text;
        for (const QStringList& row : std::as_const(batch))
            appendCsvLine(text, row);
        if (Result<void> written = file.write(text.toUtf8()); !written)
            return written.failure();
    }
    if (Result<void> committed = file.commit(); !committed)
        return committed.failure();
    return ExportWarnings{};
}

} // namespace

Result<ExportWarnings> writeRowBatches(const ExportFormat& format, const QString& path, const QString& title,
                                       const QStringList& headings, const RowBatches& next)
{
    if (format.name == QLatin1String("csv"))
        return writeCsvBatches(path, headings, next);
    if (format.name == QLatin1String("xlsx"))
        return writeRowBatchesXlsx(path, title, headings, next);
    // Here the rows pile up in memory before sampleList() sees them.
    RowTable table{title, headings, {}};
    for (QList<QStringList> batch = next(); !batch.isEmpty(); batch = next())
        table.rows << batch;
    return format.sampleList(path, table);
}

} // namespace zks
