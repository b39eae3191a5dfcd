#pragma once

#include "benchroots.h"

#include <QStringList>

namespace zks::bench {

/// A crowd at the web view: zks_serve (next to this program) on the root, 50 signed-in clients asking for the
/// same count page 20 times each over loopback; the latency of the first answer (one count) and of the rest
/// (the kept counts), the requests per second and the errors.
void benchWeb(const BenchRoot& root, QStringList& summary);

} // namespace zks::bench
