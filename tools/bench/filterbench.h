#pragma once

#include "benchroots.h"

#include <QStringList>

namespace zks {
class FieldCatalogue;
}

namespace zks::bench {

/// What a filter on an indexed field (the freezer) costs a run of sample types by container, under both
/// counting methods: the counting with the filter against the same counting without it. The catalogue's
/// Env must be initialised on the root.
void benchFilter(FieldCatalogue& catalogue, const BenchRoot& root, int rounds, QStringList& summary);

} // namespace zks::bench
