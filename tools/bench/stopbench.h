#pragma once

#include "benchroots.h"

#include <QStringList>

namespace zks::bench {

/// A stopped run: the program's run counts on the root while every statement would take minutes
/// (sample_info stands behind a view that waits before its first row), the Stop is asked for from
/// the run's own event handling as the window's button does, and the time from the stop to the
/// run's end (the window's answer) is printed.
void benchStop(const BenchRoot& root, int rounds, QStringList& summary);

} // namespace zks::bench
