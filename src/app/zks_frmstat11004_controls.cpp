#include "app/zks_frmstat11004_controls.h"

namespace zks {

const QList<DesignedControl>& designedControls()
{
    using K = ControlKind;
    const QString window;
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

} // namespace zks
