#pragma once

#include "catalogue/fieldgrain.h"
#include "selection/stockfilter.h"

#include <QString>

namespace zks {

/// What a statistic counts, as one text that stands for it wherever it is stored: the pair's columns with their
/// grains, the measure and the filters (each field's once, by column, in column order; values as the lists show
/// them, in the order of their texts). Two requests that count the same give the same text, whatever order their
/// filters or values were given in; "%", ";", ",", "=", "|" and line breaks of a name or value are written as
/// %XX, so that no name can be read as a separator.
QString canonicalQueryText(const QString& firstColumn, const FieldGrain& firstGrain, const QString& secondColumn,
                           const FieldGrain& secondGrain, Measure measure, const StockFilters& filters);

} // namespace zks
