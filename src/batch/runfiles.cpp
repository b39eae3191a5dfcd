/*
 * Turns a counted state into its output files. finishedRun() gathers the state, its shaped copy
 * and all wording once, and the write functions take that bundle, so the table, report and chart
 * of a run agree in labels, filters and date. Each writer first checks that the format has the
 * matching function and fails with the format's name if not. Samples take a second path:
 * cellSamples() resolves a cell to a query, which writeCellSamples() then runs as a table or a
 * pick list. Unsuitable formats come back as failures, while rows that cannot be read throw.
 */
#include "batch/runfiles.h"

#include "batch/batchrun.h"
#include "batch/comparison.h"
#include "batch/resultrows.h"
#include "batch/viewoptions.h"
#include "chart/chartpicture.h"
#include "chart/statpiclayout.h"
#include "engine/grainedloads.h"
#include "engine/resultexport.h"
#include "engine/resultshape.h"
#include "engine/samplewalk.h"
#include "lang/exporttexts.h"
#include "lang/filtertexts.h"
#include "lang/langmessages.h"
#include "platform/database.h"
#include "platform/sqlliteral.h"
#include "platform/stopsignal.h"
#include "platform/twips.h"
#include "report/reportexport.h"
#include "report/reportpainter.h"
#include "report/rptstorage.h"
#include "report/shapeddata.h"
#include "selection/stockfilter.h"
#include "services/env.h"
#include "suite/suite.h"

#include <QDate>
#include <QHash>

#include <algorithm>

