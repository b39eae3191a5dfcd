#pragma once

#include "benchroots.h"

#include <QString>
#include <QStringList>

namespace zks {
class Env;
}

namespace zks::bench {

/// The statistics report of 1,000 groups x 20 lines: reads its rows from temp_11004 of the root
/// through the report's two-level command, lays it out, and writes it as a PDF file in work, the
/// three alternately, and prints the times. Env must be initialised on the root.
void benchReport(Env& env, const BenchRoot& root, const QString& work, int rounds, QStringList& summary);

/// Draws each of the twelve chart kinds for 100 groups x 20 series from a run's results and
/// renders it to a picture, and prints the time of each kind.
void benchCharts(int rounds, QStringList& summary);

} // namespace zks::bench
