#pragma once

#include "selection/selectionstate.h"

#include <QList>
#include <QString>

#include <utility>

namespace zks {

struct BoundFilter;
struct DateColumn;
class Env;
class FieldCatalogue;
class RunView;
struct RunSession;

enum class RunCommand {
    Report, ///< CmdConfirm, "报表统计(&T)"
    Chart,  ///< cmdPicture, "图形报表(P)"
};

/// The statistics run of both run commands: guard, progress display, deletion of this computer's
/// old rows, counting, writing, the check that anything was counted, and the hand-over to the
/// report or the chart.
class StatisticsRun final
{
public:
    /// The session, when given, carries the Stop command and what the runs of a window share. A
    /// stop already asked for when the run starts ends it at its first statement: the window
    /// clears its Stop before each click, a batch command never does.
    StatisticsRun(SelectionState& state, const FieldCatalogue& catalogue, Env& env, RunView& view,
                  RunSession* session = nullptr);
    Q_DISABLE_COPY_MOVE(StatisticsRun)

    /// The counting step, by the suite's CountMethod, moving the progress display after every
    /// statement: 0, or -1 when the second-level field is missing (after the message
    /// "Please Select the Second Item!" and focus on the picker), the second-level values loaded are
    /// not those of the picker's field (with a message naming it), the first-level type cannot be
    /// counted, or a count failed.
    qint16 GetGroupSampleInfo();
    /// The writing step with the progress display after every cell: 0, or -1 after a failure.
    qint16 InsertTj();
    /// The whole click of a run command. The caller keeps a second click out while a run is in
    /// progress: the view's setRunInProgress marks it. A stop asked for while it counts ends it
    /// there: the results in memory and this computer's rows of temp_11004 stay as the last
    /// complete run left them, and the view says that the run was stopped.
    void run(RunCommand command);
    /// True when the last counting of this object ended on a stop.
    bool stopped() const { return m_stopped; }
    /// Counts without deleting or writing a row of temp_11004, for a database that cannot be written: the
    /// results stay in memory, and the view's showReport() must make its report from them. A run that writes
    /// asks the server first and, where it may not write, says so in one message instead of failing at its first
    /// write.
    void setCountOnly(bool countOnly) { m_countOnly = countOnly; }

    /// Counting by statements that takes longer than this makes the run offer the faster method.
    static constexpr qint64 SlowCountMs = 3000;

private:
    void showStep(qint32 barValue);
    /// After a slow count by statements, asks once in the session whether to count in one
    /// statement from now on; yes stores CountMethod=auto.
    void offerFastMethod(qint64 countMs);
    /// True, after one message and a log entry, when the server says the run may not write its rows.
    bool refusesResultRows(const QString& source);
    /// Tells the view and the log how many in-stock samples the stock condition leaves out for a NULL deleted flag.
    void noteNullDeleted();
    /// Tells the view and the log, once a field, how many in-stock samples a date range leaves out because their
    /// stored date cannot be read.
    void noteUnreadableDates();

    SelectionState& m_state;
    const FieldCatalogue& m_catalogue;
    Env& m_env;
    RunView& m_view;
    RunSession* m_session;
    qint32 m_lastBar = 0; ///< the bar's value last shown in this run
    bool m_stopped = false;
    bool m_countOnly = false;
};

/// The statement that counts the samples of state 2 or 11 whose deleted flag is NULL.
QString nullDeletedCountSql();

/// The statement that counts the samples in stock whose stored date the column's reader cannot read.
QString unreadableDateCountSql(const DateColumn& date);

/// For each date range among the filters whose column can hold what is no date: the field as shown and the
/// statement that counts the samples in stock whose date it leaves out (unreadableDateCountSql()).
QList<std::pair<QString, QString>> unreadableDateCounts(const QList<BoundFilter>& filters);

/// The chart-type code for a list index of cmbPictype.
qint32 chartTypeForPickerIndex(qint32 index);

} // namespace zks
