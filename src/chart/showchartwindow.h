#pragma once

#include "chart/zk_statpic.h"

namespace zks {

/// The chart command's hand-over after a successful run: sets ChartType from the entry of the
/// chart-type picker (cmbPictype's current index) and ChartTitle from the language text
/// "zks_11004.zks_frmstat11004.SampleVSTitle", then opens zk_statpic modally, centred on `owner`,
/// and returns when the user closes it. `relabel` is the language layer's FlushWindow for the program.
/// A failure is shown in a message box and logged under "zks_frmstat11004-cmdPicture_Click()".
void showChartWindow(SelectionState& state, UiServices& services, QWidget* owner, int pickerIndex,
                     const RelabelHook& relabel);

} // namespace zks
