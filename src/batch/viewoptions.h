#pragma once

#include "catalogue/fieldgrain.h"
#include "platform/result.h"
#include "selection/savedview.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace zks {
class FieldCatalogue;
} // namespace zks

/// What a batch command's view options (--view, --filter, --date, --order, --hide-zero) come to.
namespace zks::batch {

/// The catalogue index of a field named by its FieldName, its display name or its pickers' text (which doubles an
/// apostrophe of the display name); 0 when it names none.
qint32 fieldIndexNamed(const FieldCatalogue& catalogue, const QString& name);

/// The field and its grain that a pair's name gives ("登记日期@month", "dat_registerdate@month"): the catalogue
/// index 0 when it names no field.
struct NamedField
{
    qint32 index = 0;
    FieldGrain grain;
};
NamedField fieldNamedWithGrain(const FieldCatalogue& catalogue, const QString& name);

/// The pickers' text of a field named as fieldIndexNamed() takes it, which the run looks the field up by; the name
/// itself when it names no field, so that the run's failure names it.
QString pickerTextNamed(const FieldCatalogue& catalogue, const QString& name);

/// The display name of the field whose pickers' text this is, as the window gives it to the labels of the report and
/// the files; the text itself when it names no field.
QString showNameOfPickerText(const FieldCatalogue& catalogue, const QString& pickerText);

/// "FIELD=V1,V2,...": a value set (the values a list as parseValueList() reads it) of a listed field, the values as its
/// lists show them ("------" and
/// "_Other" included) and matched with the field's loaded values. A failure names what is not there.
Result<FieldFilter> valueFilterOf(const FieldCatalogue& catalogue, const QString& option,
                                  const QString& logSource = QStringLiteral("zks_export-filter"));

/// "FIELD=FROM..TO": a date range of a date field, days as yyyy-MM-dd, either end left empty for open.
Result<FieldFilter> dateFilterOf(const FieldCatalogue& catalogue, const QString& option);

/// The pickers' texts of a view's two fields with their grains, "FIRST" and "SECOND@month"; a failure names a field the
/// catalogue lacks.
Result<QStringList> pairOf(const FieldCatalogue& catalogue, const SavedView& view);

/// A view's name as a listing prints it, one a line: as it is, or, when it holds a control character (a line break),
/// in double quotes with \n, \r, \t, \xHH, \\ and \" for the characters they stand for.
QString listedViewName(const QString& name);

/// The view that a command line names among the names given: by its name, or by its name as listed.
std::optional<QString> viewNamed(const QStringList& names, const QString& given);

/// What a statistic asks for, from a saved view and the options that add to it.
struct StatisticRequest
{
    QString first; ///< the two fields by their pickers' texts
    QString second;
    QStringList values; ///< the first-level values to count; empty: all
    StockFilters filters;
    Measure measure = Measure::Stock;
    ResultOrder order = ResultOrder::List;
    bool hideZero = false;
    qint32 kind = -1;   ///< the chart kind; negative: the command's own default
    bool shares = true; ///< the chart shows shares (or counts)
};

/// A view's pair, counted values, filters, measure, order, zeros, chart kind and counts/shares into the request; what
/// the request names already (a pair, values) stays. A failure names a field the catalogue lacks.
Result<void> applyView(const FieldCatalogue& catalogue, const SavedView& view, StatisticRequest& request);

/// The --filter ("FIELD=V1,V2") and --date ("FIELD=FROM..TO") options into the request's filters, each replacing
/// any filter of its field. A failure names the option that is wrong; the log names the program by `logSource`.
Result<void> addFilterOptions(const FieldCatalogue& catalogue, const QStringList& valueOptions,
                              const QStringList& dateOptions, StatisticRequest& request,
                              const QString& logSource = QStringLiteral("zks_export-filter"));

} // namespace zks::batch
