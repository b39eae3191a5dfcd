#pragma once

#include "engine/snapshots.h"
#include "exports/exportformats.h"
#include "platform/result.h"

#include <QDate>
#include <QSize>
#include <QString>

#include <optional>

namespace zks {
class Suite;
class SuiteLibs;
struct ResultsDocument;
struct SelectionState;
} // namespace zks

/// A counted statistic against its stored snapshots: taking one, the one a comparison reads, the trend's chart.
namespace zks::batch {

struct FinishedRun;

/// Stores the run's cells, as its files show them, as today's snapshot of its statistic; `viewName` is the saved
/// view that was run ("" for none). A failure says why the database took none.
Result<void> takeSnapshot(Suite& suite, const FinishedRun& run, const QString& viewName);

/// What a comparison with a day finds.
struct ComparedSnapshot
{
    std::optional<Snapshot> snapshot; ///< the latest one on or before the day; none when there is none
    QDate firstDay;                   ///< the statistic's first snapshot day; invalid when it never had one
};

/// The snapshot of the state's statistic that a comparison with `day` reads.
Result<ComparedSnapshot> comparedSnapshot(Suite& suite, const SelectionState& state, const QDate& day);

/// Why a comparison found no snapshot, in the interface language: the statistic has none, or none as early.
QString missingSnapshotText(SuiteLibs& libs, const ComparedSnapshot& found, const QDate& day);

/// Gives every cell of the document its count in the snapshot (0 for a cell the snapshot lacks) and the table the
/// headings of the compared count and of the change.
void addComparison(SuiteLibs& libs, const Snapshot& snapshot, ResultsDocument& results);

/// The words a compared run adds to its filters in words: "对比：2024-01-05".
QString comparedWords(SuiteLibs& libs, const Snapshot& snapshot, const QString& filterWords);

/// The statistic's trend as the run that counted it would chart it: a line per second-level value over the
/// snapshot days, in the run's colours, under its title.
Result<Trend> runTrend(Suite& suite, const FinishedRun& run);

/// Writes the trend as a line chart under the run's title in a picture format (PNG, SVG). Throws ZksError when the
/// chart cannot be drawn; a file that cannot be written is the result's failure.
Result<ExportWarnings> writeTrendChart(SuiteLibs& libs, const FinishedRun& run, const Trend& trend,
                                       const ExportFormat& format, QSize size, const QString& path);

} // namespace zks::batch