namespace zks::batch {

FinishedRun finishedRun(Suite& suite, const SelectionState& state, const QString& firstPicker,
                        const QString& secondPicker, qint32 langId, qint32 kind, ChartValues values)
{
    FinishedRun run;
    run.state = state;
    // Both copies are kept because they serve different ends: tables, charts and counted report
    // rows come from the shaped one, while the grand total, the order and the cell lookups use the
    // state as counted. Without shaping the two are equal.
    run.shown = isShaped(state) ? shapedResults(state) : state;
    // The labels from the display names, as the window makes them: the pickers' texts have their apostrophes doubled.
    // A field by period or band says so after its name ("登记日期（月）"), and another measure than the stock is
    // said before the filters.
    SuiteLibs& libs = suite.libs();
    // The picker text is taken back to the catalogue's display name first; the grain is lost in
    // that step and is put back from the state by grainedFieldLabel().
    const QString firstShowName = showNameOfPickerText(suite.catalogue(), firstPicker);
    const QString secondShowName = showNameOfPickerText(suite.catalogue(), secondPicker);
    run.firstShowName = grainedFieldLabel(libs, firstShowName, state.FirstGrain);
    run.secondShowName = grainedFieldLabel(libs, secondShowName, state.SecondGrain);
    run.firstLabel = grainedFieldLabel(libs, fieldLabel(libs, firstShowName), state.FirstGrain);
    run.secondLabel = grainedFieldLabel(libs, fieldLabel(libs, secondShowName), state.SecondGrain);
    run.filterWords = measureWords(libs, state.CountMeasure, filterWords(state.Filters, suite.catalogue(), libs));
    run.title =
        withFilterWords(suite.libs(),
                        buildReportTitle(run.firstLabel, run.secondLabel, langId,
                                         GetLangMsg(suite.libs(), QStringLiteral("zks_frmstat11004.report"), {})),
                        run.filterWords);
    run.langId = langId;
    run.kind = kind;
    run.values = values;
    run.hostName = suite.env().HostName();
    // Read once here, so that files written later from the same run all carry one day, even past
    // midnight.
    run.date = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    return run;
}

// The table and the chart style both come from the shaped state, so the workbook's chart has the
// order and the hidden zeros of the table beside it.
ResultsDocument resultsDocument(SuiteLibs& libs, const FinishedRun& run)
{
    ResultsDocument results{exportTableOf(run.shown),
                            exportTexts(libs, run.firstLabel, run.secondLabel, run.title, run.filterWords), run.kind,
                            sheetChartStyle(libs, run.shown, run.secondLabel, run.values, run.date)};
    if (hasRunningTotal(run.state))
        results.texts.cumulative = cumulativeLabel(libs);
    // Comes last because it is handed the document with its table and texts already filled in.
    if (run.compared)
        addComparison(libs, *run.compared, results);
    return results;
}

Result<ExportWarnings> writeResults(SuiteLibs& libs, const FinishedRun& run, const ExportFormat& format,
                                    const QString& path)
{
    if (!format.runResults)
        return fail(path, QStringLiteral("%1 does not export a table of results").arg(format.name));
    return format.runResults(path, resultsDocument(libs, run));
}

namespace {

/// The groups' texts in the order the database sorts them, as "order by chr_group" does: from a list of their
/// literals, so that nothing is written.
QHash<QString, qsizetype> databaseRanks(const QStringList& groups, DbConnection& connection)
{
    // Sorting is left to the database because its collation decides the report's order, and
    // comparing QStrings here could give another. The result maps each text to its place, counted
    // from 0.
    QHash<QString, qsizetype> ranks;
    // A values list needs at least one row, so an empty list must not reach the statement.
    if (groups.isEmpty())
        return ranks;
    QStringList rows;
    for (const QString& group : groups)
        rows << QStringLiteral("(") + sqlTextLiteral(group, connection.backslashInLiteral()) + QStringLiteral(")");
    Recordset rs;
    // column1 is the name PostgreSQL gives the first column of a values list that names none.
    rs.open(QStringLiteral("select column1 from (values ") + rows.join(QStringLiteral(", ")) +
                QStringLiteral(") as v order by column1"),
            connection);
    // The size before the insertion is the next free rank: the first text read gets 0, the second
    // 1.
    for (; !rs.eof(); rs.moveNext())
        ranks.insert(rs.value(0).toString(), ranks.size());
    rs.close();
    return ranks;
}

} // namespace

// Rebuilds in memory what the report's grouped statement would return: it takes the rows, collects
// the groups with their sums, sorts the groups, then fills each parent with its own sorted
// children. The connection is used only to rank the group texts. The sort keys here have to stay
// in step with the report's statement, or the stored and the counted report would differ in order.
ShapedRecordset countedReportRows(const FinishedRun& run, DbConnection& connection)
{
    const bool byCount = run.state.Order == ResultOrder::CountDescending;
    // The rows the run writes: from the results in the run's order, each cell numbered by its place there.
    const QList<ResultRow> rows = expectedRows(run.shown, run.hostName);
    QStringList groups;
    QHash<QString, qint64> sums;
    for (const ResultRow& row : rows) {
        // Presence in sums marks a group as already listed, so this test must come before the
        // addition, which creates the entry. The sums are 64-bit because many 32-bit counts may
        // add up beyond 32 bits.
        if (!sums.contains(row.group))
            groups << row.group;
        sums[row.group] += row.count;
    }
    const QHash<QString, qsizetype> ranks = databaseRanks(groups, connection);
    // "order by [sum(num_storagenum) desc,] chr_group", or by the entries' order for periods and bands ("order by
    // min(num_groupid), chr_group"); a text the database gave back otherwise goes last.
    const bool entryOrder = !byCount && hasRunningTotal(run.state);
    QHash<QString, qint64> firstIds;
    // Keeps the smallest id among the rows of one group text: ids 7, 3 and 5 leave 3.
    for (const ResultRow& row : rows)
        firstIds[row.group] =
            firstIds.contains(row.group) ? qMin(firstIds.value(row.group), qint64(row.groupId)) : qint64(row.groupId);
    // At most one of the first two keys applies, as entryOrder rules out byCount; ties fall to the
    // database's rank. By count, sums of A 5, B 9 and C 5 give B, A, C if the database sorts A
    // before C. An unranked text gets ranks.size(), one past the highest rank, and several of them
    // keep the order they were first met in.
    std::stable_sort(groups.begin(), groups.end(), [&](const QString& a, const QString& b) {
        if (byCount && sums.value(a) != sums.value(b))
            return sums.value(a) > sums.value(b);
        if (entryOrder && firstIds.value(a) != firstIds.value(b))
            return firstIds.value(a) < firstIds.value(b);
        return ranks.value(a, ranks.size()) < ranks.value(b, ranks.size());
    });
    ShapedRecordset data;
    data.parentMember = QStringLiteral("temp_tj");
    data.childMember = QStringLiteral("temp_tjxxChild");
    for (const QString& group : groups) {
        ParentRow parent;
        parent.fields.set(QStringLiteral("chr_group"), group);
        QList<ResultRow> children;
        for (const ResultRow& row : rows)
            if (row.group == group)
                children << row;
        std::stable_sort(children.begin(), children.end(), [&](const ResultRow& a, const ResultRow& b) {
            if (byCount && a.count != b.count)
                return a.count > b.count;
            return a.sid < b.sid;
        });
        for (const ResultRow& row : children) {
            // The fields carry the column names of temp_11004, the same ones that readReportRows()
            // asks of a child row.
            DataRow child;
            child.set(QStringLiteral("chr_hostname"), row.host);
            child.set(QStringLiteral("num_groupid"), row.groupId);
            child.set(QStringLiteral("num_sid"), row.sid);
            child.set(QStringLiteral("chr_group"), row.group);
            child.set(QStringLiteral("chr_name"), row.name);
            child.set(QStringLiteral("num_storagenum"), row.count);
            child.set(QStringLiteral("num_rate"), double(row.rate));
            parent.children << child;
        }
        data.rows << parent;
    }
    return data;
}

Result<ExportWarnings> writeReport(Suite& suite, const FinishedRun& run, ReportSource source,
                                   const ExportFormat& format, const QString& path)
{
    if (!format.report)
        return fail(path, QStringLiteral("%1 does not export the report").arg(format.name));
    ReportInputs inputs;
    inputs.hostName = run.hostName;
    inputs.grandTotal = run.state.GrandTotal;
    inputs.firstShowName = run.firstShowName;
    inputs.secondShowName = run.secondShowName;
    inputs.langId = run.langId;
    inputs.filterWords = run.filterWords;
    // Has to name the same order that countedReportRows() sorts by, which is why both read it from
    // run.state.
    inputs.byCount = run.state.Order == ResultOrder::CountDescending;
    inputs.runningTotal = hasRunningTotal(run.state);
    // Left at its default for a run without a snapshot.
    if (run.compared)
        inputs.countsThen = run.compared->countsByCell();
    // This branch needs the run's rows to be in temp_11004 already, under this host's name. The
    // other one works from the state alone and uses the connection just for sorting.
    if (source == ReportSource::StoredRows)
        return writeStatisticsReport(suite.libs(), suite.dataEnvironment(), inputs, format, path);
    return writeStatisticsReport(suite.libs(), countedReportRows(run, suite.env().Conn()), inputs, format, path);
}

QSize windowChartSize()
{
    // The layout is computed at its design size in twips, then converted: at 96 dpi a pixel is 15
    // twips, so a chart 9000 twips wide gives 600 pixels.
    StatPicLayout layout;
    relayoutStatPic(layout, StatPicDesignWidth, StatPicDesignHeight);
    return {twips::toPixels(layout.chart.width, 96.0), twips::toPixels(layout.chart.height, 96.0)};
}

Result<ExportWarnings> writeChart(SuiteLibs& libs, const FinishedRun& run, const ExportFormat& format, QSize size,
                                  const QString& path)
{
    if (!format.picture)
        return fail(path, QStringLiteral("%1 does not export a picture").arg(format.name));
    // Built only after the format check, so an unsuitable format costs no chart work.
    const ExportedChart chart = exportedChart(libs, run.shown, run.kind, run.firstLabel, run.secondLabel,
                                              run.filterWords, run.values, run.date);
    return format.picture(path, chartPicture(chart.grid, size, chart.heading));
}

// Three steps, each depending on the one before: the name is resolved to a group and value, these
// become a list request, and the request becomes a query against the columns the connection
// reports. A failure to find the cell is passed on in findCell()'s own words.
Result<CellSamples> cellSamples(Suite& suite, const SelectionState& state, const QString& cell)
{
    const Result<NamedCell> named = findCell(state, cell);
    if (!named)
        return named.failure();
    DbConnection& connection = suite.env().Conn();
    const std::optional<SampleListRequest> list =
        sampleListRequest(state, suite.catalogue(), connection, named->group, named->value);
    const std::optional<SampleListQuery> query =
        list ? sampleListQuery(*list, sampleTableColumns(connection), connection.backslashInLiteral()) : std::nullopt;
    // Covers both a missing request and a missing query. Past this point the query exists, and it
    // can only come from a request, so *list is set as well.
    if (!query)
        return fail(cell, QStringLiteral("its samples cannot be listed"));
    return CellSamples{sampleListSubject(*list), *query, filterWords(state.Filters, suite.catalogue(), suite.libs())};
}

PickListWords pickListWords(SuiteLibs& libs)
{
    // The placeholders must survive into these texts: writeCellSamples() fills the count's %1
    // itself and hands the page and group patterns on unfilled.
    return {sampleListText(libs, "PrintedCount", "%1 samples"), sampleListText(libs, "PageOf", "Page %1 of %2"),
            sampleListText(libs, "PrintedGroup", "%1: %2")};
}

QFont pickListFont()
{
    // A font with Chinese glyphs, at 10 points. Where it is not installed, Qt picks a substitute,
    // and the widths of the text may change.
    return QFont(QStringLiteral("AR PL UMing CN"), 10);
}

Result<ExportWarnings> writeCellSamples(Suite& suite, const CellSamples& samples, const ExportFormat& format,
                                        const PickListWords& words, const QString& path, const StopSignal* stop)
{
    DbConnection& connection = suite.env().Conn();
    // Tested before the pick list, so a format that offers both writes the table.
    if (format.sampleList)
        return exportSampleList(suite.libs(), connection, samples.query, samples.subject, path, stop);
    if (!format.pickList)
        return fail(path, QStringLiteral("%1 does not export a list of samples").arg(format.name));
    PickList list;
    list.table.title = samples.subject;
    for (const SampleListColumn& column : samples.query.columns)
        list.table.headings << sampleColumnHeading(suite.libs(), column);
    // Freezer by freezer, so that a technician empties one before opening the next; printed as they are read.
    SampleWalkReader reader(connection, samples.query);
    // The lengths are handed over before any run is fetched, so the painter can know the list's
    // extent while the rows themselves arrive one run at a time.
    list.runLengths = reader.runLengths();
    // Thrown through the painting, which then leaves the file as it was.
    struct Stopped
    {
    };
    // The function refers to the local reader, so the list must not be used after this call
    // returns. The stop is looked at before each run; a null stop lets the reading go to its end.
    list.runs = [&reader, stop] {
        if (stop && stop->requested())
            throw Stopped{};
        return reader.nextRun();
    };
    // The count of what it lists, and the filters it lists under.
    list.texts.subtitle = withFilterWords(suite.libs(), words.count.arg(reader.total()), samples.filterWords);
    list.texts.pageFormat = words.page;
    list.texts.groupColumn = reader.runColumn();
    list.texts.groupFormat = words.group;
    list.font = pickListFont();
    // Only the stop is turned into a failure here; a database error raised while painting passes
    // through to the caller.
    try {
        return format.pickList(path, list);
    } catch (const Stopped&) {
        return fail(path, QStringLiteral("stopped before the list was read"));
    }
}

} // namespace zks::batch
