#pragma once

#include "benchroots.h"

#include <QStringList>

namespace zks::bench {

/// Time from the start of the program's process to its filled statistics window (offscreen) and
/// that process's peak memory, on the root, printed. The program counts as filled when the window
/// built in this process on the same root lists fields and values after its start-up; it is timed
/// up to the moment its window answers through the suite's window registry, which it does once
/// the start-up is over and its event loop runs.
void benchStartup(const BenchRoot& root, const QString& program, int rounds, QStringList& summary);

} // namespace zks::bench
