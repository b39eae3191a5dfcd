/*
 * Turns one set of results into a workbook: a flat list of the cells, split over as many sheets as
 * it needs, then a cross table with a chart under it. One Workbook object is passed through every
 * step and carries the sheets and formats. A failure returns before close(), so the final result
 * comes from close() only when all writes succeeded.
 */
#include "exports/xlsxexport.h"

#include "exports/workbookparts.h"
#include "exports/xlsxchart.h"

#include <algorithm>

namespace zks {

SheetChartKind sheetChartKindFor(qint32 chartKind)
{
    const ChartKindInfo* kind = chartKindInfo(chartKind);
    return kind ? kind->sheet : SheetChartKind::Column;
}

namespace {

/// The most columns a sheet holds.
constexpr qint64 SheetColumnMax = 16384;
// The fit check in writeXlsx() relies on this number, so the build stops if the library's limit
// differs.
static_assert(SheetColumnMax == LXW_COL_MAX, "a sheet's columns are the workbook library's");

// Adds the number of sheets made to `*sheets`, which the caller sets to 0 first. The outer loop
// tests at its end, so a table without cells still gives one sheet with headings.
Result<void> writeFlatSheets(Workbook& book, const ResultsDocument& results, qint64 sheetRows, lxw_format* heading,
                             lxw_format* percent, int* sheets)
{
    const ExportTable& table = results.table;
    const QStringList headings = results.texts.headings();
    // A filtered run's sheet says so in its first row, so that its rows are not taken for the whole stock.
    const QString& filters = results.texts.filters;
    // The row of the headings: 0, or 1 under the filter line.
    const lxw_row_t top = filters.isEmpty() ? 0 : 1;
    // With `sheetRows` 10 and a filter line, 10 - 1 - 1 leaves 8 cells a sheet, in rows 2 to 9.
    // With 0 here the outer loop would never advance, hence at least 1.
    const qint64 perSheet = std::max<qint64>(1, sheetRows - 1 - top);
    // Kept outside the loop, so that a further sheet goes on where the one before it stopped.
    qsizetype next = 0;
    do {
        const Result<lxw_worksheet*> flat = book.addSheet(results.texts.flatSheet, QStringLiteral("Data"));
        if (!flat)
            return flat.failure();
        ++*sheets;
        if (top > 0)
            if (Result<void> r = book.line(*flat, 0, 0, filters); !r)
                return r;
        for (int c = 0; c < headings.size(); ++c)
            if (Result<void> r = book.text(*flat, top, lxw_col_t(c), headings.at(c), heading); !r)
                return r;
        lxw_row_t row = top + 1;
        for (; next < table.cells().size() && row <= perSheet + top; ++next, ++row) {
            const ExportCell& cell = table.cells().at(next);
            // The braced list makes all six writes before the first result is looked at; the
            // earliest failure in column order is returned.
            for (Result<void> r : {book.text(*flat, row, 0, cell.group), book.text(*flat, row, 1, cell.value),
                                   book.number(*flat, row, 2, double(cell.count)),
                                   book.number(*flat, row, 3, double(table.groupTotal(cell.group))),
                                   book.number(*flat, row, 4, table.shareOfGroup(cell), percent),
                                   book.number(*flat, row, 5, table.shareOfTotal(cell), percent)})
                if (!r)
                    return r;
            // The seventh column is written only when it has a heading text; a negative cumulative
            // count goes out as 0.
            if (!results.texts.cumulative.isEmpty())
                if (Result<void> r = book.number(*flat, row, 6, double(qMax<qint64>(0, cell.cumulative))); !r)
                    return r;
        }
        // Room for the filter button beside each heading.
        for (int c = 0; c < headings.size(); ++c)
            worksheet_set_column(
                *flat, lxw_col_t(c), lxw_col_t(c),
                std::min(std::max(book.columnWidth(*flat, lxw_col_t(c)) + 2, sheetTextWidth(headings.at(c)) + 4), 80.0),
                nullptr);
        worksheet_freeze_panes(*flat, top + 1, 0);
        // `row` is one past the last cell written. Without cells, `row` - 1 would be the heading
        // row itself, so the range is stretched to one row below it.
        if (Result<void> r = book.check(worksheet_autofilter(*flat, top, 0, std::max<lxw_row_t>(row - 1, top + 1),
                                                             lxw_col_t(headings.size() - 1)),
                                        "autofilter");
            !r)
            return r;
    } while (next < table.cells().size());
    return {};
}

} // namespace

// The fit check counts a heading and a totals line on each side: with `sheetRows` 10, at most 8
// groups pass. It runs before the workbook is opened, and it keeps the column numbers below within
// the library's 16-bit column type.
Result<ExportWarnings> writeXlsx(const QString& path, const ResultsDocument& results, qint64 sheetRows)
{
    const ExportTable& table = results.table;
    const ExportTexts& texts = results.texts;
    const QStringList& groups = table.groups();
    const QStringList& values = table.values();
    // The cross table has a row per group and a column per value, with the headings and totals around them.
    if (qint64(groups.size()) + 2 > sheetRows || qint64(values.size()) + 2 > SheetColumnMax)
        return fail(path, QStringLiteral("the cross table of %1 groups and %2 values does not fit a sheet, which holds "
                                         "%3 groups and %4 values")
                              .arg(groups.size())
                              .arg(values.size())
                              .arg(sheetRows - 2)
                              .arg(SheetColumnMax - 2));
    Workbook book(path);
    if (Result<void> opened = book.open(); !opened)
        return opened.failure();
    lxw_format* heading = workbook_add_format(book.book());
    format_set_bold(heading);
    lxw_format* percent = workbook_add_format(book.book());
    format_set_num_format(percent, "0.00%");
    lxw_format* totalNumber = workbook_add_format(book.book());
    format_set_bold(totalNumber);

    // The flat table, one row per cell.
    int flatSheets = 0;
    if (Result<void> r = writeFlatSheets(book, results, sheetRows, heading, percent, &flatSheets); !r)
        return r.failure();

    // The cross table: groups down, second-level values across, totals at the end of both.
    const Result<lxw_worksheet*> crossSheet = book.addSheet(texts.crossSheet, QStringLiteral("Cross table"));
    if (!crossSheet)
        return crossSheet.failure();
    lxw_worksheet* cross = *crossSheet;
    // With 3 values the counts fill columns 1 to 3 and the totals column 4, as column 0 holds the
    // group names. Rows follow the same plan.
    const auto totalCol = lxw_col_t(values.size() + 1);
    const auto totalRow = lxw_row_t(groups.size() + 1);
    // Results are gathered and looked at after the last write, so a failure does not stop the
    // writes after it; the first one in the list is returned.
    QList<Result<void>> writes;
    writes << book.text(cross, 0, 0, texts.firstLevel + QStringLiteral(" \\ ") + texts.secondLevel, heading);
    for (qsizetype v = 0; v < values.size(); ++v)
        writes << book.text(cross, 0, lxw_col_t(v + 1), values.at(v), heading);
    writes << book.text(cross, 0, totalCol, texts.total, heading);
    for (qsizetype g = 0; g < groups.size(); ++g) {
        const auto r = lxw_row_t(g + 1);
        writes << book.text(cross, r, 0, groups.at(g));
        for (qsizetype v = 0; v < values.size(); ++v)
            writes << book.number(cross, r, lxw_col_t(v + 1), double(table.count(groups.at(g), values.at(v))));
        writes << book.number(cross, r, totalCol, double(table.groupTotal(groups.at(g))), totalNumber);
    }
    writes << book.text(cross, totalRow, 0, texts.total, heading);
    for (qsizetype v = 0; v < values.size(); ++v)
        writes << book.number(cross, totalRow, lxw_col_t(v + 1), double(table.valueTotal(values.at(v))), totalNumber);
    writes << book.number(cross, totalRow, totalCol, double(table.grandTotal()), totalNumber);
    for (const Result<void>& r : writes)
        if (!r)
            return r.failure();
    // Column 0 is left out: it holds names and is fitted below with an upper limit of 80, while
    // these columns have a lower limit of 8.
    for (lxw_col_t c = 1; c <= totalCol; ++c)
        worksheet_set_column(cross, c, c, std::max(8.0, book.columnWidth(cross, c) + 2), nullptr);
    worksheet_set_column(
        cross, 0, 0,
        std::min(std::max(book.columnWidth(cross, 0), sheetTextWidth(texts.firstLevel + texts.secondLevel) + 1) + 2,
                 80.0),
        nullptr);
    worksheet_freeze_panes(cross, 1, 1);

    // The chart of the cross table, under it.
    if (!groups.isEmpty() && !values.isEmpty())
        if (Result<void> r = insertCrossChart(book, path, cross, results, totalRow); !r)
            return r.failure();

    Result<ExportWarnings> written = book.close();
    // A split flat table is no failure. The warning needs a successful close(), since a failed
    // result has no list to add it to.
    if (written && flatSheets > 1)
        written->warnings << QStringLiteral("the %1 cells are on %2 sheets: a sheet holds %3 rows under its headings")
                                 .arg(table.cells().size())
                                 .arg(flatSheets)
                                 .arg(std::max<qint64>(1, sheetRows - 1));
    return written;
}

} // namespace zks
