#include "engine/filtercondition.h"

#include "catalogue/fieldcatalogue.h"
#include "catalogue/sqlidentifier.h"
#include "engine/countqueries.h"

namespace zks {
namespace {

QString valueCondition(const TableFieldInfo& field, const ValueInfo& value, BackslashInLiteral backslash)
{
    if (const std::optional<QString> special = specialEntryCondition(field, value))
        return *special;
    if (countsById(field))
        return field.FieldName + QStringLiteral(" = ") + numberLiteral(value);
    return field.FieldName + QStringLiteral(" = ") + textLiteral(value, backslash);
}

// Days as literals that every engine compares with its dates: text dates sort as their digits, and
// a typed date column converts the literal. The last day counts whole, up to the next midnight.
QString rangeCondition(const TableFieldInfo& field, const FieldFilter& filter)
{
    QStringList parts;
    // A day outside the years 1 to 9999, which no engine's dates take, is compared with null: nothing passes.
    const auto day = [](const QDate& d) { return sqlDayLiteral(d).value_or(QStringLiteral("null")); };
    if (filter.from)
        parts << field.FieldName + QStringLiteral(" >= ") + day(*filter.from);
    if (filter.to)
        parts << field.FieldName + QStringLiteral(" < ") + day(filter.to->addDays(1));
    return QLatin1Char('(') + parts.join(QStringLiteral(" and ")) + QLatin1Char(')');
}

} // namespace

Result<QList<BoundFilter>> bindFilters(const StockFilters& filters, const FieldCatalogue& catalogue)
{
    QList<BoundFilter> bound;
    for (const FieldFilter& filter : filters.conditions) {
        if (filter.isEmpty())
            continue;
        const TableFieldInfo* found = nullptr;
        for (qint32 i = 1; i <= catalogue.TableFieldCount() && !found; ++i)
            if (catalogue.field(i).FieldName == filter.fieldName)
                found = &catalogue.field(i);
        if (!found || !isPlainIdentifier(found->FieldName))
            return fail(filter.fieldName, QStringLiteral("not a field of sample_info"));
        if (filter.isDateRange() && !isDateField(*found))
            return fail(filter.fieldName, QStringLiteral("a date range on a field that holds no dates"));
        if (!filter.isDateRange() && !countsById(*found) && found->TypeWord != QLatin1String("string"))
            return fail(filter.fieldName, QStringLiteral("values of a field whose type cannot be compared"));
        bound << BoundFilter{*found, filter};
    }
    return bound;
}

QString filterCondition(const QList<BoundFilter>& filters, BackslashInLiteral backslash)
{
    QStringList parts;
    for (const BoundFilter& f : filters) {
        if (f.filter.isDateRange()) {
            parts << rangeCondition(f.field, f.filter);
            continue;
        }
        QStringList alternatives;
        for (const ValueInfo& value : f.filter.values)
            alternatives << valueCondition(f.field, value, backslash);
        if (!alternatives.isEmpty())
            parts << QLatin1Char('(') + alternatives.join(QStringLiteral(" or ")) + QLatin1Char(')');
    }
    return parts.join(QStringLiteral(" and "));
}

Result<QString> stockFilterCondition(const StockFilters& filters, const FieldCatalogue& catalogue,
                                     BackslashInLiteral backslash)
{
    const Result<QList<BoundFilter>> bound = bindFilters(filters, catalogue);
    if (!bound)
        return bound.failure();
    return filterCondition(*bound, backslash);
}

QString withFilter(const QString& condition, const QString& filter)
{
    if (filter.isEmpty())
        return condition;
    return condition + QStringLiteral(" and ") + filter;
}

} // namespace zks
