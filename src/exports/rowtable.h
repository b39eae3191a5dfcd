#pragma once

#include "exports/exportwarnings.h"
#include "platform/result.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace zks {

/// A plain table of texts under headings, such as a list of samples.
struct RowTable
{
    QString title;
    QStringList headings;
    QList<QStringList> rows;
};

/// The rows of a long table handed over a batch at a time: each call gives the next rows, none at the end.
/// It may throw; the file is then left as it was.
using RowBatches = std::function<QList<QStringList>()>;

/// The rows a sheet of a workbook holds, the heading row among them.
constexpr qint64 SheetRowMax = 1048576;

/// The table as CSV (RFC 4180): UTF-8 with a byte-order mark, CRLF line ends, the heading row first; texts kept from
/// being read as formulas (csvSafeText()).
QByteArray rowTableCsv(const RowTable& table);
/// The table as tab-separated lines (tabs and line breaks inside a text become spaces), without headings.
QString rowTableTsv(const QList<QStringList>& rows);

/// Writes rowTableCsv() to a file, whole or not at all.
Result<ExportWarnings> writeRowTableCsv(const QString& path, const RowTable& table);
/// Writes a workbook with a sheet named after the title: the headings in bold, frozen, with an autofilter, every
/// cell as text and the columns fitted to their texts. Rows beyond what a sheet holds (`sheetRows`, the heading
/// among them) go on to further sheets, each with the headings, and a warning says so.
Result<ExportWarnings> writeRowTableXlsx(const QString& path, const RowTable& table, qint64 sheetRows = SheetRowMax);
/// The same workbook from rows handed over a batch at a time, each row written as it comes: the table's length
/// costs no memory.
Result<ExportWarnings> writeRowBatchesXlsx(const QString& path, const QString& title, const QStringList& headings,
                                           const RowBatches& next, qint64 sheetRows = SheetRowMax);

} // namespace zks
