#pragma once

#include <QStringView>

namespace zks {

/// Compares two texts as people read positions and codes: runs of digits by their number ("B3" before
/// "B22", "007" with "7" and then before it), everything else letter by letter without regard to case.
/// Negative, 0 or positive as a is before, the same as, or after b.
int naturalCompare(QStringView a, QStringView b);

} // namespace zks
