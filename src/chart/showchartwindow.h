#pragma once

#include "chart/zk_statpic.h"

#include <functional>

namespace zks {

class FieldCatalogue;

/// Opens the chart window for the latest run, modally and centred on `owner`, and returns when the
/// user closes it. It reads ChartType, ChartTitle, the counted groups of FirstItems and SecondItems
/// from the state (the run's hand-over sets ChartType and ChartTitle first), and RootPath and
/// LangType for relabelling, and the display names of the two fields from the catalogue. Failures inside the window are
/// logged by the window; anything that escapes is left to the caller's error trap. Tests pass `runWindow` to inspect
/// the loaded window and close it instead of the modal showing.
using ChartWindowRunner = std::function<void(zk_statpic&)>;
/// `onCell` is called with the group's and the value's index (in FirstItems and SecondItems) of a clicked cell.
void showChartWindow(SelectionState& state, const FieldCatalogue& catalogue, UiServices& services, QWidget* owner,
                     const ChartWindowRunner& runWindow = {}, const zk_statpic::CellHandler& onCell = {});

} // namespace zks
