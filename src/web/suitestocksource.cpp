/*
 * Answers the web pages' questions about the stock from one suite context: counts with their
 * chart, downloads, sample pages and trends. A query is first resolved to a run request, then its
 * values are loaded and its groups chosen; counts, run downloads and trends go on to count the
 * groups, while sample pages and sample downloads stop at the loaded selection and read the cell.
 * Statements run on the calling thread, which owns the suite's connection, and pictures are drawn
 * on the application's thread. Errors the database throws while samples or warnings are read come
 * back as Unavailable::Failed, so that they stay apart from failures of the query itself. The
 * worker at the end owns suite, source and stop signal together and must be started before its
 * source is used.
 */
#include "web/suitestocksource.h"

#include "batch/batchrun.h"
#include "batch/batchstartup.h"
#include "batch/comparison.h"
#include "batch/runfiles.h"
#include "batch/viewoptions.h"
#include "catalogue/fieldcatalogue.h"
#include "engine/filtercondition.h"
#include "engine/grainedloads.h"
#include "engine/resultexport.h"
#include "engine/samplecounts.h"
#include "engine/samplelist.h"
#include "engine/samplewalk.h"
#include "engine/statisticsrun.h"
#include "exports/exportformats.h"
#include "lang/langmessages.h"
#include "platform/database.h"
#include "platform/stopsignal.h"
#include "platform/suitelibs.h"
#include "platform/zkserror.h"
#include "selection/fieldpickers.h"
#include "selection/stockfilter.h"
#include "selection/valueloading.h"
#include "selection/viewstore.h"
#include "services/env.h"
#include "suite/suite.h"
#include "web/downloadbytes.h"
#include "web/filterchoices.h"

#include <QCollator>
#include <QCoreApplication>
#include <QDate>
#include <QThread>

#include <algorithm>

