#pragma once

#include "catalogue/fieldcatalogue.h"
#include "catalogue/fieldgrain.h"
#include "platform/result.h"
#include "selection/selectionstate.h"

#include <QString>

namespace zks {

class Env;
class SuiteLibs;

/// The level of the pair a load fills.
enum class PairLevel { First, Second };

/// A field of the pair as named by its pickers' text with its grain ("'登记日期'@month"), looked up in the
/// catalogue: the index 0 when the name is of no field.
struct PickedField
{
    qint32 index = 0;
    FieldGrain grain;
};
PickedField pickedField(const FieldCatalogue& catalogue, const QString& pickerText);

/// Loads the periods or bands of the field by its grain into the level of the state, as the picker loads do for
/// stored values: the first level with every entry counted, the second with the default colours; the state keeps the
/// grain. The entries are those the samples of the state's measure under `filter` hold. Samples whose stored value
/// cannot be read are named once in the log under `source`. A failure leaves the state as it was and names the field.
Result<void> loadGrainedLevel(SelectionState& state, PairLevel level, const FieldCatalogue& catalogue,
                              qint32 fieldIndex, const FieldGrain& grain, Env& env, const QString& filter,
                              const QString& source);

/// The label of a field by its grain as the pickers, the report and the files show it: "登记日期（月）",
/// "Registration date (month)", "年龄（18/40/65）"; the field's name alone for its stored values.
QString grainedFieldLabel(SuiteLibs& libs, const QString& showName, const FieldGrain& grain);

/// The measure as the strip, the report and the files name it: "在库" / "In stock", "登记" / "Registered".
QString measureLabel(SuiteLibs& libs, Measure measure);

/// The filters in words with the measure before them where it is not the stock, so that every title says what a
/// registered count shows: "登记；冰箱：…"; the words alone for the stock, as before measures.
QString measureWords(SuiteLibs& libs, Measure measure, const QString& filterWords);

/// The label of the running total's column: "累计" / "Cumulative".
QString cumulativeLabel(SuiteLibs& libs);

} // namespace zks
