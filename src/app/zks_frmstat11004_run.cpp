// The statistics window's run commands: counting, the result table, the report and the chart.
#include "app/zks_frmstat11004.h"

#include "app/zks_frmstat11004_compare.h"
#include "catalogue/fieldcatalogue.h"
#include "chart/showchartwindow.h"
#include "engine/filtercondition.h"
#include "engine/grainedloads.h"
#include "engine/grainedpickers.h"
#include "engine/resultexport.h"
#include "engine/runsession.h"
#include "engine/runview.h"
#include "engine/samplelist.h"
#include "engine/statisticsrun.h"
#include "lang/filtertexts.h"
#include "platform/zkserror.h"
#include "report/shapeddata.h"
#include "reportwindow/statisticsreport.h"
#include "samplewindow/samplelistwindow.h"
#include "selection/stockfilter.h"
#include "services/env.h"
#include "suite/suite.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

namespace zks {
namespace {

// Marks the controls that a run took input away from, so that it gives back exactly those.
const char* const BlockedByRun = "zks_blockedByRun";
// The progress label's own width, kept while a notice runs over the bar's place.
const char* const DesignedWidth = "zks_designedWidth";

} // namespace

/// The window's side of a statistics run, over its controls and services.
class WindowRunView final : public RunView
{
public:
    // Each command builds its own view on the stack, so a notice lives for one run only. What must
    // outlast the run is kept on the window or its widgets.
    explicit WindowRunView(zks_frmstat11004& window) : m_window(window) {}

