#pragma once

#include <QtGlobal>

#include <array>

namespace zks {

/// Codes of the chart kinds, as the chart command and the kind menu pass them.
namespace ChartKind {
constexpr qint32 Bar3d = 0;
constexpr qint32 Bar2d = 1;
constexpr qint32 Line3d = 2;
constexpr qint32 Line2d = 3;
constexpr qint32 Area3d = 4;
constexpr qint32 Area2d = 5;
constexpr qint32 Step3d = 6;
constexpr qint32 Step2d = 7;
constexpr qint32 Combination3d = 8;
constexpr qint32 Combination2d = 9;
constexpr qint32 Pie2d = 14;
constexpr qint32 XYScatter2d = 16;

/// True for the twelve codes of the kinds table.
bool isKnown(qint32 code);
/// True for the kinds drawn with depth.
bool isThreeD(qint32 code);
} // namespace ChartKind

/// The spreadsheet chart that comes closest to a chart kind: a spreadsheet's own charts have no depth, and
/// combinations of bars and lines become columns, steps lines.
enum class SheetChartKind { Column, Line, Area, Pie, Scatter };

/// One chart kind: its code, whether it is drawn with depth, and the spreadsheet chart it becomes.
struct ChartKindInfo
{
    qint32 code;
    bool threeD;
    SheetChartKind sheet;
};

/// Every chart kind, in the order of the window's kind picker ("类型"): its entry n is kind n + 1 here.
constexpr std::array<ChartKindInfo, 12> chartKinds = {{
    {ChartKind::Bar2d, false, SheetChartKind::Column},
    {ChartKind::Bar3d, true, SheetChartKind::Column},
    {ChartKind::Line2d, false, SheetChartKind::Line},
    {ChartKind::Line3d, true, SheetChartKind::Line},
    {ChartKind::Pie2d, false, SheetChartKind::Pie},
    {ChartKind::Area2d, false, SheetChartKind::Area},
    {ChartKind::Area3d, true, SheetChartKind::Area},
    {ChartKind::Step2d, false, SheetChartKind::Line},
    {ChartKind::Step3d, true, SheetChartKind::Line},
    {ChartKind::Combination2d, false, SheetChartKind::Column},
    {ChartKind::Combination3d, true, SheetChartKind::Column},
    {ChartKind::XYScatter2d, false, SheetChartKind::Scatter},
}};

/// The entry of a kind code; nullptr for a code that names no kind.
const ChartKindInfo* chartKindInfo(qint32 code);

} // namespace zks