namespace zks::web {

using namespace Qt::Literals::StringLiterals;

namespace {

ChartValues chartValues(const batch::StatisticRequest& request)
{
    return request.shares ? ChartValues::Shares : ChartValues::Counts;
}

/// A query counted, and its statistic as its files show it.
struct Counted
{
    // The fields here are the resolved ones, whether the query or its view named them; count()
    // builds the filter choices from them.
    batch::StatisticRequest request;
    batch::FinishedRun run;
};

/// A query as zks_export resolves its options: the view's choices, then the filter options added. `colours` takes
/// the view's colours of the second field's values, where it is given.
Result<batch::StatisticRequest> resolve(Suite& suite, const CountQuery& query,
                                        QList<QPair<QString, qint32>>* colours = nullptr)
{
    const FieldCatalogue& catalogue = suite.catalogue();
    batch::StatisticRequest r;
    // The pickers' texts, also for a field named by its column or its display name.
    r.first = query.first.isEmpty() ? QString() : batch::pickerTextNamed(catalogue, query.first);
    // An empty name stays empty, which leaves the field for applyView() below to fill; the checks
    // at the end see whatever came out of both.
    r.second = query.second.isEmpty() ? QString() : batch::pickerTextNamed(catalogue, query.second);
    r.values = query.values;
    r.kind = ChartKind::Bar2d;
    if (!query.view.isEmpty()) {
        // Looked up by name among the saved views only.
        const Result<SavedView> saved =
            ViewStore(suite.libs(), ViewStore::fileOf(suite.env().AppPath())).find(query.view, catalogue);
        if (!saved)
            return saved.failure();
        if (const Result<void> applied = batch::applyView(catalogue, *saved, r); !applied)
            return applied.failure();
        // Without a view the caller's list stays as it was, and loadQuery() then colours nothing.
        if (colours)
            *colours = saved->colours;
    }
    // Must stand between the view and the query's own filters: at this point r.filters holds what
    // the view brought, so a filter that the query adds itself cannot be lifted.
    liftFilters(catalogue, query.lifted, r.filters);
    if (const Result<void> added =
            batch::addFilterOptions(catalogue, query.filters, query.dates, r, u"zks_serve-filter"_s);
        !added)
        return added.failure();
    // An empty measure keeps the one in the request so far; a name that measureNamed() does not
    // know counts as Stock instead of failing the query.
    if (!query.measure.isEmpty())
        r.measure = measureNamed(query.measure).value_or(Measure::Stock);
    // Checked after the view is applied, because a field may come from the query or from the view.
    for (const QString& field : {r.first, r.second})
        if (pickedField(catalogue, field).index == 0)
            return fail(field, u"not a field that can be grouped by"_s);
    // Compared as pickers' texts, so one field named once by its column and once by its display
    // name is still found to be the same.
    if (r.first == r.second)
        return fail(r.first, u"the two fields must differ"_s);
    return r;
}

/// The snapshot that the query's compare= names into the run; a day that is none, or no snapshot on or before it,
/// is the query's failure.
Result<void> addCompared(Suite& suite, const CountQuery& query, batch::FinishedRun& run)
{
    if (query.compare.isEmpty())
        return {};
    // A day that is not in the calendar, such as 2023-02-30, gives an invalid date and fails here,
    // before anything is asked of the snapshots.
    const QDate day = QDate::fromString(query.compare, Qt::ISODate);
    if (!day.isValid())
        return fail(u"compare"_s, u"wants a day as yyyy-MM-dd"_s);
    const Result<batch::ComparedSnapshot> found = batch::comparedSnapshot(suite, run.state, day);
    // The day is known to be valid by now, so a failure of the lookup is put down to the database
    // and not to the query.
    if (!found)
        return unavailable(Unavailable::Failed, found.failure().text());
    if (!found->snapshot)
        return fail(query.compare, batch::missingSnapshotText(suite.libs(), *found, day));
    run.compared = found->snapshot;
    // Needs run.compared from the line above and builds on the words already there, so it must run
    // once for a run.
    run.filterWords = batch::comparedWords(suite.libs(), *run.compared, run.filterWords);
    return {};
}

/// A query's values loaded and its groups chosen, nothing counted.
struct Loaded
{
    batch::StatisticRequest request;
    SelectionState state;
};

// Resolves the query, loads the values of both fields under its filters and chooses the groups.
// Counting and reading a cell both begin here, so that a cell's samples are looked up in the same
// selection that its count came from.
Result<Loaded> loadQuery(Suite& suite, const CountQuery& query)
{
    QList<QPair<QString, qint32>> colours;
    const Result<batch::StatisticRequest> resolved = resolve(suite, query, &colours);
    if (!resolved)
        return resolved.failure();
    const FieldCatalogue& catalogue = suite.catalogue();
    const batch::StatisticRequest& r = *resolved;
    SelectionState state;
    // The filters have to be in the state before filterSql() below, which makes the condition for
    // the value loading from them.
    state.Filters = r.filters;
    state.Order = r.order;
    state.HideZero = r.hideZero;
    state.CountMeasure = r.measure;
    // The values load under the filters, as the window's pickers and zks_export's run do: a value without samples
    // under them is no group or column of the results; a field by period or band lists its periods or bands.
    const Result<FilterSql> filter = filterSql(state.Filters, catalogue, suite.env().Conn());
    if (!filter)
        return filter.failure();
    QStringList messages;
    // On failure the messages gathered on the way become the detail, joined by semicolons; with
    // none gathered, a general text stands in, so the reader gets a reason either way.
    if (const Result<void> loaded =
            batch::loadPairLevels(state, catalogue, suite.env(), r.first, r.second, filter->condition, messages);
        !loaded)
        return fail(loaded.failure().what,
                    messages.isEmpty() ? u"its values cannot be loaded"_s : messages.join(u"; "_s));
    // The view's colours, as the window shows them when it opens the view.
    for (ValueInfo& value : state.SecondItems)
        for (const auto& [text, colour] : std::as_const(colours))
            if (text == value.Text) {
                // The first saved entry with the value's text wins; a value whose text the view
                // does not list keeps the colour it was loaded with.
                value.Color = colour;
                break;
            }
    // Comes after the loading, since it chooses among the values that the state now holds.
    if (const Result<void> chosen = batch::chooseGroups(suite.libs(), state, r.values); !chosen)
        return chosen.failure();
    return Loaded{r, state};
}

// Counts the loaded selection and makes the finished run from it, which the tables, files and
// charts are then drawn from. A compared snapshot is added last, because its lookup reads the
// state of that run.
Result<Counted> countQuery(Suite& suite, const CountQuery& query)
{
    Result<Loaded> loaded = loadQuery(suite, query);
    if (!loaded)
        return loaded.failure();
    const FieldCatalogue& catalogue = suite.catalogue();
    const batch::StatisticRequest& r = loaded->request;
    SelectionState& state = loaded->state;
    QStringList failures;
    // Database errors arrive through the callback and not as a return value, so they are collected
    // and looked at together with the status. The connection's own stop goes along, so the
    // counting heeds the same signal as its statements.
    const CountStatus status = countGroupSamples(
        state, catalogue, r.second, suite.env().Conn(),
        [&](const ZksError& e) { failures << e.numberAndDescription(); }, CountMethod::Grouped,
        CountCallbacks{{}, {}, suite.env().Conn().stop()});
    // What the database said of a statement of a sound query is the database's failure.
    if (status != CountStatus::Done && !failures.isEmpty())
        return unavailable(Unavailable::Failed, failures.join(u"; "_s));
    // Not done and no word from the database: the failure is left as one of the query, named by
    // its two fields with a comma between.
    if (status != CountStatus::Done)
        return fail(r.first + u","_s + r.second, u"the samples cannot be counted"_s);
    Counted counted{r, batch::finishedRun(suite, state, r.first, r.second, zks_lang_getlangid(suite.libs()), r.kind,
                                          chartValues(r))};
    if (const Result<void> compared = addCompared(suite, query, counted.run); !compared)
        return compared.failure();
    return counted;
}

// Declared ahead because chartSvgOf() uses it above its definition. T has to be written out at the
// call, as it cannot be deduced from the callable.
template <typename T, typename F> Result<T> onMainThread(F&& call);

Result<QString> drawnChartSvg(const Counted& c, Suite& suite)
{
    const ExportFormat& format = ExportFormats::standard().pagePicture();
    const Result<QByteArray> svg = exportedBytes(format.downloadName(u"chart"_s), [&](const QString& path) {
        // Caught inside the callback: this runs on the application's thread, mostly from its event
        // loop, and an exception must not leave through there. It becomes an ordinary failure that
        // travels back to the waiting thread.
        try {
            return batch::writeChart(suite.libs(), c.run, format, QSize(960, 600), path);
        } catch (const std::exception& e) {
            return Result<ExportWarnings>(fail(u"the chart"_s, asZksError(e).numberAndDescription()));
        }
    });
    if (!svg)
        return svg.failure();
    const QString text = QString::fromUtf8(*svg);
    // Inline in the page: from the <svg element on, without the XML prolog.
    const qsizetype start = text.indexOf(u"<svg"_s);
    // indexOf() gives -1 when nothing is found, and mid(-1) would return the whole text, prolog
    // included, so this case has to be turned away first.
    if (start < 0)
        return serverFault(ServerFault::Own, fail(u"the chart"_s, u"the picture holds no <svg> element"_s));
    return text.mid(start);
}

/// The chart layer draws the 2D kinds in a graphics scene, which belongs to the application's thread.
Result<QString> chartSvgOf(const Counted& c, Suite& suite)
{
    // The references captured here stay valid because onMainThread() returns after the drawing has
    // finished.
    return onMainThread<QString>([&]() -> Result<QString> { return drawnChartSvg(c, suite); });
}

/// The samples of state 2 or 11 that the stock condition leaves out for a NULL deleted flag, which every run
/// tells of.
Result<qint64> nullDeletedCount(DbConnection& connection)
{
    try {
        Recordset rs;
        rs.open(nullDeletedCountSql(), connection);
        return rs.eof() ? qint64(0) : rs.value(0).toLongLong();
    } catch (const std::exception& e) {
        return unavailable(Unavailable::Failed, asZksError(e).numberAndDescription());
    }
}

/// The in-stock samples that each date range of the filters leaves out because their date cannot be read, which
/// every run tells of.
Result<QList<std::pair<QString, qint64>>>
unreadableDatesLeftOut(const StockFilters& filters, const FieldCatalogue& catalogue, DbConnection& connection)
{
    const Result<QList<BoundFilter>> bound = bindFilters(filters, catalogue, connection);
    if (!bound)
        return bound.failure();
    QList<std::pair<QString, qint64>> counts;
    // One statement for each entry; the first that fails gives up the whole list, so that a
    // partial one is not taken for complete.
    for (const auto& [field, sql] : unreadableDateCounts(*bound)) {
        try {
            Recordset rs;
            rs.open(sql, connection);
            // A range that leaves nothing out gets no entry, so an empty list means there is
            // nothing to tell.
            if (const qint64 left = rs.eof() ? 0 : rs.value(0).toLongLong(); left > 0)
                counts.append({field, left});
        } catch (const std::exception& e) {
            return unavailable(Unavailable::Failed, asZksError(e).numberAndDescription());
        }
    }
    return counts;
}

// A cell's whole list in memory, as needed for sorting by a column; pages in walking order go
// through cellPage() instead.
struct CellList
{
    RowTable table;
};

/// The samples of a cell, read by the cell's own condition: the pair is loaded, not counted.
Result<batch::CellSamples> cellSamples(Suite& suite, const CountQuery& query, const QString& cell)
{
    const Result<Loaded> loaded = loadQuery(suite, query);
    if (!loaded)
        return loaded.failure();
    // Two kinds of failure meet here: one returned by the batch code passes on unchanged, while an
    // exception is reported as the database's.
    try {
        return batch::cellSamples(suite, loaded->state, cell);
    } catch (const std::exception& e) {
        return unavailable(Unavailable::Failed, asZksError(e).numberAndDescription());
    }
}

// Headings follow the order of the query's columns; samples() uses one column number both against
// these headings and within each row.
QStringList headingsOf(Suite& suite, const SampleListQuery& query)
{
    QStringList headings;
    for (const SampleListColumn& column : query.columns)
        headings << sampleColumnHeading(suite.libs(), column);
    return headings;
}

Result<CellList> cellList(Suite& suite, const CountQuery& query, const QString& cell)
{
    const Result<batch::CellSamples> samples = cellSamples(suite, query, cell);
    if (!samples)
        return samples.failure();
    CellList out;
    out.table.title = samples->subject;
    out.table.headings = headingsOf(suite, samples->query);
    try {
        out.table.rows = readAllSamples(suite.env().Conn(), samples->query);
    } catch (const std::exception& e) {
        return unavailable(Unavailable::Failed, asZksError(e).numberAndDescription());
    }
    return out;
}

/// One page of a cell in walking order (freezer, position, code): the cell's freezers counted and the page's rows,
/// nothing else read but the freezers the page lies in. Walking order is natural, which no statement sorts by, so the
/// page goes by its number; the ids an older link carries are not needed for it.
Result<SamplePage> cellPage(Suite& suite, const CountQuery& query, const QString& cell, const PagePlace& place)
{
    const Result<batch::CellSamples> samples = cellSamples(suite, query, cell);
    if (!samples)
        return samples.failure();
    SamplePage out;
    out.title = samples->subject;
    out.headings = headingsOf(suite, samples->query);
    out.page = place.page;
    try {
        SampleWalkReader reader(suite.env().Conn(), samples->query);
        out.total = reader.total();
        // Pages count from 0: with a page size of 50, page 2 would start at row 100. The cast
        // comes before the multiplication, so a large page number cannot overflow an int.
        out.rows = reader.slice(qint64(place.page) * out.pageSize, out.pageSize);
    } catch (const std::exception& e) {
        return unavailable(Unavailable::Failed, asZksError(e).numberAndDescription());
    }
    return out;
}

// Runs the call on the application's thread and waits for its answer. The application's thread
// must be running its event loop and must not itself be waiting for the calling thread, or neither
// gets on.
template <typename T, typename F> Result<T> onMainThread(F&& call)
{
    // A blocking queued call to one's own thread would wait for itself forever, so on the
    // application's thread, or with no application at all, the call is made directly.
    if (!QCoreApplication::instance() || QThread::currentThread() == QCoreApplication::instance()->thread())
        return call();
    std::optional<Result<T>> answer;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&] { answer.emplace(call()); }, Qt::BlockingQueuedConnection);
    // A queued call that is discarded undelivered also releases the waiting thread. The answer is
    // then still empty, which is told as a failure instead of being read.
    if (!answer)
        return fail(u"zks_serve"_s, u"the server is stopping"_s);
    return std::move(*answer);
}

} // namespace

