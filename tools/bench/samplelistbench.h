#pragma once

#include "benchroots.h"

#include <QStringList>

namespace zks {
class FieldCatalogue;
}

namespace zks::bench {

/// What opening the sample list of a large cell costs on one root: its count statement, its first
/// page, the window opened on it, and a page far down the list. The catalogue's Env must be initialised on the root.
void benchSampleList(FieldCatalogue& catalogue, const BenchRoot& root, int rounds, QStringList& summary);

} // namespace zks::bench
