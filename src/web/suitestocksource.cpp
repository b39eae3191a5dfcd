#include "web/suitestocksource.h"

#include "batch/batchrun.h"
#include "batch/batchstartup.h"
#include "batch/celllist.h"
#include "batch/resultrows.h"
#include "batch/viewoptions.h"
#include "catalogue/fieldcatalogue.h"
#include "chart/chartdrawing.h"
#include "chart/chartpicture.h"
#include "engine/resultexport.h"
#include "engine/resultshape.h"
#include "engine/samplecounts.h"
#include "engine/samplelist.h"
#include "engine/statisticsrun.h"
#include "exports/exportformats.h"
#include "exports/picklist.h"
#include "exports/rowtable.h"
#include "exports/wholefile.h"
#include "lang/exporttexts.h"
#include "lang/filtertexts.h"
#include "lang/langmessages.h"
#include "platform/database.h"
#include "platform/stopsignal.h"
#include "platform/suitelibs.h"
#include "platform/zkserror.h"
#include "report/reportpainter.h"
#include "report/rptstorage.h"
#include "report/shapeddata.h"
#include "selection/fieldpickers.h"
#include "selection/stockfilter.h"
#include "selection/valueloading.h"
#include "selection/viewstore.h"
#include "services/env.h"
#include "suite/suite.h"

#include <QCollator>
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>

namespace zks::web {

using namespace Qt::Literals::StringLiterals;

namespace {

ChartValues chartValues(const batch::StatisticRequest& request)
{
    return request.shares ? ChartValues::Shares : ChartValues::Counts;
}

/// A query counted: the state the counting left (in list order), the state as shown (order and zeros
/// applied) and the words around it.
struct Counted
{
    batch::StatisticRequest request;
    SelectionState state;
    SelectionState shown;
    QString firstLabel;
    QString secondLabel;
    QString filterWords;
    QString title;
};

/// A query as zks_export resolves its options: the view's choices, then the filter options added.
Result<batch::StatisticRequest> resolve(Suite& suite, const CountQuery& query)
{
    const FieldCatalogue& catalogue = suite.catalogue();
    batch::StatisticRequest r;
    // The pickers' texts, also for a field named by its column or its display name.
    r.first = query.first.isEmpty() ? QString() : batch::pickerTextNamed(catalogue, query.first);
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
    }
    if (const Result<void> added = batch::addFilterOptions(catalogue, query.filters, query.dates, r); !added)
        return added.failure();
    for (const QString& field : {r.first, r.second})
        if (catalogue.FindFieldByShowName(field) == 0)
            return fail(field, u"not a field that can be grouped by"_s);
    if (r.first == r.second)
        return fail(r.first, u"the two fields must differ"_s);
    return r;
}

/// The query's values loaded and its groups chosen, and, unless `counting` is false (a cell's list, which reads
/// its cell by the cell's own condition), the pair counted.
Result<Counted> countQuery(Suite& suite, const CountQuery& query, bool counting = true)
{
    const Result<batch::StatisticRequest> resolved = resolve(suite, query);
    if (!resolved)
        return resolved.failure();
    const FieldCatalogue& catalogue = suite.catalogue();
    Counted c;
    c.request = *resolved;
    const batch::StatisticRequest& r = c.request;
    // The values load under the filters, as the window's pickers do.
    c.state.Filters = r.filters;
    c.state.Order = r.order;
    c.state.HideZero = r.hideZero;
    const LoadReply first = loadFirstItems(c.state, catalogue, r.first);
    const LoadReply second = first.loaded ? loadSecondItems(c.state, catalogue, r.second) : LoadReply{};
    if (!first.loaded || !second.loaded) {
        const QStringList messages = first.messages + second.messages;
        return fail(!first.loaded ? r.first : r.second,
                    messages.isEmpty() ? u"its values cannot be loaded"_s : messages.join(u"; "_s));
    }
    if (const Result<void> chosen = batch::chooseGroups(suite.libs(), c.state, r.values); !chosen)
        return chosen.failure();
    if (!counting) {
        c.shown = c.state;
        return c;
    }
    QStringList failures;
    const CountStatus status = countGroupSamples(
        c.state, catalogue, r.second, suite.env().Conn(),
        [&](const ZksError& e) { failures << e.numberAndDescription(); }, CountMethod::Grouped,
        CountCallbacks{{}, {}, suite.env().Conn().stop()});
    // What the database said of a statement of a sound query is the database's failure.
    if (status != CountStatus::Done && !failures.isEmpty())
        return unavailable(Unavailable::Failed, failures.join(u"; "_s));
    if (status != CountStatus::Done)
        return fail(r.first + u","_s + r.second, u"the samples cannot be counted"_s);
    c.shown = isShaped(c.state) ? shapedResults(c.state) : c.state;
    const qint32 langId = zks_lang_getlangid(suite.libs());
    c.firstLabel = fieldLabel(suite.libs(), batch::showNameOfPickerText(catalogue, r.first));
    c.secondLabel = fieldLabel(suite.libs(), batch::showNameOfPickerText(catalogue, r.second));
    c.filterWords = filterWords(r.filters, catalogue, suite.libs());
    c.title = withFilterWords(suite.libs(),
                              buildReportTitle(c.firstLabel, c.secondLabel, langId,
                                               GetLangMsg(suite.libs(), u"zks_frmstat11004.report"_s, {})),
                              c.filterWords);
    return c;
}

/// True when the folder still takes a file written whole: a writer that failed in a folder that does not is
/// out of room, not out of order.
bool folderTakesFiles(const QString& folder)
{
    const QString probe = QDir(folder).filePath(u"probe"_s);
    const bool taken = bool(writeWholeFile(probe, QByteArray(64 * 1024, '\0')));
    QFile::remove(probe);
    return taken;
}

/// Writes a file with one of the exports' writers into a folder of its own and reads it back whole: the bytes
/// zks_export writes. A folder that cannot be made or written is the disk's failure, the writer's own is the
/// server's.
Result<QByteArray> written(const QString& name, const std::function<Result<Written>(const QString& path)>& write)
{
    QTemporaryDir dir;
    if (!dir.isValid())
        return serverFault(ServerFault::Disk,
                           fail(QDir::tempPath(), u"no folder can be made there: "_s + dir.errorString()));
    // The title may hold a slash ("A/B"): the file's name here is only the format's suffix.
    const QString path = dir.filePath(u"download."_s + QFileInfo(name).suffix());
    if (const Result<Written> done = write(path); !done)
        return serverFault(folderTakesFiles(dir.path()) ? ServerFault::Own : ServerFault::Disk,
                           Failure{name, done.failure().why});
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return serverFault(ServerFault::Disk, fail(path, file.errorString()));
    const qint64 size = file.size();
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError || bytes.size() != size || bytes.isEmpty())
        return serverFault(
            ServerFault::Disk,
            fail(path, u"read back %1 of %2 bytes: %3"_s.arg(bytes.size()).arg(size).arg(file.errorString())));
    return bytes;
}

