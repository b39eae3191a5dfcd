#pragma once

#include "exports/exportformats.h"
#include "exports/exporttable.h"
#include "report/rptstorage.h"
#include "report/shapeddata.h"

namespace zks {

class DataEnvironment;
class SuiteLibs;

/// The rows the statistics report shows, as the exports write them: groups in report order, each group's cells in
/// num_sid order. A group's total is the run's, as its shares (num_rate) were taken of it; `grandTotal` the run's
/// total as the report shows it (negative: the sum of the group totals).
ExportTable exportTableOf(const ShapedRecordset& data, qint64 grandTotal = -1);

/// The rows as the report shows them: with each group's running total where the inputs ask for one, and each line
/// with its count then and change where the run is compared.
ShapedRecordset reportRows(const ShapedRecordset& rows, const ReportInputs& inputs);

/// Writes the statistics report of the host's rows of temp_11004, read through the data environment, in a format
/// that can export the report (PDF), page for page what its preview exports. Throws ZksError when the rows cannot
/// be read, as showing the report would; a file that cannot be written is the result's failure.
Result<ExportWarnings> writeStatisticsReport(SuiteLibs& libs, DataEnvironment& data, const ReportInputs& inputs,
                                             const ExportFormat& format, const QString& fileName);
/// The same report of rows made without the table (a run that counted without writing), page for page what the
/// report of the same rows read from temp_11004 gives.
Result<ExportWarnings> writeStatisticsReport(SuiteLibs& libs, const ShapedRecordset& rows, const ReportInputs& inputs,
                                             const ExportFormat& format, const QString& fileName);

} // namespace zks
