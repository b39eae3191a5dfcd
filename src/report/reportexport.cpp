#include "report/reportexport.h"

#include "report/dataenvironment.h"
#include "report/reportpainter.h"
#include "report/shapecommand.h"
#include "report/shapeddata.h"

namespace zks {

ExportTable exportTableOf(const ShapedRecordset& data)
{
    QList<ExportCell> cells;
    for (const ParentRow& parent : data.rows)
        for (const DataRow& child : parent.children)
            cells << ExportCell{child.value(QStringLiteral("chr_group")).toString(),
                                child.value(QStringLiteral("chr_name")).toString(),
                                child.value(QStringLiteral("num_storagenum")).toLongLong()};
    return ExportTable::fromCells(cells);
}

void writeStatisticsReportPdf(const ReportInputs& inputs, const QString& fileName)
{
    DataCommand& command = DataEnvironment::deTjPrint().command(QStringLiteral("temp_tj"));
    command.setCommandText(buildStatisticsShapeText(inputs.hostName));
    ReportDefinition& report = rptStorage();
    setStatisticsCaptions(report, inputs);
    try {
        writeReportPdf(fileName, report, command.recordset());
    } catch (...) {
        command.closeRecordset();
        throw;
    }
    command.closeRecordset();
}

} // namespace zks
