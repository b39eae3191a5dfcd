#pragma once

#include "batch/resultrows.h"
#include "platform/result.h"
#include "selection/selectionstate.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace zks {
class Env;
class FieldCatalogue;
struct RunSession;
class Suite;
class SuiteLibs;
} // namespace zks

/// The statistics run of the program without its window: the same loading, counting, writing and report,
/// with a view that records what the window would have shown.
namespace zks::batch {

/// Hooks into a run, for commands that choose what to count, checks that read what the report reads, and
/// tests that break something at a given moment.
struct RunHooks
{
    /// Before the values are loaded: the filters, the order and the zeros of the run; the values load
    /// under the filters, as in the window.
    std::function<void(SelectionState& state)> prepare;
    /// After the values are loaded: picks the groups to count; a failure stops the run with it.
    std::function<Result<void>(SelectionState& state)> chooseGroups;
    /// After the values are loaded, before the run command: the window stands idle there.
    std::function<void()> beforeRun;
    /// At every event pass of the run, with the progress label.
    std::function<void(const QString& label)> onEvents;
    /// Once the counting has returned, before the first row is written; the connection is free then.
    std::function<void()> afterCounting;
    /// Where the window would show the report: the rows are in temp_11004 and the report's command is free.
    std::function<void()> onReport;
    /// Whether the messages of the loads and the run also go to standard error as they come; a command that
    /// reports them itself turns it off.
    bool echoMessages = true;
    /// The Stop command of the run (a batch command's signals); none when null.
    RunSession* session = nullptr;
    /// Counts without deleting or writing a row of temp_11004 (countOnlyReason()): the results stay in the
    /// outcome's state, and onReport finds no rows in the table.
    bool countOnly = false;
};

/// One run and what came back.
struct RunOutcome
{
    bool loaded = false;      ///< both fields were found and their values loaded
    bool reportShown = false; ///< the run got to the report
    QStringList messages;     ///< message boxes of the loads and the run, in order
    QStringList notices;      ///< what the run said it left out
    qint32 grandTotal = 0;
    QList<ResultRow> expectedRows;  ///< the rows of temp_11004 the run's results call for (expectedRows())
    std::optional<Failure> failure; ///< what stopped the run before the counting (a field, a load, the groups)
    SelectionState state;           ///< the selection state the run left, as the chart window would read it
    bool stopped = false;           ///< a stop ended the run while it counted; nothing was written

    /// The run got to the report without a message or a failure.
    bool ok() const { return loaded && reportShown && messages.isEmpty() && !failure; }
    /// The failure as a message line; "" without one.
    QString failureText() const { return failure ? failure->text() : QString(); }
};

/// Loads the values of the two fields (by their display names) with the selection core and runs the report
/// command of the engine on the suite's environment, as the window's report command does.
RunOutcome runStatistics(Suite& suite, const QString& firstField, const QString& secondField,
                         const RunHooks& hooks = {});

/// Loads the periods or bands of the fields that the pair names with a grain ("NAME@month"), each into its level of
/// the state with its grain; a field named without one is left to the picker loads. A failure names the field.
Result<void> loadGrainedFields(SelectionState& state, const FieldCatalogue& catalogue, Env& env,
                               const QString& firstField, const QString& secondField, const QString& filter);

/// Loads both levels of the pair as a run does: a field named with a grain by its periods or bands, any other by the
/// values it holds under `filter`. The loads' messages are appended to `messages`; a failure names the field.
Result<void> loadPairLevels(SelectionState& state, const FieldCatalogue& catalogue, Env& env, const QString& firstField,
                            const QString& secondField, const QString& filter, QStringList& messages);

/// Moves the named first-level values to the counted list, in the order given, as the window's ">" would;
/// with no values named, every value stays counted. A value the first field does not list fails, as `what`.
Result<void> chooseGroups(SuiteLibs& libs, SelectionState& state, const QStringList& values);

/// A cell of counted results: a counted group (index in FirstItems) and a value (index in SecondItems), or
/// the group alone for all of it.
struct NamedCell
{
    qint32 group = -1;
    std::optional<qint32> value;
};

/// The cell of a counted group (as its list shows it or as stored) and, when given, a second-level value of it.
std::optional<NamedCell> findCell(const SelectionState& state, const QString& group,
                                  const std::optional<QString>& value);

/// The cell that `cell` names: a list as parseValueList() reads it, one text a counted group, two a counted group
/// and a second-level value. A text without quotes that names no such cell is also read as it was before lists
/// could be quoted (the whole text a group, else split at one of its commas), so that older links keep working.
/// A failure says why, `cell` its what.
Result<NamedCell> findCell(const SelectionState& state, const QString& cell);

} // namespace zks::batch
