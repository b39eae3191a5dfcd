#include "engine/samplecounts.h"

#include "catalogue/fieldcatalogue.h"
#include "engine/countqueries.h"
#include "platform/database.h"
#include "platform/zkserror.h"

#include <limits>
#include <optional>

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

/// The num_num of the first row, nullopt when no row comes back.
std::optional<qint32> runCount(const QString& sql, DbConnection& connection)
{
    Recordset rs;
    rs.open(sql, connection, Recordset::adOpenStatic, Recordset::adLockReadOnly, -1);
    std::optional<qint32> count;
    if (!rs.eof())
        count = toCount(rs.field(QStringLiteral("num_num")));
    rs.close();
    return count;
}

qint32 checkedAdd(qint32 a, qint32 b)
{
    qint32 sum = 0;
    if (qAddOverflow(a, b, &sum))
        throw ZksError(ErrorNumber::Overflow, QStringLiteral("Overflow"));
    return sum;
}

} // namespace

CountStatus countGroupSamples(SelectionState& state, const FieldCatalogue& catalogue, const QString& secondPickerText,
                              DbConnection& connection, const std::function<void(const ZksError&)>& logFailure)
{
    const qint32 picked = catalogue.FindFieldByShowName(secondPickerText);
    if (picked == 0)
        return CountStatus::SecondFieldMissing;
    // Counting against the values of another field, or none, would report a plausible zero.
    if (picked != state.SecondFieldIndex)
        return CountStatus::SecondValuesMissing;

    state.ProgressTotal = 0;
    state.GrandTotal = 0;
    const TableFieldInfo first = fieldOrEmpty(catalogue, state.FirstFieldIndex);
    const TableFieldInfo second = fieldOrEmpty(catalogue, state.SecondFieldIndex);
    const qint32 secondCount = state.SecondItemCount();

    bool failed = false;
    const auto guarded = [&](const auto& step) {
        try {
            step();
        } catch (const std::exception& e) {
            failed = true;
            logFailure(asZksError(e));
        }
    };

    for (GroupInfo& group : state.FirstItems) {
        if (group.Selected != 1)
            continue;
        group.ItemCount = secondCount;
        group.Items = QList<GroupItem>(secondCount);

        const std::optional<QString> groupSql = groupCountSql(first, group.Value);
        if (!groupSql)
            return CountStatus::FirstTypeUnsupported;
        guarded([&] {
            if (const std::optional<qint32> total = runCount(*groupSql, connection))
                group.Total = *total;
        });
        guarded([&] { state.GrandTotal = checkedAdd(state.GrandTotal, group.Total); });

        for (qint32 j = 0; j < secondCount; ++j) {
            GroupItem& item = group.Items[j];
            item.Value = state.SecondItems.at(j);
            guarded([&] {
                if (const std::optional<qint32> count =
                        runCount(cellCountSql(first, second, group.Value, item.Value), connection))
                    item.Count = *count;
            });
            item.Rate = group.Total == 0
                            ? 0.0f
                            : static_cast<float>(static_cast<double>(item.Count) / static_cast<double>(group.Total));
            ++state.ProgressTotal;
        }
    }
    state.ProgressTotal += 2;
    // A failed count would leave a stale or zero number in the results; the run must not present them.
    return failed ? CountStatus::CountFailed : CountStatus::Done;
}

} // namespace zks
