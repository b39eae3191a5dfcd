// zks_export: runs the statistics of the program on a suite root without a window, as the window's report
// command does, and writes the results as CSV, XLSX, the banded report as PDF, and the chart as PNG or SVG.
#include "batch/batchrun.h"
#include "batch/batchstartup.h"
#include "batch/celllist.h"
#include "batch/countonly.h"
#include "batch/valuelist.h"
#include "batch/viewoptions.h"
#include "catalogue/fieldcatalogue.h"
#include "chart/chartdrawing.h"
#include "chart/chartpicture.h"
#include "chart/statpiclayout.h"
#include "engine/resultexport.h"
#include "engine/resultshape.h"
#include "engine/runsession.h"
#include "engine/samplelist.h"
#include "engine/statisticsrun.h"
#include "exports/exportformats.h"
#include "exports/picturefile.h"
#include "exports/rowtable.h"
#include "exports/wholefile.h"
#include "headlessrun.h"
#include "lang/exporttexts.h"
#include "lang/filtertexts.h"
#include "lang/langmessages.h"
#include "platform/chartkinds.h"
#include "platform/entryenvironment.h"
#include "platform/exitstatus.h"
#include "platform/programhelp.h"
#include "platform/stoponsignal.h"
#include "platform/suitelibs.h"
#include "platform/suiteroot.h"
#include "platform/twips.h"
#include "platform/zkserror.h"
#include "report/reportexport.h"
#include "selection/stockfilter.h"
#include "selection/viewstore.h"
#include "services/env.h"
#include "suite/suite.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDate>
#include <QRegularExpression>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <optional>

