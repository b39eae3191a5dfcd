/*
 * Moves first-level values between the counted and the uncounted list and rebuilds both lists from
 * the state. The lists hold only texts; the Selected flags in FirstItems say which values count,
 * and each move updates lists, flags and SelectedGroupCount together. The moves rely on the three
 * agreeing beforehand, so lists should be built from the same state they are then used with.
 */
#include "selection/valuelists.h"

#include "lang/langmessages.h"

#include <algorithm>

namespace zks {
namespace {

MoveReply moveOne(SuiteLibs& libs, QStringList& source, qsizetype& sourceCurrent, QStringList& target,
                  SelectionState& state, qint32 selected, const QString& messageKey)
{
    MoveReply reply;
    if (source.isEmpty())
        return reply;
    // A missing highlight is answered with a message, whereas an empty source list above returns
    // silently.
    if (sourceCurrent < 0 || sourceCurrent >= source.size()) {
        reply.message = GetLangMsg2(libs, messageKey, QString());
        return reply;
    }
    // Later entries shift up by one. With three entries, taking index 0 leaves the highlight at 0
    // on the former second; taking index 2 leaves two entries, so the highlight drops to 1.
    const QString text = source.takeAt(sourceCurrent);
    target.append(text);
    // The entry that took the moved one's place is highlighted, so repeated moves walk down the list.
    sourceCurrent = source.isEmpty() ? -1 : qMin(sourceCurrent, source.size() - 1);
    // With two values "A", both unselected, the first move flags the first; the second move finds
    // that one already at 1 and flags the other.
    for (GroupInfo& group : state.FirstItems) {
        // Values whose shown texts are alike are told apart by their selection.
        if (group.Value.Text == text && group.Selected != selected) {
            group.Selected = selected;
            break;
        }
    }
    // Changes by one per moved entry without a recount, so it stays right only while each list
    // entry has a value with the opposite flag.
    state.SelectedGroupCount += selected ? 1 : -1;
    reply.changed = true;
    return reply;
}

MoveReply moveAll(ValueLists& lists, SelectionState& state, bool toSelect)
{
    MoveReply reply;
    // Must be tested before the lists are reset below, which would empty the source in any case.
    if ((toSelect ? lists.left : lists.select).isEmpty())
        return reply;
    // Clears both lists and highlights. The target is then refilled from FirstItems, so entries
    // already in it return to load order too.
    lists = ValueLists{};
    QStringList& target = toSelect ? lists.select : lists.left;
    for (GroupInfo& group : state.FirstItems) {
        target.append(group.Value.Text);
        group.Selected = toSelect ? 1 : 0;
    }
    state.SelectedGroupCount = toSelect ? state.FirstItemCount() : 0;
    reply.changed = true;
    return reply;
}

} // namespace

ValueLists valueListsAfterLoad(const SelectionState& state)
{
    ValueLists lists;
    for (const GroupInfo& group : state.FirstItems)
        lists.select.append(group.Value.Text);
    return lists;
}

ValueLists valueListsOfSelection(const SelectionState& state)
{
    ValueLists lists;
    // Each value goes to exactly one list, so the two sizes add up to FirstItemCount().
    for (const GroupInfo& group : state.FirstItems)
        (group.Selected == 1 ? lists.select : lists.left).append(group.Value.Text);
    return lists;
}

ValueLists inOrderOf(const ValueLists& lists, const ValueLists& before)
{
    // Takes the texts by value, so sorting leaves the caller's list untouched.
    const auto ordered = [](QStringList texts, const QStringList& earlier) {
        const auto rank = [&](const QString& text) {
            const qsizetype at = earlier.indexOf(text);
            return at < 0 ? earlier.size() : at;
        };
        // Unknown texts share the rank after the last known one, and the stable sort keeps them in
        // their own order. With before B, A and now A, B, C, D the ranks are 1, 0, 2, 2, giving B,
        // A, C, D.
        std::stable_sort(texts.begin(), texts.end(),
                         [&](const QString& a, const QString& b) { return rank(a) < rank(b); });
        return texts;
    };
    ValueLists kept;
    kept.left = ordered(lists.left, before.left);
    kept.select = ordered(lists.select, before.select);
    return kept;
}

MoveReply moveOneToSelect(SuiteLibs& libs, ValueLists& lists, SelectionState& state)
{
    return moveOne(libs, lists.left, lists.leftCurrent, lists.select, state, 1,
                   QStringLiteral("zks_11004.zks_frmstat11004.PlsSelectAGroup"));
}

MoveReply moveAllToSelect(SuiteLibs& /*libs*/, ValueLists& lists, SelectionState& state)
{
    return moveAll(lists, state, true);
}

MoveReply moveOneToLeft(SuiteLibs& libs, ValueLists& lists, SelectionState& state)
{
    return moveOne(libs, lists.select, lists.selectCurrent, lists.left, state, 0,
                   QStringLiteral("zks_11004.zks_frmstat11004.PlsSelectAGroup2"));
}

MoveReply moveAllToLeft(SuiteLibs& /*libs*/, ValueLists& lists, SelectionState& state)
{
    return moveAll(lists, state, false);
}

} // namespace zks
