/*
 * Runs a two-field statistic without a window and turns cell names back into positions in its
 * results. runStatistics() checks both fields, lets a hook set the filters, loads both levels
 * through loadPairLevels(), lets another hook pick the groups, then runs the report command
 * against a RecordingView and copies what came back into a RunOutcome. The SelectionState is what
 * the steps share: the loads fill its items, the engine counts into it, and chooseGroups() and
 * findCell() search it. Filters have to be set before the loads, which read them, and groups
 * picked after, because they are looked up among the loaded values.
 */
#include "batchrun.h"

#include "catalogue/fieldcatalogue.h"
#include "engine/filtercondition.h"
#include "engine/grainedloads.h"
#include "engine/samplecounts.h"
#include "engine/statisticsrun.h"
#include "recordingview.h"
#include "selection/valuelists.h"
#include "selection/valueloading.h"
#include "selection/valuetext.h"
#include "services/env.h"
#include "suite/suite.h"
#include "valuelist.h"

#include <algorithm>

namespace zks::batch {

Result<void> loadGrainedFields(SelectionState& state, const FieldCatalogue& catalogue, Env& env,
                               const QString& firstField, const QString& secondField, const QString& filter)
{
    const PickedField first = pickedField(catalogue, firstField);
    const PickedField second = pickedField(catalogue, secondField);
    const QString source = QStringLiteral("zks_headless-runStatistics");
    // A grain for which isValue() holds means the field is counted by its plain values, so that
    // level is skipped here and left for loadPairLevels() or loadPairValues() to fill.
    if (!first.grain.isValue())
        if (const Result<void> loaded =
                loadGrainedLevel(state, PairLevel::First, catalogue, first.index, first.grain, env, filter, source);
            !loaded)
            return loaded;
    if (!second.grain.isValue())
        return loadGrainedLevel(state, PairLevel::Second, catalogue, second.index, second.grain, env, filter, source);
    return {};
}

Result<void> loadPairLevels(SelectionState& state, const FieldCatalogue& catalogue, Env& env, const QString& firstField,
                            const QString& secondField, const QString& filter, QStringList& messages)
{
    // The grained loads come first because the tests below read FirstGrain and SecondGrain from
    // the state to decide which levels still need their values.
    if (const Result<void> grained = loadGrainedFields(state, catalogue, env, firstField, secondField, filter);
        !grained)
        return grained;
    // A level loaded by its grain already holds its periods or bands.
    LoadReply grainedLevel;
    grainedLevel.loaded = true;
    const LoadReply first =
        state.FirstGrain.isValue() ? loadFirstItems(state, catalogue, firstField, filter) : grainedLevel;
    // When the first level failed, the second is not queried at all, and the failure below then
    // names the first field.
    const LoadReply second = !first.loaded                 ? LoadReply{}
                             : state.SecondGrain.isValue() ? loadSecondItems(state, catalogue, secondField, filter)
                                                           : grainedLevel;
    // Handed over before the check for failure, so the caller has the loads' messages even when a
    // level did not load.
    messages << first.messages << second.messages;
    if (!first.loaded || !second.loaded)
        return fail(!first.loaded ? firstField : secondField,
                    QStringLiteral("its values cannot be loaded (see the log)"));
    return {};
}

RunOutcome runStatistics(Suite& suite, const QString& firstField, const QString& secondField, const RunHooks& hooks)
{
    RunOutcome out;
    Env& env = suite.env();
    const FieldCatalogue& catalogue = suite.catalogue();
    const QString host = env.HostName();

    // Index 0 stands for a field the catalogue does not know. Both names are checked before the
    // first hook is called, so a misspelt field costs no load.
    for (const QString& field : {firstField, secondField}) {
        if (pickedField(catalogue, field).index != 0)
            continue;
        out.failure = Failure{QStringLiteral("unknown field"),
                              QStringLiteral("%1 is the display name of no column of sample_info").arg(field)};
        env.WriteLog(1, QStringLiteral("zks_headless-runStatistics"), out.failure->text());
        return out;
    }

    SelectionState state;
    if (hooks.prepare)
        hooks.prepare(state);
    // Built only after prepare has run, since that hook may have changed state.Filters.
    const Result<FilterSql> filter = filterSql(state.Filters, catalogue, env.Conn());
    if (!filter) {
        out.failure = filter.failure();
        return out;
    }
    QStringList messages;
    const Result<void> loaded =
        loadPairLevels(state, catalogue, env, firstField, secondField, filter->condition, messages);
    for (const QString& m : messages) {
        out.messages << m;
        if (hooks.echoMessages)
            printMessage(m);
    }
    if (!loaded) {
        out.failure = loaded.failure();
        return out;
    }
    // Set before the groups are chosen, so an outcome with loaded true can still carry a failure
    // from chooseGroups.
    out.loaded = true;

    if (hooks.chooseGroups) {
        if (const Result<void> chosen = hooks.chooseGroups(state); !chosen) {
            out.failure = chosen.failure();
            return out;
        }
    }
    if (hooks.beforeRun)
        hooks.beforeRun();
    RecordingView view;
    view.secondText = secondField;
    view.echo = hooks.echoMessages;
    // Counts the event passes seen at the position where the counting ends. With 5 counting
    // statements that position is 2 + 5 = 7: the first pass there makes this 1, the second makes
    // it 2 and calls afterCounting, and a third would make it 3, so the hook runs at most once.
    int passesAtCounted = 0;
    view.onEvents = [&](const QString& label) {
        if (hooks.onEvents)
            hooks.onEvents(label);
        // The counting moves ProgressPos on by one per statement from 2, the writing from there. The
        // first pass at the end of the counting comes with its last statement, the second once the
        // counting has returned and before the first row is written.
        if (hooks.afterCounting && state.ProgressTotal > 0 && state.ProgressPos == 2 + countStatementsOfRun(state) &&
            ++passesAtCounted == 2)
            hooks.afterCounting();
    };
    view.onReport = hooks.onReport;
    StatisticsRun run(state, catalogue, env, view, hooks.session);
    run.setCountOnly(hooks.countOnly);
    run.run(RunCommand::Report);
    out.stopped = run.stopped();

    out.messages << view.messages;
    out.notices = view.notices;
    out.reportShown = view.reportShown;
    out.grandTotal = state.GrandTotal;
    out.expectedRows = expectedRows(state, host);
    out.state = state;
    return out;
}

Result<void> chooseGroups(SuiteLibs& libs, SelectionState& state, const QStringList& values)
{
    if (values.isEmpty())
        return {};
    // An empty list has returned already, which leaves every group counted. From here all groups
    // are first moved out of the counted list, so that just the named ones end up in it.
    ValueLists lists = valueListsAfterLoad(state);
    moveAllToLeft(libs, lists, state);
    for (const QString& value : values) {
        // The value as listed, found by its label, its stored text or, alone in looking so, its shown text.
        const NamedEntry named = namedEntry(
            state.FirstItemCount(), [&](qint32 i) { return &state.FirstItems.at(i).Value; }, value);
        // A name that matches nothing gives -1, and so does a text that the left list does not
        // hold; both end in the same failure. Moves made for earlier names stay in the state then.
        lists.leftCurrent = named.index < 0 ? -1 : lists.left.indexOf(state.FirstItems.at(named.index).Value.Text);
        if (lists.leftCurrent < 0)
            return fail(value, QStringLiteral("is not a value of the first-level field"));
        moveOneToSelect(libs, lists, state);
    }
    return {};
}

namespace {

NamedEntry groupNamed(const SelectionState& state, const QString& text)
{
    // Items that are not selected are offered as null, which keeps them from being matched while
    // the index returned is still a position in FirstItems, not one among the selected items.
    return namedEntry(
        state.FirstItemCount(),
        [&](qint32 i) { return state.FirstItems.at(i).Selected == 1 ? &state.FirstItems.at(i).Value : nullptr; }, text);
}

NamedEntry valueNamed(const SelectionState& state, const QString& text)
{
    return namedEntry(
        state.SecondItemCount(), [&](qint32 i) { return &state.SecondItems.at(i); }, text);
}

/// An unquoted text read as before lists could be quoted: the whole text a group, or a group and a value at one of
/// its commas, whichever names its entries most closely (labels before any cleaned text).
std::optional<NamedCell> olderReading(const SelectionState& state, const QString& cell)
{
    std::optional<NamedCell> best;
    NameMatch bestMatch = NameMatch::None;
    if (const NamedEntry g = groupNamed(state, cell); g.match != NameMatch::None) {
        best = NamedCell{g.index, std::nullopt};
        bestMatch = g.match;
    }
    // Each comma is tried as the split, from the left: "A,B,C" is read as group "A" with value
    // "B,C", then as group "A,B" with value "C". A label match cannot be bettered, so it ends the
    // search.
    for (qsizetype comma = cell.indexOf(QLatin1Char(',')); comma >= 0 && bestMatch != NameMatch::Label;
         comma = cell.indexOf(QLatin1Char(','), comma + 1)) {
        const NamedEntry g = groupNamed(state, cell.left(comma));
        // A pair is only as good as its weaker half, so a group that does not beat the best match
        // so far rules the split out without looking up the value. On a tie the earlier reading
        // stays, the whole text before any split.
        if (g.match <= bestMatch)
            continue;
        const NamedEntry v = valueNamed(state, cell.mid(comma + 1));
        const NameMatch match = std::min(g.match, v.match);
        if (match > bestMatch) {
            best = NamedCell{g.index, v.index};
            bestMatch = match;
        }
    }
    return best;
}

} // namespace

std::optional<NamedCell> findCell(const SelectionState& state, const QString& group,
                                  const std::optional<QString>& value)
{
    const NamedEntry g = groupNamed(state, group);
    if (g.match == NameMatch::None)
        return std::nullopt;
    if (!value)
        return NamedCell{g.index, std::nullopt};
    const NamedEntry v = valueNamed(state, *value);
    // A value that was given but not found makes the whole lookup fail; falling back to the group
    // alone would name a different, larger cell.
    if (v.match == NameMatch::None)
        return std::nullopt;
    return NamedCell{g.index, v.index};
}

Result<NamedCell> findCell(const SelectionState& state, const QString& cell)
{
    const Result<QStringList> parts = parseValueList(cell);
    if (!parts)
        return parts.failure();
    // Three or more texts cannot be a cell as a list, but unquoted they may still be a group or
    // value whose own text has commas, which olderReading() tries. A text that does not parse has
    // failed above and never gets that far.
    if (parts->size() <= 2)
        if (const std::optional<NamedCell> named =
                findCell(state, parts->at(0), parts->size() == 2 ? std::optional(parts->at(1)) : std::nullopt))
            return *named;
    // Only a list that quotes none of its texts may be meant the old way.
    if (!cell.startsWith(QLatin1Char('"')) && !cell.contains(QStringLiteral(",\"")))
        if (const std::optional<NamedCell> named = olderReading(state, cell))
            return *named;
    return fail(cell, QStringLiteral("is no counted group, nor a counted group and a second-level value"));
}

} // namespace zks::batch
