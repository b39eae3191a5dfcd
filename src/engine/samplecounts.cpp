#include "engine/samplecounts.h"

#include "catalogue/fieldcatalogue.h"
#include "engine/countqueries.h"
#include "engine/filtercondition.h"
#include "engine/groupedcounts.h"
#include "engine/periods.h"
#include "engine/tableindexes.h"
#include "platform/database.h"
#include "platform/stopsignal.h"
#include "platform/zkserror.h"

#include <limits>
#include <optional>
#include <tuple>

namespace zks {
namespace {

// An index that names no record stands for an empty one: its statements then fail and are logged.
TableFieldInfo fieldOrEmpty(const FieldCatalogue& catalogue, qint32 index)
{
    if (index < 1 || index > catalogue.TableFieldCount())
        return {};
    return catalogue.field(index);
}

qint32 toCount(const QVariant& value)
{
    if (value.isNull())
        return 0;
    bool ok = false;
    const qlonglong n = value.toLongLong(&ok);
    if (!ok)
        throw ZksError(ErrorNumber::TypeMismatch, QStringLiteral("Type mismatch"));
    if (n > std::numeric_limits<qint32>::max() || n < std::numeric_limits<qint32>::min())
        throw ZksError(ErrorNumber::Overflow, QStringLiteral("Overflow"));
    return static_cast<qint32>(n);
}

/// The num_num of the first row of a count statement, nullopt when no row came back.
std::optional<qint32> countOf(const StatementOutcome& outcome)
{
    if (outcome.failed())
        throw ZksError(outcome.errorNumber, outcome.errorDescription);
    if (outcome.rows.isEmpty() || outcome.rows.first().isEmpty())
        return std::nullopt;
    return toCount(outcome.rows.first().first());
}

qint32 checkedAdd(qint32 a, qint32 b)
{
    qint32 sum = 0;
    if (qAddOverflow(a, b, &sum))
        throw ZksError(ErrorNumber::Overflow, QStringLiteral("Overflow"));
    return sum;
}

float rateOf(qint32 count, qint32 total)
{
    return total == 0 ? 0.0f : static_cast<float>(static_cast<double>(count) / static_cast<double>(total));
}

/// Runs the steps of one count, logging a failure and noting it, so that the step goes on.
class Guard final
{
public:
    explicit Guard(const std::function<void(const ZksError&)>& logFailure) : m_log(logFailure) {}
    template <typename Step> void operator()(const Step& step)
    {
        try {
            step();
        } catch (const std::exception& e) {
            m_failed = true;
            m_log(asZksError(e));
        }
    }
    bool failed() const { return m_failed; }

private:
    const std::function<void(const ZksError&)>& m_log;
    bool m_failed = false;
};

/// Where the outcome of one count statement goes: a group's total, or one of its cells.
struct CountTarget
{
    qsizetype group = 0;
    qsizetype cell = -1; ///< -1 for the group total
};

void countByStatements(SelectionState& state, const TableFieldInfo& first, const TableFieldInfo& second,
                       const QList<qsizetype>& counted, const QString& filter, DbConnection& connection, Guard& guarded,
                       const CountCallbacks& callbacks)
{
    const BackslashInLiteral backslash = connection.backslashInLiteral();
    QStringList statements;
    QList<CountTarget> targets;
    for (const qsizetype g : counted) {
        const GroupInfo& group = state.FirstItems.at(g);
        statements << groupCountSql(first, group.Value, backslash, filter, state.CountMeasure).value_or(QString());
        targets << CountTarget{g, -1};
        for (qsizetype j = 0; j < group.Items.size(); ++j) {
            statements << cellCountSql(first, second, group.Value, group.Items.at(j).Value, backslash, filter,
                                       state.CountMeasure);
            targets << CountTarget{g, j};
        }
    }
    // The outcomes come back in the order sent: a group's total before its cells.
    connection.runEach(
        statements,
        [&](qsizetype i, StatementOutcome& outcome) {
            const CountTarget target = targets.at(i);
            GroupInfo& group = state.FirstItems[target.group];
            if (target.cell < 0) {
                guarded([&] {
                    if (const std::optional<qint32> total = countOf(outcome))
                        group.Total = *total;
                });
                guarded([&] { state.GrandTotal = checkedAdd(state.GrandTotal, group.Total); });
            } else {
                GroupItem& item = group.Items[target.cell];
                guarded([&] {
                    if (const std::optional<qint32> count = countOf(outcome))
                        item.Count = *count;
                });
                item.Rate = rateOf(item.Count, group.Total);
            }
            ++state.ProgressPos;
            if (callbacks.afterStatement)
                callbacks.afterStatement();
        },
        callbacks.waiting, false, callbacks.stop);
}

void countGrouped(SelectionState& state, const TableFieldInfo& first, const TableFieldInfo& second,
                  const QList<qsizetype>& counted, const QString& filter, DbConnection& connection, Guard& guarded,
                  const CountCallbacks& callbacks)
{
    QList<ValueInfo> groups;
    for (const qsizetype g : counted)
        groups << state.FirstItems.at(g).Value;
    GroupedCounts counts(first, second, groups, state.SecondItems);
    bool haveCounts = false;
    // Only an index that holds every column read serves the grouped statement; SQLite follows others too.
    QStringList columnsRead = groupedCountColumns(first, second);
    for (const FieldFilter& condition : state.Filters.conditions)
        columnsRead << condition.fieldName;
    bool avoidIndexes = false;
    try {
        avoidIndexes = connection.driver() == DbDriver::Sqlite &&
                       !TableIndexes::read(connection, FieldCatalogue::TableName()).covers(columnsRead);
    } catch (const std::exception&) {
        // Without the list the statement goes unhinted; a connection that cannot list it fails that
        // statement too, and that failure is logged.
    }
    GroupedBuckets buckets{{}, {}, state.CountMeasure};
    for (const auto& [grain, field, entries, expression] :
         {std::tuple{state.FirstGrain, first, groups, &buckets.first},
          std::tuple{state.SecondGrain, second, state.SecondItems, &buckets.second}}) {
        if (grain.isValue())
            continue;
        const Result<QString> key = bucketKeyExpression(connection, field, grain, entries);
        if (!key) {
            guarded([&] { throw ZksError(ErrorNumber::NotFound, key.failure().text()); });
            return;
        }
        *expression = *key;
    }
    connection.runEach(
        {groupedCountSql(first, second, filter, avoidIndexes, counts.keyColumns(), buckets)},
        [&](qsizetype, StatementOutcome& outcome) {
            guarded([&] {
                if (outcome.failed())
                    throw ZksError(outcome.errorNumber, outcome.errorDescription);
                for (const QVariantList& row : std::as_const(outcome.rows))
                    if (row.size() < 3 || !counts.add(row, toCount(row.at(2))))
                        throw ZksError(ErrorNumber::NotFound, QStringLiteral("Item cannot be found in the collection "
                                                                             "corresponding to the requested name or "
                                                                             "ordinal."));
                haveCounts = true;
            });
            ++state.ProgressPos;
        },
        callbacks.waiting, false, callbacks.stop);
    if (callbacks.stop && callbacks.stop->requested())
        return;

    // As with a failed statement of each count: the totals keep what they held, the cells stay 0.
    for (qsizetype k = 0; k < counted.size(); ++k) {
        GroupInfo& group = state.FirstItems[counted.at(k)];
        if (haveCounts)
            guarded([&] { group.Total = toCount(counts.total(k)); });
        guarded([&] { state.GrandTotal = checkedAdd(state.GrandTotal, group.Total); });
        for (qsizetype j = 0; j < group.Items.size(); ++j) {
            GroupItem& item = group.Items[j];
            if (haveCounts)
                guarded([&] { item.Count = toCount(counts.cell(k, j)); });
            item.Rate = rateOf(item.Count, group.Total);
        }
    }
    if (callbacks.afterStatement)
        callbacks.afterStatement();
}

} // namespace

qint32 countStatementsOfRun(const SelectionState& state)
{
    qint32 cells = 0;
    for (const GroupInfo& group : state.FirstItems)
        if (group.Selected == 1)
            cells += state.SecondItemCount();
    return qMax(0, state.ProgressTotal - 2 - cells);
}

CountMethod chooseCountMethod(CountMethod configured, const TableFieldInfo& first, const TableFieldInfo& second,
                              DbConnection& connection)
{
    if (configured != CountMethod::Auto)
        return configured;
    const QStringList pair = {first.FieldName.toLower(), second.FieldName.toLower()};
    for (const QStringList& index : connection.indexColumns(QStringLiteral("sample_info")))
        if (index.size() >= 2 && pair.contains(index.at(0)) && pair.contains(index.at(1)) && index.at(0) != index.at(1))
            return CountMethod::Statements;
    return CountMethod::Grouped;
}

qint32 countStatementTotal(const SelectionState& state, CountMethod method)
{
    qint32 groups = 0;
    for (const GroupInfo& group : state.FirstItems)
        groups += group.Selected == 1;
    if (method == CountMethod::Grouped)
        return groups > 0 ? 1 : 0;
    return groups * (1 + state.SecondItemCount());
}

CountStatus countGroupSamples(SelectionState& state, const FieldCatalogue& catalogue, const QString& secondPickerText,
                              DbConnection& connection, const std::function<void(const ZksError&)>& logFailure,
                              CountMethod method, const CountCallbacks& callbacks)
{
    const GrainedName named = splitGrainedName(
        secondPickerText, [&](const QString& text) { return catalogue.FindFieldByShowName(text) != 0; });
    const qint32 picked = catalogue.FindFieldByShowName(named.name);
    if (picked == 0)
        return CountStatus::SecondFieldMissing;
    // Counting against the values of another field, or none, would report a plausible zero.
    if (picked != state.SecondFieldIndex || named.grain != state.SecondGrain)
        return CountStatus::SecondValuesMissing;

    state.ProgressTotal = 0;
    state.GrandTotal = 0;
    const TableFieldInfo first = fieldOrEmpty(catalogue, state.FirstFieldIndex);
    const TableFieldInfo second = fieldOrEmpty(catalogue, state.SecondFieldIndex);
    const qint32 secondCount = state.SecondItemCount();

    QList<qsizetype> counted;
    for (qsizetype g = 0; g < state.FirstItems.size(); ++g) {
        GroupInfo& group = state.FirstItems[g];
        if (group.Selected != 1)
            continue;
        group.ItemCount = secondCount;
        group.Items = QList<GroupItem>(secondCount);
        // The type word is the field's: the first counted group decides for all.
        if (!groupCountSql(first, group.Value, connection.backslashInLiteral(), {}, state.CountMeasure))
            return CountStatus::FirstTypeUnsupported;
        for (qint32 j = 0; j < secondCount; ++j)
            group.Items[j].Value = state.SecondItems.at(j);
        counted << g;
    }
    if (counted.isEmpty()) {
        state.ProgressTotal = 2;
        return CountStatus::Done;
    }

    method = chooseCountMethod(method, first, second, connection);
    // The progress display runs over the whole run: deleting and counting, then writing each cell.
    state.ProgressTotal = 2 + countStatementTotal(state, method) + static_cast<qint32>(counted.size()) * secondCount;
    // A filter that cannot be stated (a field this database lacks) would count the whole stock as if filtered.
    const Result<FilterSql> filter = filterSql(state.Filters, catalogue, connection);
    if (!filter) {
        logFailure(ZksError(ErrorNumber::NotFound, filter.failure().text()));
        return CountStatus::CountFailed;
    }
    Guard guarded(logFailure);
    if (method == CountMethod::Grouped)
        countGrouped(state, first, second, counted, filter->condition, connection, guarded, callbacks);
    else
        countByStatements(state, first, second, counted, filter->condition, connection, guarded, callbacks);
    if (callbacks.stop && callbacks.stop->requested())
        return CountStatus::Stopped;
    // A failed count would leave a stale or zero number in the results; the run must not present them.
    return guarded.failed() ? CountStatus::CountFailed : CountStatus::Done;
}

} // namespace zks
