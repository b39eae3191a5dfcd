/*
 * Turns stock filters into one SQL condition in two steps. Binding checks each non-empty filter
 * against the catalogue and, for a date range, reads over the connection how the column holds its
 * dates. Rendering then works from the bound filters alone, without the database, and filterSql()
 * runs the two in that order. The first filter that fails ends the binding, so no partly filtered
 * condition comes out.
 */
#include "engine/filtercondition.h"

#include "catalogue/fieldcatalogue.h"
#include "catalogue/sqlidentifier.h"
#include "engine/countqueries.h"
#include "platform/database.h"

namespace zks {
namespace {

/// A value list as one condition: the special entries by their own conditions, the other values each once
/// in "in (...)" lists. A chain of "or"s would stop SQLite at its expression depth of 1000.
QString valueSetCondition(const TableFieldInfo& field, const QList<ValueInfo>& values, BackslashInLiteral backslash)
{
    QStringList specials;
    QStringList literals;
    for (const ValueInfo& value : values) {
        if (const std::optional<QString> special = specialEntryCondition(field, value))
            specials << *special;
        else
            literals << (countsById(field) ? fieldNumberLiteral(field, value) : textLiteral(value, backslash));
    }
    // Duplicates are dropped by their SQL text, so two values that render alike count as one, and
    // the size tested below is that of distinct literals.
    specials.removeDuplicates();
    literals.removeDuplicates();
    QStringList alternatives = specials;
    // With 1200 literals the loop starts at 0, 500 and 1000 and writes lists of 500, 500 and 200;
    // with none, only the special conditions remain.
    if (literals.size() == 1)
        alternatives << field.FieldName + QStringLiteral(" = ") + literals.first();
    else
        for (qsizetype i = 0; i < literals.size(); i += FilterValuesPerList)
            alternatives << field.FieldName + QStringLiteral(" in (") +
                                literals.mid(i, FilterValuesPerList).join(QStringLiteral(", ")) + QLatin1Char(')');
    // The parentheses keep the "or"s together when the result is joined with "and", which binds
    // tighter. An empty value list would give "()", so the caller must pass at least one value.
    return QLatin1Char('(') + alternatives.join(QStringLiteral(" or ")) + QLatin1Char(')');
}

} // namespace

std::optional<Failure> reversedRange(const FieldFilter& filter)
{
    // A range open at either end cannot be reversed, and equal days make a valid range of one day.
    if (!filter.from || !filter.to || *filter.from <= *filter.to)
        return std::nullopt;
    const QString format = QStringLiteral("yyyy-MM-dd");
    return fail(filter.fieldName, QStringLiteral("the range %1..%2 ends before it starts")
                                      .arg(filter.from->toString(format), filter.to->toString(format)));
}

Result<QList<BoundFilter>> bindFilters(const StockFilters& filters, const FieldCatalogue& catalogue,
                                       DbConnection& connection)
{
    QList<BoundFilter> bound;
    for (const FieldFilter& filter : filters.conditions) {
        if (filter.isEmpty())
            continue;
        const TableFieldInfo* found = catalogue.fieldNamed(filter.fieldName);
        // The name goes into the SQL unquoted, so it must be a plain identifier.
        if (!found || !isPlainIdentifier(found->FieldName))
            return fail(filter.fieldName, QStringLiteral("not a field of sample_info"));
        if (filter.isDateRange() && !isDateField(*found))
            return fail(filter.fieldName, QStringLiteral("a date range on a field that holds no dates"));
        if (!filter.isDateRange() && !isCounted(*found))
            return fail(filter.fieldName, QStringLiteral("values of a field whose type cannot be compared"));
        if (const std::optional<Failure> reversed = reversedRange(filter))
            return *reversed;
        BoundFilter b{*found, filter};
        if (filter.isDateRange()) {
            Result<DateColumn> dates = readDateColumn(connection, found->FieldName);
            if (!dates)
                return dates.failure();
            b.dates = std::move(dates).value();
        }
        bound << b;
    }
    return bound;
}

QString filterCondition(const QList<BoundFilter>& filters, BackslashInLiteral backslash)
{
    QStringList parts;
    for (const BoundFilter& f : filters) {
        if (f.filter.isDateRange())
            parts << dayRangeCondition(f.dates, f.filter.from, f.filter.to);
        else if (!f.filter.values.isEmpty())
            parts << valueSetCondition(f.field, f.filter.values, backslash);
    }
    return parts.join(QStringLiteral(" and "));
}

Result<FilterSql> filterSql(const StockFilters& filters, const FieldCatalogue& catalogue, DbConnection& connection)
{
    Result<QList<BoundFilter>> bound = bindFilters(filters, catalogue, connection);
    if (!bound)
        return bound.failure();
    // `bound` is moved from here, so the condition must be built from `sql.bound`.
    FilterSql sql{std::move(bound).value(), {}};
    sql.condition = filterCondition(sql.bound, connection.backslashInLiteral());
    return sql;
}

QString withFilter(const QString& condition, const QString& filter)
{
    // Joining an empty filter would leave a dangling " and ". No parentheses are added here, so a
    // condition with an outer "or" must bring its own.
    if (filter.isEmpty())
        return condition;
    return condition + QStringLiteral(" and ") + filter;
}

} // namespace zks
