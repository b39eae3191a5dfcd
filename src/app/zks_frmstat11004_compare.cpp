// The statistics window against the snapshots of its statistic: the day its results are compared with, and the
// trend over the snapshot days.
#include "app/zks_frmstat11004_compare.h"

#include "app/zks_frmstat11004.h"
#include "catalogue/fieldcatalogue.h"
#include "chart/showchartwindow.h"
#include "engine/grainedloads.h"
#include "lang/exporttexts.h"
#include "lang/filtertexts.h"
#include "lang/langmessages.h"
#include "platform/chartkinds.h"
#include "platform/zkserror.h"
#include "services/apifunction.h"
#include "services/env.h"
#include "suite/suite.h"

#include <QLabel>

namespace zks {
namespace {

QString windowText(SuiteLibs& libs, const char* key, const QString& fallback)
{
    // The key is read as Latin-1, so it has to stay plain ASCII; the fallback may hold Chinese
    // text.
    return GetLangMsg2(libs, QStringLiteral("zks_11004.zks_frmstat11004.") + QLatin1String(key), fallback);
}

/// True once a run has counted the groups it shows: each counted group holds a cell per second-level value.
bool hasCountedRun(const SelectionState& state)
{
    // Without this test a selected group with no cells would pass below, since its 0 items equal
    // the 0 second-level values.
    if (state.SecondItems.isEmpty())
        return false;
    for (const GroupInfo& group : state.FirstItems)
        if (group.Selected == 1 && group.Items.size() == state.SecondItems.size())
            return true;
    return false;
}

QString comparedWithText(SuiteLibs& libs, const Snapshot& snapshot)
{
    return windowText(libs, "ComparedWith", QStringLiteral("对比：%1"))
        .arg(snapshot.takenAt.date().toString(Qt::ISODate));
}

} // namespace

DataComparison comparedData(SuiteLibs& libs, const Snapshot& snapshot)
{
    return {snapshot.countsByCell(), windowText(libs, "CountThen", QStringLiteral("对比数量")),
            windowText(libs, "Change", QStringLiteral("变化"))};
}

std::optional<Snapshot> zks_frmstat11004::currentComparison() const
{
    // A snapshot belongs to one statistic: another pair, grain, measure or filter compares with none of it.
    if (!m_compared || m_compared->queryText != snapshotQueryText(m_state, m_suite.catalogue()))
        return std::nullopt;
    // A snapshot that does not fit is kept in m_compared, only not returned. Going back to the
    // statistic it was chosen for brings the comparison back without another choice.
    return m_compared;
}

QString zks_frmstat11004::shownFilterWords() const
{
    SuiteLibs& libs = m_suite.libs();
    const QString words =
        measureWords(libs, m_state.CountMeasure, filterWords(m_state.Filters, m_suite.catalogue(), libs));
    const std::optional<Snapshot> compared = currentComparison();
    if (!compared)
        return words;
    const QString day = comparedWithText(libs, *compared);
    // Both texts go into one arg call, which fills %1 and %2 in a single pass: a "%2" inside a
    // filter's words stays as it is instead of taking the day.
    return words.isEmpty() ? day : filterText(libs, "FieldJoin", "%1；%2").arg(words, day);
}

void zks_frmstat11004::cmdCompare_Click()
{
    // A click queued before a run disabled the buttons can still arrive while the run processes
    // events.
    if (m_runInProgress)
        return;
    SuiteLibs& libs = m_suite.libs();
    try {
        if (!hasCountedRun(m_state)) {
            m_services.messageBox.information(
                windowText(libs, "NeedRun", QStringLiteral("Count the statistic first, then compare.")));
            return;
        }
        // One text serves both the list of days and the lookup below, so the day offered and the
        // snapshot loaded belong to the same statistic.
        const QString query = snapshotQueryText(m_state, m_suite.catalogue());
        const Result<QList<QDate>> days = snapshotDays(m_env.Conn(), query);
        if (!days)
            throw ZksError(ErrorNumber::Unspecified, days.failure().text());
        if (days->isEmpty()) {
            m_services.messageBox.information(
                windowText(libs, "NoSnapshot", QStringLiteral("This statistic has no snapshot yet")));
            return;
        }
        // The newest day first, after the entry that compares with none.
        QStringList items{windowText(libs, "CompareNone", QStringLiteral("（不比较）"))};
        // Walking backwards gives the newest day first only because the list is taken to run from
        // oldest to newest.
        for (auto day = days->crbegin(); day != days->crend(); ++day)
            items << day->toString(Qt::ISODate);
        const std::optional<qsizetype> chosen =
            m_services.messageBox.choose(windowText(libs, "CompareAsk", QStringLiteral("与哪天的快照比较：")), items);
        // A cancelled choice leaves an earlier comparison in force.
        if (!chosen || *chosen < 0 || *chosen >= items.size())
            return;
        if (*chosen == 0) {
            m_compared.reset();
            labProgress->hide();
            return;
        }
        // Entry 0 is the one for no comparison, so entry k stands for the k-th day from the end.
        // With three days, entry 1 gives days->at(2), the newest, and entry 3 gives days->at(0),
        // the oldest.
        const QDate day = days->at(days->size() - *chosen);
        const Result<std::optional<Snapshot>> found = snapshotOnOrBefore(m_env.Conn(), query, day);
        if (!found)
            throw ZksError(ErrorNumber::Unspecified, found.failure().text());
        // Assigned only after the lookup succeeded, so a failure keeps the earlier comparison. An
        // empty result ends the comparison without a notice.
        m_compared = *found;
        // The notice takes its date from the snapshot found, not from the entry chosen. An open
        // report or chart is not touched here; the next one opened asks currentComparison().
        if (m_compared)
            showNotice(comparedWithText(libs, *m_compared));
    } catch (const std::exception& e) {
        const ZksError error = asZksError(e);
        m_env.WriteLog(1, QStringLiteral("zks_frmstat11004-cmdCompare_Click()"), error.numberAndDescription());
        m_services.messageBox.information(error.numberAndDescription());
    }
}

void zks_frmstat11004::cmdTrend_Click()
{
    if (m_runInProgress)
        return;
    SuiteLibs& libs = m_suite.libs();
    try {
        // No counted run is asked for, unlike in cmdCompare_Click(): the points come from the
        // stored snapshots, and m_state gives the query, the second-level values and the labels.
        const Result<Trend> trend = snapshotTrend(m_env.Conn(), snapshotQueryText(m_state, m_suite.catalogue()));
        if (!trend)
            throw ZksError(ErrorNumber::Unspecified, trend.failure().text());
        if (trend->days.isEmpty()) {
            m_services.messageBox.information(
                windowText(libs, "NoSnapshot", QStringLiteral("This statistic has no snapshot yet")));
            return;
        }
        // A line per second-level value in its colour over the days, under the statistic's title.
        SelectionState shown = trendState(*trend, m_state.SecondItems);
        // The chart draws a state of its own, so m_state keeps its results. FirstFieldIndex is not
        // copied, because the groups here are snapshot days and not values of that field.
        shown.RootPath = m_state.RootPath;
        shown.IniFilePath = m_state.IniFilePath;
        shown.LangType = m_state.LangType;
        shown.LangId = m_state.LangId;
        shown.SecondFieldIndex = m_state.SecondFieldIndex;
        shown.Filters = m_state.Filters;
        shown.ChartType = ChartKind::Line2d;
        const auto label = [&](qint32 index) {
            // Field numbers start at 1. With 20 fields, 0 and 21 give an empty label, where
            // chosenField() would throw.
            return index >= 1 && index <= m_suite.catalogue().TableFieldCount()
                       ? GetLangMsg2(libs, GetSQLStrJR(libs, m_suite.catalogue().field(index).ShowName), QString())
                       : QString();
        };
        const QString title = windowText(libs, "TrendTitle", QStringLiteral("趋势：%1"))
                                  .arg(statisticsTitle(label(m_state.FirstFieldIndex), label(m_state.SecondFieldIndex),
                                                       m_state.LangId, windowText(libs, "report", QString())));
        shown.ChartTitle = withFilterWords(libs, title, filterWords(m_state.Filters, m_suite.catalogue(), libs));
        showChartWindow(shown, m_suite.catalogue(), m_services, this, [&](zk_statpic& chart) {
            chart.setExportLabels(windowText(libs, "SnapshotDay", QStringLiteral("快照日期")),
                                  label(m_state.SecondFieldIndex));
            chart.setReportTitle(title);
            // Set before the window is shown, as showModal() holds until it closes. The trend
            // neither reads nor writes m_chartShares, so the choice made in the statistic's own
            // chart survives it.
            chart.mnuValues_Click(ChartValues::Counts);
            if (m_chartWindowRunner)
                m_chartWindowRunner(chart);
            else
                chart.showModal();
        });
    } catch (const std::exception& e) {
        const ZksError error = asZksError(e);
        m_env.WriteLog(1, QStringLiteral("zks_frmstat11004-cmdTrend_Click()"), error.numberAndDescription());
        m_services.messageBox.information(error.numberAndDescription());
    }
}

} // namespace zks