QString today()
{
    return QDate::currentDate().toString(u"yyyy-MM-dd"_s);
}

/// The results as zks_export writes them: the table, its texts and the workbook's chart in the chosen colours.
ResultsDocument resultsOf(Suite& suite, const Counted& c)
{
    return ResultsDocument{exportTableOf(c.shown), exportTexts(suite.libs(), c.firstLabel, c.secondLabel, c.title),
                           c.request.kind,
                           sheetChartStyle(suite.libs(), c.shown, c.secondLabel, chartValues(c.request), today())};
}

template <typename T, typename F> Result<T> onMainThread(F&& call);

Result<QString> drawnChartSvg(const Counted& c, Suite& suite)
{
    std::optional<ExportedChart> chart;
    try {
        chart = exportedChart(suite.libs(), c.shown, c.request.kind, c.firstLabel, c.secondLabel, c.filterWords,
                              chartValues(c.request), today());
    } catch (const std::exception& e) {
        return serverFault(ServerFault::Own, fail(u"the chart"_s, QString::fromLocal8Bit(e.what())));
    }
    const ExportFormat& format = *ExportFormats::standard().named(u"svg"_s);
    const Result<QByteArray> svg = written(u"chart.svg"_s, [&](const QString& path) {
        return format.picture(path, chartPicture(chart->grid, QSize(960, 600), chart->heading));
    });
    if (!svg)
        return svg.failure();
    const QString text = QString::fromUtf8(*svg);
    // Inline in the page: from the <svg element on, without the XML prolog.
    const qsizetype start = text.indexOf(u"<svg"_s);
    if (start < 0)
        return serverFault(ServerFault::Own, fail(u"the chart"_s, u"the picture holds no <svg> element"_s));
    return text.mid(start);
}

