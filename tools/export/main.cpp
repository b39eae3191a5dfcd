// zks_export: runs the statistics of the program on a suite root without a window, as the window's report
// command does, and writes the results as CSV, XLSX, the banded report as PDF, and the chart as PNG or SVG.
#include "batch/batchrun.h"
#include "batch/batchstartup.h"
#include "batch/celllist.h"
#include "batch/comparison.h"
#include "batch/countonly.h"
#include "batch/runfiles.h"
#include "batch/valuelist.h"
#include "batch/viewoptions.h"
#include "catalogue/fieldcatalogue.h"
#include "engine/grainedloads.h"
#include "engine/runsession.h"
#include "engine/statisticsrun.h"
#include "exports/exportformats.h"
#include "exports/picturefile.h"
#include "exports/wholefile.h"
#include "headlessrun.h"
#include "lang/langmessages.h"
#include "platform/chartkinds.h"
#include "platform/entryenvironment.h"
#include "platform/exitstatus.h"
#include "platform/programhelp.h"
#include "platform/stoponsignal.h"
#include "platform/suitelibs.h"
#include "platform/suiteroot.h"
#include "platform/zkserror.h"
#include "selection/stockfilter.h"
#include "selection/viewstore.h"
#include "services/env.h"
#include "suite/suite.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDate>
#include <QRegularExpression>

#include <csignal>
#include <cstdio>
#include <optional>

namespace {

using namespace zks::exitstatus;

/// Says what became of each file: a line on standard output for each one written (unless quiet, and none for
/// standard output itself), a warning line for each thing the writer had to cut or spread to fit the format, or
/// the line naming the file and why it was not written.
class FileLines final
{
public:
    explicit FileLines(bool quiet) : m_quiet(quiet) {}

    /// Exit status 4 after the failure's line, else 0.
    int outcome(const QString& file, const zks::Result<zks::ExportWarnings>& result) const
    {
        const bool toStandardOutput = zks::isStandardOutput(file);
        // A reader that stopped reading (head) has what it wanted: that ends the command quietly.
        if (!result && toStandardOutput && zks::standardOutputClosed())
            return WriteFailed;
        // Messages name standard output in words, because the file argument there is only a dash
        // form such as - and would read badly in front of "cannot be written".
        const QString name = toStandardOutput ? QStringLiteral("standard output") : file;
        if (!result)
            return fail(WriteFailed, QStringLiteral("%1 cannot be written: %2").arg(name, result.failure().why));
        // fail is called here for its printing alone: its return value is dropped, so a file that
        // was written with warnings still ends in Ok. The quiet flag is not asked, so warnings
        // come out under --quiet too.
        for (const QString& warning : result->warnings)
            fail(Ok, QStringLiteral("warning: %1: %2").arg(name, warning));
        // The line is left out for standard output because it would land in the same stream as the
        // data just written there and spoil it for the reader.
        if (!m_quiet && !toStandardOutput) {
            QString line = QStringLiteral("wrote ") + file;
            // Keeps the promise of one line per file for scripts that read them: a file name
            // holding a line break, such as a, break, b.csv, is reported as "wrote a b.csv". The
            // file itself keeps its real name.
            line.replace(QLatin1Char('\n'), QLatin1Char(' '));
            std::printf("%s\n", line.toLocal8Bit().constData());
            // Standard output is buffered in blocks when it goes to a pipe or a file. Flushing
            // lets a reader see each file as soon as it is finished, and keeps the order right
            // against lines written to standard error.
            std::fflush(stdout);
        }
        return Ok;
    }

private:
    bool m_quiet = false;
};

// One table of formats serves both the checks in readCommandLine and the writers further down, so
// a file name accepted at the start finds the same format again when its file is written. The
// writers dereference the result of forFile on the strength of that.
const zks::ExportFormats& formats()
{
    return zks::ExportFormats::standard();
}

// The two abilities are joined because --samples has one file argument for two kinds of output,
// the plain list and the pick list to print. The file's name then decides between them through
// forFile.
constexpr zks::Exportables CellLists = zks::Exportable::SampleList | zks::Exportable::PickList;

/// Why the outputs cannot go where the command line sends them, or "": only one of them to standard output, and
/// only one that is written as it is made (CSV, a picture, a CSV list of samples).
QString standardOutputProblem(const QList<std::pair<QString, QString>>& outputs)
{
    // Collects the options that send a permitted output to standard output. They are kept by name,
    // not just counted, so that the message at the end can say which ones collide.
    QStringList streamed;
    for (const auto& [option, file] : outputs) {
        if (!zks::isStandardOutput(file))
            continue;
        // The workbook and the report are refused whatever their name. For --samples the format
        // decides: the name has to lead to the same format as a plain dash does, and one that
        // leads to another format is refused. The picture options pass, as their suffix was
        // already checked by readCommandLine.
        if (option == QLatin1String("--xlsx") || option == QLatin1String("--pdf") ||
            (option == QLatin1String("--samples") &&
             formats().forFile(file, CellLists) != formats().forFile(QStringLiteral("-"), CellLists)))
            return QStringLiteral("%1 %2: only CSV and the chart's picture can go to standard output; give a file")
                .arg(option, file);
        streamed << option;
    }
    // Two streams would be mixed into one unusable output. With --csv - and --chart - the list
    // holds two names and the answer is "--csv and --chart go to standard output at once: only one
    // output can".
    if (streamed.size() > 1)
        return QStringLiteral("%1 go to standard output at once: only one output can")
            .arg(streamed.join(QStringLiteral(" and ")));
    return {};
}

/// What the command line asks for.
struct Request
{
    // The pair starts as the trimmed text of --pair and is replaced by the picker's text in
    // applyViewAndFilters, or by the pair of the view. It can carry a grain, as in FIELD@year, and
    // stays empty for --list-views without --pair.
    QString first;
    QString second;
    // An empty list stands for all first-level values; saveView relies on this when it sets
    // allChosen.
    QStringList values;
    QString csv;
    QString xlsx;
    QString pdf;
    QString chart;
    qint32 kind = zks::ChartKind::Bar2d;
    zks::ChartValues valuesAs = zks::ChartValues::Shares;
    // Stays empty when --size is not given; the chart and the trend then each take the size of the
    // chart window.
    QSize size;
    // Minus one means that --lang was not given, and main then asks the suite for its language.
    // Any value from 0 up is used as it is.
    qint32 langId = -1;
    QString cell;    ///< "GROUP" or "GROUP,VALUE" as given
    QString samples; ///< the file of the cell's sample list
    bool verify = false;
    bool quiet = false;
    // Filled in applyViewAndFilters with the filters of the view and those of --filter and --date
    // together. A request that has any cannot be combined with --verify.
    zks::StockFilters filters;
    zks::ResultOrder order = zks::ResultOrder::List;
    bool hideZero = false;
    zks::Measure measure = zks::Measure::Stock;
    bool countOnly = false; ///< the database cannot be written: the results stay in memory
    bool snapshot = false;  ///< store the run's cells as today's snapshot of its statistic
    QDate compare;          ///< compare the cells with the latest snapshot on or before this day; invalid: none
    QString trend;          ///< the file of the trend's chart
    QString viewName;       ///< the saved view that was run

