/*
 * Prepares a pair of fields for listing the samples of one cell: it follows the steps of
 * runStatistics() up to the choice of groups, then returns the filled SelectionState instead of
 * counting. A failure at any step returns no state.
 */
#include "batch/celllist.h"

#include "catalogue/fieldcatalogue.h"
#include "engine/filtercondition.h"
#include "engine/grainedloads.h"
#include "platform/database.h"
#include "selection/valueloading.h"
#include "services/env.h"
#include "suite/suite.h"

namespace zks::batch {

Result<SelectionState> loadPairValues(Suite& suite, const QString& firstField, const QString& secondField,
                                      const RunHooks& hooks)
{
    const FieldCatalogue& catalogue = suite.catalogue();
    // A field may be named with its grain (a date by period, a number by band), as for a run.
    for (const QString& field : {firstField, secondField})
        if (pickedField(catalogue, field).index == 0)
            return fail(QStringLiteral("unknown field"),
                        QStringLiteral("%1 is the display name of no column of sample_info").arg(field));
    SelectionState state;
    if (hooks.prepare)
        hooks.prepare(state);
    // The order matters: prepare may set the filters, the filter's condition limits every load
    // below, and the grained loads set the grains that decide which levels are loaded by value.
    const Result<FilterSql> filter = filterSql(state.Filters, catalogue, suite.env().Conn());
    if (!filter)
        return filter.failure();
    if (const Result<void> grained =
            loadGrainedFields(state, catalogue, suite.env(), firstField, secondField, filter->condition);
        !grained)
        return grained.failure();
    // A level loaded by its grain already holds its periods or bands.
    LoadReply grainedLevel;
    grainedLevel.loaded = true;
    const LoadReply first =
        state.FirstGrain.isValue() ? loadFirstItems(state, catalogue, firstField, filter->condition) : grainedLevel;
    const LoadReply second = !first.loaded ? LoadReply{}
                             : state.SecondGrain.isValue()
                                 ? loadSecondItems(state, catalogue, secondField, filter->condition)
                                 : grainedLevel;
    const QStringList messages = first.messages + second.messages;
    // Stricter than loadPairLevels(): a message fails the call even when both levels loaded,
    // because the result has room for a state or a failure but not for messages beside a state.
    if (!first.loaded || !second.loaded || !messages.isEmpty())
        return fail(!first.loaded ? firstField : secondField,
                    messages.isEmpty() ? QStringLiteral("its values cannot be loaded (see the log)")
                                       : messages.join(QStringLiteral("; ")));
    // Runs last, as the hook picks among first-level items that exist only once the loads are
    // done.
    if (hooks.chooseGroups)
        if (const Result<void> chosen = hooks.chooseGroups(state); !chosen)
            return chosen.failure();
    return state;
}

} // namespace zks::batch
