#include "batchrun.h"

#include "catalogue/fieldcatalogue.h"
#include "engine/filtercondition.h"
#include "engine/samplecounts.h"
#include "engine/statisticsrun.h"
#include "recordingview.h"
#include "selection/valuelists.h"
#include "selection/valueloading.h"
#include "selection/valuetext.h"
#include "services/env.h"
#include "suite/suite.h"

#include <algorithm>

namespace zks::batch {

RunOutcome runStatistics(Suite& suite, const QString& firstField, const QString& secondField, const RunHooks& hooks)
{
    RunOutcome out;
    Env& env = suite.env();
    const FieldCatalogue& catalogue = suite.catalogue();
    const QString host = env.HostName();

    for (const QString& field : {firstField, secondField}) {
        if (catalogue.FindFieldByShowName(field) != 0)
            continue;
        out.failure = QStringLiteral("unknown field: %1 is the display name of no column of sample_info").arg(field);
        env.WriteLog(1, QStringLiteral("zks_headless-runStatistics"), out.failure);
        return out;
    }

    SelectionState state;
    if (hooks.prepare)
        hooks.prepare(state);
    const Result<QString> filter = stockFilterCondition(state.Filters, catalogue, env.Conn());
    if (!filter) {
        out.failure = filter.failure().text();
        return out;
    }
    const LoadReply first = loadFirstItems(state, catalogue, firstField, *filter);
    const LoadReply second = first.status == 0 ? loadSecondItems(state, catalogue, secondField, *filter) : LoadReply{};
    for (const QString& m : first.messages + second.messages) {
        out.messages << m;
        if (hooks.echoMessages)
            printMessage(m);
    }
    if (first.status != 0 || second.status != 0) {
        out.failure = QStringLiteral("the values of %1 cannot be loaded (see the log)")
                          .arg(first.status != 0 ? firstField : secondField);
        return out;
    }
    out.loaded = true;

    if (hooks.chooseGroups) {
        if (const Result<void> chosen = hooks.chooseGroups(state); !chosen) {
            out.failure = chosen.failure().text();
            return out;
        }
    }
    if (hooks.beforeRun)
        hooks.beforeRun();
    RecordingView view;
    view.secondText = secondField;
    view.echo = hooks.echoMessages;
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
    run.run(RunCommand::Report);
    out.stopped = run.stopped();

    out.messages << view.messages;
    out.notices = view.notices;
    out.reportShown = view.reportShown;
    out.grandTotal = state.GrandTotal;
    out.written = expectedRows(state, host);
    out.state = state;
    return out;
}

Result<void> chooseGroups(SuiteLibs& libs, SelectionState& state, const QStringList& values)
{
    if (values.isEmpty())
        return {};
    ValueLists lists = valueListsAfterLoad(state);
    moveAllToLeft(libs, lists, state);
    for (const QString& value : values) {
        // The value as listed, found by its label, its stored text or, alone in looking so, its shown text.
        const NamedEntry named = namedEntry(
            state.FirstItemCount(), [&](qint32 i) { return &state.FirstItems.at(i).Value; }, value);
        lists.leftCurrent = named.index < 0 ? -1 : lists.left.indexOf(state.FirstItems.at(named.index).Value.Text);
        if (lists.leftCurrent < 0)
            return fail(value, QStringLiteral("is not a value of the first-level field"));
        moveOneToSelect(libs, lists, state);
    }
    return {};
}

std::optional<NamedCell> findCell(const SelectionState& state, const QString& cell)
{
    const auto group = [&](const QString& text) {
        return namedEntry(
            state.FirstItemCount(),
            [&](qint32 i) { return state.FirstItems.at(i).Selected == 1 ? &state.FirstItems.at(i).Value : nullptr; },
            text);
    };
    const auto value = [&](const QString& text) {
        return namedEntry(
            state.SecondItemCount(), [&](qint32 i) { return &state.SecondItems.at(i); }, text);
    };
    // Of the readings of the text (a group, or a group and a value at each comma), the one that names
    // its entries most closely: a cell is found by its entries' labels before any cleaned text.
    std::optional<NamedCell> best;
    NameMatch bestMatch = NameMatch::None;
    if (const NamedEntry g = group(cell); g.match != NameMatch::None) {
        best = NamedCell{g.index, std::nullopt};
        bestMatch = g.match;
    }
    for (qsizetype comma = cell.indexOf(QLatin1Char(',')); comma >= 0 && bestMatch != NameMatch::Label;
         comma = cell.indexOf(QLatin1Char(','), comma + 1)) {
        const NamedEntry g = group(cell.left(comma));
        if (g.match <= bestMatch)
            continue;
        const NamedEntry v = value(cell.mid(comma + 1));
        const NameMatch match = std::min(g.match, v.match);
        if (match > bestMatch) {
            best = NamedCell{g.index, v.index};
            bestMatch = match;
        }
    }
    return best;
}

} // namespace zks::batch
