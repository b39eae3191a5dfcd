#include "exports/rowtable.h"

#include "exports/csvformat.h"
#include "exports/wholefile.h"
#include "exports/workbookparts.h"

namespace zks {

static_assert(SheetRowMax == LXW_ROW_MAX, "a sheet's rows are the workbook library's");

QByteArray rowTableCsv(const RowTable& table)
{
    QString text = csvLine(table.headings);
    for (const QStringList& row : table.rows)
        text += csvLine(row);
    return csvDocument(text);
}

QString rowTableTsv(const QList<QStringList>& rows)
{
    QString text;
    for (const QStringList& row : rows) {
        QStringList fields;
        for (QString f : row) {
            for (const QChar c : {u'\t', u'\r', u'\n'})
                f.replace(c, QLatin1Char(' '));
            fields << f;
        }
        text += fields.join(QLatin1Char('\t')) + QLatin1Char('\n');
    }
    return text;
}

Result<ExportWarnings> writeRowTableCsv(const QString& path, const RowTable& table)
{
    if (Result<void> written = writeWholeFile(path, rowTableCsv(table)); !written)
        return written.failure();
    return ExportWarnings{};
}

Result<ExportWarnings> writeRowTableXlsx(const QString& path, const RowTable& table, qint64 sheetRows)
{
    Workbook book(path);
    if (Result<void> opened = book.open(); !opened)
        return opened.failure();
    lxw_format* heading = workbook_add_format(book.book());
    format_set_bold(heading);
    const qint64 perSheet = std::max<qint64>(1, sheetRows - 1);
    const qsizetype columns = table.headings.size();
    qsizetype next = 0;
    int sheets = 0;
    do {
        const Result<lxw_worksheet*> sheet = book.addSheet(table.title, QStringLiteral("Sheet1"));
        if (!sheet)
            return sheet.failure();
        ++sheets;
        for (qsizetype c = 0; c < columns; ++c)
            if (Result<void> r = book.text(*sheet, 0, lxw_col_t(c), table.headings.at(c), heading); !r)
                return r.failure();
        lxw_row_t row = 1;
        for (; next < table.rows.size() && row <= perSheet; ++next, ++row) {
            const QStringList& r = table.rows.at(next);
            for (qsizetype c = 0; c < r.size(); ++c)
                if (Result<void> written = book.text(*sheet, row, lxw_col_t(c), r.at(c)); !written)
                    return written.failure();
        }
        book.fitColumns(*sheet, 2, 60);
        worksheet_freeze_panes(*sheet, 1, 0);
        if (columns > 0)
            if (Result<void> r = book.check(
                    worksheet_autofilter(*sheet, 0, 0, std::max<lxw_row_t>(row - 1, 1), lxw_col_t(columns - 1)),
                    "autofilter");
                !r)
                return r.failure();
    } while (next < table.rows.size());
    Result<ExportWarnings> written = book.close();
    if (written && sheets > 1)
        written->warnings << QStringLiteral("the %1 rows are on %2 sheets: a sheet holds %3 rows under its headings")
                                 .arg(table.rows.size())
                                 .arg(sheets)
                                 .arg(perSheet);
    return written;
}

} // namespace zks