SuiteStockSource::SuiteStockSource(Suite& suite) : m_suite(suite) {}

// The store is made anew for each call, as in resolve(), so no list of views is held here between
// requests.
Result<QStringList> SuiteStockSource::views()
{
    return ViewStore(m_suite.libs(), ViewStore::fileOf(m_suite.env().AppPath())).readNames();
}

QStringList SuiteStockSource::fields()
{
    return pickerEntries(m_suite.libs(), m_suite.catalogue().TableFields(), QString());
}

// Counts the query, then fills the page's table from the finished run. The two warning counts are
// statements of their own, and if either fails, so does the whole answer; a chart that fails does
// not.
Result<CountTable> SuiteStockSource::count(const CountQuery& query)
{
    const Result<Counted> c = countQuery(m_suite, query);
    if (!c)
        return c.failure();
    const batch::FinishedRun& run = c->run;
    // The results document sets the order of groups and values; the lists filled below follow it,
    // so they can be matched by index.
    const ExportTable table = batch::resultsDocument(m_suite.libs(), run).table;
    CountTable out;
    out.title = run.title;
    out.firstLabel = run.firstLabel;
    out.secondLabel = run.secondLabel;
    out.groups = table.groups();
    out.values = table.values();
    // Gives one row for each group with one number for each value: two groups and three values
    // make two rows of three, and counts[1][2] is the second group's third value.
    for (const QString& group : table.groups()) {
        QList<qint64> row;
        for (const QString& value : table.values())
            row << table.count(group, value);
        out.counts << row;
        out.groupTotals << table.groupTotal(group);
    }
    out.total = table.grandTotal();
    out.filtersInWords = run.filterWords;
    if (run.compared) {
        // The day of the snapshot found, not the day asked for: with compare=2024-05-10 and the
        // latest earlier snapshot taken on 2024-05-08, the page shows the 8th.
        out.comparedDay = run.compared->takenAt.date().toString(Qt::ISODate);
        // Walks today's groups and values, so countsThen has the shape of counts; a group that
        // exists in the snapshot alone gets no row.
        for (const QString& group : table.groups()) {
            QList<qint64> row;
            for (const QString& value : table.values())
                row << run.compared->count(group, value);
            out.countsThen << row;
        }
    }
    out.measure = run.state.CountMeasure;
    if (hasRunningTotal(run.state)) {
        const QHash<QString, qint64> running = groupRunningTotals(run.state);
        // A group without a running total gets 0, the hash's default, which keeps this list as
        // long as the groups.
        for (const QString& group : out.groups)
            out.cumulative << running.value(group);
    }
    // The first field's choices come before the second's; a field that offers none is left out, so
    // the list may hold fewer than two.
    for (const auto& [field, label] :
         {std::pair{c->request.first, run.firstLabel}, {c->request.second, run.secondLabel}})
        if (std::optional<FilterChoices> choices =
                filterChoicesOf(m_suite.catalogue(), field, label, run.state.Filters))
            out.filterChoices << *choices;
    const Result<qint64> nullDeleted = nullDeletedCount(m_suite.env().Conn());
    if (!nullDeleted)
        return nullDeleted.failure();
    out.nullDeleted = *nullDeleted;
    const Result<QList<std::pair<QString, qint64>>> unreadable =
        unreadableDatesLeftOut(run.state.Filters, m_suite.catalogue(), m_suite.env().Conn());
    if (!unreadable)
        return unreadable.failure();
    out.unreadableDates = *unreadable;
    // A failed drawing goes out as a text beside the finished table, since the numbers are good
    // without the picture.
    if (const Result<QString> svg = chartSvgOf(*c, m_suite); svg)
        out.chartSvg = *svg;
    else
        out.chartProblem = svg.failure().text();
    return out;
}