namespace {

using namespace zks::exitstatus;

/// Exit status 4 and the line naming the file and why, or 0 after a warning line for each thing the writer had to
/// cut or spread to fit the format.
int written(const QString& file, const zks::Result<zks::Written>& result)
{
    const bool toStandardOutput = zks::isStandardOutput(file);
    // A reader that stopped reading (head) has what it wanted: that ends the command quietly.
    if (!result && toStandardOutput && zks::standardOutputClosed())
        return WriteFailed;
    const QString name = toStandardOutput ? QStringLiteral("standard output") : file;
    if (!result)
        return fail(WriteFailed, QStringLiteral("%1 cannot be written: %2").arg(name, result.failure().why));
    for (const QString& warning : result->warnings)
        fail(Ok, QStringLiteral("warning: %1: %2").arg(name, warning));
    return Ok;
}

const zks::ExportFormats& formats()
{
    return zks::ExportFormats::standard();
}

/// Why the outputs cannot go where the command line sends them, or "": only one of them to standard output, and
/// only one that is written as it is made (CSV, a picture, a CSV list of samples).
QString standardOutputProblem(const QList<std::pair<QString, QString>>& outputs)
{
    QStringList streamed;
    for (const auto& [option, file] : outputs) {
        if (!zks::isStandardOutput(file))
            continue;
        if (option == QLatin1String("--xlsx") || option == QLatin1String("--pdf") ||
            (option == QLatin1String("--samples") &&
             formats().forFile(file, zks::Exportable::SampleList) != formats().named(QStringLiteral("csv"))))
            return QStringLiteral("%1 %2: only CSV and the chart's picture can go to standard output; give a file")
                .arg(option, file);
        streamed << option;
    }
    if (streamed.size() > 1)
        return QStringLiteral("%1 go to standard output at once: only one output can")
            .arg(streamed.join(QStringLiteral(" and ")));
    return {};
}

/// What the command line asks for.
struct Request
{
    QString first;
    QString second;
    QStringList values;
    QString csv;
    QString xlsx;
    QString pdf;
    QString chart;
    qint32 kind = zks::ChartKind::Bar2d;
    zks::ChartValues valuesAs = zks::ChartValues::Shares;
    QSize size;
    qint32 langId = -1;
    QString cell;    ///< "GROUP" or "GROUP,VALUE" as given
    QString samples; ///< the file of the cell's sample list
    bool verify = false;
    zks::StockFilters filters;
    zks::ResultOrder order = zks::ResultOrder::List;
    bool hideZero = false;
    bool countOnly = false; ///< the database cannot be written: the results stay in memory
};

/// Writes the list of the samples of the cell that the request names, as the sample-list window exports it;
/// a stop asked for meanwhile ends it before its next page, without the file, and answers nullopt.
std::optional<int> writeSampleList(zks::Suite& suite, const Request& request, const zks::SelectionState& state,
                                   const zks::StopSignal& stop)
{
    using namespace zks;
    DbConnection& connection = suite.env().Conn();
    try {
        const Result<batch::CellListing> list = batch::cellListing(suite, state, request.cell);
        if (!list)
            return fail(RunFailed, QStringLiteral("--cell: ") + list.failure().text());
        // Page by page into the file, in the order the rows are read: a list's length costs no memory.
        const Result<Written> listed =
            exportSampleList(suite.libs(), connection, list->query, list->subject, request.samples, &stop);
        if (stop.requested())
            return std::nullopt;
        if (const int status = written(request.samples, listed); status != Ok)
            return status;
    } catch (const std::exception& e) {
        return fail(RunFailed, QStringLiteral("the samples of %1 cannot be read: %2")
                                   .arg(request.cell, asZksError(e).numberAndDescription()));
    }
    return Ok;
}

/// The chart window's chart size on a 96 dpi screen.
QSize windowChartSize()
{
    zks::StatPicLayout layout;
    zks::relayoutStatPic(layout, zks::StatPicDesignWidth, zks::StatPicDesignHeight);
    return {zks::twips::toPixels(layout.chart.width, 96.0), zks::twips::toPixels(layout.chart.height, 96.0)};
}

/// Writes the files the request names, each whole or not at all; a stop asked for meanwhile writes
/// none after the one under way and answers nullopt.
std::optional<int> writeOutputs(zks::Suite& suite, const Request& request, zks::SelectionState& state, qint32 langId,
                                const zks::StopSignal& stop)
{
    using namespace zks;
    // The labels from the display names, as the window makes them: the pickers' texts have their apostrophes doubled.
    const QString firstShowName = batch::showNameOfPickerText(suite.catalogue(), request.first);
    const QString secondShowName = batch::showNameOfPickerText(suite.catalogue(), request.second);
    const QString firstLabel = fieldLabel(suite.libs(), firstShowName);
    const QString secondLabel = fieldLabel(suite.libs(), secondShowName);
    const QString words = filterWords(request.filters, suite.catalogue(), suite.libs());
    const QString title =
        withFilterWords(suite.libs(),
                        buildReportTitle(firstLabel, secondLabel, langId,
                                         GetLangMsg(suite.libs(), QStringLiteral("zks_frmstat11004.report"), {})),
                        words);
    // The files show the results in the run's order and without its hidden zeros, as the window does.
    const SelectionState shown = isShaped(state) ? shapedResults(state) : state;
    const QString date = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    const SheetChartStyle sheetChart = sheetChartStyle(suite.libs(), shown, secondLabel, request.valuesAs, date);
    const ResultsDocument results{exportTableOf(shown), exportTexts(suite.libs(), firstLabel, secondLabel, title),
                                  request.kind, sheetChart};
    for (const auto& [file, name] : {std::pair{request.csv, "csv"}, std::pair{request.xlsx, "xlsx"}}) {
        if (stop.requested())
            return std::nullopt;
        if (!file.isEmpty())
            if (const int status = written(file, formats().named(QLatin1String(name))->runResults(file, results));
                status != Ok)
                return status;
    }
    if (stop.requested())
        return std::nullopt;
    if (!request.pdf.isEmpty()) {
        ReportInputs inputs;
        inputs.hostName = suite.env().HostName();
        inputs.grandTotal = state.GrandTotal;
        inputs.firstShowName = firstShowName;
        inputs.secondShowName = secondShowName;
        inputs.langId = langId;
        inputs.filterWords = words;
        inputs.byCount = request.order == ResultOrder::CountDescending;
        try {
            const ExportFormat& pdf = *formats().named(QStringLiteral("pdf"));
            const auto report = [&] {
                return request.countOnly
                           ? writeStatisticsReport(suite.libs(),
                                                   batch::reportRowsOfResults(shown, inputs.hostName, inputs.byCount),
                                                   inputs, pdf, request.pdf)
                           : writeStatisticsReport(suite.libs(), suite.dataEnvironment(), inputs, pdf, request.pdf);
            };
            if (const int status = written(request.pdf, report()); status != Ok)
                return status;
        } catch (const std::exception& e) {
            return fail(
                WriteFailed,
                QStringLiteral("%1 cannot be written: %2").arg(request.pdf, asZksError(e).numberAndDescription()));
        }
    }
    if (stop.requested())
        return std::nullopt;
    if (!request.chart.isEmpty()) {
        std::optional<ExportedChart> chart;
        try {
            chart = exportedChart(suite.libs(), shown, request.kind, firstLabel, secondLabel, words, request.valuesAs,
                                  date);
        } catch (const std::exception& e) {
            return fail(RunFailed,
                        QStringLiteral("the chart cannot be drawn: ") + asZksError(e).numberAndDescription());
        }
        const QSize size = request.size.isEmpty() ? windowChartSize() : request.size;
        const ExportFormat* format = formats().forFile(request.chart, Exportable::Picture);
        if (const int status =
                written(request.chart, format->picture(request.chart, chartPicture(chart->grid, size, chart->heading)));
            status != Ok)
            return status;
    }
    if (stop.requested())
        return std::nullopt;
    if (!request.samples.isEmpty())
        return writeSampleList(suite, request, state, stop);
    return Ok;
}

} // namespace

