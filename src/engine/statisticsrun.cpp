#include "engine/statisticsrun.h"

#include "catalogue/fieldcatalogue.h"
#include "engine/failurelog.h"
#include "engine/filtercondition.h"
#include "engine/grainedloads.h"
#include "engine/resultaccess.h"
#include "engine/resultshape.h"
#include "engine/resulttable.h"
#include "engine/runsession.h"
#include "engine/runview.h"
#include "engine/samplecounts.h"
#include "lang/filtertexts.h"
#include "lang/langmessages.h"
#include "platform/chartkinds.h"
#include "platform/database.h"
#include "platform/zkserror.h"
#include "services/env.h"

#include <QElapsedTimer>
#include <QScopeGuard>

namespace zks {
namespace {

QString message(SuiteLibs& libs, const char* key)
{
    return GetLangMsg2(libs, QStringLiteral("zks_11004.zks_frmstat11004.") + QLatin1String(key), QString());
}

} // namespace

StatisticsRun::StatisticsRun(SelectionState& state, const FieldCatalogue& catalogue, Env& env, RunView& view,
                             RunSession* session)
    : m_state(state), m_catalogue(catalogue), m_env(env), m_view(view), m_session(session)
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
    callbacks.stop = m_session ? &m_session->stop : nullptr;
    // A server that went away fails every statement after it alike: one entry and a count.
    FailureLog failures([this](const QString& message) {
        m_env.WriteLog(1, QStringLiteral("zks_frmstat11004-GetGroupSampleInfo()"), message);
    });
    m_stopped = false;
    const CountStatus status = countGroupSamples(
        m_state, m_catalogue, m_view.secondPickerText(), m_env.Conn(),
        [&failures](const ZksError& e) { failures.add(e.numberAndDescription()); }, m_env.countMethod(), callbacks);
    switch (status) {
    case CountStatus::Done:
        return 0;
    case CountStatus::Stopped:
        m_stopped = true;
        return -1;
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
    // the numbers must hear of them once a run. A failure here is the counting's to report. The
    // statement reads the whole stock: it lets the window handle its events and yields to a stop.
    qint64 left = 0;
    StatementOutcome counted;
    m_env.Conn().runEach(
        {nullDeletedCountSql()}, [&counted](qsizetype, StatementOutcome& outcome) { counted = outcome; },
        [this] { m_view.processEvents(); }, false, m_session ? &m_session->stop : nullptr);
    if (counted.failed()) {
        m_env.WriteLog(1, QStringLiteral("zks_frmstat11004-GetGroupSampleInfo()"),
                       ZksError(counted.errorNumber, counted.errorDescription).numberAndDescription());
        return;
    }
    if (!counted.rows.isEmpty() && !counted.rows.first().isEmpty())
        left = counted.rows.first().first().toLongLong();
    if (left <= 0)
        return;
    QString text = message(m_env.libs(), "NullDeletedLeftOut");
    text.replace(QStringLiteral("%1"), QString::number(left));
    m_env.WriteLog(1, QStringLiteral("zks_frmstat11004-GetGroupSampleInfo()"), text);
    m_view.showNotice(text);
}

void StatisticsRun::noteUnreadableDates()
{
    // A value that is no date stays outside every range; whoever reads the filtered counts must hear that
    // such values were there. A filter that cannot be bound is the counting's to report.
    const Result<QList<BoundFilter>> bound = bindFilters(m_state.Filters, m_catalogue, m_env.Conn());
    if (!bound)
        return;
    for (const auto& [field, sql] : unreadableDateCounts(*bound)) {
        StatementOutcome counted;
        m_env.Conn().runEach(
            {sql}, [&counted](qsizetype, StatementOutcome& outcome) { counted = outcome; },
            [this] { m_view.processEvents(); }, false, m_session ? &m_session->stop : nullptr);
        if (counted.failed()) {
            m_env.WriteLog(1, QStringLiteral("zks_frmstat11004-GetGroupSampleInfo()"),
                           ZksError(counted.errorNumber, counted.errorDescription).numberAndDescription());
            continue;
        }
        const qint64 left =
            counted.rows.isEmpty() || counted.rows.first().isEmpty() ? 0 : counted.rows.first().first().toLongLong();
        if (left <= 0)
            continue;
        QString text = message(m_env.libs(), "UnreadableDatesLeftOut");
        text.replace(QStringLiteral("%2"), QString::number(left)).replace(QStringLiteral("%1"), field);
        m_env.WriteLog(1, QStringLiteral("zks_frmstat11004-GetGroupSampleInfo()"), text);
        m_view.showNotice(text);
    }
}

QString unreadableDateCountSql(const DateColumn& date)
{
    return QStringLiteral("select count(*) as num_num from sample_info where ") + inStockCondition() +
           QStringLiteral(" and ") + unreadableCondition(date);
}

QList<std::pair<QString, QString>> unreadableDateCounts(const QList<BoundFilter>& filters)
{
    QList<std::pair<QString, QString>> counts;
    for (const BoundFilter& f : filters)
        if (f.filter.isDateRange() && !unreadableCondition(f.dates).isEmpty())
            counts.append({f.field.ShowName, unreadableDateCountSql(f.dates)});
    return counts;
}

QString nullDeletedCountSql()
{
    // Asked first whether any flag is NULL at all, which the flag's own index answers at once: told by
    // its statistics that half the table shares a flag, SQLite's planner would read a whole index for
    // the count itself, an extra pass over the stock in every run of a database without NULL flags.
    return QStringLiteral("select case when exists (select 1 from sample_info where num_deleted is null) then "
                          "(select count(*) from sample_info where (num_state = 2 or num_state = 11) and "
                          "num_deleted is null) else 0 end as num_num");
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
    if (!m_countOnly && refusesResultRows(source))
        return;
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
        showStep(1);

        // This computer's old rows are deleted once the counting is through, so that a stopped run
        // leaves them, and the results in memory, as the last complete run left them.
        const SelectionState lastComplete = m_state;
        m_view.setStoppable(true);
        QElapsedTimer counting;
        counting.start();
        noteNullDeleted();
        noteUnreadableDates();
        const qint16 countStatus = GetGroupSampleInfo();
        const qint64 countMs = counting.elapsed();
        m_view.setStoppable(false);
        if (m_stopped) {
            m_state = lastComplete;
            m_view.setProgressVisible(false);
            m_view.showStopped(message(m_env.libs(), "RunStopped"));
            return;
        }
        if (!m_countOnly)
            m_env.Conn().execute(deleteHostRowsSql(m_env.HostName(), m_env.Conn().backslashInLiteral()), -1);
        if (countStatus == -1) {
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

        if (!m_countOnly && InsertTj() == -1) {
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
                                                 measureWords(m_env.libs(), m_state.CountMeasure,
                                                              filterWords(m_state.Filters, m_catalogue, m_env.libs())));
            m_view.showChart();
        }
        offerFastMethod(countMs);
    } catch (const std::exception& e) {
        fail(asZksError(e));
    }
}

bool StatisticsRun::refusesResultRows(const QString& source)
{
    // A question that cannot be asked leaves the run to meet what stands in its way itself, as before.
    const Result<QString> refusal = resultRowsRefusal(m_env.Conn());
    if (!refusal || refusal->isEmpty())
        return false;
    m_env.WriteLog(1, source, *refusal);
    QString text = message(m_env.libs(), "ReadOnlyDatabase");
    m_view.showMessage(text.replace(QStringLiteral("%1"), *refusal));
    return true;
}

void StatisticsRun::offerFastMethod(qint64 countMs)
{
    if (!m_session || m_session->fastMethodOffered || m_env.countMethod() != CountMethod::Statements ||
        countMs <= SlowCountMs)
        return;
    m_session->fastMethodOffered = true;
    QString question = message(m_env.libs(), "AskCountMethod");
    question.replace(QStringLiteral("%1"), QString::number((countMs + 500) / 1000));
    if (m_view.askYesNo(question))
        m_env.storeCountMethod(CountMethod::Auto);
}

qint32 chartTypeForPickerIndex(qint32 index)
{
    return chartKindOfPickerRow(index);
}

} // namespace zks
