#pragma once

#include <QString>
#include <QtGlobal>

#include <array>
#include <optional>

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

/// One chart kind: its code, whether it is drawn with depth, the spreadsheet chart it becomes, and its name, which
/// the batch command takes beside the code and lists in its help.
struct ChartKindInfo
{
    qint32 code;
    bool threeD;
    SheetChartKind sheet;
    const char* name;
};

/// Every chart kind, in the order of the window's kind picker ("类型"): its entry n is kind n + 1 here.
constexpr std::array<ChartKindInfo, 12> chartKinds = {{
    {ChartKind::Bar2d, false, SheetChartKind::Column, "bar2d"},
    {ChartKind::Bar3d, true, SheetChartKind::Column, "bar3d"},
    {ChartKind::Line2d, false, SheetChartKind::Line, "line2d"},
    {ChartKind::Line3d, true, SheetChartKind::Line, "line3d"},
    {ChartKind::Pie2d, false, SheetChartKind::Pie, "pie2d"},
    {ChartKind::Area2d, false, SheetChartKind::Area, "area2d"},
    {ChartKind::Area3d, true, SheetChartKind::Area, "area3d"},
    {ChartKind::Step2d, false, SheetChartKind::Line, "step2d"},
    {ChartKind::Step3d, true, SheetChartKind::Line, "step3d"},
    {ChartKind::Combination2d, false, SheetChartKind::Column, "combination2d"},
    {ChartKind::Combination3d, true, SheetChartKind::Column, "combination3d"},
    {ChartKind::XYScatter2d, false, SheetChartKind::Scatter, "scatter2d"},
}};

/// The kind of a row of the window's kind picker; the picker's last entry, the scatter, also for a row it does not
/// hold.
qint32 chartKindOfPickerRow(qint32 row);
/// The row of the window's kind picker that shows a kind; -1 for a code that names no kind.
qint32 pickerRowOfChartKind(qint32 code);

/// The entry of a kind code; nullptr for a code that names no kind.
const ChartKindInfo* chartKindInfo(qint32 code);

/// "bar2d (1), bar3d (0), ...": every kind by its name and code, in the order of the window's kind picker, for a
/// command's help.
QString chartKindList();

/// The kind a command line names, by its name ("pie2d", in any case) or by its code ("14"); nullopt for a text that
/// names no kind.
std::optional<qint32> chartKindNamed(const QString& text);

} // namespace zks
