#pragma once

#include "catalogue/tablefieldinfo.h"
#include "engine/storeddates.h"
#include "platform/result.h"
#include "platform/sqlliteral.h"
#include "selection/stockfilter.h"

#include <QList>
#include <QString>

namespace zks {

class DbConnection;
class FieldCatalogue;

/// A filter with the catalogue record of its field and, for a date range, how the field holds its dates.
struct BoundFilter
{
    TableFieldInfo field;
    FieldFilter filter;
    DateColumn dates{};
};

/// The filters with their fields looked up in the catalogue and their date columns read on the connection; a
/// failure names a field that the catalogue does not list (a view written on another database, or a hand-edited
/// file), that cannot take the condition, or a range that ends before it starts.
Result<QList<BoundFilter>> bindFilters(const StockFilters& filters, const FieldCatalogue& catalogue,
                                       DbConnection& connection);

/// The failure of a range whose first day comes after its last; nullopt for any other filter.
std::optional<Failure> reversedRange(const FieldFilter& filter);

/// The condition that the filters put on the stock, to be joined with " and " after a statement's
/// own condition; "" when no filter restricts anything. A value stands for what it stands for in the count
/// statements: "------" and "_Other" take their own conditions, other values compare as their field counts, each
/// once, in lists short enough for every engine however many values there are. A date range holds no blank value
/// and no value that cannot be read as a date.
QString filterCondition(const QList<BoundFilter>& filters, BackslashInLiteral backslash);

/// The filters of a run as all its statements take them: the value loads, the counts one by one, the grouped count
/// and the sample lists each join the one condition after their own (withFilter()), so that a list holds exactly
/// the samples its count counted under the values its pickers listed.
struct FilterSql
{
    QList<BoundFilter> bound;
    QString condition; ///< filterCondition() of `bound`; "" when no filter restricts anything
};

/// bindFilters() and filterCondition() in one, the literals as the connection reads them; the one place a run's
/// filters become SQL.
Result<FilterSql> filterSql(const StockFilters& filters, const FieldCatalogue& catalogue, DbConnection& connection);

/// At most this many values stand in one "in (...)" list; more make several lists joined by "or".
constexpr qsizetype FilterValuesPerList = 500;

/// The condition with the filter joined after it, or the condition alone when the filter is "".
QString withFilter(const QString& condition, const QString& filter);

} // namespace zks
