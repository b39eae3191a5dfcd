#include "engine/statisticsrun.h"

#include "catalogue/fieldcatalogue.h"
#include "engine/resultshape.h"
#include "engine/resulttable.h"
#include "engine/runview.h"
#include "engine/samplecounts.h"
#include "lang/filtertexts.h"
#include "lang/langmessages.h"
#include "platform/chartkinds.h"
#include "platform/database.h"
#include "platform/zkserror.h"
#include "services/env.h"

#include <QScopeGuard>

namespace zks {
namespace {

QString message(SuiteLibs& libs, const char* key)
{
    return GetLangMsg2(libs, QStringLiteral("zks_11004.zks_frmstat11004.") + QLatin1String(key), QString());
}

} // namespace

StatisticsRun::StatisticsRun(SelectionState& state, const FieldCatalogue& catalogue, Env& env, RunView& view)
    : m_state(state), m_catalogue(catalogue), m_env(env), m_view(view)
{
}

qint16 StatisticsRun::GetGroupSampleInfo()
{
    // The window repaints while the counting runs: after every statement the bar moves on, and
    // a statement that takes its time lets events through meanwhile. Input stays blocked as during
    // the writing.
    CountCallbacks callbacks;
    callbacks.afterStatement = [this] { showStep(progressPercent(m_state.ProgressPos, m_state.ProgressTotal)); };
    callbacks.waiting = [this] { m_view.processEvents(); };
    const CountStatus status = countGroupSamples(
        m_state, m_catalogue, m_view.secondPickerText(), m_env.Conn(),
        [this](const ZksError& e) {
            m_env.WriteLog(1, QStringLiteral("zks_frmstat11004-GetGroupSampleInfo()"), e.numberAndDescription());
        },
        m_env.countMethod(), callbacks);
    switch (status) {
    case CountStatus::Done:
        return 0;
    case CountStatus::SecondFieldMissing:
        m_view.showMessage(QStringLiteral("Please Select the Second Item!"));
        m_view.focusSecondPicker();
        return -1;
    case CountStatus::SecondValuesMissing: {
        QString text = message(m_env.libs(), "SecondNotLoaded");
        m_view.showMessage(text.replace(QStringLiteral("%1"), m_view.secondPickerText()));
        m_view.focusSecondPicker();
        return -1;
    }
    case CountStatus::FirstTypeUnsupported:
    case CountStatus::CountFailed:
        break;
    }
    return -1;
}

qint16 StatisticsRun::InsertTj()
{
    return writeResultRows(m_state, m_env, [this](qint32 barValue) { showStep(barValue); });
}

void StatisticsRun::noteNullDeleted()
{
    // The stock condition leaves out in-stock samples whose deleted flag is NULL; whoever trusts
    // the numbers must hear of them once a run. A failure here is the counting's to report.
    qint64 left = 0;
    try {
        Recordset rs;
        rs.open(nullDeletedCountSql(), m_env.Conn());
        left = rs.eof() ? 0 : rs.field(QStringLiteral("num_num")).toLongLong();
        rs.close();
    } catch (const std::exception& e) {
        m_env.WriteLog(1, QStringLiteral("zks_frmstat11004-GetGroupSampleInfo()"),
                       asZksError(e).numberAndDescription());
        return;
    }
    if (left <= 0)
        return;
    QString text = message(m_env.libs(), "NullDeletedLeftOut");
    text.replace(QStringLiteral("%1"), QString::number(left));
    m_env.WriteLog(1, QStringLiteral("zks_frmstat11004-GetGroupSampleInfo()"), text);
    m_view.showNotice(text);
}

QString nullDeletedCountSql()
{
    return QStringLiteral("select count(*) as num_num from sample_info where (num_state = 2 or num_state = 11) and "
                          "num_deleted is null");
}

void StatisticsRun::showStep(qint32 barValue)
{
    // The first steps of a run show fixed values; the bar never goes back within the run.
    barValue = qMax(barValue, m_lastBar);
    m_lastBar = barValue;
    m_view.setProgressBar(barValue);
    m_view.setProgressLabel(QString::number(barValue) + QStringLiteral("%"));
    m_view.processEvents();
}

void StatisticsRun::run(RunCommand command)
{
    if (m_state.SelectedGroupCount == 0) {
        m_view.showMessage(message(m_env.libs(), "MustSelectOneGroup"));
        return;
    }

    m_view.setRunInProgress(true);
    const auto release = qScopeGuard([this] { m_view.setRunInProgress(false); });

    const QString source = command == RunCommand::Report ? QStringLiteral("zks_frmstat11004-CmdConfirm_Click()")
                                                         : QStringLiteral("zks_frmstat11004-cmdPicture_Click()");
    const auto fail = [&](const ZksError& e) {
        const QString text = e.numberAndDescription();
        m_view.showMessage(text);
        m_env.WriteLog(1, source, text);
    };

    try {
        m_view.setProgressVisible(true);
        m_view.setProgressLabel(QString());
        m_view.setProgressBar(0);
        m_lastBar = 0;
        m_state.ProgressPos = 2;
        m_env.Conn().execute(deleteHostRowsSql(m_env.HostName(), m_env.Conn().backslashInLiteral()), -1);
        showStep(1);

        noteNullDeleted();
        if (GetGroupSampleInfo() == -1) {
            m_view.showMessage(
                message(m_env.libs(), command == RunCommand::Report ? "GetGroupSampleError" : "GetGroupError"));
            return;
        }
        showStep(m_state.ProgressTotal > 0 ? qMax(2, progressPercent(m_state.ProgressPos, m_state.ProgressTotal)) : 2);

        // The rows, the report, the chart and the exports show the results in the chosen order and without
        // the hidden zeros; the lists keep their order, so the state takes the counted results back after.
        std::optional<SelectionState> counted;
        if (isShaped(m_state)) {
            counted = m_state;
            m_state = shapedResults(*counted);
            // The writing moves the bar once per cell it goes through, and hidden cells are not among them.
            qint32 cells = 0;
            for (const GroupInfo& group : std::as_const(m_state.FirstItems))
                if (group.Selected == 1)
                    cells += static_cast<qint32>(group.Items.size());
            m_state.ProgressTotal = m_state.ProgressPos + cells;
        }
        const auto unshape = qScopeGuard([&] {
            if (counted) {
                m_state.FirstItems = counted->FirstItems;
                m_state.SecondItems = counted->SecondItems;
                m_state.SelectedGroupCount = counted->SelectedGroupCount;
            }
        });

        if (InsertTj() == -1) {
            m_view.showMessage(message(m_env.libs(), "WriteDBError"));
            return;
        }
        m_view.setProgressVisible(false);

        if (m_state.GrandTotal == 0) {
            m_view.showMessage(message(m_env.libs(), "NoData"));
            return;
        }

        if (command == RunCommand::Report) {
            m_view.showReport();
        } else {
            m_state.ChartType = chartTypeForPickerIndex(m_view.chartPickerIndex());
            m_state.ChartTitle = withFilterWords(m_env.libs(), message(m_env.libs(), "SampleVSTitle"),
                                                 filterWords(m_state.Filters, m_catalogue, m_env.libs()));
            m_view.showChart();
        }
    } catch (const std::exception& e) {
        fail(asZksError(e));
    }
}

qint32 chartTypeForPickerIndex(qint32 index)
{
    // The picker's last entry, the scatter, also stands for an index it does not hold.
    if (index < 0 || index >= static_cast<qint32>(chartKinds.size()))
        return ChartKind::XYScatter2d;
    return chartKinds[static_cast<size_t>(index)].code;
}

} // namespace zks
