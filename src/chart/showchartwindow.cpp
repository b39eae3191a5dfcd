#include "chart/showchartwindow.h"

namespace zks {

void showChartWindow(SelectionState& state, UiServices& services, QWidget* owner, const ChartWindowRunner& runWindow)
{
    zk_statpic window(state, services, owner);
    window.Form_Load();
    if (runWindow)
        runWindow(window);
    else
        window.showModal();
}

} // namespace zks