/// The chart layer draws the 2D kinds in a graphics scene, which belongs to the application's thread.
Result<QString> chartSvgOf(const Counted& c, Suite& suite)
{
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
    for (const auto& [field, sql] : unreadableDateCounts(*bound)) {
        try {
            Recordset rs;
            rs.open(sql, connection);
            if (const qint64 left = rs.eof() ? 0 : rs.value(0).toLongLong(); left > 0)
                counts.append({field, left});
        } catch (const std::exception& e) {
            return unavailable(Unavailable::Failed, asZksError(e).numberAndDescription());
        }
    }
    return counts;
}

/// The report's two levels as the report reads them from temp_11004 (groups in the database's text order,
/// each group's rows in num_sid order), made from the rows the run would write, without writing them.
ShapedRecordset reportRows(const SelectionState& state, const QString& host, bool byCount)
{
    const QList<batch::ResultRow> rows = batch::expectedRows(state, host);
    QStringList groups;
    QHash<QString, qint64> sums;
    for (const batch::ResultRow& row : rows) {
        if (!groups.contains(row.group))
            groups << row.group;
        sums[row.group] += row.count;
    }
    // "order by [sum(num_storagenum) desc,] chr_group" on a UTF-8 database: the text by its bytes.
    std::sort(groups.begin(), groups.end(), [&](const QString& a, const QString& b) {
        if (byCount && sums.value(a) != sums.value(b))
            return sums.value(a) > sums.value(b);
        return a.toUtf8() < b.toUtf8();
    });
    ShapedRecordset data;
    data.parentMember = u"temp_tj"_s;
    data.childMember = u"temp_tjxxChild"_s;
    for (const QString& group : groups) {
        ParentRow parent;
        parent.fields.set(u"chr_group"_s, group);
        QList<batch::ResultRow> children;
        for (const batch::ResultRow& row : rows)
            if (row.group == group)
                children << row;
        std::stable_sort(children.begin(), children.end(), [&](const batch::ResultRow& a, const batch::ResultRow& b) {
            if (byCount && a.count != b.count)
                return a.count > b.count;
            return a.sid < b.sid;
        });
        for (const batch::ResultRow& row : children) {
            DataRow child;
            child.set(u"chr_hostname"_s, row.host);
            child.set(u"num_groupid"_s, row.groupId);
            child.set(u"num_sid"_s, row.sid);
            child.set(u"chr_group"_s, row.group);
            child.set(u"chr_name"_s, row.name);
            child.set(u"num_storagenum"_s, row.count);
            child.set(u"num_rate"_s, double(row.rate));
            parent.children << child;
        }
        data.rows << parent;
    }
    return data;
}

struct CellList
{
    RowTable table;
};

/// The statement of a cell's list, the pair loaded but not counted.
Result<batch::CellListing> cellListing(Suite& suite, const CountQuery& query, const QString& cell)
{
    const Result<Counted> c = countQuery(suite, query, false);
    if (!c)
        return c.failure();
    try {
        return batch::cellListing(suite, c->state, cell);
    } catch (const std::exception& e) {
        return unavailable(Unavailable::Failed, asZksError(e).numberAndDescription());
    }
}

QStringList headingsOf(Suite& suite, const SampleListQuery& query)
{
    QStringList headings;
    for (const SampleListColumn& column : query.columns)
        headings << sampleColumnHeading(suite.libs(), column);
    return headings;
}

Result<CellList> cellList(Suite& suite, const CountQuery& query, const QString& cell)
{
    const Result<batch::CellListing> listing = cellListing(suite, query, cell);
    if (!listing)
        return listing.failure();
    CellList out;
    out.table.title = listing->subject;
    out.table.headings = headingsOf(suite, listing->query);
    try {
        out.table.rows = readAllSamples(suite.env().Conn(), listing->query);
    } catch (const std::exception& e) {
        return unavailable(Unavailable::Failed, asZksError(e).numberAndDescription());
    }
    return out;
}

