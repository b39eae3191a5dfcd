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

/// bindFilters() and filterCondition() in one.
Result<QString> stockFilterCondition(const StockFilters& filters, const FieldCatalogue& catalogue,
                                     DbConnection& connection);

/// At most this many values stand in one "in (...)" list; more make several lists joined by "or".
constexpr qsizetype FilterValuesPerList = 500;

/// The condition with the filter joined after it, or the condition alone when the filter is "".
QString withFilter(const QString& condition, const QString& filter);

} // namespace zks