    void setRunInProgress(bool running) override { m_window.setRunInProgress(running); }
    void setProgressVisible(bool visible) override
    {
        // What the run left out stays in the progress line once the bar is gone, over the bar's width.
        QLabel* label = m_window.labProgress;
        const QVariant designedWidth = label->property(DesignedWidth);
        if (visible && designedWidth.isValid())
            label->resize(designedWidth.toInt(), label->height());
        if (!visible && !m_notice.isEmpty()) {
            if (!designedWidth.isValid())
                label->setProperty(DesignedWidth, label->width());
            label->resize(m_window.ProgressBar1->geometry().right() - label->x(), label->height());
            label->setText(m_notice);
        }
        label->setVisible(visible || !m_notice.isEmpty());
        m_window.ProgressBar1->setVisible(visible);
    }
    void setProgressBar(qint32 value) override { m_window.ProgressBar1->setValue(value); }
    void setProgressLabel(const QString& text) override { m_window.labProgress->setText(text); }
    void processEvents() override { QApplication::processEvents(); }
    void showMessage(const QString& text) override { m_window.services().messageBox.information(text); }
    void setStoppable(bool stoppable) override
    {
        m_window.CmdClose->setVisible(!stoppable);
        m_window.cmdStop->setVisible(stoppable);
        m_window.cmdStop->setEnabled(stoppable);
    }
    void showStopped(const QString& text) override
    {
        // A close box that stopped the run closes the window next: no message in between.
        if (!m_window.m_closeAfterRun)
            showMessage(text);
    }
    bool askYesNo(const QString& text) override { return m_window.services().messageBox.question(text); }
    void showNotice(const QString& text) override
    {
        m_notice = text;
        m_window.labProgress->setToolTip(text);
    }
    QString secondPickerText() const override { return pickerName(m_window.cmbSecondGroup); }
    void focusSecondPicker() override { m_window.cmbSecondGroup->setFocus(); }
    qint32 chartPickerIndex() const override { return m_window.cmbPictype->currentIndex(); }
    void showReport() override { m_window.showReport(); }
    void showChart() override { m_window.showChart(); }

private:
    zks_frmstat11004& m_window;
    QString m_notice;
};

// Unlike the two button commands this passes no run session, and it hands the routine's status
// straight back to the caller.
qint16 zks_frmstat11004::GetGroupSampleInfo()
{
    WindowRunView view(*this);
    return StatisticsRun(m_state, m_suite.catalogue(), m_env, view).GetGroupSampleInfo();
}

qint16 zks_frmstat11004::InsertTj()
{
    WindowRunView view(*this);
    return StatisticsRun(m_state, m_suite.catalogue(), m_env, view).InsertTj();
}

void zks_frmstat11004::CmdConfirm_Click()
{
    // The run processes events while it writes, and a click queued before the buttons were
    // disabled still arrives then: it must not start a second run over the rows being written.
    if (m_runInProgress)
        return;
    WindowRunView view(*this);
    // A stop request left over from the previous run would otherwise still stand when this one
    // starts. The reset comes after the check above, so a click during a run cannot wipe out a
    // stop the user has just asked for.
    m_runSession->stop.reset();
    StatisticsRun(m_state, m_suite.catalogue(), m_env, view, m_runSession.get()).run(RunCommand::Report);
}

void zks_frmstat11004::cmdPicture_Click()
{
    if (m_runInProgress)
        return;
    WindowRunView view(*this);
    m_runSession->stop.reset();
    StatisticsRun(m_state, m_suite.catalogue(), m_env, view, m_runSession.get()).run(RunCommand::Chart);
}

void zks_frmstat11004::cmdStop_Click()
{
    // Only raises a request in the session that the run was given; the run has to look at it to
    // end. Without a run the click does nothing.
    if (m_runInProgress)
        m_runSession->stop.request();
}

void zks_frmstat11004::setRunInProgress(bool running)
{
    m_runInProgress = running;
    const QList<QWidget*> controls = {
        CmdConfirm,     cmdPicture,     cmbFirstGroup, cmbSecondGroup, cmbPictype,    cmdCompare,     cmdTrend,
        cmdSingle1,     cmdAll1,        cmdSingle2,    cmdAll2,        lstLeft,       lstSelect,      MSHFlexGrid1,
        cmbFilterField, cmbFilterValue, txtDateFrom,   txtDateTo,      cmdAddFilter,  cmdClearFilter, cmbOrder,
        chkHideZero,    cmbMeasure,     cmbView,       cmdSaveView,    cmdRenameView, cmdDeleteView};
    for (QWidget* control : controls) {
        if (running && control->isEnabled()) {
            control->setProperty(BlockedByRun, true);
            control->setEnabled(false);
        } else if (!running && control->property(BlockedByRun).toBool()) {
            control->setProperty(BlockedByRun, QVariant());
            control->setEnabled(true);
        }
    }
    if (!running) {
        cmdStop->hide();
        CmdClose->show();
    }
    if (!running && m_closeAfterRun) {
        m_closeAfterRun = false;
        QTimer::singleShot(0, this, [this] { close(); });
    }
}

QString zks_frmstat11004::filterSql() const
{
    const Result<FilterSql> filter = zks::filterSql(m_state.Filters, m_suite.catalogue(), m_env.Conn());
    if (filter)
        return filter->condition;
    m_env.WriteLog(1, QStringLiteral("zks_frmstat11004-filterSql()"), filter.failure().text());
    return {};
}

const TableFieldInfo& zks_frmstat11004::chosenField(qint32 index) const
{
    const FieldCatalogue& catalogue = m_suite.catalogue();
    // Catalogue indexes start at 1: with 12 fields 1 to 12 pass, while 0 and 13 throw before the
    // catalogue is read.
    if (index < 1 || index > catalogue.TableFieldCount())
        throw ZksError(ErrorNumber::SubscriptOutOfRange, QStringLiteral("Subscript out of range"));
    return catalogue.field(index);
}

void zks_frmstat11004::showReport()
{
    ReportInputs inputs;
    inputs.hostName = m_env.HostName();
    inputs.grandTotal = m_state.GrandTotal;
    // As the batch commands label them: a field by period or band says so, another measure than the stock is said.
    SuiteLibs& libs = m_suite.libs();
    inputs.firstShowName = grainedFieldLabel(libs, chosenField(m_state.FirstFieldIndex).ShowName, m_state.FirstGrain);
    inputs.secondShowName =
        grainedFieldLabel(libs, chosenField(m_state.SecondFieldIndex).ShowName, m_state.SecondGrain);
    inputs.langId = m_state.LangId;
    inputs.filterWords = shownFilterWords();
    inputs.byCount = m_state.Order == ResultOrder::CountDescending;
    inputs.runningTotal = hasRunningTotal(m_state);
    if (const std::optional<Snapshot> compared = currentComparison())
        inputs.countsThen = compared->countsByCell();
    showStatisticsReport(m_suite.libs(), m_suite.dataEnvironment(), inputs, m_services, this, m_reportPreviewRunner,
                         [this](const DataRow& detail) { openReportDetail(detail); });
}

void zks_frmstat11004::showChart()
{
    // The chart opens in counts or shares as the view last opened has it, and a view saved later keeps the choice
    // made in the chart.
    showChartWindow(
        m_state, m_suite.catalogue(), m_services, this,
        [this](zk_statpic& chart) {
            if (const std::optional<Snapshot> compared = currentComparison()) {
                chart.setComparison(comparedData(m_suite.libs(), *compared));
                chart.setExportFilters(shownFilterWords());
            }
            if (!m_chartShares)
                chart.mnuValues_Click(ChartValues::Counts);
            if (m_chartWindowRunner)
                m_chartWindowRunner(chart);
            else
                chart.showModal();
            m_chartShares = chart.chartValues() == ChartValues::Shares;
        },
        [this](qint32 group, qint32 value) { openSampleList(group, value); });
}

void zks_frmstat11004::openReportDetail(const DataRow& detail)
{
    try {
        // A report line is a row of temp_11004: the group by its Id and text, the value by its place in the list.
        const qint32 groupId = detail.value(QStringLiteral("num_groupid")).toInt();
        const QString groupText = detail.value(QStringLiteral("chr_group")).toString();
        const qint32 sid = detail.value(QStringLiteral("num_sid")).toInt();
        // Id and text must both match, and only groups picked for the run are considered. num_sid
        // counts from 1 and the value index from 0, so num_sid 3 opens value 2. A line that
        // matches no group opens nothing.
        for (qint32 i = 0; i < m_state.FirstItemCount(); ++i) {
            const GroupInfo& g = m_state.FirstItems.at(i);
            if (g.Selected == 1 && g.Value.Id == groupId && g.Value.Text == groupText) {
                openSampleList(i, sid - 1);
                return;
            }
        }
    } catch (const std::exception& e) {
        m_env.WriteLog(1, QStringLiteral("zks_frmstat11004-openReportDetail()"), asZksError(e).numberAndDescription());
    }
}

void zks_frmstat11004::openSampleList(qint32 groupIndex, std::optional<qint32> valueIndex)
{
    try {
        const std::optional<SampleListRequest> request =
            sampleListRequest(m_state, m_suite.catalogue(), m_env.Conn(), groupIndex, valueIndex);
        if (!request)
            return;
        const std::optional<SampleListQuery> query =
            sampleListQuery(*request, sampleTableColumns(m_env.Conn()), m_env.Conn().backslashInLiteral());
        if (!query)
            return;
        QWidget* owner = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : this;
        // The title shows what the last run counted, when it counted this group.
        const GroupInfo& group = m_state.FirstItems.at(groupIndex);
        std::optional<qint64> counted;
        if (group.Selected == 1 && group.Items.size() == m_state.SecondItems.size())
            counted = valueIndex ? group.Items.at(*valueIndex).Count : group.Total;
        const QString subject = withFilterWords(m_suite.libs(), sampleListSubject(*request),
                                                filterWords(m_state.Filters, m_suite.catalogue(), m_suite.libs()));
        SampleListWindow window(m_suite.libs(), m_env.Conn(), *query, subject, counted, m_services, owner);
        if (m_sampleListRunner)
            m_sampleListRunner(window);
        else
            window.exec();
    } catch (const std::exception& e) {
        const ZksError error = asZksError(e);
        m_env.WriteLog(1, QStringLiteral("zks_frmstat11004-openSampleList()"), error.numberAndDescription());
        m_services.messageBox.information(error.numberAndDescription());
    }
}

void zks_frmstat11004::showNotice(const QString& text)
{
    if (m_runInProgress)
        return;
    if (!labProgress->property(DesignedWidth).isValid())
        labProgress->setProperty(DesignedWidth, labProgress->width());
    labProgress->resize(ProgressBar1->geometry().right() - labProgress->x(), labProgress->height());
    labProgress->setText(text);
    labProgress->show();
}

} // namespace zks