int main(int argc, char** argv)
{
    zks::EntryEnvironment::provideRuntimeFolder();
    // A reader of standard output that goes away (zks_export --csv - | head) fails the write with EPIPE, which ends
    // the command with its status, instead of a signal that kills it.
    std::signal(SIGPIPE, SIG_IGN);
    // A batch command never shows a window, and a timer runs it without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("zks_export"));
    QCommandLineParser parser;
    zks::ProgramHelp help;
    help.description = QStringLiteral(
        "Runs a statistic of zks_11004 on the suite root without a window, exactly as the report command of the "
        "window does on this computer's rows of temp_11004, and writes the results as files. Each failure prints one "
        "line saying what and why.");
    using Variable = zks::HelpVariable;
    help.environment = zks::environmentHelp({Variable::Root, Variable::HostName, Variable::RightsUser,
                                             Variable::DatabaseLogin, Variable::QtPlatform, Variable::RuntimeFolder});
    help.exitStatuses = {
        {Ok, QStringLiteral("The files were written.")},
        {EnvFailed, QStringLiteral("The environment cannot be initialised.")},
        {RunFailed, QStringLiteral("The run fails, or with --verify a check disagrees.")},
        {WriteFailed, QStringLiteral("An output file cannot be written, or it is a device, a FIFO, a "
                                     "socket or a folder, which are left untouched; also, without a "
                                     "message, when the reader of standard output stops reading.")},
        {Usage, QStringLiteral("A wrong command line, or more than one output to standard output.")},
        {SignalBase + SIGINT, QStringLiteral("Stopped by SIGINT (143: by SIGTERM): the statement under way is "
                                             "cancelled and no file is left half written.")}};
    help.usageStatus = Usage;
    const QCommandLineOption pair(QStringLiteral("pair"),
                                  QStringLiteral("First-level and second-level field by display name (required)."),
                                  QStringLiteral("FIRST,SECOND"));
    const QCommandLineOption values(
        QStringLiteral("values"),
        QStringLiteral("The first-level values to count (default: all); a value with a comma "
                       "in double quotes, a quote in them doubled, as in a CSV line."),
        QStringLiteral("V1,V2,..."));
    const QCommandLineOption csv(
        QStringLiteral("csv"),
        QStringLiteral("Write the results as CSV (UTF-8 with byte-order mark), one row a cell; - writes them to "
                       "standard output."),
        QStringLiteral("FILE|-"));
    const QCommandLineOption xlsx(QStringLiteral("xlsx"),
                                  QStringLiteral("Write a workbook: the flat table, the cross table and its chart."),
                                  QStringLiteral("FILE"));
    const QCommandLineOption pdf(
        QStringLiteral("pdf"),
        QStringLiteral("Write the banded report as PDF, page for page what the preview exports."),
        QStringLiteral("FILE"));
    const QCommandLineOption chart(QStringLiteral("chart"),
                                   QStringLiteral("Write the chart as a PNG or SVG picture; - (or -.svg) writes the "
                                                  "SVG picture to standard output, -.png the PNG one."),
                                   QStringLiteral("FILE.png|FILE.svg|-"));
    const QCommandLineOption kind(QStringLiteral("kind"),
                                  QStringLiteral("The chart kind by its chart-type number: %1 (default 1). Also "
                                                 "picks the workbook's chart.")
                                      .arg(zks::chartKindList()),
                                  QStringLiteral("N"), QStringLiteral("1"));
    const QCommandLineOption valuesAs(QStringLiteral("values-as"),
                                      QStringLiteral("What the chart and the workbook's chart plot: shares of each "
                                                     "group (default) or counts of samples."),
                                      QStringLiteral("counts|shares"), QStringLiteral("shares"));
    const QCommandLineOption size(QStringLiteral("size"),
                                  QStringLiteral("The chart picture's size in pixels (default: the chart window's)."),
                                  QStringLiteral("WIDTHxHEIGHT"));
    const QCommandLineOption lang(QStringLiteral("lang"),
                                  QStringLiteral("Interface language of headings and report: 0 Chinese, 1 English "
                                                 "(default: the suite's LangId)."),
                                  QStringLiteral("0|1"));
    const QCommandLineOption cell(QStringLiteral("cell"),
                                  QStringLiteral("The cell whose samples --samples lists: a first-level value and a "
                                                 "second-level value, or a first-level value alone for its whole "
                                                 "group; quoted as --values is."),
                                  QStringLiteral("GROUP[,VALUE]"));
    const QCommandLineOption samples(QStringLiteral("samples"),
                                     QStringLiteral("Write the in-stock samples of --cell (code, barcode, freezer, "
                                                    "position, register date, the two fields), sorted by freezer "
                                                    "and position, as CSV or XLSX; - writes the CSV list to standard "
                                                    "output."),
                                     QStringLiteral("FILE.csv|FILE.xlsx|-"));
    const QCommandLineOption verify(QStringLiteral("verify"),
                                    QStringLiteral("Check every count against a GROUP BY of its own and the rows "
                                                   "written against what the database and the report read back; "
                                                   "write nothing when they disagree."));
    const QCommandLineOption view(QStringLiteral("view"),
                                  QStringLiteral("Run a saved view of the suite root: its pair, counted values, "
                                                 "filters, order, zeros and chart kind; the other options add to it "
                                                 "or take its place."),
                                  QStringLiteral("NAME"));
    const QCommandLineOption filter(QStringLiteral("filter"),
                                    QStringLiteral("Count only the samples whose FIELD (column or display name) "
                                                   "holds one of the values, written as the lists show them "
                                                   "(\"------\" and \"_Other\" included), quoted as --values is. "
                                                   "Repeatable."),
                                    QStringLiteral("FIELD=V1,V2"));
    const QCommandLineOption date(QStringLiteral("date"),
                                  QStringLiteral("Count only the samples whose date FIELD lies from FROM to TO, both "
                                                 "days included (yyyy-MM-dd; leave one empty for open). Repeatable."),
                                  QStringLiteral("FIELD=FROM..TO"));
    const QCommandLineOption order(QStringLiteral("order"),
                                   QStringLiteral("Groups and values by count, largest first, or in list order "
                                                  "(default)."),
                                   QStringLiteral("count|list"));
    const QCommandLineOption hideZero(QStringLiteral("hide-zero"),
                                      QStringLiteral("Leave out the groups, values and cells without samples."));
    const QCommandLineOption saveView(QStringLiteral("save-view"),
                                      QStringLiteral("Save what the command line asks for as a view of this name in "
                                                     "the suite root, for every workstation of the root."),
                                      QStringLiteral("NAME"));
    const QCommandLineOption listViews(QStringLiteral("list-views"),
                                       QStringLiteral("Print the names of the saved views, one a line, and end."));
    const QCommandLineOption targetSession(
        QStringLiteral("target-session"),
        QStringLiteral("Which server of several in [DATABASE] Host the run reads: prefer-standby, any, read-write, "
                       "read-only, primary or standby (default: [DATABASE] TargetSession, else prefer-standby)."),
        QStringLiteral("KIND"));
    parser.addOptions({pair,    values, csv,  xlsx,   pdf,  chart, kind,     valuesAs, size,      lang,         cell,
                       samples, verify, view, filter, date, order, hideZero, saveView, listViews, targetSession});
    if (const std::optional<int> end = zks::parseProgramArguments(parser, QApplication::arguments(), help))
        return *end;
    if (!parser.positionalArguments().isEmpty())
        return fail(Usage,
                    QStringLiteral("unexpected argument %1 (see --help)").arg(parser.positionalArguments().first()));

    Request request;
    const bool fromView = parser.isSet(view);
    const bool listing = parser.isSet(listViews);
    if (parser.isSet(pair) || (!fromView && !listing)) {
        const zks::Result<QStringList> fields = zks::batch::parseValueList(parser.value(pair));
        if (!fields)
            return fail(Usage, QStringLiteral("--pair: ") + fields.failure().text());
        if (fields->size() != 2 || fields->at(0).trimmed().isEmpty() || fields->at(1).trimmed().isEmpty())
            return fail(Usage, QStringLiteral("--pair wants FIRST,SECOND (see --help)"));
        request.first = fields->at(0).trimmed();
        request.second = fields->at(1).trimmed();
    }
    if (parser.isSet(order) && parser.value(order) != QLatin1String("count") &&
        parser.value(order) != QLatin1String("list"))
        return fail(Usage, QStringLiteral("--order wants count or list, not ") + parser.value(order));
    if (parser.isSet(values)) {
        const zks::Result<QStringList> listed = zks::batch::parseValueList(parser.value(values));
        if (!listed)
            return fail(Usage, QStringLiteral("--values: ") + listed.failure().text());
        request.values = *listed;
        request.values.removeDuplicates();
    }
    request.csv = parser.value(csv);
    request.xlsx = parser.value(xlsx);
    request.pdf = parser.value(pdf);
    request.chart = parser.value(chart);
    if (!request.chart.isEmpty() && !formats().forFile(request.chart, zks::Exportable::Picture))
        return fail(Usage, QStringLiteral("--chart wants a file of %1: %2")
                               .arg(formats().suffixList(zks::Exportable::Picture), request.chart));
    bool ok = false;
    request.kind = parser.value(kind).toInt(&ok);
    if (!ok || !zks::ChartKind::isKnown(request.kind))
        return fail(Usage, QStringLiteral("--kind wants a chart-type number (see --help), not ") + parser.value(kind));
    if (parser.value(valuesAs) == QStringLiteral("counts"))
        request.valuesAs = zks::ChartValues::Counts;
    else if (parser.value(valuesAs) != QStringLiteral("shares"))
        return fail(Usage, QStringLiteral("--values-as wants counts or shares, not ") + parser.value(valuesAs));
    if (parser.isSet(size)) {
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("^(\\d{1,5})x(\\d{1,5})$")).match(parser.value(size));
        request.size = m.hasMatch() ? QSize(m.captured(1).toInt(), m.captured(2).toInt()) : QSize();
        if (request.size.isEmpty())
            return fail(Usage, QStringLiteral("--size wants WIDTHxHEIGHT in pixels, not ") + parser.value(size));
        if (const QString problem = zks::pictureSizeProblem(request.size); !problem.isEmpty())
            return fail(Usage, QStringLiteral("--size: ") + problem);
    }
    if (parser.isSet(lang)) {
        request.langId = parser.value(lang) == QStringLiteral("0")   ? 0
                         : parser.value(lang) == QStringLiteral("1") ? 1
                                                                     : -2;
        if (request.langId < 0)
            return fail(Usage, QStringLiteral("--lang wants 0 or 1, not ") + parser.value(lang));
    }
    request.verify = parser.isSet(verify);
    request.cell = parser.value(cell);
    request.samples = parser.value(samples);
    if (request.samples.isEmpty() != request.cell.isEmpty())
        return fail(Usage, QStringLiteral("--samples and --cell go together (see --help)"));
    if (!request.samples.isEmpty() && !formats().forFile(request.samples, zks::Exportable::SampleList))
        return fail(Usage, QStringLiteral("--samples wants a file of %1: %2")
                               .arg(formats().suffixList(zks::Exportable::SampleList), request.samples));
    if (const QString problem = standardOutputProblem({{QStringLiteral("--csv"), request.csv},
                                                       {QStringLiteral("--xlsx"), request.xlsx},
                                                       {QStringLiteral("--pdf"), request.pdf},
                                                       {QStringLiteral("--chart"), request.chart},
                                                       {QStringLiteral("--samples"), request.samples}});
        !problem.isEmpty())
        return fail(Usage, problem);
    const bool writesFiles = !request.csv.isEmpty() || !request.xlsx.isEmpty() || !request.pdf.isEmpty() ||
                             !request.chart.isEmpty() || !request.samples.isEmpty();
    if (!writesFiles && !listing && !parser.isSet(saveView))
        return fail(Usage,
                    QStringLiteral("nothing to write: give --csv, --xlsx, --pdf, --chart or --samples (see --help)"));

    // From here on a signal stops the run at its next statement, cancelling the one under way, and
    // no file is begun after it.
    zks::RunSession session;
    const zks::StopOnSignal onSignal(session.stop);
    const auto stoppedStatus = [&] {
        return fail(onSignal.exitStatus(),
                    QStringLiteral("stopped by signal %1; no file was begun after it").arg(onSignal.signalNumber()));
    };
    const zks::EntryEnvironment environment = zks::EntryEnvironment::fromProcess();
    zks::Suite suite(zks::suite::rootPath(environment.root), environment);
    suite.env().setDatabaseUse(zks::DatabaseUse::Reads, parser.value(targetSession));
    if (const zks::Result<void> started = zks::batch::startUp(suite, request.langId); !started) {
        if (!suite.env().isInitialised())
            return fail(EnvFailed, started.failure().text());
        zks::batch::shutDown(suite);
        return fail(RunFailed, started.failure().text());
    }
    const qint32 langId = request.langId >= 0 ? request.langId : zks_lang_getlangid(suite.libs());

    // The views of the root, and what a view and the filter options make of the request.
    zks::ViewStore views(suite.libs(), zks::ViewStore::fileOf(suite.env().AppPath()));
    const auto finish = [&](int status) {
        zks::batch::shutDown(suite);
        return status;
    };
    if (listing) {
        // One line a view: a name that holds a line break is listed quoted, and --view takes that form too.
        const zks::Result<QStringList> names = views.readNames();
        if (!names)
            return finish(fail(RunFailed, QStringLiteral("--list-views: ") + names.failure().text()));
        for (const QString& name : *names)
            std::printf("%s\n", zks::batch::listedViewName(name).toLocal8Bit().constData());
        return finish(Ok);
    }
    // A view gives what the command line leaves open; the filter options add to its filters.
    zks::batch::StatisticRequest wanted;
    if (parser.isSet(pair)) {
        // The run looks the fields up by the pickers' texts; the column and the display name name them too.
        request.first = zks::batch::pickerTextNamed(suite.catalogue(), request.first);
        request.second = zks::batch::pickerTextNamed(suite.catalogue(), request.second);
        wanted.first = request.first;
        wanted.second = request.second;
    }
    if (parser.isSet(values))
        wanted.values = request.values;
    if (fromView) {
        const zks::Result<QStringList> names = views.readNames();
        if (!names)
            return finish(fail(RunFailed, QStringLiteral("--view: ") + names.failure().text()));
        const std::optional<QString> named = zks::batch::viewNamed(*names, parser.value(view));
        if (!named)
            return finish(fail(RunFailed, QStringLiteral("--view: no view is named ") + parser.value(view)));
        const zks::Result<zks::SavedView> saved = views.find(*named, suite.catalogue());
        if (!saved)
            return finish(fail(RunFailed, QStringLiteral("--view: ") + saved.failure().text()));
        if (const zks::Result<void> applied = zks::batch::applyView(suite.catalogue(), *saved, wanted); !applied)
            return finish(fail(RunFailed, QStringLiteral("--view: ") + applied.failure().text()));
        request.first = wanted.first;
        request.second = wanted.second;
        request.values = wanted.values;
        request.order = wanted.order;
        request.hideZero = wanted.hideZero;
        if (!parser.isSet(kind))
            request.kind = wanted.kind;
        if (!parser.isSet(valuesAs))
            request.valuesAs = wanted.shares ? zks::ChartValues::Shares : zks::ChartValues::Counts;
    }
    if (const zks::Result<void> added =
            zks::batch::addFilterOptions(suite.catalogue(), parser.values(filter), parser.values(date), wanted);
        !added)
        return finish(fail(Usage, added.failure().text()));
    request.filters = wanted.filters;
    if (parser.isSet(order))
        request.order =
            parser.value(order) == QLatin1String("count") ? zks::ResultOrder::CountDescending : zks::ResultOrder::List;
    request.hideZero = request.hideZero || parser.isSet(hideZero);
    // The check counts the whole stock by its own statement: filtered or thinned results would differ from it.
    if (request.verify && (!request.filters.isEmpty() || request.hideZero))
        return finish(fail(Usage, QStringLiteral("--verify checks the unfiltered statistic: it takes no filters and "
                                                 "no --hide-zero")));
    if (parser.isSet(saveView)) {
        zks::SavedView saved;
        saved.name = parser.value(saveView);
        const qint32 first = zks::batch::fieldIndexNamed(suite.catalogue(), request.first);
        const qint32 second = zks::batch::fieldIndexNamed(suite.catalogue(), request.second);
        if (first == 0 || second == 0)
            return finish(fail(RunFailed, QStringLiteral("--save-view: the pair names no fields of sample_info")));
        saved.firstField = suite.catalogue().field(first).FieldName;
        saved.secondField = suite.catalogue().field(second).FieldName;
        saved.allChosen = request.values.isEmpty();
        saved.chosen = request.values;
        saved.filters = request.filters;
        saved.order = request.order;
        saved.hideZero = request.hideZero;
        saved.chartKind = request.kind;
        saved.shares = request.valuesAs == zks::ChartValues::Shares;
        if (const zks::Result<void> done = views.save(saved); !done)
            return finish(fail(WriteFailed, QStringLiteral("--save-view: ") + done.failure().text()));
        if (!writesFiles)
            return finish(Ok);
    }

    // The run's messages come out in the one line of its failure.
    zks::batch::RunHooks hooks;
    hooks.echoMessages = false;
    hooks.session = &session;
    hooks.prepare = [&](zks::SelectionState& state) {
        state.Filters = request.filters;
        state.Order = request.order;
        state.HideZero = request.hideZero;
    };
    hooks.chooseGroups = [&](zks::SelectionState& state) -> zks::Result<void> {
        const zks::Result<void> chosen = zks::batch::chooseGroups(suite.libs(), state, request.values);
        if (!chosen)
            return zks::fail(QStringLiteral("--values"),
                             chosen.failure().what + QLatin1Char(' ') + chosen.failure().why);
        return chosen;
    };
    // A list alone reads its cell by the cell's own condition: the pair is loaded, not counted.
    if (!request.samples.isEmpty() && request.csv.isEmpty() && request.xlsx.isEmpty() && request.pdf.isEmpty() &&
        request.chart.isEmpty() && !request.verify) {
        const zks::Result<zks::SelectionState> loaded =
            zks::batch::loadPairValues(suite, request.first, request.second, hooks);
        const std::optional<int> listed =
            loaded
                ? writeSampleList(suite, request, *loaded, session.stop)
                : std::optional<int>(fail(RunFailed, QStringLiteral("the run of %1,%2 failed: %3")
                                                         .arg(request.first, request.second, loaded.failure().text())));
        return finish(onSignal.signalNumber() != 0 || !listed ? stoppedStatus() : *listed);
    }
    // A database that cannot be written is counted as the web view counts it, said once.
    if (const QString readOnly = zks::batch::countOnlyReason(suite); !readOnly.isEmpty()) {
        if (request.verify)
            return finish(fail(RunFailed, QStringLiteral("--verify reads the written rows back, and ") + readOnly));
        std::fprintf(stderr, "zks_export: %s\n", qPrintable(zks::batch::countOnlyLine(readOnly)));
        request.countOnly = hooks.countOnly = true;
    }
    zks::batch::RunOutcome outcome;
    QStringList mismatches;
    if (request.verify) {
        const zks::headless::RunOutcome checked =
            zks::headless::runStatistics(suite, request.first, request.second, hooks);
        outcome = checked;
        mismatches = checked.mismatches;
    } else {
        outcome = zks::batch::runStatistics(suite, request.first, request.second, hooks);
    }
    int status = Ok;
    if (onSignal.signalNumber() != 0) {
        status = stoppedStatus();
    } else if (!outcome.ok() || !mismatches.isEmpty()) {
        QStringList why = outcome.messages + mismatches;
        if (!outcome.failure.isEmpty())
            why.prepend(outcome.failure);
        if (why.isEmpty())
            why << QStringLiteral("the run did not get to the report (see the log)");
        status = fail(RunFailed, QStringLiteral("the run of %1,%2 failed: %3")
                                     .arg(request.first, request.second, why.join(QStringLiteral("; "))));
    } else {
        const std::optional<int> written = writeOutputs(suite, request, outcome.state, langId, session.stop);
        status = written ? *written : stoppedStatus();
    }
    zks::batch::shutDown(suite);
    return status;
}