/// One page of a cell in the list's own order: the cell's count and the page's rows, nothing else read.
Result<SamplePage> cellPage(Suite& suite, const CountQuery& query, const QString& cell, int page)
{
    const Result<batch::CellListing> listing = cellListing(suite, query, cell);
    if (!listing)
        return listing.failure();
    SamplePage out;
    out.title = listing->subject;
    out.headings = headingsOf(suite, listing->query);
    out.page = page;
    try {
        DbConnection& connection = suite.env().Conn();
        out.total = countListedSamples(connection, listing->query);
        SamplePageReader reader(connection, listing->query);
        reader.skip(qint64(page) * out.pageSize);
        out.rows = reader.next(out.pageSize);
    } catch (const std::exception& e) {
        return unavailable(Unavailable::Failed, asZksError(e).numberAndDescription());
    }
    return out;
}

template <typename T, typename F> Result<T> onMainThread(F&& call)
{
    if (!QCoreApplication::instance() || QThread::currentThread() == QCoreApplication::instance()->thread())
        return call();
    std::optional<Result<T>> answer;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&] { answer.emplace(call()); }, Qt::BlockingQueuedConnection);
    if (!answer)
        return fail(u"zks_serve"_s, u"the server is stopping"_s);
    return std::move(*answer);
}

} // namespace

SuiteStockSource::SuiteStockSource(Suite& suite) : m_suite(suite) {}

Result<QStringList> SuiteStockSource::views()
{
    return ViewStore(m_suite.libs(), ViewStore::fileOf(m_suite.env().AppPath())).readNames();
}

QStringList SuiteStockSource::fields()
{
    return pickerEntries(m_suite.libs(), m_suite.catalogue().TableFields(), QString());
}

Result<CountTable> SuiteStockSource::count(const CountQuery& query, WebLanguage)
{
    const Result<Counted> c = countQuery(m_suite, query);
    if (!c)
        return c.failure();
    const ExportTable table = exportTableOf(c->shown);
    CountTable out;
    out.title = c->title;
    out.firstLabel = c->firstLabel;
    out.secondLabel = c->secondLabel;
    out.groups = table.groups();
    out.values = table.values();
    for (const QString& group : table.groups()) {
        QList<qint64> row;
        for (const QString& value : table.values())
            row << table.count(group, value);
        out.counts << row;
        out.groupTotals << table.groupTotal(group);
    }
    out.total = table.grandTotal();
    out.filtersInWords = c->filterWords;
    const Result<qint64> nullDeleted = nullDeletedCount(m_suite.env().Conn());
    if (!nullDeleted)
        return nullDeleted.failure();
    out.nullDeleted = *nullDeleted;
    const Result<QList<std::pair<QString, qint64>>> unreadable =
        unreadableDatesLeftOut(c->state.Filters, m_suite.catalogue(), m_suite.env().Conn());
    if (!unreadable)
        return unreadable.failure();
    out.unreadableDates = *unreadable;
    if (const Result<QString> svg = chartSvgOf(*c, m_suite); svg)
        out.chartSvg = *svg;
    else
        out.chartProblem = svg.failure().text();
    return out;
}

Result<Download> SuiteStockSource::download(const CountQuery& query, const QString& format, WebLanguage)
{
    const Result<Counted> c = countQuery(m_suite, query);
    if (!c)
        return c.failure();
    const ExportFormat* exportFormat = ExportFormats::standard().named(format);
    if (!exportFormat)
        return fail(format, u"not a format of this address"_s);
    const QString name = c->title + u"."_s + format;
    Result<QByteArray> bytes = fail(format, u"not a format of this address"_s);
    if (format == u"pdf"_s) {
        ReportInputs inputs;
        inputs.hostName = m_suite.env().HostName();
        inputs.grandTotal = c->state.GrandTotal;
        inputs.firstShowName = batch::showNameOfPickerText(m_suite.catalogue(), c->request.first);
        inputs.secondShowName = batch::showNameOfPickerText(m_suite.catalogue(), c->request.second);
        inputs.filterWords = c->filterWords;
        inputs.byCount = c->request.order == ResultOrder::CountDescending;
        inputs.langId = zks_lang_getlangid(m_suite.libs());
        ReportDefinition report = makeRptStorage();
        setStatisticsCaptions(m_suite.libs(), report, inputs);
        try {
            // The document paints from the rows when it is written: they must outlive it.
            const ShapedRecordset rows = reportRows(c->shown, inputs.hostName, inputs.byCount);
            const PagedDocument document = reportDocument(report, rows);
            bytes = written(name, [&](const QString& path) { return exportFormat->report(path, document); });
        } catch (const std::exception& e) {
            return serverFault(ServerFault::Own, fail(name, asZksError(e).numberAndDescription()));
        }
    } else if (exportFormat->runResults) {
        const ResultsDocument results = resultsOf(m_suite, *c);
        bytes = written(name, [&](const QString& path) { return exportFormat->runResults(path, results); });
    }
    const QByteArray type = format == u"csv"_s ? QByteArrayLiteral("text/csv; charset=utf-8")
                            : format == u"xlsx"_s
                                ? QByteArrayLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet")
                                : QByteArrayLiteral("application/pdf");
    if (!bytes)
        return bytes.failure();
    return Download{*bytes, type, name};
}

