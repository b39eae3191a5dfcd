#pragma once

#include "benchroots.h"
#include "selection/selectionstate.h"

#include <QString>
#include <QStringList>

namespace zks {
class FieldCatalogue;
}

namespace zks::bench {

/// A pair of grouping fields counted 30 groups by 20 values.
struct PairSpec
{
    QString first;  ///< show name, as the first-level picker lists it
    QString second; ///< show name, as the second-level picker lists it
    /// Fill the lists up to 30 groups and 20 values with values that do not occur (and, for text
    /// fields, the blank entry "------"), for fields that have fewer values in the demo.
    bool padded = false;
    /// Counted with every value the program loads, neither cut nor padded.
    bool asLoaded = false;
};

/// The two pairs the benchmark counts: plain numbers with enough values, and texts padded up.
QList<PairSpec> benchPairs();

/// The selection state of a 30 x 20 run of the pair: the values the program loads for the two
/// fields, cut to or padded up to 30 and 20. describes says where the values came from.
SelectionState pairState(const FieldCatalogue& catalogue, const PairSpec& pair, QString* describes);

struct CountOptions
{
    int rounds = 5;
    qint64 unindexedMaxRows = 100000; ///< larger roots are not run without the pair's index
};

/// Measures the methods A (the program's run), B (its statements straight through the C API) and
/// C (one GROUP BY) on one root for each pair, with and without the pair's composite index, and
/// prints the figures. The catalogue's Env must be initialised on the root. Lines for the target summary are
/// appended to summary.
void benchCounting(FieldCatalogue& catalogue, const BenchRoot& root, const CountOptions& options, QStringList& summary);

/// The coded pair (both fields with a lookup table and "_Other") counted with the values the program loads, with the
/// pair's index: A, B and C as benchCounting() measures them, and the share of B's counting that the statements of
/// "_Other" take.
void benchCodedPair(FieldCatalogue& catalogue, const BenchRoot& root, const CountOptions& options,
                    QStringList& summary);

/// The peak memory of one 30 x 20 run of each pair by each method, each in a process of its own
/// that does nothing else (this program started with --probe-run), printed.
void benchRunMemory(const BenchRoot& root, QStringList& summary);

/// The body of that process: one run of the pair given by index on the root by the method
/// ("statements" or "grouped"); prints its peak memory.
int probeRun(const QString& rootPath, int pairIndex, const QString& method);

} // namespace zks::bench
