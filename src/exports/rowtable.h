#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace zks {

/// A plain table of texts under headings, such as a list of samples.
struct RowTable
{
    QString title;
    QStringList headings;
    QList<QStringList> rows;
};

/// The table as CSV (RFC 4180): UTF-8 with a byte-order mark, CRLF line ends, the heading row first.
QByteArray rowTableCsv(const RowTable& table);
/// The table as tab-separated lines (tabs and line breaks inside a text become spaces), without headings.
QString rowTableTsv(const QList<QStringList>& rows);

/// Writes rowTableCsv() to a file; false with the reason in `error` when it cannot be written.
bool writeRowTableCsv(const QString& path, const RowTable& table, QString* error);
/// Writes a workbook with one sheet named after the title: the headings in bold, frozen, with an autofilter, every
/// cell as text and the columns fitted to their texts. False with the reason in `error` when it cannot be written.
bool writeRowTableXlsx(const QString& path, const RowTable& table, QString* error);

} // namespace zks
