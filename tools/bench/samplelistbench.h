#pragma once

#include "benchroots.h"

#include <QStringList>

namespace zks {
class FieldCatalogue;
}

namespace zks::bench {

/// What listing the samples of a group costs on one root, for groups of about 10 000, 100 000 and 300 000
/// samples: the window's first rows and its whole list, the list written to CSV by the program beside the
/// same statement written by `sqlite3 -csv` (SQLite roots), and the peak memory of a process that writes the
/// list and does nothing else. The catalogue's Env must be initialised on the root.
void benchSampleList(FieldCatalogue& catalogue, const BenchRoot& root, int rounds, QStringList& summary);

/// The body of that process: writes the list of the group (a field's name and the group's value as the
/// pickers load it) to a CSV file and prints its peak memory.
int probeList(const QString& rootPath, const QString& fieldName, const QString& value, const QString& file);

} // namespace zks::bench
