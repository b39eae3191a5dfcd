/*
 * Adds a chart whose series hold sheet names and cell ranges, while the numbers stay in the
 * sheets. insertCrossChart() picks the sheet to plot; for shares, writeShareSheet() makes it
 * first, in the layout of the cross table, so that one set of ranges fits both. A pie is one
 * series over the totals row, and the other kinds get one series for each second-level value. The
 * chart is placed last, when its series and titles are set.
 */
#include "exports/xlsxchart.h"

#include "exports/xlsxexport.h"

#include <optional>
#include <vector>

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

/// Each group's shares on a sheet of their own, laid out as the cross table, so that the chart can plot them.
Result<lxw_worksheet*> writeShareSheet(Workbook& book, const ResultsDocument& results)
{
    const ExportTable& table = results.table;
    const ExportTexts& texts = results.texts;
    const Result<lxw_worksheet*> added = book.addSheet(texts.shareOfGroup, QStringLiteral("Shares"));
    if (!added)
        return added.failure();
    lxw_worksheet* sheet = *added;
    lxw_format* heading = workbook_add_format(book.book());
    format_set_bold(heading);
    lxw_format* percent = workbook_add_format(book.book());
    format_set_num_format(percent, "0.00%");
    const QStringList& groups = table.groups();
    const QStringList& values = table.values();
    // The writes are all made and their results gathered; the first failure is returned before the
    // widths are set.
    QList<Result<void>> writes;
    writes << book.text(sheet, 0, 0, texts.firstLevel + QStringLiteral(" \\ ") + texts.secondLevel, heading);
    for (qsizetype v = 0; v < values.size(); ++v)
        writes << book.text(sheet, 0, lxw_col_t(v + 1), values.at(v), heading);
    for (qsizetype g = 0; g < groups.size(); ++g) {
        const auto r = lxw_row_t(1 + g);
        // A group with a total of 0 gets shares of 0 instead of a division by zero. A count of 3
        // in a total of 12 is stored as 0.25 and shown as 25.00%.
        const qint64 total = table.groupTotal(groups.at(g));
        writes << book.text(sheet, r, 0, groups.at(g));
        for (qsizetype v = 0; v < values.size(); ++v)
            writes << book.number(sheet, r, lxw_col_t(v + 1),
                                  total > 0 ? double(table.count(groups.at(g), values.at(v))) / double(total) : 0.0,
                                  percent);
    }
    for (const Result<void>& r : writes)
        if (!r)
            return r.failure();
    book.fitColumns(sheet, 2, 80);
    worksheet_freeze_panes(sheet, 1, 1);
    return sheet;
}

lxw_color_t sheetColour(const QColor& colour)
{
    // rgb() carries the alpha in its top byte, which the library's colour does not have:
    // 0xFF336699 becomes 0x336699.
    return lxw_color_t(colour.rgb() & 0xFFFFFF);
}

} // namespace

