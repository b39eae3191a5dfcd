#pragma once

#include "selection/selectionstate.h"

#include <QString>

namespace zks {

class Env;
class FieldCatalogue;
class RunView;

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
    StatisticsRun(SelectionState& state, const FieldCatalogue& catalogue, Env& env, RunView& view);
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
    /// progress: the view's setRunInProgress marks it.
    void run(RunCommand command);

private:
    void showStep(qint32 barValue);
    /// Tells the view and the log how many in-stock samples the stock condition leaves out for a NULL deleted flag.
    void noteNullDeleted();

    SelectionState& m_state;
    const FieldCatalogue& m_catalogue;
    Env& m_env;
    RunView& m_view;
    qint32 m_lastBar = 0; ///< the bar's value last shown in this run
};

/// The statement that counts the samples of state 2 or 11 whose deleted flag is NULL.
QString nullDeletedCountSql();

/// The chart-type code for a list index of cmbPictype.
qint32 chartTypeForPickerIndex(qint32 index);

} // namespace zks
