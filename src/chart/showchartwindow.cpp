#include "chart/showchartwindow.h"

#include "chart/chartdrawing.h"
#include "lang/langmessages.h"
#include "platform/zkserror.h"
#include "services/env.h"

#include <exception>

namespace zks {

void showChartWindow(SelectionState& state, UiServices& services, QWidget* owner, int pickerIndex,
                     const RelabelHook& relabel)
{
    try {
        state.ChartType = chartTypeForPickerIndex(pickerIndex);
        state.ChartTitle = GetLangMsg2(QStringLiteral("zks_11004.zks_frmstat11004.SampleVSTitle"), QString());
        zk_statpic window(state, services, relabel, owner);
        window.Form_Load();
        window.showModal();
    } catch (const std::exception& e) {
        const auto* error = dynamic_cast<const ZksError*>(&e);
        const QString text = error ? error->numberAndDescription()
                                   : QString::number(ErrorNumber::Unspecified) + QString::fromUtf8(e.what());
        services.messageBox.information(text);
        Env::instance().WriteLog(1, QStringLiteral("zks_frmstat11004-cmdPicture_Click()"), text);
    }
}

} // namespace zks
