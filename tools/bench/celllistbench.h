#pragma once

#include "benchroots.h"

#include <QStringList>

namespace zks::bench {

/// A cell's list written by `zks_export --cell … --samples` alone (a process, as a user runs it), as CSV beside
/// `sqlite3 -csv` of the bare select and as a workbook beside the workbook library's own constant-memory writing of
/// the same rows, with the peak memory of each; on the SQLite roots. Prints the figures and adds them to summary.
void benchCellList(const BenchRoot& root, const QString& work, int rounds, QStringList& summary);

} // namespace zks::bench
