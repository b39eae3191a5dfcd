/*
 * Runs one statistics report from query to closed preview: the command gets its shape text, a
 * fresh report definition gets its captions, the command's record set is turned into rows, and the
 * preview shows them with the texts and total its file exports use. The preview keeps references
 * to the report and the rows, so both are locals that outlive it. Failures leave as ZksError.
 */
#include "reportwindow/statisticsreport.h"

#include "lang/exporttexts.h"
#include "lang/filtertexts.h"
#include "platform/zkserror.h"
#include "report/dataenvironment.h"
#include "report/reportexport.h"
#include "report/shapecommand.h"
#include "reportwindow/reportpreview.h"

#include <exception>

namespace zks {
namespace {

/// Closes the command's record set however the showing ends.
class RecordsetCloser final
{
public:
    explicit RecordsetCloser(DataCommand& command) : m_command(command) {}
    ~RecordsetCloser() { m_command.closeRecordset(); }
    Q_DISABLE_COPY_MOVE(RecordsetCloser)

private:
    DataCommand& m_command;
};

} // namespace

qint32 showStatisticsReport(SuiteLibs& libs, DataEnvironment& data, const ReportInputs& inputs, UiServices& services,
                            QWidget* parent, const PreviewRunner& runPreview,
                            const std::function<void(const DataRow& detail)>& onDetail)
{
    try {
        DataCommand& command = data.command(QStringLiteral("temp_tj"));
        command.setCommandText(buildStatisticsShapeText(inputs.hostName, data.cnTjPrint().backslashInLiteral(),
                                                        inputs.byCount, inputs.runningTotal));
        ReportDefinition report = makeRptStorage();
        setStatisticsCaptions(libs, report, inputs);

        // Made before the record set is asked for, so a throw from recordset(), reportRows() or
        // the preview still closes it. Locals go in reverse order: the preview first, then the
        // rows, then this closer.
        const RecordsetCloser closer(command);
        const ShapedRecordset rows = reportRows(command.recordset(), inputs);
        ReportPreview preview(libs, report, rows, services, parent);
        preview.setDetailHandler(onDetail);
        ExportTexts texts =
            exportTexts(libs, fieldLabel(libs, inputs.firstShowName), fieldLabel(libs, inputs.secondShowName),
                        withFilterWords(libs, report.documentTitle, inputs.filterWords), inputs.filterWords);
        if (inputs.countsThen) {
            // The preview's files carry the compared columns as the lines do.
            texts.countThen = report.section(QStringLiteral("pgHead")).control(QStringLiteral("lblCountThen")).caption;
            texts.change = report.section(QStringLiteral("pgHead")).control(QStringLiteral("lblChange")).caption;
        }
        preview.setExportTexts(texts);
        preview.setExportGrandTotal(inputs.grandTotal);
        if (runPreview)
            runPreview(preview);
        else
            preview.exec();
        return 0;
    } catch (const ZksError&) {
        throw;
    } catch (const std::exception& e) {
        // Other standard exceptions get the Unspecified number and keep their text; a ZksError
        // passes through above with its own number.
        throw ZksError(ErrorNumber::Unspecified, QString::fromUtf8(e.what()));
    }
}

} // namespace zks
