#include "chart/showchartwindow.h"

#include "catalogue/fieldcatalogue.h"
#include "engine/grainedloads.h"
#include "lang/exporttexts.h"
#include "lang/langmessages.h"
#include "selection/stockfilter.h"
#include "services/apifunction.h"
#include "services/env.h"

namespace zks {

void showChartWindow(SelectionState& state, const FieldCatalogue& catalogue, UiServices& services, QWidget* owner,
                     const ChartWindowRunner& runWindow, const zk_statpic::CellHandler& onCell)
{
    SuiteLibs& libs = catalogue.env().libs();
    zk_statpic window(libs, state, services, owner);
    window.setCellHandler(onCell);
    const auto label = [&](qint32 index) {
        // The field's label in the interface language, as the report heads its columns.
        return index >= 1 && index <= catalogue.TableFieldCount()
                   ? GetLangMsg2(libs, GetSQLStrJR(libs, catalogue.field(index).ShowName), QString())
                   : QString();
    };
    // A field by period or band says so after its label, as the report and the files do.
    const QString first = grainedFieldLabel(libs, label(state.FirstFieldIndex), state.FirstGrain);
    const QString second = grainedFieldLabel(libs, label(state.SecondFieldIndex), state.SecondGrain);
    window.setExportLabels(first, second);
    window.setExportFilters(filterWords(state.Filters, catalogue, libs));
    // Exports are named and titled as the report of the same run is.
    window.setReportTitle(statisticsTitle(first, second, state.LangId,
                                          GetLangMsg(libs, QStringLiteral("zks_frmstat11004.report"), QString())));
    window.Form_Load();
    if (runWindow)
        runWindow(window);
    else
        window.showModal();
}

} // namespace zks
