/*
 * Writes the statistics report to a file and turns its rows into an export table. Both writers
 * make the same definition, captions and row additions and hand the finished document to the
 * format; one reads the rows through temp_tj, the other is given them.
 */
#include "report/reportexport.h"

#include "report/dataenvironment.h"
#include "report/reportpainter.h"
#include "report/shapecommand.h"
#include "report/shapeddata.h"

#include <cmath>

namespace zks {

ShapedRecordset reportRows(const ShapedRecordset& rows, const ReportInputs& inputs)
{
    // The additions go into a copy, because the source can be the record set a command still
    // holds.
    ShapedRecordset shown = rows;
    if (inputs.runningTotal)
        addRunningTotals(shown);
    if (inputs.countsThen)
        addCountsThen(shown, *inputs.countsThen);
    return shown;
}

ExportTable exportTableOf(const ShapedRecordset& data, qint64 grandTotal)
{
    QList<ExportCell> cells;
    for (const ParentRow& parent : data.rows) {
        // The rows keep count and share; the total they were taken of comes back from any counted cell.
        qint64 total = -1;
        // A count of 30 with a share of 0.25 gives 120. Rounding absorbs an inexact share: 1 at
        // 0.3333 gives 3.0003, so 3. The last usable line decides, and a group without one keeps
        // -1.
        for (const DataRow& child : parent.children) {
            const qint64 count = child.value(QStringLiteral("num_storagenum")).toLongLong();
            const double rate = child.value(QStringLiteral("num_rate")).toDouble();
            if (count > 0 && rate > 0)
                total = std::llround(double(count) / rate);
        }
        for (const DataRow& child : parent.children) {
            ExportCell cell{child.value(QStringLiteral("chr_group")).toString(),
                            child.value(QStringLiteral("chr_name")).toString(),
                            child.value(QStringLiteral("num_storagenum")).toLongLong(), total};
            if (child.contains(countThenField()))
                cell.countThen = child.value(countThenField()).toLongLong();
            cells << cell;
        }
    }
    return ExportTable::fromCells(cells, {}, grandTotal);
}

Result<ExportWarnings> writeStatisticsReport(SuiteLibs& libs, DataEnvironment& data, const ReportInputs& inputs,
                                             const ExportFormat& format, const QString& fileName)
{
    // A new text takes effect only when the record set is opened, so temp_tj has to be closed at
    // this point.
    DataCommand& command = data.command(QStringLiteral("temp_tj"));
    // The groups and their lines in the run's order, as the preview and the CSV have them.
    command.setCommandText(buildStatisticsShapeText(inputs.hostName, data.cnTjPrint().backslashInLiteral(),
                                                    inputs.byCount, inputs.runningTotal));
    ReportDefinition report = makeRptStorage();
    setStatisticsCaptions(libs, report, inputs);
    // Record set and connection are closed on both ways out. A failure to write the file comes
    // back in the result, while an exception passes on to the caller after the closing.
    try {
        Result<ExportWarnings> written =
            format.report(fileName, reportDocument(report, reportRows(command.recordset(), inputs)));
        command.closeRecordset();
        return written;
    } catch (...) {
        command.closeRecordset();
        throw;
    }
}

Result<ExportWarnings> writeStatisticsReport(SuiteLibs& libs, const ShapedRecordset& rows, const ReportInputs& inputs,
                                             const ExportFormat& format, const QString& fileName)
{
    ReportDefinition report = makeRptStorage();
    setStatisticsCaptions(libs, report, inputs);
    return format.report(fileName, reportDocument(report, reportRows(rows, inputs)));
}

} // namespace zks
