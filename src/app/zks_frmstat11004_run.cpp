// The statistics window's run commands: counting, the result table, the report and the chart.
#include "app/zks_frmstat11004.h"

namespace zks {

qint16 zks_frmstat11004::GetGroupSampleInfo()
{
    return 0;
}

qint16 zks_frmstat11004::InsertTj()
{
    return 0;
}

void zks_frmstat11004::CmdConfirm_Click() {}

void zks_frmstat11004::cmdPicture_Click() {}

void zks_frmstat11004::setRunInProgress(bool running)
{
    m_runInProgress = running;
}

} // namespace zks