    // Tells whether there is anything to run for. A snapshot counts although it goes to the
    // database and not to a file, so --snapshot alone is a complete command. Both the "nothing to
    // write" check and the early end after --save-view depend on it, so a new kind of output has
    // to be added here.
    bool writesFiles() const
    {
        return !csv.isEmpty() || !xlsx.isEmpty() || !pdf.isEmpty() || !chart.isEmpty() || !samples.isEmpty() ||
               !trend.isEmpty() || snapshot;
    }
};

/// Writes the list of the samples of the cell that the request names, as the sample-list window exports or
/// prints it; a stop asked for meanwhile ends it before its next page, without the file, and answers nullopt.
std::optional<int> writeSampleList(zks::Suite& suite, const Request& request, const zks::SelectionState& state,
                                   const zks::StopSignal& stop)
{
    using namespace zks;
    // The cell is resolved against the loaded selection state first. A cell that cannot be
    // resolved ends the command here with RunFailed, before the output file is touched.
    const Result<batch::CellSamples> samples = batch::cellSamples(suite, state, request.cell);
    if (!samples)
        return fail(RunFailed, QStringLiteral("--cell: ") + samples.failure().text());
    try {
        // The dereference rests on readCommandLine, which turns away a --samples name that has no
        // format among CellLists. The stop signal is handed on so that a long list can end between
        // its pages.
        const Result<ExportWarnings> listed =
            batch::writeCellSamples(suite, *samples, *formats().forFile(request.samples, CellLists),
                                    batch::pickListWords(suite.libs()), request.samples, &stop);
        // Asked before the result is looked at: a list broken off by a stop may come back as a
        // failure, and that should be reported as the stop it was, not as a file that cannot be
        // written.
        if (stop.requested())
            return std::nullopt;
        return FileLines(request.quiet).outcome(request.samples, listed);
    } catch (const std::exception& e) {
        // Exceptions that leave the writer are reported as a failed run, while a failure it
        // returns goes through outcome and ends with WriteFailed.
        return fail(RunFailed, QStringLiteral("the samples of %1 cannot be read: %2")
                                   .arg(request.cell, asZksError(e).numberAndDescription()));
    }
}

/// Writes the run's tables, report and chart that the request names, each whole or not at all; nullopt when a
/// stop was asked for, which writes none after the one under way.
std::optional<int> writeRunFiles(zks::Suite& suite, const Request& request, const zks::batch::FinishedRun& run,
                                 const zks::StopSignal& stop)
{
    using namespace zks;
    const FileLines lines(request.quiet);
    // The format is taken by its name and not from the file's suffix, so --csv data.txt still
    // writes CSV. The CSV goes first; if it fails, the workbook and the later files are not begun,
    // but files already written stay.
    for (const auto& [file, name] : {std::pair{request.csv, "csv"}, std::pair{request.xlsx, "xlsx"}}) {
        // The stop is asked for before each file and not during it, which is what lets a file
        // under way be finished and no further one be started.
        if (stop.requested())
            return std::nullopt;
        if (!file.isEmpty())
            if (const int status = lines.outcome(
                    file, batch::writeResults(suite.libs(), run, *formats().named(QLatin1String(name)), file));
                status != Ok)
                return status;
    }
    if (stop.requested())
        return std::nullopt;
    if (!request.pdf.isEmpty()) {
        try {
            // The first format able to hold a report is used without looking at the suffix of the
            // file, so the list of formats must contain at least one with that ability.
            const ExportFormat& pdf = *formats().able(Exportable::Report).first();
            // A normal run leaves its rows in the database and the report reads them from there.
            // With countOnly nothing was stored, so the report has to be built from the counted
            // state in memory; reading stored rows then would not show this run.
            if (const int status =
                    lines.outcome(request.pdf, batch::writeReport(suite, run,
                                                                  request.countOnly ? batch::ReportSource::CountedState
                                                                                    : batch::ReportSource::StoredRows,
                                                                  pdf, request.pdf));
                status != Ok)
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
        // QSize counts as empty when either side is zero or less, which is also the state of a
        // size that was never set.
        const QSize size = request.size.isEmpty() ? batch::windowChartSize() : request.size;
        // Declared outside the try block so that the result is still there for the report of the
        // outcome below. The starting value is a success without warnings and is replaced by what
        // writeChart returns.
        Result<ExportWarnings> drawn = ExportWarnings{};
        try {
            drawn = batch::writeChart(suite.libs(), run, *formats().forFile(request.chart, Exportable::Picture), size,
                                      request.chart);
        } catch (const std::exception& e) {
            // A chart that throws while it is drawn is a failed run, whereas a picture that was
            // drawn but could not be stored comes back as a result and ends with WriteFailed.
            return fail(RunFailed,
                        QStringLiteral("the chart cannot be drawn: ") + asZksError(e).numberAndDescription());
        }
        if (const int status = lines.outcome(request.chart, drawn); status != Ok)
            return status;
    }
    return Ok;
}

/// The snapshot that --compare asks for into the run; the status to end with when there is none.
std::optional<int> addCompared(zks::Suite& suite, const Request& request, zks::batch::FinishedRun& run)
{
    using namespace zks;
    // The empty return value means "carry on" here, unlike in writeRunFiles and writeSampleList,
    // where it means that a stop was asked for. writeOutputs therefore tests this method's answer
    // the other way round.
    const Result<batch::ComparedSnapshot> found = batch::comparedSnapshot(suite, run.state, request.compare);
    if (!found)
        return fail(RunFailed, QStringLiteral("--compare: ") + found.failure().text());
    // A lookup that failed and a lookup that found nothing are kept apart: the first ends with
    // RunFailed, this one with NoSnapshot, so that a script can tell a broken database from a
    // statistic without history.
    if (!found->snapshot)
        return fail(NoSnapshot, QStringLiteral("--compare %1: %2")
                                    .arg(request.compare.toString(Qt::ISODate),
                                         batch::missingSnapshotText(suite.libs(), *found, request.compare)));
    // The order matters: the next line dereferences run.compared to build the words from it. Those
    // words replace filterWords and are made from its former value, so this must happen once per
    // run and before the files are written.
    run.compared = found->snapshot;
    run.filterWords = batch::comparedWords(suite.libs(), *run.compared, run.filterWords);
    return std::nullopt;
}

/// Stores today's snapshot of the run and writes the trend's chart, as the request asks.
int snapshotAndTrend(zks::Suite& suite, const Request& request, const zks::batch::FinishedRun& run)
{
    using namespace zks;
    // The snapshot is stored before the trend is read, so that with both options today's counts
    // can already be among the days of the trend.
    if (request.snapshot) {
        // The files are written: a database that takes no snapshot fails this step alone.
        if (request.countOnly)
            return fail(WriteFailed, QStringLiteral("--snapshot: no snapshot can be stored: the database cannot be "
                                                    "written (see above)"));
        if (const Result<void> taken = batch::takeSnapshot(suite, run, request.viewName); !taken)
            return fail(WriteFailed, QStringLiteral("--snapshot: ") + taken.failure().text());
    }
    // Without --trend this is the end of the work, and reaching it means that the snapshot, if one
    // was asked for, has been stored.
    if (request.trend.isEmpty())
        return Ok;
    const Result<Trend> trend = batch::runTrend(suite, run);
    if (!trend)
        return fail(RunFailed, QStringLiteral("--trend: ") + trend.failure().text());
    if (trend->days.isEmpty())
        return fail(NoSnapshot, QStringLiteral("--trend: ") + batch::missingSnapshotText(suite.libs(), {}, {}));
    // The trend shares --size with the chart, so one option sets both pictures when a command
    // writes both.
    const QSize size = request.size.isEmpty() ? batch::windowChartSize() : request.size;
    try {
        return FileLines(request.quiet)
            .outcome(request.trend, batch::writeTrendChart(suite.libs(), run, *trend,
                                                           *formats().forFile(request.trend, Exportable::Picture), size,
                                                           request.trend));
    } catch (const std::exception& e) {
        return fail(RunFailed, QStringLiteral("the trend cannot be drawn: ") + asZksError(e).numberAndDescription());
    }
}

/// Writes the files the request names, each whole or not at all; a stop asked for meanwhile writes
/// none after the one under way and answers nullopt.
std::optional<int> writeOutputs(zks::Suite& suite, const Request& request, const zks::SelectionState& state,
                                qint32 langId, const zks::StopSignal& stop)
{
    // All outputs are made from this one finished run and not from fresh counts, so the tables,
    // the report and the charts of one command agree with each other.
    zks::batch::FinishedRun run =
        zks::batch::finishedRun(suite, state, request.first, request.second, langId, request.kind, request.valuesAs);
    // Has to come before the first file, as the earlier counts are part of the files' content. It
    // also means that a missing snapshot ends the command with no file written. A date that was
    // never set is invalid and skips the step.
    if (request.compare.isValid())
        if (const std::optional<int> end = addCompared(suite, request, run))
            return end;
    // Hands on both ways of not finishing: no value for a stop, and a status other than Ok for a
    // failure. Only Ok lets the later outputs begin.
    if (const std::optional<int> status = writeRunFiles(suite, request, run, stop); !status || *status != Ok)
        return status;
    if (stop.requested())
        return std::nullopt;
    if (!request.samples.isEmpty())
        if (const std::optional<int> listed = writeSampleList(suite, request, state, stop); !listed || *listed != Ok)
            return listed;
    // Comes last on purpose: a snapshot that cannot be stored then costs none of the other files,
    // which are complete by now.
    return snapshotAndTrend(suite, request, run);
}

zks::ProgramHelp programHelp()
{
    zks::ProgramHelp help;
    help.description = QStringLiteral(
        "Runs a statistic of zks_11004 on the suite root without a window, exactly as the report command of the "
        "window does on this computer's rows of temp_11004, and writes the results as files. Each file written prints "
        "one "
        "line on standard output, \"wrote FILE\" (none for standard output itself, none at all with --quiet); each "
        "failure prints one line on standard error saying what and why.");
    using Variable = zks::HelpVariable;
    help.environment = zks::environmentHelp({Variable::Root, Variable::HostName, Variable::RightsUser,
                                             Variable::DatabaseLogin, Variable::QtPlatform, Variable::RuntimeFolder});
    // The statuses are part of the command's interface, since scripts branch on them. Those for
    // signals are a base plus the signal's number: SIGTERM is 15 and gives 143, so the base is 128
    // and SIGINT, number 2, gives 130.
    help.exitStatuses = {
        {Ok, QStringLiteral("The files were written.")},
        {EnvFailed, QStringLiteral("The environment cannot be initialised.")},
        {RunFailed, QStringLiteral("The run fails, or with --verify a check disagrees.")},
        {WriteFailed, QStringLiteral("An output file cannot be written, or it is a device, a FIFO, a "
                                     "socket or a folder, which are left untouched; also, without a "
                                     "message, when the reader of standard output stops reading; also when "
                                     "--snapshot cannot store the snapshot (a read-only database), the files "
                                     "written all the same.")},
        {NoSnapshot, QStringLiteral("--compare finds no snapshot of the statistic on or before its day, or --trend "
                                    "none at all; nothing is written then.")},
        {Usage, QStringLiteral("A wrong command line, or more than one output to standard output.")},
        {SignalBase + SIGINT, QStringLiteral("Stopped by SIGINT (143: by SIGTERM): the statement under way is "
                                             "cancelled and no file is left half written.")}};
    help.usageStatus = Usage;
    return help;
}

/// The options of the command line.
struct Options
{
    // The parser does not enforce that the pair is required; readCommandLine does, and it lets the
    // option be absent with --view or --list-views.
    const QCommandLineOption pair{
        QStringLiteral("pair"),
        QStringLiteral("First-level and second-level field by display name (required); a date field by period "
                       "(FIELD@year, @quarter, @month, @week or @day), a numeric field by band (FIELD@band10, or "
                       "breaks FIELD@18/40/65)."),
        QStringLiteral("FIRST,SECOND")};
    const QCommandLineOption measure{QStringLiteral("measure"),
                                     QStringLiteral("What is counted: the samples in stock (default), or every "
                                                    "registered sample whose deleted flag is not 1, whatever its "
                                                    "state."),
                                     QStringLiteral("stock|registered")};
    const QCommandLineOption values{
        QStringLiteral("values"),
        QStringLiteral("The first-level values to count (default: all); a value with a comma "
                       "in double quotes, a quote in them doubled, as in a CSV line."),
        QStringLiteral("V1,V2,...")};
    const QCommandLineOption csv{
        QStringLiteral("csv"),
        QStringLiteral("Write the results as CSV (UTF-8 with byte-order mark), one row a cell; - writes them to "
                       "standard output."),
        QStringLiteral("FILE|-")};
    const QCommandLineOption xlsx{QStringLiteral("xlsx"),
                                  QStringLiteral("Write a workbook: the flat table, the cross table and its chart."),
                                  QStringLiteral("FILE")};
    const QCommandLineOption pdf{
        QStringLiteral("pdf"),
        QStringLiteral("Write the banded report as PDF, page for page what the preview exports."),
        QStringLiteral("FILE")};
    const QCommandLineOption chart{QStringLiteral("chart"),
                                   QStringLiteral("Write the chart as a PNG or SVG picture; - (or -.svg) writes the "
                                                  "SVG picture to standard output, -.png the PNG one."),
                                   QStringLiteral("FILE.png|FILE.svg|-")};
    // The default value makes parser.value answer bar2d when the option is absent, while isSet
    // still says no. applyViewAndFilters uses that difference to let the chart kind of a view
    // through. The list of names in the help comes from chartKindList, so it follows the kinds
    // that exist.
    const QCommandLineOption kind{QStringLiteral("kind"),
                                  QStringLiteral("The chart kind by its name or its chart-type number, in the "
                                                 "order of the window's list: %1 (default bar2d). Also picks the "
                                                 "workbook's chart.")
                                      .arg(zks::chartKindList()),
                                  QStringLiteral("NAME|N"), QStringLiteral("bar2d")};
    // Has a default in the same way as --kind, so the value is never empty unless the user gives
    // an empty one, and that is refused.
    const QCommandLineOption valuesAs{QStringLiteral("values-as"),
                                      QStringLiteral("What the chart and the workbook's chart plot: shares of each "
                                                     "group (default), counts of samples, or (the chart) each "
                                                     "value's running total over the periods or bands of the "
                                                     "first field."),
                                      QStringLiteral("counts|shares|cumulative"), QStringLiteral("shares")};
    const QCommandLineOption size{QStringLiteral("size"),
                                  QStringLiteral("The chart picture's size in pixels (default: the chart window's)."),
                                  QStringLiteral("WIDTHxHEIGHT")};
    const QCommandLineOption lang{QStringLiteral("lang"),
                                  QStringLiteral("Interface language of headings and report: 0 Chinese, 1 English "
                                                 "(default: the suite's LangId)."),
                                  QStringLiteral("0|1")};
    const QCommandLineOption cell{QStringLiteral("cell"),
                                  QStringLiteral("The cell whose samples --samples lists: a first-level value and a "
                                                 "second-level value, or a first-level value alone for its whole "
                                                 "group; quoted as --values is."),
                                  QStringLiteral("GROUP[,VALUE]")};
    const QCommandLineOption samples{QStringLiteral("samples"),
                                     QStringLiteral("Write the in-stock samples of --cell (code, barcode, freezer, "
                                                    "position, register date, the two fields) in walking order: "
                                                    "freezer, then storage position and place in the box in "
                                                    "natural order (B3 before B22), then code; as CSV or XLSX, or "
                                                    "as a pick list to print (PDF, a heading for each freezer). "
                                                    "Read freezer by freezer, so that a long list costs little "
                                                    "memory; - writes the CSV list to standard output."),
                                     QStringLiteral("FILE.csv|FILE.xlsx|FILE.pdf|-")};
    const QCommandLineOption verify{QStringLiteral("verify"),
                                    QStringLiteral("Check every count against a GROUP BY of its own and the rows "
                                                   "written against what the database and the report read back; "
                                                   "write nothing when they disagree.")};
    const QCommandLineOption view{QStringLiteral("view"),
                                  QStringLiteral("Run a saved view of the suite root: its pair, counted values, "
                                                 "filters, order, zeros and chart kind; the other options add to it "
                                                 "or take its place."),
                                  QStringLiteral("NAME")};
    // Repeated uses are gathered with parser.values; parser.value would give the last one alone.
    // The same goes for --date.
    const QCommandLineOption filter{QStringLiteral("filter"),
                                    QStringLiteral("Count only the samples whose FIELD (column or display name) "
                                                   "holds one of the values, written as the lists show them "
                                                   "(\"------\" and \"_Other\" included), quoted as --values is. "
                                                   "Repeatable."),
                                    QStringLiteral("FIELD=V1,V2")};
    const QCommandLineOption date{QStringLiteral("date"),
                                  QStringLiteral("Count only the samples whose date FIELD lies from FROM to TO, both "
                                                 "days included (yyyy-MM-dd; leave one empty for open). Repeatable."),
                                  QStringLiteral("FIELD=FROM..TO")};
    const QCommandLineOption order{QStringLiteral("order"),
                                   QStringLiteral("Groups and values by count, largest first, or in list order "
                                                  "(default)."),
                                   QStringLiteral("count|list")};
    const QCommandLineOption hideZero{QStringLiteral("hide-zero"),
                                      QStringLiteral("Leave out the groups, values and cells without samples.")};
    const QCommandLineOption saveView{QStringLiteral("save-view"),
                                      QStringLiteral("Save what the command line asks for as a view of this name in "
                                                     "the suite root, for every workstation of the root."),
                                      QStringLiteral("NAME")};
    const QCommandLineOption listViews{QStringLiteral("list-views"),
                                       QStringLiteral("Print the names of the saved views, one a line, and end.")};
    // The text is passed to the environment as given, and no check is made in readCommandLine.
    const QCommandLineOption targetSession{
        QStringLiteral("target-session"),
        QStringLiteral("Which server of several in [DATABASE] Host the run reads: prefer-standby, any, read-write, "
                       "read-only, primary or standby (default: [DATABASE] TargetSession, else prefer-standby)."),
        QStringLiteral("KIND")};
    const QCommandLineOption snapshot{
        QStringLiteral("snapshot"),
        QStringLiteral("Store the run's cells with today's date and time in the suite database (table "
                       "zks_11004_snapshot, made on first use), as the snapshot of its statistic (its pair with "
                       "grains, measure and filters); a second one of the same day replaces the first.")};
    const QCommandLineOption compare{
        QStringLiteral("compare"),
        QStringLiteral("Add to every cell of the files its count in the latest snapshot of the same statistic "
                       "taken on or before DATE (0 for a cell it lacks) and the change since: the columns Count "
                       "then and Change."),
        QStringLiteral("yyyy-MM-dd")};
    const QCommandLineOption trend{QStringLiteral("trend"),
                                   QStringLiteral("Write the trend of the statistic as a PNG or SVG line chart: one "
                                                  "line per second-level value over the snapshot days; - as "
                                                  "--chart takes it."),
                                   QStringLiteral("FILE.png|FILE.svg|-")};
    const QCommandLineOption quiet{QStringLiteral("quiet"),
                                   QStringLiteral("Print no line for the files written (failures and warnings still "
                                                  "go to standard error).")};
    // An option declared above but left out of this list would be refused as unknown when a user
    // gives it, and the parser could not answer for it. A new option needs both places.
    void addTo(QCommandLineParser& parser) const
    {
        parser.addOptions({pair,     values,    csv,     xlsx,          pdf,     chart,    kind,    valuesAs, size,
                           lang,     cell,      samples, verify,        view,    filter,   date,    order,    hideZero,
                           saveView, listViews, quiet,   targetSession, measure, snapshot, compare, trend});
    }
};

/// What the command line alone says of the request (before the suite is started): the options read and checked,
/// or the status to end with.
std::optional<int> readCommandLine(const QCommandLineParser& parser, const Options& o, Request& request)
{
    // An empty return value means that the command line is in order. The checks here need no
    // database, so a mistyped option ends the command before the suite is started or a long run is
    // paid for.
    if (!parser.positionalArguments().isEmpty())
        return fail(Usage,
                    QStringLiteral("unexpected argument %1 (see --help)").arg(parser.positionalArguments().first()));
    // The pair is examined when it is given, and also when neither --view nor --list-views could
    // do without it. In that second case the value is empty, and the test for two fields is what
    // makes the option required.
    if (parser.isSet(o.pair) || (!parser.isSet(o.view) && !parser.isSet(o.listViews))) {
        const zks::Result<QStringList> fields = zks::batch::parseValueList(parser.value(o.pair));
        if (!fields)
            return fail(Usage, QStringLiteral("--pair: ") + fields.failure().text());
        // The text is split by the same rules as --values, so a field name with a comma can be
        // quoted. "A, B" gives A and B after trimming; "A," and "A,B,C" are refused, the first for
        // its empty second field, the other for its size.
        if (fields->size() != 2 || fields->at(0).trimmed().isEmpty() || fields->at(1).trimmed().isEmpty())
            return fail(Usage, QStringLiteral("--pair wants FIRST,SECOND (see --help)"));
        request.first = fields->at(0).trimmed();
        request.second = fields->at(1).trimmed();
    }
    // The word is only checked here. It is put into the request by applyViewAndFilters, after the
    // view has set its own order, because the command line has to win over the view.
    if (parser.isSet(o.order) && parser.value(o.order) != QLatin1String("count") &&
        parser.value(o.order) != QLatin1String("list"))
        return fail(Usage, QStringLiteral("--order wants count or list, not ") + parser.value(o.order));
    if (parser.isSet(o.measure)) {
        const std::optional<zks::Measure> named = zks::measureNamed(parser.value(o.measure));
        if (!named)
            return fail(Usage, QStringLiteral("--measure wants stock or registered, not ") + parser.value(o.measure));
        request.measure = *named;
    }
    if (parser.isSet(o.values)) {
        const zks::Result<QStringList> listed = zks::batch::parseValueList(parser.value(o.values));
        if (!listed)
            return fail(Usage, QStringLiteral("--values: ") + listed.failure().text());
        request.values = *listed;
        // A value named twice is kept once, at its first place: A,B,A becomes A,B.
        request.values.removeDuplicates();
    }
    // An option that was not given has an empty value, and empty means "not asked for" in the rest
    // of the program. Giving an empty file name therefore has the same effect as leaving the
    // option out.
    request.csv = parser.value(o.csv);
    request.xlsx = parser.value(o.xlsx);
    request.pdf = parser.value(o.pdf);
    request.chart = parser.value(o.chart);
    request.snapshot = parser.isSet(o.snapshot);
    request.trend = parser.value(o.trend);
    // Refusing an unusable suffix here matters beyond the early message: the writer of the trend
    // dereferences the format it looks up by this name.
    if (!request.trend.isEmpty() && !formats().forFile(request.trend, zks::Exportable::Picture))
        return fail(Usage, QStringLiteral("--trend wants a file of %1: %2")
                               .arg(formats().suffixList(zks::Exportable::Picture), request.trend));
    if (parser.isSet(o.compare)) {
        // A text in the wrong form and a day that the calendar lacks both give an invalid date.
        // The check below is needed because writeOutputs takes an invalid date for "no comparison"
        // and would skip it silently.
        request.compare = QDate::fromString(parser.value(o.compare), Qt::ISODate);
        if (!request.compare.isValid())
            return fail(Usage, QStringLiteral("--compare wants a day as yyyy-MM-dd, not ") + parser.value(o.compare));
    }
    if (!request.chart.isEmpty() && !formats().forFile(request.chart, zks::Exportable::Picture))
        return fail(Usage, QStringLiteral("--chart wants a file of %1: %2")
                               .arg(formats().suffixList(zks::Exportable::Picture), request.chart));
    // Runs whether or not --kind was given, since the option's default passes through the same
    // lookup. A view can still replace the result later.
    const std::optional<qint32> kind = zks::chartKindNamed(parser.value(o.kind));
    if (!kind)
        return fail(Usage, QStringLiteral("--kind wants a chart kind's name or number (see --help), not ") +
                               parser.value(o.kind));
    request.kind = *kind;
    if (parser.value(o.valuesAs) == QStringLiteral("counts"))
        request.valuesAs = zks::ChartValues::Counts;
    else if (parser.value(o.valuesAs) == QStringLiteral("cumulative"))
        request.valuesAs = zks::ChartValues::Cumulative;
    else if (parser.value(o.valuesAs) != QStringLiteral("shares"))
        return fail(Usage,
                    QStringLiteral("--values-as wants counts, shares or cumulative, not ") + parser.value(o.valuesAs));
    if (parser.isSet(o.size)) {
        // The pattern allows five digits a side, so the conversion to int cannot overflow. 800x600
        // gives that size; 800X600 does not match, and 0x600 matches but leaves an empty size, so
        // both are refused by the same test.
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("^(\\d{1,5})x(\\d{1,5})$")).match(parser.value(o.size));
        request.size = m.hasMatch() ? QSize(m.captured(1).toInt(), m.captured(2).toInt()) : QSize();
        if (request.size.isEmpty())
            return fail(Usage, QStringLiteral("--size wants WIDTHxHEIGHT in pixels, not ") + parser.value(o.size));
        // A well-formed size can still be one that the picture writer does not take; an empty text
        // means that it has no objection.
        if (const QString problem = zks::pictureSizeProblem(request.size); !problem.isEmpty())
            return fail(Usage, QStringLiteral("--size: ") + problem);
    }
    if (parser.isSet(o.lang)) {
        // Minus two marks a wrong value and is kept apart from minus one, which means that the
        // option is absent. The text is compared exactly, so 00 or 2 is refused.
        request.langId = parser.value(o.lang) == QStringLiteral("0")   ? 0
                         : parser.value(o.lang) == QStringLiteral("1") ? 1
                                                                       : -2;
        if (request.langId < 0)
            return fail(Usage, QStringLiteral("--lang wants 0 or 1, not ") + parser.value(o.lang));
    }
    request.verify = parser.isSet(o.verify);
    request.quiet = parser.isSet(o.quiet);
    request.cell = parser.value(o.cell);
    request.samples = parser.value(o.samples);
    // The two sides differ exactly when one option is given without the other: a file with no cell
    // to list, or a cell with no file to put it in.
    if (request.samples.isEmpty() != request.cell.isEmpty())
        return fail(Usage, QStringLiteral("--samples and --cell go together (see --help)"));
    if (!request.samples.isEmpty() && !formats().forFile(request.samples, CellLists))
        return fail(
            Usage,
            QStringLiteral("--samples wants a file of %1: %2").arg(formats().suffixList(CellLists), request.samples));
    // Placed after the suffix checks, so a name that reaches it has a known format. An output
    // added to the program that can go to a file or a stream has to be added to this list too.
    if (const QString problem = standardOutputProblem({{QStringLiteral("--csv"), request.csv},
                                                       {QStringLiteral("--xlsx"), request.xlsx},
                                                       {QStringLiteral("--pdf"), request.pdf},
                                                       {QStringLiteral("--chart"), request.chart},
                                                       {QStringLiteral("--trend"), request.trend},
                                                       {QStringLiteral("--samples"), request.samples}});
        !problem.isEmpty())
        return fail(Usage, problem);
    // Listing and saving views are complete commands without an output, so they are let through;
    // anything else would run the statistic for nothing.
    if (!request.writesFiles() && !parser.isSet(o.listViews) && !parser.isSet(o.saveView))
        return fail(Usage, QStringLiteral("nothing to write: give --csv, --xlsx, --pdf, --chart, --samples, --trend or "
                                          "--snapshot (see --help)"));
    return std::nullopt;
}

/// Prints the names of the saved views, one a line: a name that holds a line break is listed quoted, and --view
/// takes that form too.
int listViews(zks::ViewStore& views)
{
    const zks::Result<QStringList> names = views.readNames();
    if (!names)
        return fail(RunFailed, QStringLiteral("--list-views: ") + names.failure().text());
    // Each name takes one line even when it holds a line break. A root without views prints
    // nothing and still ends with Ok.
    for (const QString& name : *names)
        std::printf("%s\n", zks::batch::listedViewName(name).toLocal8Bit().constData());
    return Ok;
}

/// What a view and the filter options make of the request: the view gives what the command line leaves open, the
/// filter options add to its filters. The status to end with when they cannot.
std::optional<int> applyViewAndFilters(zks::Suite& suite, zks::ViewStore& views, const QCommandLineParser& parser,
                                       const Options& o, Request& request)
{
    // Gathers the statistic in steps whose order decides who wins: first the pair and values of
    // the command line, then the view for what they leave open, then the added filters. Results
    // are copied back to the request as they become final.
    zks::batch::StatisticRequest wanted;
    // Skipped when the pair is to come from the view, since the request holds no field names yet.
    if (parser.isSet(o.pair)) {
        // The run looks the fields up by the pickers' texts; the column and the display name name them too.
        request.first = zks::batch::pickerTextNamed(suite.catalogue(), request.first);
        request.second = zks::batch::pickerTextNamed(suite.catalogue(), request.second);
        wanted.first = request.first;
        wanted.second = request.second;
    }
    if (parser.isSet(o.values))
        wanted.values = request.values;
    if (parser.isSet(o.view)) {
        const zks::Result<QStringList> names = views.readNames();
        if (!names)
            return fail(RunFailed, QStringLiteral("--view: ") + names.failure().text());
        // The name is looked up among the names read from the store, not taken literally, because
        // the user may have pasted the quoted form that --list-views prints.
        const std::optional<QString> named = zks::batch::viewNamed(*names, parser.value(o.view));
        if (!named)
            return fail(RunFailed, QStringLiteral("--view: no view is named ") + parser.value(o.view));
        // The view is read against the catalogue of this root, so a view that no longer fits it
        // can fail here, before anything is run.
        const zks::Result<zks::SavedView> saved = views.find(*named, suite.catalogue());
        if (!saved)
            return fail(RunFailed, QStringLiteral("--view: ") + saved.failure().text());
        if (const zks::Result<void> applied = zks::batch::applyView(suite.catalogue(), *saved, wanted); !applied)
            return fail(RunFailed, QStringLiteral("--view: ") + applied.failure().text());
        request.viewName = *named;
        request.first = wanted.first;
        request.second = wanted.second;
        request.values = wanted.values;
        request.order = wanted.order;
        request.hideZero = wanted.hideZero;
        // The request's measure is Stock both when the user asked for it and when nothing was
        // said. Only isSet tells the two apart, and without this test a view would override an
        // explicit --measure stock.
        if (!parser.isSet(o.measure))
            request.measure = wanted.measure;
        if (!parser.isSet(o.kind))
            request.kind = wanted.kind;
        // A view carries a single flag, shares or not, so it leads to shares or counts. Running
        // totals come from --values-as on the command line, which wins over the view here.
        if (!parser.isSet(o.valuesAs))
            request.valuesAs = wanted.shares ? zks::ChartValues::Shares : zks::ChartValues::Counts;
    }
    // Called after the view is applied, so --filter and --date add to the view's filters. A field
    // or value that cannot be taken is the user's mistake and ends with Usage, unlike the troubles
    // with views above.
    if (const zks::Result<void> added =
            zks::batch::addFilterOptions(suite.catalogue(), parser.values(o.filter), parser.values(o.date), wanted);
        !added)
        return fail(Usage, added.failure().text());
    // Stands outside the branch for views because filters given on the command line apply without
    // a view as well.
    request.filters = wanted.filters;
    if (parser.isSet(o.order))
        request.order = parser.value(o.order) == QLatin1String("count") ? zks::ResultOrder::CountDescending
                                                                        : zks::ResultOrder::List;
    // The option can switch the hiding on but not off: a view that hides zeros keeps doing so.
    request.hideZero = request.hideZero || parser.isSet(o.hideZero);
    // The check counts the whole stock by its own statement: filtered or thinned results would differ from it.
    if (request.verify && (!request.filters.isEmpty() || request.hideZero))
        return fail(Usage, QStringLiteral("--verify checks the unfiltered statistic: it takes no filters and "
                                          "no --hide-zero"));
    return std::nullopt;
}

/// Saves the request as a view of that name; the status to end with when it cannot.
std::optional<int> saveView(zks::Suite& suite, zks::ViewStore& views, const QString& name, const Request& request)
{
    // The view takes what describes the statistic and its chart kind. File names, picture size,
    // language, --compare and --snapshot are not stored and have to be given again at each run.
    zks::SavedView saved;
    saved.name = name;
    // A field by period or band keeps its grain beside its column.
    const zks::batch::NamedField first = zks::batch::fieldNamedWithGrain(suite.catalogue(), request.first);
    const zks::batch::NamedField second = zks::batch::fieldNamedWithGrain(suite.catalogue(), request.second);
    // Index 0 stands for a name that the catalogue does not know. It must be ruled out before the
    // index is used to fetch a field below.
    if (first.index == 0 || second.index == 0)
        return fail(RunFailed, QStringLiteral("--save-view: the pair names no fields of sample_info"));
    // A field may exist and still not take the grain given with it, for instance a text field by
    // year. Saving such a pair would leave a view that fails at each later use.
    for (const zks::batch::NamedField& f : {first, second})
        if (!zks::grainFits(suite.catalogue().field(f.index), f.grain))
            return fail(RunFailed, QStringLiteral("--save-view: %1 cannot be grouped by %2")
                                       .arg(suite.catalogue().field(f.index).ShowName, f.grain.text()));
    // The column name is stored and not the display name typed on the command line, so the view
    // does not hang on the wording shown in the language of this run.
    saved.firstField = suite.catalogue().field(first.index).FieldName;
    saved.secondField = suite.catalogue().field(second.index).FieldName;
    saved.firstGrain = first.grain;
    saved.secondGrain = second.grain;
    saved.measure = request.measure;
    // An empty choice is stored as "all" explicitly, so that it cannot be read back as a choice of
    // no values.
    saved.allChosen = request.values.isEmpty();
    saved.chosen = request.values;
    saved.filters = request.filters;
    saved.order = request.order;
    saved.hideZero = request.hideZero;
    saved.chartKind = request.kind;
    saved.shares = request.valuesAs == zks::ChartValues::Shares;
    if (const zks::Result<void> done = views.save(saved); !done)
        return fail(WriteFailed, QStringLiteral("--save-view: ") + done.failure().text());
    return std::nullopt;
}

/// Runs the statistic of the request and writes its files; the exit status.
int runAndWrite(zks::Suite& suite, const Request& request, qint32 langId, zks::RunSession& session,
                const zks::StopOnSignal& onSignal)
{
    // Used at each place where a signal may have ended the work, so that the status and the
    // message are the same wherever it was noticed. It may be called only after a signal has come,
    // as it prints that signal's number.
    const auto stoppedStatus = [&] {
        return fail(onSignal.exitStatus(),
                    QStringLiteral("stopped by signal %1; no file was begun after it").arg(onSignal.signalNumber()));
    };
    // The run's messages come out in the one line of its failure.
    zks::batch::RunHooks hooks;
    hooks.echoMessages = false;
    hooks.session = &session;
    hooks.countOnly = request.countOnly;
    // Passes the choices that have no parameter of their own in the run. They have to be in the
    // state before counting, since the filters and the measure decide which samples are counted.
    hooks.prepare = [&](zks::SelectionState& state) {
        state.Filters = request.filters;
        state.Order = request.order;
        state.HideZero = request.hideZero;
        state.CountMeasure = request.measure;
    };
    // The failure is given the name of the option, so that the user sees which part of the command
    // line to mend. An empty list is passed on as well and stands for all values.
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
        if (!loaded)
            return fail(RunFailed, QStringLiteral("the run of %1,%2 failed: %3")
                                       .arg(request.first, request.second, loaded.failure().text()));
        const std::optional<int> listed = writeSampleList(suite, request, *loaded, session.stop);
        // A signal outranks the result: even a list that came out whole ends with the signal's
        // status, so the caller can see that the command was interrupted.
        return onSignal.signalNumber() != 0 || !listed ? stoppedStatus() : *listed;
    }
    zks::batch::RunOutcome outcome;
    QStringList mismatches;
    // The checked run returns more than the plain one. Its common part goes into outcome, which
    // has no place for the mismatches, so these are copied on their own; otherwise disagreeing
    // counts would pass unnoticed.
    if (request.verify) {
        const zks::headless::RunOutcome checked =
            zks::headless::runStatistics(suite, request.first, request.second, hooks);
        outcome = checked;
        mismatches = checked.mismatches;
    } else {
        outcome = zks::batch::runStatistics(suite, request.first, request.second, hooks);
    }
    // Has to be asked before the outcome is judged: a cancelled statement makes the run fail as
    // well, and that would be reported as RunFailed instead of the stop.
    if (onSignal.signalNumber() != 0)
        return stoppedStatus();
    // With --verify a run can succeed and still disagree with its check. Both cases end here,
    // ahead of writeOutputs, so no file is written from doubtful counts.
    if (!outcome.ok() || !mismatches.isEmpty()) {
        QStringList why = outcome.messages + mismatches;
        // Puts the cause in front of the messages and mismatches. A failure F with a message M
        // comes out as one line, "the run of A,B failed: F; M".
        if (outcome.failure)
            why.prepend(outcome.failure->text());
        // A run can end early without leaving any text; the line would otherwise stop after the
        // colon.
        if (why.isEmpty())
            why << QStringLiteral("the run did not get to the report (see the log)");
        return fail(RunFailed, QStringLiteral("the run of %1,%2 failed: %3")
                                   .arg(request.first, request.second, why.join(QStringLiteral("; "))));
    }
    // No value means that a stop was noticed between two files. A signal that arrives after the
    // last check leaves a real status here, and the finished work is reported as such.
    const std::optional<int> status = writeOutputs(suite, request, outcome.state, langId, session.stop);
    return status ? *status : stoppedStatus();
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
    // The platform plugin is chosen while this object is built, so the variable has to be set by
    // now. A platform that the user has set is kept.
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("zks_export"));
    QCommandLineParser parser;
    const Options options;
    options.addTo(parser);
    // Up to the start of the suite the command may simply return: nothing is open yet that would
    // have to be shut down.
    if (const std::optional<int> end = zks::parseProgramArguments(parser, QApplication::arguments(), programHelp()))
        return *end;
    Request request;
    if (const std::optional<int> end = readCommandLine(parser, options, request))
        return *end;

    // From here on a signal stops the run at its next statement, cancelling the one under way, and
    // no file is begun after it.
    zks::RunSession session;
    // Declared after the session whose stop signal it works on, so it is destroyed first and does
    // not outlive that signal.
    const zks::StopOnSignal onSignal(session.stop);
    const zks::EntryEnvironment environment = zks::EntryEnvironment::fromProcess();
    zks::Suite suite(zks::suite::rootPath(environment.root), environment);
    // Has to precede startUp, so that the choice of server is known when the suite opens its
    // database. Without the option the text is empty.
    suite.env().setDatabaseUse(zks::DatabaseUse::Reads, parser.value(options.targetSession));
    if (const zks::Result<void> started = zks::batch::startUp(suite, request.langId); !started) {
        // Two depths of failure: if the environment was never initialised there is nothing to shut
        // down, otherwise the parts that did start are shut down before the command ends.
        if (!suite.env().isInitialised())
            return fail(EnvFailed, started.failure().text());
        zks::batch::shutDown(suite);
        return fail(RunFailed, started.failure().text());
    }
    // Read after startUp, because the suite's own language is available only from then on.
    const qint32 langId = request.langId >= 0 ? request.langId : zks_lang_getlangid(suite.libs());
    // From here on each way out goes through this, or the suite would be left open. Its argument
    // is evaluated before the call, so in finish(runAndWrite(...)) the work is over before the
    // suite is shut down.
    const auto finish = [&](int status) {
        zks::batch::shutDown(suite);
        return status;
    };
    // The views of the root, and what a view and the filter options make of the request.
    zks::ViewStore views(suite.libs(), zks::ViewStore::fileOf(suite.env().AppPath()));
    // Comes before the view and filters are applied, as the listing needs no pair; options that
    // describe a statistic have no effect beside it.
    if (parser.isSet(options.listViews))
        return finish(listViews(views));
    // May rewrite the pair, measure, filters and more, so the checks on the request that follow
    // have to stay after it.
    if (const std::optional<int> end = applyViewAndFilters(suite, views, parser, options, request))
        return finish(*end);
    // Its check reads stored values of the stock: periods, bands and another measure it does not know.
    if (request.verify && (request.measure != zks::Measure::Stock ||
                           !zks::pickedField(suite.catalogue(), request.first).grain.isValue() ||
                           !zks::pickedField(suite.catalogue(), request.second).grain.isValue()))
        return finish(fail(Usage, QStringLiteral("--verify checks the statistic of stored values in stock: it takes no "
                                                 "FIELD@GRAIN and no --measure registered")));
    // The view is saved before the run, so it stays saved even when the run then fails. With an
    // output option the command goes on to write it; without one it ends here.
    if (parser.isSet(options.saveView)) {
        if (const std::optional<int> end = saveView(suite, views, parser.value(options.saveView), request))
            return finish(*end);
        if (!request.writesFiles())
            return finish(Ok);
    }
    // A database that cannot be written is counted as the web view counts it, said once.
    if (const QString readOnly = zks::batch::countOnlyReason(suite); !readOnly.isEmpty()) {
        // A count that stays in memory leaves no rows to compare with, so the check would have
        // nothing to read. It is refused rather than quietly left out.
        if (request.verify)
            return finish(fail(RunFailed, QStringLiteral("--verify reads the written rows back, and ") + readOnly));
        std::fprintf(stderr, "zks_export: %s\n", qPrintable(zks::batch::countOnlyLine(readOnly)));
        // Changes three things later on: the run keeps its results in memory, the PDF is built
        // from that state, and --snapshot fails after the other files are written. The notice
        // above goes to standard error, so it does not mix with an output sent to standard output.
        request.countOnly = true;
    }
    return finish(runAndWrite(suite, request, langId, session, onSignal));
}
