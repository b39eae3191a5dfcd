#pragma once

#include "selection/selectionstate.h"

namespace zks {

/// True when the state's order or zero choice changes how its results show.
bool isShaped(const SelectionState& state);

/// The results of the state's last run as they show by its order and zero choice: with count order
/// the counted groups come first, by Total descending, and the second-level values (in SecondItems
/// and in every group's Items alike, so that the chart's series stay one per value) by their sum over
/// the counted groups, descending; equal counts keep list order. With zeros hidden, groups whose
/// Total is 0 are no longer counted (Selected 0) and values without any sample in the counted
/// groups leave SecondItems and the Items. Everything else is copied as it is.
SelectionState shapedResults(const SelectionState& state);

} // namespace zks
