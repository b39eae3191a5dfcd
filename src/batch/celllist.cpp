#include "batch/celllist.h"

#include "catalogue/fieldcatalogue.h"
#include "engine/filtercondition.h"
#include "platform/database.h"
#include "selection/valueloading.h"
#include "services/env.h"
#include "suite/suite.h"

namespace zks::batch {

Result<SelectionState> loadPairValues(Suite& suite, const QString& firstField, const QString& secondField,
                                      const RunHooks& hooks)
{
    const FieldCatalogue& catalogue = suite.catalogue();
    for (const QString& field : {firstField, secondField})
        if (catalogue.FindFieldByShowName(field) == 0)
            return fail(QStringLiteral("unknown field"),
                        QStringLiteral("%1 is the display name of no column of sample_info").arg(field));
    SelectionState state;
    if (hooks.prepare)
        hooks.prepare(state);
    const Result<FilterSql> filter = filterSql(state.Filters, catalogue, suite.env().Conn());
    if (!filter)
        return filter.failure();
    const LoadReply first = loadFirstItems(state, catalogue, firstField, filter->condition);
    const LoadReply second =
        first.loaded ? loadSecondItems(state, catalogue, secondField, filter->condition) : LoadReply{};
    const QStringList messages = first.messages + second.messages;
    if (!first.loaded || !second.loaded || !messages.isEmpty())
        return fail(!first.loaded ? firstField : secondField,
                    messages.isEmpty() ? QStringLiteral("its values cannot be loaded (see the log)")
                                       : messages.join(QStringLiteral("; ")));
    if (hooks.chooseGroups)
        if (const Result<void> chosen = hooks.chooseGroups(state); !chosen)
            return chosen.failure();
    return state;
}

Result<CellListing> cellListing(Suite& suite, const SelectionState& state, const QString& cell)
{
    const Result<NamedCell> named = findCell(state, cell);
    if (!named)
        return named.failure();
    DbConnection& connection = suite.env().Conn();
    const std::optional<SampleListRequest> request =
        sampleListRequest(state, suite.catalogue(), connection, named->group, named->value);
    std::optional<SampleListQuery> query =
        request ? sampleListQuery(*request, sampleTableColumns(connection), connection.backslashInLiteral())
                : std::nullopt;
    if (!query)
        return fail(cell, QStringLiteral("its samples cannot be listed"));
    return CellListing{std::move(*query), sampleListSubject(*request)};
}

} // namespace zks::batch
