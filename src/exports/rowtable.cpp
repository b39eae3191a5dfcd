/*
 * Turns tables of text into CSV, tab-separated text or a workbook. The workbook path pulls batches
 * from a callback and passes row after row to ListSheets, which starts a further sheet when one is
 * full and closes off the old one first. Order matters: the workbook is opened before ListSheets
 * makes its format, finish() follows the last row, and close() comes after that. A table already
 * in memory takes the same path as one single batch.
 */
#include "exports/rowtable.h"

#include "exports/csvformat.h"
#include "exports/wholefile.h"
#include "exports/workbookparts.h"

#include <algorithm>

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
        // The field is taken by value because it is edited; a CR LF pair turns into two spaces,
        // one for each character.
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

namespace {

/// One sheet of a list after another, each under the headings, its rows written as they come.
class ListSheets final
{
public:
    // One row goes to the headings, so 1048576 leaves 1048575 for data. The lower bound of 1 keeps
    // a sheetRows of 0 or 1 from giving sheets that can take no row.
    ListSheets(Workbook& book, const QString& title, const QStringList& headings, qint64 sheetRows)
        : m_book(book), m_title(title), m_headings(headings), m_perSheet(std::max<qint64>(1, sheetRows - 1))
    {
        m_heading = workbook_add_format(book.book());
        format_set_bold(m_heading);
    }

    Result<void> add(const QStringList& row)
    {
        // Data starts at row 1, so m_row equals m_perSheet on the last row that fits. With
        // sheetRows 3, rows 1 and 2 are filled and the third text row finds m_row at 3, above 2,
        // and opens a new sheet.
        if (!m_sheet || m_row > m_perSheet) {
            if (Result<void> r = endSheet(); !r)
                return r;
            if (Result<void> r = beginSheet(); !r)
                return r;
        }
        for (qsizetype c = 0; c < row.size(); ++c)
            if (Result<void> written = m_book.text(m_sheet, lxw_row_t(m_row), lxw_col_t(c), row.at(c)); !written)
                return written;
        ++m_row;
        ++m_rows;
        return {};
    }

    /// Ends the last sheet; a list without rows still gets its sheet of headings.
    Result<void> finish()
    {
        if (!m_sheet)
            if (Result<void> r = beginSheet(); !r)
                return r;
        return endSheet();
    }

    int sheets() const { return m_sheets; }
    qint64 rows() const { return m_rows; }
    qint64 perSheet() const { return m_perSheet; }

private:
    Result<void> beginSheet()
    {
        // The same title is passed for each sheet; addSheet() keeps the names apart by adding "
        // (2)", " (3)" and so on.
        const Result<lxw_worksheet*> sheet = m_book.addSheet(m_title, QStringLiteral("Sheet1"));
        if (!sheet)
            return sheet.failure();
        m_sheet = *sheet;
        ++m_sheets;
        // The headings must be written before the data, as the workbook refuses a cell of an
        // earlier row once a later one is begun.
        for (qsizetype c = 0; c < m_headings.size(); ++c)
            if (Result<void> r = m_book.text(m_sheet, 0, lxw_col_t(c), m_headings.at(c), m_heading); !r)
                return r;
        m_row = 1;
        return {};
    }

    /// The widths, the frozen headings and the autofilter are kept by the library until the close, so they may
    /// follow the rows.
    Result<void> endSheet()
    {
        // The first add() arrives here before there is a sheet to end.
        if (!m_sheet)
            return {};
        m_book.fitColumns(m_sheet, 2, 60);
        worksheet_freeze_panes(m_sheet, 1, 0);
        // Without headings the last column would be -1. After five rows m_row is 6 and the filter
        // ends at row 5; with no rows it still reaches row 1, below the headings.
        if (!m_headings.isEmpty())
            return m_book.check(worksheet_autofilter(m_sheet, 0, 0, std::max<lxw_row_t>(lxw_row_t(m_row - 1), 1),
                                                     lxw_col_t(m_headings.size() - 1)),
                                "autofilter");
        return {};
    }

    Workbook& m_book;
    // Title and headings are references, so the caller's strings must outlive this object.
    const QString& m_title;
    const QStringList& m_headings;
    const qint64 m_perSheet;
    lxw_format* m_heading = nullptr;
    lxw_worksheet* m_sheet = nullptr;
    qint64 m_row = 0; ///< the next row of the sheet
    qint64 m_rows = 0;
    int m_sheets = 0;
};

} // namespace

Result<ExportWarnings> writeRowBatchesXlsx(const QString& path, const QString& title, const QStringList& headings,
                                           const RowBatches& next, qint64 sheetRows)
{
    Workbook book(path);
    if (Result<void> opened = book.open(); !opened)
        return opened.failure();
    ListSheets sheets(book, title, headings, sheetRows);
    // A failure or an exception from next() leaves before close(); the Workbook's destructor then
    // frees the book and its WholeFile removes the temporary file.
    for (QList<QStringList> batch = next(); !batch.isEmpty(); batch = next())
        for (const QStringList& row : std::as_const(batch))
            if (Result<void> added = sheets.add(row); !added)
                return added.failure();
    if (Result<void> finished = sheets.finish(); !finished)
        return finished.failure();
    Result<ExportWarnings> written = book.close();
    // Five rows with sheetRows 3 give three sheets of at most 2 rows, and so this warning.
    if (written && sheets.sheets() > 1)
        written->warnings << QStringLiteral("the %1 rows are on %2 sheets: a sheet holds %3 rows under its headings")
                                 .arg(sheets.rows())
                                 .arg(sheets.sheets())
                                 .arg(sheets.perSheet());
    return written;
}

Result<ExportWarnings> writeRowTableXlsx(const QString& path, const RowTable& table, qint64 sheetRows)
{
    // The second call has to return an empty batch, or the reading loop would write the same rows
    // without end.
    bool given = false;
    return writeRowBatchesXlsx(
        path, table.title, table.headings,
        [&] {
            if (given)
                return QList<QStringList>();
            given = true;
            return table.rows;
        },
        sheetRows);
}

} // namespace zks