Result<void> insertCrossChart(Workbook& book, const QString& path, lxw_worksheet* cross, const ResultsDocument& results,
                              lxw_row_t totalRow)
{
    const SheetChartStyle& style = results.chart;
    const QStringList& groups = results.table.groups();
    const QStringList& values = results.table.values();
    const SheetChartKind kind = sheetChartKindFor(results.chartKind);
    // A pie shows the totals of the second-level values, which have no share of a group.
    const bool shares = style.shares && kind != SheetChartKind::Pie;
    lxw_worksheet* plotted = cross;
    if (shares) {
        const Result<lxw_worksheet*> shareSheet = writeShareSheet(book, results);
        if (!shareSheet)
            return shareSheet.failure();
        plotted = *shareSheet;
    }
    lxw_chart* chart = workbook_add_chart(book.book(), uint8_t(chartType(kind)));
    if (!chart)
        return fail(path, QStringLiteral("the chart cannot be made"));
    const char* crossName = book.nameOf(cross);
    const char* plottedName = book.nameOf(plotted);
    // Row 0 and column 0 are headings, so with 3 groups the data rows are 1 to 3. The caller must
    // pass at least one group and one value, or the ranges would end before they begin.
    const auto lastGroupRow = lxw_row_t(groups.size());
    const auto lastValueCol = lxw_col_t(values.size());
    // Gives no colour when the style lists fewer colours than there are values, or an invalid one;
    // the library then picks its own.
    const auto colourOf = [&](qsizetype v) -> std::optional<lxw_color_t> {
        if (v < style.colours.size() && style.colours.at(v).isValid())
            return sheetColour(style.colours.at(v));
        return std::nullopt;
    };
    QList<lxw_chart_series*> series;
    if (kind == SheetChartKind::Pie) {
        lxw_chart_series* s = chart_add_series(chart, nullptr, nullptr);
        series << s;
        if (s) {
            chart_series_set_categories(s, crossName, 0, 1, 0, lastValueCol);
            // The range stops before the grand total in the next column, which would otherwise
            // become a slice of its own.
            chart_series_set_values(s, crossName, totalRow, 1, totalRow, lastValueCol);
            chart_series_set_name_range(s, crossName, totalRow, 0);
            // A slice each in its value's colour; the library copies the points and their fills.
            std::vector<lxw_chart_fill> fills(size_t(values.size()));
            // Both vectors have their full size from the start, because points keeps addresses in
            // fills and pointers keeps addresses in points; growing either would leave those
            // dangling.
            std::vector<lxw_chart_point> points(size_t(values.size()));
            std::vector<lxw_chart_point*> pointers;
            for (qsizetype v = 0; v < values.size(); ++v) {
                const auto colour = colourOf(v);
                fills[size_t(v)].color = colour.value_or(0);
                points[size_t(v)].fill = colour ? &fills[size_t(v)] : nullptr;
                pointers.push_back(&points[size_t(v)]);
            }
            // The library reads the points up to a null pointer.
            pointers.push_back(nullptr);
            if (Result<void> r = book.check(chart_series_set_points(s, pointers.data()), "chart colours"); !r)
                return r;
        }
    } else {
        for (qsizetype v = 0; v < values.size(); ++v) {
            lxw_chart_series* s = chart_add_series(chart, nullptr, nullptr);
            series << s;
            // The null stays in series, and the test after both branches turns it into a failure.
            if (!s)
                break;
            const auto col = lxw_col_t(v + 1);
            chart_series_set_categories(s, plottedName, 1, 0, lastGroupRow, 0);
            chart_series_set_values(s, plottedName, 1, col, lastGroupRow, col);
            chart_series_set_name_range(s, plottedName, 0, col);
            if (const auto colour = colourOf(v)) {
                lxw_chart_fill fill = {};
                fill.color = *colour;
                lxw_chart_line line = {};
                line.color = *colour;
                line.width = 2.25;
                // The colour of a line chart belongs to its line and not to a fill; a scatter
                // chart needs its markers coloured as well.
                if (kind == SheetChartKind::Line) {
                    chart_series_set_line(s, &line);
                } else {
                    chart_series_set_fill(s, &fill);
                    if (kind == SheetChartKind::Scatter) {
                        chart_series_set_marker_type(s, LXW_CHART_MARKER_CIRCLE);
                        chart_series_set_marker_fill(s, &fill);
                    }
                }
            }
        }
        // A pie has no axes, so they are set in this branch only.
        chart_axis_set_name(chart->x_axis, book.utf8(results.texts.firstLevel));
        if (!style.valueTitle.isEmpty())
            chart_axis_set_name(chart->y_axis, book.utf8(style.valueTitle));
        if (shares) {
            chart_axis_set_num_format(chart->y_axis, "0%");
            chart_axis_set_min(chart->y_axis, 0);
        }
    }
    if (series.contains(nullptr))
        return fail(path, QStringLiteral("a series of the chart cannot be made"));
    const QString& title = results.texts.title;
    // The date only goes with a title; without one no title is set, even when there is a date.
    const QString dated = style.date.isEmpty() || title.isEmpty() ? title : title + QStringLiteral(" ") + style.date;
    if (!dated.isEmpty())
        chart_title_set_name(chart, book.utf8(dated));
    lxw_chart_options place = {};
    place.x_scale = 1.5;
    place.y_scale = 1.5;
    // One row stays empty between table and chart: with 3 groups the totals are in row 4, counted
    // from 0, and the chart starts in row 6.
    return book.check(worksheet_insert_chart_opt(cross, totalRow + 2, 0, chart, &place), "chart");
}

} // namespace zks
