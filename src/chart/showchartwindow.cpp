#include "chart/showchartwindow.h"

namespace zks {

void showChartWindow(SelectionState& state, UiServices& services, QWidget* owner)
{
    zk_statpic window(state, services, owner);
    window.Form_Load();
    window.showModal();
}

} // namespace zks
