#pragma once

#include "catalogue/fieldgrain.h"
#include "catalogue/tablefieldinfo.h"

#include <QList>
#include <QString>

#include <optional>

namespace zks {

class FieldCatalogue;
class SuiteLibs;

/// An entry of a grouping-field picker: the text it shows, and the name that the loads, the run, the stored pair and
/// the command line take ("登记日期（月）" is named "登记日期@month"; a field by its stored values shows its name).
struct PickerEntry
{
    QString text;
    QString name;
};

/// The periods a date field is offered at, coarsest first.
QList<FieldGrain> offeredPeriods();

/// The entries of a grouping-field picker: those of pickerEntries() as they are, then every date field of the
/// catalogue at each offered period, field by field in catalogue order, so that no entry of the stored values moves.
/// The entry named `otherPickerName` (the other picker's) is left out.
QList<PickerEntry> groupingPickerEntries(SuiteLibs& libs, const QList<TableFieldInfo>& fields,
                                         const QString& otherPickerName);

/// The entry of a field by a grain that the pickers do not offer (a band from a view or a command line), named as
/// the pair names it; nullopt when the name is of no field, has no grain, or the grain does not fit the field.
std::optional<PickerEntry> grainedPickerEntry(SuiteLibs& libs, const FieldCatalogue& catalogue, const QString& name);

} // namespace zks
