#pragma once

#include "benchroots.h"

#include <QStringList>

namespace zks::bench {

/// Time from the moment the program is asked to close (SIGTERM, which closes its window as the
/// user does) to the moment its process is gone, on the root, printed. Each round starts the
/// program offscreen and waits until its window answers through the suite's window registry.
void benchShutdown(const BenchRoot& root, const QString& program, int rounds, QStringList& summary);

} // namespace zks::bench