Result<Download> SuiteStockSource::download(const CountQuery& query, const QString& format)
{
    // The format is checked before anything is counted, so an unknown one costs no statement.
    const Result<const ExportFormat*> offered = offeredFormat(ExportFormats::standard().runDownloads(), format);
    if (!offered)
        return offered.failure();
    const ExportFormat* exportFormat = *offered;
    const Result<Counted> c = countQuery(m_suite, query);
    if (!c)
        return c.failure();
    const QString name = exportFormat->downloadName(c->run.title);
    // The format decides the writer: a report is made from the suite and the run, other formats
    // from the run alone. Either way the writer fills a path it is given, and exportedBytes()
    // hands back the content.
    Result<QByteArray> bytes = exportedBytes(name, [&](const QString& path) {
        // The report from the counted state: the web view writes no rows.
        return exportFormat->report
                   ? batch::writeReport(m_suite, c->run, batch::ReportSource::CountedState, *exportFormat, path)
                   : batch::writeResults(m_suite.libs(), c->run, *exportFormat, path);
    });
    if (!bytes)
        return bytes.failure();
    return Download{*bytes, QByteArray(exportFormat->mimeType), name};
}

Result<SamplePage> SuiteStockSource::samples(const CountQuery& query, const QString& cell, const PagePlace& place,
                                             const QString& sort, WebLanguage)
{
    // "2" sorts by column 2 upwards and "-2" downwards, columns counting from 0. An empty text, a
    // lone "-" or a word is no number, and "--2" leaves a negative one; these take the walking
    // order.
    bool descending = sort.startsWith(QLatin1Char('-'));
    bool ok = false;
    const int column = (descending ? sort.mid(1) : sort).toInt(&ok);
    if (!ok || column < 0)
        return cellPage(m_suite, query, cell, place);
    // A sort by a column orders the texts as shown, which no statement does: the cell is read whole.
    Result<CellList> list = cellList(m_suite, query, cell);
    if (!list)
        return list.failure();
    QList<QStringList>& rows = list->table.rows;
    // A column past the last heading leaves the rows in the order they were read, and the page is
    // still cut from them.
    if (column < list->table.headings.size()) {
        QCollator collator;
        // Digits compare by their value, so "A2" comes before "A10".
        collator.setNumericMode(true);
        // The stable sort keeps rows with equal texts in the order they were read. Descending
        // turns the comparison round and does not reverse the result, so this holds in both
        // directions, and equal rows do not change pages between requests.
        std::stable_sort(rows.begin(), rows.end(), [&](const QStringList& a, const QStringList& b) {
            const int order = collator.compare(a.value(column), b.value(column));
            return descending ? order > 0 : order < 0;
        });
    }
    SamplePage out;
    out.title = list->table.title;
    out.headings = list->table.headings;
    out.total = rows.size();
    out.page = place.page;
    // The same page arithmetic as in cellPage(); a page past the end gives an empty list while the
    // total stays right.
    out.rows = rows.mid(qsizetype(place.page) * out.pageSize, out.pageSize);
    return out;
}

