// The statistics window's pickers, value lists and colour grid.
#include "app/zks_frmstat11004.h"

namespace zks {

void zks_frmstat11004::FillStatWindow(const QString& commandFirst, const QString& commandSecond,
                                      const QString& storedFirst, const QString& storedSecond)
{
    Q_UNUSED(commandFirst)
    Q_UNUSED(commandSecond)
    Q_UNUSED(storedFirst)
    Q_UNUSED(storedSecond)
}

void zks_frmstat11004::FlushCmbFist() {}

void zks_frmstat11004::FlushCmbSecond() {}

qint16 zks_frmstat11004::GetGroupInfo()
{
    return 0;
}

void zks_frmstat11004::gGetFirstItemsInfo() {}

void zks_frmstat11004::OptMode_Click() {}

void zks_frmstat11004::cmbFirstGroup_Click() {}

void zks_frmstat11004::cmbSecondGroup_Click() {}

void zks_frmstat11004::cmdSingle1_Click() {}

void zks_frmstat11004::cmdAll1_Click() {}

void zks_frmstat11004::cmdSingle2_Click() {}

void zks_frmstat11004::cmdAll2_Click() {}

void zks_frmstat11004::MSHFlexGrid1_DblClick() {}

} // namespace zks
