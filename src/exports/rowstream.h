#pragma once

#include <QString>
#include <QStringList>

#include <memory>

namespace zks {

/// A table written to a file row by row, so that a long list never has to be held whole. The file appears
/// only when finish() succeeds: one given up, or a failed write, leaves no file behind.
class RowStream
{
public:
    virtual ~RowStream() = default;
    /// Appends a row; false when it cannot be written (the stream is then given up).
    virtual bool add(const QStringList& row) = 0;
    /// Completes the file; false with the reason when it cannot be written.
    virtual bool finish(QString* error) = 0;
    /// The reason of a failed add().
    virtual QString error() const = 0;
};

/// A CSV file as rowTableCsv() writes it: UTF-8 with a byte-order mark, CRLF line ends, the headings first.
std::unique_ptr<RowStream> openCsvRows(const QString& path, const QStringList& headings, QString* error);
/// A workbook as writeRowTableXlsx() writes it, its rows written out as they come (the library's constant-memory
/// mode); the columns are fitted to the texts of the first rows.
std::unique_ptr<RowStream> openXlsxRows(const QString& path, const QString& title, const QStringList& headings,
                                        QString* error);
/// CSV when the file name ends in ".csv", a workbook otherwise.
std::unique_ptr<RowStream> openRowFile(const QString& path, const QString& title, const QStringList& headings,
                                       QString* error);

} // namespace zks