Result<Download> SuiteStockSource::sampleDownload(const CountQuery& query, const QString& cell, const QString& format,
                                                  WebLanguage language)
{
    const Result<const ExportFormat*> offered = offeredFormat(ExportFormats::standard().cellDownloads(), format);
    if (!offered)
        return offered.failure();
    const ExportFormat* exportFormat = *offered;
    const Result<batch::CellSamples> samples = cellSamples(m_suite, query, cell);
    if (!samples)
        return samples.failure();
    const QString name = exportFormat->downloadName(samples->subject);
    const batch::PickListWords words = pickListWords(language);
    // Needs some value before the try; it is replaced by the real result, or the catch below
    // returns first.
    Result<QByteArray> bytes = fail(name, u"not written"_s);
    // The writer is given the connection and may throw out of exportedBytes(); here that is the
    // database's failure, unlike in the chart callbacks, which catch their own exceptions.
    try {
        bytes = exportedBytes(name, [&](const QString& path) {
            return batch::writeCellSamples(m_suite, *samples, *exportFormat, words, path, m_suite.env().Conn().stop());
        });
    } catch (const std::exception& e) {
        return unavailable(Unavailable::Failed, asZksError(e).numberAndDescription());
    }
    if (!bytes)
        return bytes.failure();
    return Download{*bytes, QByteArray(exportFormat->mimeType), name};
}

