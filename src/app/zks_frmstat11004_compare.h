#pragma once

#include "chart/chartdatatext.h"
#include "engine/snapshots.h"

namespace zks {

class SuiteLibs;

/// A snapshot's counts as the chart window's data carry them, under the headings of the interface language.
DataComparison comparedData(SuiteLibs& libs, const Snapshot& snapshot);

} // namespace zks
