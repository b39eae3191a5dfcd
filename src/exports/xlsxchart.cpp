#include "exports/xlsxchart.h"

#include "exports/workbookparts.h"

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

lxw_color_t sheetColour(const QColor& colour)
{
    return lxw_color_t(colour.rgb() & 0xFFFFFF);
}

/// Each group's shares on a sheet of their own, laid out as the cross table, so that the chart can plot them.
lxw_worksheet* writeShareSheet(lxw_workbook* book, const QString& name, const ExportTable& table,
                               const ExportTexts& texts, Utf8Texts& utf8)
{
    lxw_worksheet* sheet = workbook_add_worksheet(book, utf8(name));
    lxw_format* heading = workbook_add_format(book);
    format_set_bold(heading);
    lxw_format* percent = workbook_add_format(book);
    format_set_num_format(percent, "0.00%");
    const QStringList& groups = table.groups();
    const QStringList& values = table.values();
    worksheet_write_string(sheet, 0, 0, utf8(texts.firstLevel + QStringLiteral(" \\ ") + texts.secondLevel), heading);
    for (qsizetype v = 0; v < values.size(); ++v)
        worksheet_write_string(sheet, 0, lxw_col_t(v + 1), utf8(values.at(v)), heading);
    for (qsizetype g = 0; g < groups.size(); ++g) {
        const auto r = lxw_row_t(1 + g);
        const qint64 total = table.groupTotal(groups.at(g));
        worksheet_write_string(sheet, r, 0, utf8(groups.at(g)), nullptr);
        for (qsizetype v = 0; v < values.size(); ++v)
            worksheet_write_number(sheet, r, lxw_col_t(v + 1),
                                   total > 0 ? double(table.count(groups.at(g), values.at(v))) / double(total) : 0.0,
                                   percent);
    }
    worksheet_freeze_panes(sheet, 1, 1);
    return sheet;
}

} // namespace

void insertCrossChart(lxw_workbook* book, lxw_worksheet* cross, const QString& crossName, const ExportTable& table,
                      const ExportTexts& texts, const SheetChartStyle& style, lxw_row_t totalRow, Utf8Texts& utf8)
{
    const QStringList& groups = table.groups();
    const QStringList& values = table.values();
    const SheetChartKind kind = sheetChartKindFor(style.kind);
    const bool shares = style.shares && kind != SheetChartKind::Pie;
    QString shareName = sheetName(texts.shareOfGroup, QStringLiteral("Shares"));
    if (shareName.compare(crossName, Qt::CaseInsensitive) == 0)
        shareName = QStringLiteral("Shares");
    if (shares)
        writeShareSheet(book, shareName, table, texts, utf8);
    const auto lastRow = lxw_row_t(groups.size());
    const auto lastValueCol = lxw_col_t(values.size());
    lxw_chart* chart = workbook_add_chart(book, uint8_t(chartType(kind)));
    const char* sheet = utf8(crossName);
    const char* plotted = utf8(shares ? shareName : crossName);
    const auto colourOf = [&](qsizetype v) -> std::optional<lxw_color_t> {
        if (v < style.colours.size() && style.colours.at(v).isValid())
            return sheetColour(style.colours.at(v));
        return std::nullopt;
    };
    if (kind == SheetChartKind::Pie) {
        // A pie shows one series: the totals of the second-level values, a slice each in its colour.
        lxw_chart_series* series = chart_add_series(chart, nullptr, nullptr);
        chart_series_set_categories(series, sheet, 0, 1, 0, lastValueCol);
        chart_series_set_values(series, sheet, totalRow, 1, totalRow, lastValueCol);
        chart_series_set_name_range(series, sheet, totalRow, 0);
        // The library copies the points and their fills.
        std::vector<lxw_chart_fill> fill(size_t(values.size()));
        std::vector<lxw_chart_point> points(size_t(values.size()));
        std::vector<lxw_chart_point*> pointers;
        for (qsizetype v = 0; v < values.size(); ++v) {
            const auto colour = colourOf(v);
            fill[size_t(v)].color = colour.value_or(0);
            fill[size_t(v)].none = 0;
            points[size_t(v)].fill = colour ? &fill[size_t(v)] : nullptr;
            pointers.push_back(&points[size_t(v)]);
        }
        pointers.push_back(nullptr);
        chart_series_set_points(series, pointers.data());
    } else {
        for (qsizetype v = 0; v < values.size(); ++v) {
            lxw_chart_series* series = chart_add_series(chart, nullptr, nullptr);
            const auto col = lxw_col_t(v + 1);
            chart_series_set_categories(series, plotted, 1, 0, lastRow, 0);
            chart_series_set_values(series, plotted, 1, col, lastRow, col);
            chart_series_set_name_range(series, plotted, 0, col);
            if (const auto colour = colourOf(v)) {
                lxw_chart_fill fill = {};
                fill.color = *colour;
                lxw_chart_line line = {};
                line.color = *colour;
                line.width = 2.25;
                if (kind == SheetChartKind::Line)
                    chart_series_set_line(series, &line);
                else
                    chart_series_set_fill(series, &fill);
                if (kind == SheetChartKind::Scatter) {
                    chart_series_set_marker_type(series, LXW_CHART_MARKER_CIRCLE);
                    chart_series_set_marker_fill(series, &fill);
                }
            }
        }
        chart_axis_set_name(chart->x_axis, utf8(texts.firstLevel));
        if (!style.valueTitle.isEmpty())
            chart_axis_set_name(chart->y_axis, utf8(style.valueTitle));
        if (shares) {
            chart_axis_set_num_format(chart->y_axis, "0%");
            chart_axis_set_min(chart->y_axis, 0);
        }
    }
    const QString title =
        style.date.isEmpty() || texts.title.isEmpty() ? texts.title : texts.title + QStringLiteral(" ") + style.date;
    if (!title.isEmpty())
        chart_title_set_name(chart, utf8(title));
    lxw_chart_options place = {};
    place.x_scale = 1.5;
    place.y_scale = 1.5;
    worksheet_insert_chart_opt(cross, totalRow + 2, 0, chart, &place);
}

} // namespace zks
