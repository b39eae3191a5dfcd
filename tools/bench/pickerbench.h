#pragma once

#include "benchroots.h"

#include <QStringList>

namespace zks {
class FieldCatalogue;
}

namespace zks::bench {

/// What a picker change costs on one root for every field the pickers offer: the program's load of the
/// field's values beside its bare distinct-value statement, with the demo's indexes, and for a text and a
/// number field also without the index that they lead. The catalogue's Env must be initialised on the root.
void benchPickerChanges(FieldCatalogue& catalogue, const BenchRoot& root, int rounds, QStringList& summary);

} // namespace zks::bench
