/*
 * Stores finished runs as snapshots and sets later runs against them, as an added column or as a
 * trend chart. The text from snapshotQueryText() ties these together: takeSnapshot() stores it,
 * and comparedSnapshot() and runTrend() search by it, so a snapshot is found only by a state that
 * yields the same text. For a comparison, comparedSnapshot() comes first; its result goes to
 * addComparison() and comparedWords() when it holds a snapshot, and to missingSnapshotText() when
 * it does not.
 */
#include "batch/comparison.h"

#include "batch/runfiles.h"
#include "chart/chartpicture.h"
#include "engine/resultexport.h"
#include "lang/filtertexts.h"
#include "lang/langmessages.h"
#include "platform/chartkinds.h"
#include "services/env.h"
#include "suite/suite.h"

#include <QDateTime>

namespace zks::batch {
namespace {

QString text(SuiteLibs& libs, const char* key, const QString& fallback)
{
    return GetLangMsg2(libs, QStringLiteral("zks_11004.zks_frmstat11004.") + QLatin1String(key), fallback);
}

} // namespace

Result<void> takeSnapshot(Suite& suite, const FinishedRun& run, const QString& viewName)
{
    Snapshot snapshot;
    snapshot.queryText = snapshotQueryText(run.state, suite.catalogue());
    snapshot.viewName = viewName;
    snapshot.takenAt = QDateTime::currentDateTime();
    // The cells come from the table made for export, so the snapshot holds the counts as the run's
    // files show them.
    const ExportTable table = exportTableOf(run.shown);
    for (const ExportCell& cell : table.cells())
        snapshot.cells << SnapshotCell{cell.group, cell.value, cell.count};
    return storeSnapshot(suite.env().Conn(), snapshot);
}

Result<ComparedSnapshot> comparedSnapshot(Suite& suite, const SelectionState& state, const QDate& day)
{
    const QString query = snapshotQueryText(state, suite.catalogue());
    DbConnection& connection = suite.env().Conn();
    const Result<std::optional<Snapshot>> found = snapshotOnOrBefore(connection, query, day);
    if (!found)
        return found.failure();
    ComparedSnapshot out{*found, {}};
    // The list of days is queried only when no snapshot was found, so firstDay also stays invalid
    // after a successful search and says nothing about the statistic's history in that case.
    if (!out.snapshot) {
        const Result<QList<QDate>> days = snapshotDays(connection, query);
        if (!days)
            return days.failure();
        if (!days->isEmpty())
            out.firstDay = days->first();
    }
    return out;
}

QString missingSnapshotText(SuiteLibs& libs, const ComparedSnapshot& found, const QDate& day)
{
    // An invalid firstDay is read as "never had a snapshot", which holds only for a result without
    // a snapshot.
    if (!found.firstDay.isValid())
        return text(libs, "NoSnapshot", QStringLiteral("This statistic has no snapshot yet"));
    return text(libs, "NoSnapshotBefore", QStringLiteral("No snapshot of this statistic was taken on or before %1"))
        .arg(day.toString(Qt::ISODate));
}

void addComparison(SuiteLibs& libs, const Snapshot& snapshot, ResultsDocument& results)
{
    results.table = withCountsThen(results.table, snapshot.countsByCell());
    results.texts.countThen = text(libs, "CountThen", QStringLiteral("Count then"));
    results.texts.change = text(libs, "Change", QStringLiteral("Change"));
}

QString comparedWords(SuiteLibs& libs, const Snapshot& snapshot, const QString& filterWords)
{
    const QString words = text(libs, "ComparedWith", QStringLiteral("Compared with %1"))
                              .arg(snapshot.takenAt.date().toString(Qt::ISODate));
    // The filters' words come first and the comparison follows: "A" compared with 5 January 2024
    // gives "A；Compared with 2024-01-05" when the fallback texts are used.
    return filterWords.isEmpty() ? words : filterText(libs, "FieldJoin", "%1；%2").arg(filterWords, words);
}

Result<Trend> runTrend(Suite& suite, const FinishedRun& run)
{
    return snapshotTrend(suite.env().Conn(), snapshotQueryText(run.state, suite.catalogue()));
}

Result<ExportWarnings> writeTrendChart(SuiteLibs& libs, const FinishedRun& run, const Trend& trend,
                                       const ExportFormat& format, QSize size, const QString& path)
{
    // Formats without a picture writer are turned away before any chart is built, with the path as
    // the failure's subject.
    if (!format.picture)
        return fail(path, QStringLiteral("%1 does not export a picture").arg(format.name));
    ExportedChart chart = exportedChart(libs, trendState(trend, run.state.SecondItems), ChartKind::Line2d,
                                        text(libs, "SnapshotDay", QStringLiteral("Snapshot day")), run.secondLabel,
                                        run.filterWords, ChartValues::Counts, run.date);
    // Replaces the chart's title with one that marks it as a trend; this has to precede
    // chartPicture(), which draws from the heading.
    chart.heading.title = text(libs, "TrendTitle", QStringLiteral("Trend: %1")).arg(run.title);
    return format.picture(path, chartPicture(chart.grid, size, chart.heading));
}

} // namespace zks::batch
