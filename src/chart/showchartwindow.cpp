#include "chart/showchartwindow.h"

#include "catalogue/fieldcatalogue.h"
#include "services/env.h"

namespace zks {

void showChartWindow(SelectionState& state, const FieldCatalogue& catalogue, UiServices& services, QWidget* owner,
                     const ChartWindowRunner& runWindow, const zk_statpic::CellHandler& onCell)
{
    zk_statpic window(catalogue.env().libs(), state, services, owner);
    window.setCellHandler(onCell);
    const auto label = [&](qint32 index) {
        return index >= 1 && index <= catalogue.TableFieldCount() ? catalogue.field(index).ShowName : QString();
    };
    window.setExportLabels(label(state.FirstFieldIndex), label(state.SecondFieldIndex));
    window.Form_Load();
    if (runWindow)
        runWindow(window);
    else
        window.showModal();
}

} // namespace zks
