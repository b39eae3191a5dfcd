/*
 * Builds what a grouping-field picker lists: the fields by their stored values, then the date
 * fields by period. Each period's entry pairs a shown label with a name that pickedField() can
 * split back into field and grain, and grainedPickerEntry() uses that split to rebuild the entry
 * of a name that comes from elsewhere.
 */
#include "engine/grainedpickers.h"

#include "catalogue/fieldcatalogue.h"
#include "engine/grainedloads.h"
#include "selection/fieldpickers.h"
#include "services/apifunction.h"

namespace zks {

QList<FieldGrain> offeredPeriods()
{
    QList<FieldGrain> periods;
    for (const Grain grain : {Grain::Year, Grain::Quarter, Grain::Month, Grain::Week, Grain::Day})
        periods << FieldGrain{grain, std::nullopt, {}};
    return periods;
}

QList<PickerEntry> groupingPickerEntries(SuiteLibs& libs, const QList<TableFieldInfo>& fields,
                                         const QString& otherPickerName)
{
    QList<PickerEntry> entries;
    for (const QString& name : pickerEntries(libs, fields, otherPickerName))
        entries << PickerEntry{name, name};
    for (const TableFieldInfo& field : fields) {
        if (!isDateField(field))
            continue;
        const QString pickerText = GetSQLStrJR(libs, field.ShowName);
        for (const FieldGrain& period : offeredPeriods()) {
            const QString name = grainedName(pickerText, period);
            // Only the same field at the same period is left out; its other periods stay on offer.
            if (name != otherPickerName)
                entries << PickerEntry{grainedFieldLabel(libs, pickerText, period), name};
        }
    }
    return entries;
}

std::optional<PickerEntry> grainedPickerEntry(SuiteLibs& libs, const FieldCatalogue& catalogue, const QString& name)
{
    const PickedField picked = pickedField(catalogue, name);
    // The index is tested first, since 0 stands for no field and must not reach catalogue.field().
    if (picked.index == 0 || picked.grain.isValue() || !grainFits(catalogue.field(picked.index), picked.grain))
        return std::nullopt;
    const QString pickerText = GetSQLStrJR(libs, catalogue.field(picked.index).ShowName);
    return PickerEntry{grainedFieldLabel(libs, pickerText, picked.grain), grainedName(pickerText, picked.grain)};
}

} // namespace zks