Result<SamplePage> SuiteStockSource::samples(const CountQuery& query, const QString& cell, int page,
                                             const QString& sort, WebLanguage)
{
    bool descending = sort.startsWith(QLatin1Char('-'));
    bool ok = false;
    const int column = (descending ? sort.mid(1) : sort).toInt(&ok);
    if (!ok || column < 0)
        return cellPage(m_suite, query, cell, page);
    // A sort by a column orders the texts as shown, which no statement does: the cell is read whole.
    Result<CellList> list = cellList(m_suite, query, cell);
    if (!list)
        return list.failure();
    QList<QStringList>& rows = list->table.rows;
    if (column < list->table.headings.size()) {
        QCollator collator;
        collator.setNumericMode(true);
        std::stable_sort(rows.begin(), rows.end(), [&](const QStringList& a, const QStringList& b) {
            const int order = collator.compare(a.value(column), b.value(column));
            return descending ? order > 0 : order < 0;
        });
    }
    SamplePage out;
    out.title = list->table.title;
    out.headings = list->table.headings;
    out.total = rows.size();
    out.page = page;
    out.rows = rows.mid(qsizetype(page) * out.pageSize, out.pageSize);
    return out;
}

Result<Download> SuiteStockSource::sampleDownload(const CountQuery& query, const QString& cell, const QString& format,
                                                  WebLanguage)
{
    const Result<CellList> list = cellList(m_suite, query, cell);
    if (!list)
        return list.failure();
    const QString name = list->table.title + u"."_s + format;
    if (format == u"csv"_s) {
        const ExportFormat& csv = *ExportFormats::standard().named(u"csv"_s);
        const Result<QByteArray> bytes =
            written(name, [&](const QString& path) { return csv.sampleList(path, list->table); });
        if (!bytes)
            return bytes.failure();
        return Download{*bytes, "text/csv; charset=utf-8", name};
    }
    PickListTexts texts;
    texts.subtitle = QString::number(list->table.rows.size());
    const PagedDocument document = pickListDocument(list->table, texts, QFont(u"AR PL UMing CN"_s, 10));
    const ExportFormat& pdf = *ExportFormats::standard().named(u"pdf"_s);
    const Result<QByteArray> bytes = written(name, [&](const QString& path) { return pdf.report(path, document); });
    if (!bytes)
        return bytes.failure();
    return Download{*bytes, "application/pdf", name};
}

namespace {

class SuiteWorker final : public StockWorker
{
public:
    SuiteWorker(const QString& root, const EntryEnvironment& environment) : m_suite(root, environment) {}
    ~SuiteWorker() override
    {
        m_suite.env().Conn().setStop(nullptr);
        batch::shutDown(m_suite);
    }
    Q_DISABLE_COPY_MOVE(SuiteWorker)

    Result<void> start()
    {
        m_suite.env().setDatabaseUse(DatabaseUse::Reads);
        if (const Result<void> started = batch::startUp(m_suite, -1); !started)
            return started;
        m_suite.env().Conn().setStop(&m_stop);
        return {};
    }
    StockSource& source() override { return m_source; }
    StopSignal& stop() override { return m_stop; }
    bool connectionLost() override { return m_suite.env().Conn().isLost(); }

private:
    Suite m_suite;
    SuiteStockSource m_source{m_suite};
    StopSignal m_stop;
};

} // namespace

Result<std::unique_ptr<StockWorker>> startSuiteWorker(const QString& root, const EntryEnvironment& environment)
{
    auto worker = std::make_unique<SuiteWorker>(root, environment);
    if (const Result<void> started = worker->start(); !started)
        return started.failure();
    return std::unique_ptr<StockWorker>(std::move(worker));
}

} // namespace zks::web
