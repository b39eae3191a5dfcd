#pragma once

#include "chart/chartdrawing.h"
#include "engine/samplelist.h"
#include "engine/snapshots.h"
#include "exports/exportformats.h"
#include "platform/chartkinds.h"
#include "platform/result.h"
#include "selection/selectionstate.h"

#include <QSize>
#include <QString>

#include <optional>

namespace zks {
class DbConnection;
class StopSignal;
class Suite;
class SuiteLibs;
struct ShapedRecordset;
} // namespace zks

/// The files of a counted statistic: its table as CSV or workbook, the banded report, the chart's picture and the
/// sample list or pick list of a cell. zks_export and the web view both make theirs here, so that a download is
/// the file the command writes. Every file is written whole or not at all by the format's own writer.
namespace zks::batch {

/// A counted statistic as its files show it: the state the counting left and the words around it.
struct FinishedRun
{
    SelectionState state; ///< as the counting left it: list order, every counted cell
    SelectionState shown; ///< in the run's order and without its hidden zeros, as the window shows it
    QString firstShowName;
    QString secondShowName;
    QString firstLabel;
    QString secondLabel;
    QString filterWords; ///< the filters in words; "" without filters
    QString title;       ///< the report's title with the filters in words
    qint32 langId = 0;
    qint32 kind = ChartKind::Bar2d;
    ChartValues values = ChartValues::Shares;
    QString hostName;                   ///< this computer's name, whose rows of temp_11004 the stored report shows
    QString date;                       ///< the statistics day, yyyy-MM-dd
    std::optional<Snapshot> compared{}; ///< the snapshot its table is compared with; none for the counts alone
};

/// The statistic of the two fields (by the pickers' texts) that `state` holds, in the language `langId`, its chart
/// of `kind` showing `values`.
FinishedRun finishedRun(Suite& suite, const SelectionState& state, const QString& firstPicker,
                        const QString& secondPicker, qint32 langId, qint32 kind, ChartValues values);

/// The run's table, its texts and the workbook's chart, as the CSV and the workbook write them.
ResultsDocument resultsDocument(SuiteLibs& libs, const FinishedRun& run);

/// Writes the run's table in a format that exports run results (CSV, XLSX).
Result<ExportWarnings> writeResults(SuiteLibs& libs, const FinishedRun& run, const ExportFormat& format,
                                    const QString& path);

/// Where the banded report reads its rows.
enum class ReportSource {
    StoredRows,   ///< this computer's rows of temp_11004, which the run wrote, as the window's report reads them
    CountedState, ///< the counted state, for a reader that writes no rows: countedReportRows()
};

/// The report's rows made from the counted state, as the report's own statement reads them back from temp_11004:
/// the groups in the order the database sorts their texts in (by count first when the run orders by count), each
/// group's lines in num_sid order (by count first likewise). Throws ZksError when the database cannot sort them.
ShapedRecordset countedReportRows(const FinishedRun& run, DbConnection& connection);

/// Writes the banded report in a format that exports reports (PDF), page for page what its preview exports.
/// Throws ZksError when its rows cannot be read; a file that cannot be written is the result's failure.
Result<ExportWarnings> writeReport(Suite& suite, const FinishedRun& run, ReportSource source,
                                   const ExportFormat& format, const QString& path);

/// The chart window's chart size on a 96 dpi screen: the picture's size when none is asked for.
QSize windowChartSize();

/// Writes the chart under its heading as a picture of `size` pixels (PNG, SVG). Throws ZksError when the chart
/// cannot be drawn; a file that cannot be written is the result's failure.
Result<ExportWarnings> writeChart(SuiteLibs& libs, const FinishedRun& run, const ExportFormat& format, QSize size,
                                  const QString& path);

/// The samples of one cell of a counted state, as the sample lists read them.
struct CellSamples
{
    QString subject; ///< "group / value", or the group alone
    SampleListQuery query;
    QString filterWords; ///< the statistic's filters in words, which a printed list names; "" without filters
};

/// The samples of the cell that `cell` names (see findCell()); a failure says why, `cell` its what.
Result<CellSamples> cellSamples(Suite& suite, const SelectionState& state, const QString& cell);

/// The words a pick list prints besides its table: each with its %1 (and %2) as PickListTexts has them, the count
/// line with the number of samples as %1.
struct PickListWords
{
    QString count;
    QString page;
    QString group;
};

/// The pick list's words in the interface language.
PickListWords pickListWords(SuiteLibs& libs);

/// The font a pick list is printed in by the batch commands and the web view.
QFont pickListFont();

/// Writes a cell's samples in the format: as a table (CSV, XLSX) in the order they are read, page after page, so
/// that the list's length costs no memory; as a pick list (PDF) in walking order under a heading for each freezer,
/// with the count line and the page footers in `words`. A stop asked for meanwhile ends the reading before its
/// next page and fails the write. Throws ZksError when the rows cannot be read; the file is then left as it was.
Result<ExportWarnings> writeCellSamples(Suite& suite, const CellSamples& samples, const ExportFormat& format,
                                        const PickListWords& words, const QString& path,
                                        const StopSignal* stop = nullptr);

} // namespace zks::batch
