#pragma once

#include "platform/result.h"
#include "selection/savedview.h"

#include <QString>
#include <QStringList>

namespace zks {
class FieldCatalogue;
} // namespace zks

/// What a batch command's view options (--view, --filter, --date, --order, --hide-zero) come to.
namespace zks::batch {

/// The catalogue index of a field named by its FieldName or its display name; 0 when it names none.
qint32 fieldIndexNamed(const FieldCatalogue& catalogue, const QString& name);

/// "FIELD=V1,V2,...": a value set of a listed field, the values as its lists show them ("------" and
/// "_Other" included) and matched with the field's loaded values. A failure names what is not there.
Result<FieldFilter> valueFilterOf(const FieldCatalogue& catalogue, const QString& option);

/// "FIELD=FROM..TO": a date range of a date field, days as yyyy-MM-dd, either end left empty for open.
Result<FieldFilter> dateFilterOf(const FieldCatalogue& catalogue, const QString& option);

/// The display names of a view's two fields, "FIRST" and "SECOND"; a failure names a field the catalogue lacks.
Result<QStringList> pairOf(const FieldCatalogue& catalogue, const SavedView& view);

/// What a statistic asks for, from a saved view and the options that add to it.
struct StatisticRequest
{
    QString first; ///< the two fields by their display names
    QString second;
    QStringList values; ///< the first-level values to count; empty: all
    StockFilters filters;
    ResultOrder order = ResultOrder::List;
    bool hideZero = false;
    qint32 kind = -1;   ///< the chart kind; negative: the command's own default
    bool shares = true; ///< the chart shows shares (or counts)
};

/// A view's pair, counted values, filters, order, zeros, chart kind and counts/shares into the request; what the
/// request names already (a pair, values) stays. A failure names a field the catalogue lacks.
Result<void> applyView(const FieldCatalogue& catalogue, const SavedView& view, StatisticRequest& request);

/// The --filter ("FIELD=V1,V2") and --date ("FIELD=FROM..TO") options into the request's filters, each replacing
/// any filter of its field. A failure names the option that is wrong.
Result<void> addFilterOptions(const FieldCatalogue& catalogue, const QStringList& valueOptions,
                              const QStringList& dateOptions, StatisticRequest& request);

} // namespace zks::batch
