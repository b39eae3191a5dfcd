#include "exports/xlsxexport.h"

#include "exports/workbookparts.h"

namespace zks {
namespace {

lxw_chart_type chartType(SheetChartKind kind)
{
    switch (kind) {
    case SheetChartKind::Line:
        return LXW_CHART_LINE;
    case SheetChartKind::Area:
        return LXW_CHART_AREA;
    case SheetChartKind::Pie:
        return LXW_CHART_PIE;
    case SheetChartKind::Scatter:
        return LXW_CHART_SCATTER;
    case SheetChartKind::Column:
        break;
    }
    return LXW_CHART_COLUMN;
}

} // namespace

SheetChartKind sheetChartKindFor(qint32 chartKind)
{
    const ChartKindInfo* kind = chartKindInfo(chartKind);
    return kind ? kind->sheet : SheetChartKind::Column;
}

bool writeXlsx(const QString& path, const ExportTable& table, const ExportTexts& texts, qint32 chartKind,
               QString* error)
{
    Utf8Texts utf8;
    lxw_workbook* book = newWorkbook(path, error);
    if (!book)
        return false;
    lxw_format* heading = workbook_add_format(book);
    format_set_bold(heading);
    lxw_format* percent = workbook_add_format(book);
    format_set_num_format(percent, "0.00%");
    lxw_format* totalNumber = workbook_add_format(book);
    format_set_bold(totalNumber);

    // The flat table, one row per cell.
    const QString flatName = sheetName(texts.flatSheet, QStringLiteral("Data"));
    QString crossName = sheetName(texts.crossSheet, QStringLiteral("Cross table"));
    if (crossName.compare(flatName, Qt::CaseInsensitive) == 0)
        crossName = QStringLiteral("Cross table");
    lxw_worksheet* flat = workbook_add_worksheet(book, utf8(flatName));
    const QStringList headings = texts.headings();
    QList<double> widths;
    for (int c = 0; c < headings.size(); ++c) {
        worksheet_write_string(flat, 0, lxw_col_t(c), utf8(headings.at(c)), heading);
        widths << sheetTextWidth(headings.at(c)) + 4; // room for the filter button
    }
    lxw_row_t row = 1;
    for (const ExportCell& cell : table.cells()) {
        worksheet_write_string(flat, row, 0, utf8(cell.group), nullptr);
        worksheet_write_string(flat, row, 1, utf8(cell.value), nullptr);
        worksheet_write_number(flat, row, 2, double(cell.count), nullptr);
        worksheet_write_number(flat, row, 3, double(table.groupTotal(cell.group)), nullptr);
        worksheet_write_number(flat, row, 4, table.shareOfGroup(cell), percent);
        worksheet_write_number(flat, row, 5, table.shareOfTotal(cell), percent);
        widths[0] = qMax(widths[0], sheetTextWidth(cell.group) + 2);
        widths[1] = qMax(widths[1], sheetTextWidth(cell.value) + 2);
        ++row;
    }
    for (int c = 0; c < widths.size(); ++c)
        worksheet_set_column(flat, lxw_col_t(c), lxw_col_t(c), qMin(widths.at(c), 80.0), nullptr);
    worksheet_freeze_panes(flat, 1, 0);
    worksheet_autofilter(flat, 0, 0, qMax<lxw_row_t>(row - 1, 1), lxw_col_t(headings.size() - 1));

    // The cross table: groups down, second-level values across, totals at the end of both.
    lxw_worksheet* cross = workbook_add_worksheet(book, utf8(crossName));
    const QStringList& groups = table.groups();
    const QStringList& values = table.values();
    const auto lastValueCol = lxw_col_t(values.size());
    const auto totalCol = lxw_col_t(values.size() + 1);
    const auto totalRow = lxw_row_t(groups.size() + 1);
    worksheet_write_string(cross, 0, 0, utf8(texts.firstLevel + QStringLiteral(" \\ ") + texts.secondLevel), heading);
    double firstWidth = sheetTextWidth(texts.firstLevel + texts.secondLevel) + 3;
    for (qsizetype v = 0; v < values.size(); ++v) {
        worksheet_write_string(cross, 0, lxw_col_t(v + 1), utf8(values.at(v)), heading);
        worksheet_set_column(cross, lxw_col_t(v + 1), lxw_col_t(v + 1), qMax(8.0, sheetTextWidth(values.at(v)) + 2),
                             nullptr);
    }
    worksheet_write_string(cross, 0, totalCol, utf8(texts.total), heading);
    worksheet_set_column(cross, totalCol, totalCol, qMax(8.0, sheetTextWidth(texts.total) + 2), nullptr);
    for (qsizetype g = 0; g < groups.size(); ++g) {
        const auto r = lxw_row_t(g + 1);
        worksheet_write_string(cross, r, 0, utf8(groups.at(g)), nullptr);
        firstWidth = qMax(firstWidth, sheetTextWidth(groups.at(g)) + 2);
        for (qsizetype v = 0; v < values.size(); ++v)
            worksheet_write_number(cross, r, lxw_col_t(v + 1), double(table.count(groups.at(g), values.at(v))),
                                   nullptr);
        worksheet_write_number(cross, r, totalCol, double(table.groupTotal(groups.at(g))), totalNumber);
    }
    worksheet_write_string(cross, totalRow, 0, utf8(texts.total), heading);
    for (qsizetype v = 0; v < values.size(); ++v)
        worksheet_write_number(cross, totalRow, lxw_col_t(v + 1), double(table.valueTotal(values.at(v))), totalNumber);
    worksheet_write_number(cross, totalRow, totalCol, double(table.grandTotal()), totalNumber);
    worksheet_set_column(cross, 0, 0, qMin(firstWidth, 80.0), nullptr);
    worksheet_freeze_panes(cross, 1, 1);

    // The chart of the cross table, under it.
    if (!groups.isEmpty() && !values.isEmpty()) {
        const SheetChartKind kind = sheetChartKindFor(chartKind);
        lxw_chart* chart = workbook_add_chart(book, uint8_t(chartType(kind)));
        const char* sheet = utf8(crossName);
        const auto lastGroupRow = lxw_row_t(groups.size());
        // A pie shows one series: the totals of the second-level values.
        if (kind == SheetChartKind::Pie) {
            lxw_chart_series* series = chart_add_series(chart, nullptr, nullptr);
            chart_series_set_categories(series, sheet, 0, 1, 0, lastValueCol);
            chart_series_set_values(series, sheet, totalRow, 1, totalRow, lastValueCol);
            chart_series_set_name_range(series, sheet, totalRow, 0);
        } else {
            for (qsizetype v = 0; v < values.size(); ++v) {
                lxw_chart_series* series = chart_add_series(chart, nullptr, nullptr);
                const auto col = lxw_col_t(v + 1);
                chart_series_set_categories(series, sheet, 1, 0, lastGroupRow, 0);
                chart_series_set_values(series, sheet, 1, col, lastGroupRow, col);
                chart_series_set_name_range(series, sheet, 0, col);
            }
        }
        if (!texts.title.isEmpty())
            chart_title_set_name(chart, utf8(texts.title));
        lxw_chart_options place = {};
        place.x_scale = 1.5;
        place.y_scale = 1.5;
        worksheet_insert_chart_opt(cross, totalRow + 2, 0, chart, &place);
    }

    return closeWorkbook(book, error);
}

} // namespace zks
