#include "exports/rowtable.h"

#include "exports/csvformat.h"
#include "exports/wholefile.h"
#include "exports/workbookparts.h"

namespace zks {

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

bool writeRowTableCsv(const QString& path, const RowTable& table, QString* error)
{
    return writeWholeFile(path, rowTableCsv(table), error);
}

bool writeRowTableXlsx(const QString& path, const RowTable& table, QString* error)
{
    Utf8Texts utf8;
    lxw_workbook* book = newWorkbook(path, error);
    if (!book)
        return false;
    lxw_format* heading = workbook_add_format(book);
    format_set_bold(heading);
    lxw_worksheet* sheet = workbook_add_worksheet(book, utf8(sheetName(table.title, QStringLiteral("Sheet1"))));
    QList<double> widths;
    for (qsizetype c = 0; c < table.headings.size(); ++c) {
        worksheet_write_string(sheet, 0, lxw_col_t(c), utf8(table.headings.at(c)), heading);
        widths << sheetTextWidth(table.headings.at(c)) + 2;
    }
    lxw_row_t row = 1;
    for (const QStringList& r : table.rows) {
        for (qsizetype c = 0; c < r.size(); ++c) {
            worksheet_write_string(sheet, row, lxw_col_t(c), utf8(r.at(c)), nullptr);
            if (c < widths.size())
                widths[c] = qMax(widths.at(c), sheetTextWidth(r.at(c)) + 2);
        }
        ++row;
    }
    for (qsizetype c = 0; c < widths.size(); ++c)
        worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), qMin(widths.at(c), 60.0), nullptr);
    worksheet_freeze_panes(sheet, 1, 0);
    if (!table.headings.isEmpty())
        worksheet_autofilter(sheet, 0, 0, qMax<lxw_row_t>(row - 1, 1), lxw_col_t(table.headings.size() - 1));
    return closeWorkbook(book, error);
}

} // namespace zks
