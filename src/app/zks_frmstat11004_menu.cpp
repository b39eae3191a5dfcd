// The statistics window's commands on the suite menu.
#include "app/zks_frmstat11004.h"

namespace zks {

void zks_frmstat11004::FlushMenuButtons() {}

void zks_frmstat11004::cmdAdd_Click() {}

void zks_frmstat11004::cmdDeleteFromMenu_Click() {}

} // namespace zks
