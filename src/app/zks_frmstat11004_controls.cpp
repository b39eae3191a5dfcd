/*
 * Describes the controls of the statistics window as two constant tables, one for the designed
 * area and one for the strip below it. Each table is built on the first call of its function and
 * handed out by reference from then on. A row names its parent by text, so a frame's row has to
 * come before the rows that sit in it and its name has to match theirs exactly. The second table
 * starts at the designed client height, so its frames follow the first table's area without moving
 * anything there.
 */
#include "app/zks_frmstat11004_controls.h"

namespace zks {

// The list lives in a function-local static, so the reference stays valid after the call and
// repeated calls return the same rows.
const QList<DesignedControl>& designedControls()
{
    using K = ControlKind;
    // The empty parent name marks a control that sits on the window itself. The rows hold their
    // own copies, so this local may end with the call.
    const QString window;
    // Places count from the parent's corner, not the window's. cmdTrend at 3405 in Frame3, itself
    // at 4710, lies 8115 from the window's left edge, and its right edge, 3405 + 1350 = 4755,
    // lines up with that of cmbPictype, 1950 + 2805. Moving a frame therefore moves its contents,
    // while the four arrow buttons belong to the window and have to be moved by hand to stay in
    // the gap between Frame2, ending at 2010, and Frame5, starting at 2745.
    static const QList<DesignedControl> controls = {
        {K::Frame, QStringLiteral("Frame1"), window, {120, 75, 4500, 1050}, QStringLiteral("统计选择")},
        {K::Label,
         QStringLiteral("Label1"),
         QStringLiteral("Frame1"),
         {195, 315, 900, 180},
         QStringLiteral("一级项目：")},
        {K::ComboBox, QStringLiteral("cmbFirstGroup"), QStringLiteral("Frame1"), {1305, 255, 3165, 300}, {}},
        {K::Label,
         QStringLiteral("Label2"),
         QStringLiteral("Frame1"),
         {195, 690, 900, 180},
         QStringLiteral("二级项目：")},
        {K::ComboBox, QStringLiteral("cmbSecondGroup"), QStringLiteral("Frame1"), {1305, 630, 3165, 300}, {}},

        {K::Frame, QStringLiteral("Frame3"), window, {4710, 75, 4920, 1050}, QStringLiteral("图形")},
        {K::Label,
         QStringLiteral("lblType"),
         QStringLiteral("Frame3"),
         {105, 330, 900, 180},
         QStringLiteral("类    型：")},
        {K::ComboBox, QStringLiteral("cmbPictype"), QStringLiteral("Frame3"), {1950, 270, 2805, 300}, {}},
        // The statistic against its snapshots: a day to compare the results with, and the trend over the days.
        {K::Button,
         QStringLiteral("cmdCompare"),
         QStringLiteral("Frame3"),
         {1950, 650, 1350, 330},
         QStringLiteral("比较…")},
        {K::Button,
         QStringLiteral("cmdTrend"),
         QStringLiteral("Frame3"),
         {3405, 650, 1350, 330},
         QStringLiteral("趋势")},

        {K::Frame, QStringLiteral("Frame2"), window, {135, 1155, 1875, 4020}, QStringLiteral("待统计")},
        {K::List, QStringLiteral("lstLeft"), QStringLiteral("Frame2"), {60, 225, 1755, 3660}, {}},

        {K::Button, QStringLiteral("cmdSingle1"), window, {2205, 2385, 360, 330}, QStringLiteral(">")},
        {K::Button, QStringLiteral("cmdAll1"), window, {2205, 2940, 360, 330}, QStringLiteral(">>")},
        {K::Button, QStringLiteral("cmdSingle2"), window, {2205, 3495, 360, 330}, QStringLiteral("<")},
        {K::Button, QStringLiteral("cmdAll2"), window, {2205, 4050, 360, 330}, QStringLiteral("<<")},

        {K::Frame, QStringLiteral("Frame5"), window, {2745, 1155, 1875, 4020}, QStringLiteral("统计")},
        {K::List, QStringLiteral("lstSelect"), QStringLiteral("Frame5"), {60, 225, 1710, 3660}, {}},

        {K::Frame, QStringLiteral("Frame4"), window, {4695, 1155, 4905, 4020}, QStringLiteral("颜色设置")},
        {K::Grid, QStringLiteral("MSHFlexGrid1"), QStringLiteral("Frame4"), {75, 210, 4650, 3780}, {}},

        {K::Label, QStringLiteral("labProgress"), window, {285, 5295, 420, 180}, QStringLiteral("100%")},
        {K::ProgressBar, QStringLiteral("ProgressBar1"), window, {840, 5250, 8775, 270}, {}},

        {K::Button, QStringLiteral("CmdConfirm"), window, {150, 5625, 1560, 375}, QStringLiteral("报表统计(&T)")},
        {K::Button, QStringLiteral("cmdPicture"), window, {2145, 5610, 1560, 375}, QStringLiteral("图形报表(P)")},
        {K::Button, QStringLiteral("cmdAdd"), window, {4140, 5625, 1560, 375}, QStringLiteral("添加到菜单(&M)")},
        {K::Button,
         QStringLiteral("cmdDeleteFromMenu"),
         window,
         {6135, 5595, 1560, 375},
         QStringLiteral("从菜单删除(&D)")},
        {K::Button, QStringLiteral("CmdClose"), window, {8130, 5625, 1560, 375}, QStringLiteral("关闭(&C)")},
        // In the place of CmdClose while a run counts, hidden otherwise.
        {K::Button, QStringLiteral("cmdStop"), window, {8130, 5625, 1560, 375}, QStringLiteral("停止")},
    };
    return controls;
}

// The letters marked with & in these captions differ from each other and from those in
// designedControls(). A new caption needs a free letter, since Qt treats a shared Alt+letter as
// ambiguous.
const QList<DesignedControl>& filterStripControls()
{
    using K = ControlKind;
    const QString window;
    // Used both as the frame's own name and as the parent of its controls, so the two cannot drift
    // apart.
    const QString filters = QStringLiteral("Frame6");
    const QString views = QStringLiteral("Frame7");
    // Only the two frames add this offset; their contents are placed within them. Frame7 starts at
    // 6105 + 1365 = 7470 and ends at 8070, within the 6105 + 2040 = 8145 that FilterStripHeight
    // allows. A taller frame needs that constant raised too.
    const int top = DesignedClientSize.height();
    // cmbFilterValue and the pair txtDateFrom and txtDateTo share one place on purpose of width:
    // the combo box spans 3600 to 6100, the date fields 3600 to 4750 and 4950 to 6100. The table
    // says nothing of visibility, so the code that uses it has to show one or the other. Resizing
    // one side means resizing the other as well, and cmdAddFilter follows at 6200.
    static const QList<DesignedControl> controls = {
        {K::Frame, filters, window, {120, top, 9510, 1320}, QStringLiteral("筛选")},
        {K::Label, QStringLiteral("lblFilterField"), filters, {105, 300, 1200, 180}, QStringLiteral("筛选项目(&F)：")},
        {K::ComboBox, QStringLiteral("cmbFilterField"), filters, {1305, 240, 2200, 300}, {}},
        {K::ComboBox, QStringLiteral("cmbFilterValue"), filters, {3600, 240, 2500, 300}, {}},
        {K::LineEdit, QStringLiteral("txtDateFrom"), filters, {3600, 240, 1150, 300}, {}},
        {K::LineEdit, QStringLiteral("txtDateTo"), filters, {4950, 240, 1150, 300}, {}},
        {K::Button, QStringLiteral("cmdAddFilter"), filters, {6200, 225, 1500, 330}, QStringLiteral("加入筛选(&J)")},
        {K::Button, QStringLiteral("cmdClearFilter"), filters, {7800, 225, 1500, 330}, QStringLiteral("清除筛选(&K)")},
        // The filters in force, each an entry that takes it off alone.
        {K::Entries, QStringLiteral("txtFilterWords"), filters, {105, 585, 7250, 300}, {}},
        // Lists them again in a menu, each to be taken off alone.
        {K::Button,
         QStringLiteral("cmdRemoveFilter"),
         filters,
         {7450, 585, 1850, 300},
         QStringLiteral("移除一项(&V)…")},
        {K::Label, QStringLiteral("lblOrder"), filters, {105, 990, 850, 180}, QStringLiteral("排序(&O)：")},
        {K::ComboBox, QStringLiteral("cmbOrder"), filters, {1005, 930, 2000, 300}, {}},
        {K::CheckBox, QStringLiteral("chkHideZero"), filters, {3150, 945, 1600, 270}, QStringLiteral("隐藏零行(&Z)")},
        {K::Label, QStringLiteral("lblMeasure"), filters, {4900, 990, 1250, 180}, QStringLiteral("统计对象(&N)：")},
        {K::ComboBox, QStringLiteral("cmbMeasure"), filters, {6200, 930, 1500, 300}, {}},
        {K::Button,
         QStringLiteral("cmdDistinctColours"),
         filters,
         {7800, 915, 1500, 330},
         QStringLiteral("区分色(&U)")},

        {K::Frame, views, window, {120, top + 1365, 9510, 600}, QStringLiteral("视图")},
        {K::Label, QStringLiteral("lblView"), views, {105, 285, 900, 180}, QStringLiteral("视图(&W)：")},
        {K::ComboBox, QStringLiteral("cmbView"), views, {1005, 225, 2700, 300}, {}},
        {K::Button, QStringLiteral("cmdSaveView"), views, {3850, 210, 1300, 330}, QStringLiteral("保存视图…")},
        {K::Button, QStringLiteral("cmdRenameView"), views, {5250, 210, 1500, 330}, QStringLiteral("重命名视图…")},
        {K::Button, QStringLiteral("cmdDeleteView"), views, {6850, 210, 1300, 330}, QStringLiteral("删除视图")},
    };
    return controls;
}

} // namespace zks