// The query is counted first, because the trend is worked out from its finished run. The snapshots
// are read here on the connection's own thread, and just the drawing moves to the application's.
Result<TrendChart> SuiteStockSource::trend(const CountQuery& query)
{
    const Result<Counted> c = countQuery(m_suite, query);
    if (!c)
        return c.failure();
    const Result<Trend> trend = batch::runTrend(m_suite, c->run);
    if (!trend)
        return unavailable(Unavailable::Failed, trend.failure().text());
    // No snapshot at all is a failure of the query and not of the database, so it is not marked as
    // unavailable.
    if (trend->days.isEmpty())
        return fail(query.view, batch::missingSnapshotText(m_suite.libs(), {}, {}));
    const ExportFormat& format = ExportFormats::standard().pagePicture();
    const Result<QString> svg = onMainThread<QString>([&]() -> Result<QString> {
        const Result<QByteArray> bytes = exportedBytes(format.downloadName(u"trend"_s), [&](const QString& path) {
            // Caught here for the same reason as in drawnChartSvg(): no exception may leave the
            // application's event loop.
            try {
                return batch::writeTrendChart(m_suite.libs(), c->run, *trend, format, QSize(960, 600), path);
            } catch (const std::exception& e) {
                return Result<ExportWarnings>(fail(u"the trend"_s, asZksError(e).numberAndDescription()));
            }
        });
        if (!bytes)
            return bytes.failure();
        const QString text = QString::fromUtf8(*bytes);
        const qsizetype start = text.indexOf(u"<svg"_s);
        if (start < 0)
            return serverFault(ServerFault::Own, fail(u"the trend"_s, u"the picture holds no <svg> element"_s));
        return text.mid(start);
    });
    if (!svg)
        return svg.failure();
    return TrendChart{c->run.title, *svg, trend->days.size()};
}

