#pragma once

#include <QString>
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

/// One chart kind: its code, whether it is drawn with depth, the spreadsheet chart it becomes, and its name in
/// the batch command's help.
struct ChartKindInfo
{
    qint32 code;
    bool threeD;
    SheetChartKind sheet;
    const char* name;
};

/// Every chart kind, in the order of the window's kind picker ("类型"): its entry n is kind n + 1 here.
constexpr std::array<ChartKindInfo, 12> chartKinds = {{
    {ChartKind::Bar2d, false, SheetChartKind::Column, "2D bar"},
    {ChartKind::Bar3d, true, SheetChartKind::Column, "3D bar"},
    {ChartKind::Line2d, false, SheetChartKind::Line, "2D line"},
    {ChartKind::Line3d, true, SheetChartKind::Line, "3D line"},
    {ChartKind::Pie2d, false, SheetChartKind::Pie, "2D pie"},
    {ChartKind::Area2d, false, SheetChartKind::Area, "2D area"},
    {ChartKind::Area3d, true, SheetChartKind::Area, "3D area"},
    {ChartKind::Step2d, false, SheetChartKind::Line, "2D step"},
    {ChartKind::Step3d, true, SheetChartKind::Line, "3D step"},
    {ChartKind::Combination2d, false, SheetChartKind::Column, "2D combination"},
    {ChartKind::Combination3d, true, SheetChartKind::Column, "3D combination"},
    {ChartKind::XYScatter2d, false, SheetChartKind::Scatter, "2D XY scatter"},
}};

/// The kind of a row of the window's kind picker; the picker's last entry, the scatter, also for a row it does not
/// hold.
qint32 chartKindOfPickerRow(qint32 row);
/// The row of the window's kind picker that shows a kind; -1 for a code that names no kind.
qint32 pickerRowOfChartKind(qint32 code);

/// The entry of a kind code; nullptr for a code that names no kind.
const ChartKindInfo* chartKindInfo(qint32 code);

/// "0 3D bar, 1 2D bar, ...": every kind by code, for a command's help.
QString chartKindList();

} // namespace zks
