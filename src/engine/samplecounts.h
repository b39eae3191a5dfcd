#pragma once

#include "catalogue/tablefieldinfo.h"
#include "selection/selectionstate.h"
#include "services/env.h"

#include <QString>

#include <functional>

namespace zks {

class DbConnection;
class FieldCatalogue;
class StopSignal;
class ZksError;

/// How the counting step ended.
enum class CountStatus {
    Done,                 ///< every count ran
    SecondFieldMissing,   ///< the second-level picker's text names no catalogue field; nothing was changed
    SecondValuesMissing,  ///< the picker names a field whose values are not the ones loaded; nothing was changed
    FirstTypeUnsupported, ///< the first-level type word is neither "long" nor "string"
    CountFailed,          ///< the step ran to its end, but at least one count failed (each failure was logged)
    Stopped,              ///< a stop was asked for; the counts are incomplete
};

/// What the counting step tells its caller while it runs.
struct CountCallbacks
{
    /// After each count statement has come back, with ProgressPos already moved on by one.
    std::function<void()> afterStatement;
    /// Every few tens of milliseconds while a statement is under way.
    std::function<void()> waiting;
    /// Asked, the counting sends no further statement and ends the one under way.
    StopSignal* stop = nullptr;
};

/// The number of count statements a run of this state sends with the method: one per counted
/// group and one per cell, or one in all.
qint32 countStatementTotal(const SelectionState& state, CountMethod method);

/// The count statements of the run whose counting has set ProgressTotal, by whichever method it used.
qint32 countStatementsOfRun(const SelectionState& state);

/// The method a run of the pair counts with: Auto becomes Statements when an index of sample_info
/// leads with the pair's two columns (in either order), which serves each statement, else Grouped.
CountMethod chooseCountMethod(CountMethod configured, const TableFieldInfo& first, const TableFieldInfo& second,
                              DbConnection& connection);

/// Counts the samples in stock of every counted group of the state and of every (group, second-level
/// value) cell and fills Total, ItemCount, Items and GrandTotal. ProgressTotal becomes the steps of
/// the whole run: 2, one per count statement and one per cell; ProgressPos moves on by one per count
/// statement. A failing statement is handed to logFailure and the step goes on with the next one.
/// Statements: one count statement per group and per cell. Grouped: one statement that counts every
/// (first, second) pair of the stock, mapped onto the same groups and cells. Auto: as
/// chooseCountMethod decides.
CountStatus countGroupSamples(SelectionState& state, const FieldCatalogue& catalogue, const QString& secondPickerText,
                              DbConnection& connection, const std::function<void(const ZksError&)>& logFailure,
                              CountMethod method = CountMethod::Statements, const CountCallbacks& callbacks = {});

} // namespace zks