// Filled without a lock at the first call, which relies on the source staying on its one thread.
batch::PickListWords SuiteStockSource::pickListWords(WebLanguage language)
{
    // The page's language, which may be another than the suite's; a text its file lacks is the suite's.
    if (!m_texts)
        m_texts.emplace(m_suite.libs());
    // The suite's own words serve as the fallback, text by text, so a language file with gaps
    // still gives a full set.
    const batch::PickListWords suite = batch::pickListWords(m_suite.libs());
    return {m_texts->suiteText(language, u"samplelist.PrintedCount"_s, suite.count),
            m_texts->suiteText(language, u"samplelist.PageOf"_s, suite.page),
            m_texts->suiteText(language, u"samplelist.PrintedGroup"_s, suite.group)};
}

namespace {

// Ties a suite, the source on it and the stop signal to one lifetime. The order of the members
// matters: the source refers to the suite and is made after it, and the signal goes first at the
// end.
class SuiteWorker final : public StockWorker
{
public:
    SuiteWorker(const QString& root, const EntryEnvironment& environment, const QString& targetSession)
        : m_suite(root, environment), m_targetSession(targetSession)
    {
    }
    // Runs after a failed start() too, so a suite started halfway is shut down as well.
    ~SuiteWorker() override
    {
        // The connection must let go of the signal first: m_stop is declared last and so destroyed
        // before m_suite, which would leave a dangling pointer. It also lets the shutdown run
        // without a stop that may already be set.
        m_suite.env().Conn().setStop(nullptr);
        batch::shutDown(m_suite);
    }
    Q_DISABLE_COPY_MOVE(SuiteWorker)

    Result<void> start()
    {
        // Set before startUp(), so that the startup already goes by the read use and the session
        // chosen.
        m_suite.env().setDatabaseUse(DatabaseUse::Reads, m_targetSession);
        if (const Result<void> started = batch::startUp(m_suite, -1); !started)
            return started;
        // Attached once the startup has succeeded; until then the worker's signal has no hold on
        // the connection.
        m_suite.env().Conn().setStop(&m_stop);
        return {};
    }
    StockSource& source() override { return m_source; }
    StopSignal& stop() override { return m_stop; }
    bool connectionLost() override { return m_suite.env().Conn().isLost(); }

private:
    Suite m_suite;
    QString m_targetSession;
    SuiteStockSource m_source{m_suite};
    StopSignal m_stop;
};

} // namespace

Result<std::unique_ptr<StockWorker>> startSuiteWorker(const QString& root, const EntryEnvironment& environment,
                                                      const QString& targetSession)
{
    // Held by its concrete type at first, since start() is not reached through StockWorker. If it
    // fails, the pointer destroys the worker on return, and the failure alone goes to the caller.
    auto worker = std::make_unique<SuiteWorker>(root, environment, targetSession);
    if (const Result<void> started = worker->start(); !started)
        return started.failure();
    return std::unique_ptr<StockWorker>(std::move(worker));
}

} // namespace zks::web
