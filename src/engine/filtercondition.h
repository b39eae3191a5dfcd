#pragma once

#include "catalogue/tablefieldinfo.h"
#include "platform/result.h"
#include "platform/sqlliteral.h"
#include "selection/stockfilter.h"

#include <QList>
#include <QString>

namespace zks {

class FieldCatalogue;

/// A filter with the catalogue record of its field.
struct BoundFilter
{
    TableFieldInfo field;
    FieldFilter filter;
};

/// The filters with their fields looked up in the catalogue; a failure names a field that the catalogue
/// does not list (a view written on another database, or a hand-edited file) or that cannot take the condition.
Result<QList<BoundFilter>> bindFilters(const StockFilters& filters, const FieldCatalogue& catalogue);

/// The condition that the filters put on the stock, to be joined with " and " after a statement's
/// own condition; "" when no filter restricts anything. A value stands for what it stands for in the count
/// statements: "------" and "_Other" take their own conditions, other values compare as their field counts.
QString filterCondition(const QList<BoundFilter>& filters, BackslashInLiteral backslash);

/// bindFilters() and filterCondition() in one.
Result<QString> stockFilterCondition(const StockFilters& filters, const FieldCatalogue& catalogue,
                                     BackslashInLiteral backslash);

/// The condition with the filter joined after it, or the condition alone when the filter is "".
QString withFilter(const QString& condition, const QString& filter);

} // namespace zks
