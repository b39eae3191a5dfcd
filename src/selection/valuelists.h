#pragma once

#include "selection/selectionstate.h"

#include <QStringList>

namespace zks {

class SuiteLibs;

/// The two value lists of the window: lstLeft (not counted) and lstSelect (counted), each with
/// its highlighted row (-1 when none).
struct ValueLists
{
    QStringList left;
    QStringList select;
    qsizetype leftCurrent = -1;
    qsizetype selectCurrent = -1;
};

/// The lists after a first-level load: every value to be counted, in load order.
ValueLists valueListsAfterLoad(const SelectionState& state);
/// The lists of the values' Selected flags, each in load order (a view opened, a reload under filters).
ValueLists valueListsOfSelection(const SelectionState& state);
/// `lists` with each list in the order the same list had `before` (the order the user moved the values in): an
/// entry that was not there comes after those that were, in its own order. The highlighted rows are cleared.
ValueLists inOrderOf(const ValueLists& lists, const ValueLists& before);

/// What a move came to.
struct MoveReply
{
    bool changed = false;
    QString message; ///< text to show when nothing was highlighted
};

// The moves keep each value's Selected flag and SelectedGroupCount in step with the lists. A list
// entry stands for the first value with that text; a message is in the language of the context.
// All four take the context, so that the window runs each move alike; moving all has nothing to say.

/// ">": the highlighted entry of lstLeft to the end of lstSelect.
MoveReply moveOneToSelect(SuiteLibs& libs, ValueLists& lists, SelectionState& state);
/// ">>": every value to lstSelect, in load order.
MoveReply moveAllToSelect(SuiteLibs& libs, ValueLists& lists, SelectionState& state);
/// "<": the highlighted entry of lstSelect to the end of lstLeft.
MoveReply moveOneToLeft(SuiteLibs& libs, ValueLists& lists, SelectionState& state);
/// "<<": every value to lstLeft, in load order.
MoveReply moveAllToLeft(SuiteLibs& libs, ValueLists& lists, SelectionState& state);

} // namespace zks
