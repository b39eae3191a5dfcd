#pragma once

#include "benchroots.h"

#include <QStringList>

namespace zks::bench {

/// A crowd at the web view: zks_serve (next to this program) on the root, 50 signed-in clients asking for the
/// same count page 20 times each over loopback; the latency of the first answer (one count) and of the rest
/// (the kept counts), the requests per second and the errors.
void benchWeb(const BenchRoot& root, QStringList& summary);

/// The pages of a big cell at the web view: zks_serve on the root, a page of a cell of about 300,000 samples read
/// from the id its link carries, at the start and deep in the list (beside the same page counted off by its
/// number), then the home page while six clients read such pages and a seventh downloads the pick list of a
/// cell of about 100,000 samples, beside the home page alone.
void benchWebPages(const BenchRoot& root, QStringList& summary);

} // namespace zks::bench
