#pragma once

#include "catalogue/fieldcatalogue.h"
#include "selection/selectionstate.h"

#include <QStringList>

namespace zks {

class SuiteLibs;

/// The samples a load reads the values of: the start-up load only those in stock, the loads run on picker
/// changes every sample.
enum class SampleScope { InStock, All };

/// The statement that reads the values of a field of the given kind (empty for FieldKind::Other). The
/// filters' condition, when not "", is joined to the stock condition of a value read from sample_info; a coded
/// field lists its link table's rows as before.
QString valueStatement(const TableFieldInfo& field, FieldKind kind, SampleScope scope,
                       const QString& filterCondition = {});

/// How one of the three loads reads, cleans and reports.
struct ValueLoadRules
{
    QString source; ///< log source of the load
    SampleScope scope = SampleScope::All;
    bool guardEachStep = false; ///< every failing step is logged; otherwise the first failure stops the load
    QString filterCondition{};  ///< the condition of the state's filters; "" for none
};

/// The rules of the start-up load, the first picker's load and the second picker's load.
ValueLoadRules startUpGroupRules();
ValueLoadRules firstItemsRules();
ValueLoadRules secondItemsRules();

/// True for a stored text that the blank entry "------" stands for: NULL, '' or only spaces, tabs,
/// CR and LF.
bool isBlankStoredText(const QVariant& value);

/// The values a load read.
struct FieldValues
{
    enum Outcome { Loaded, FieldNotFound, UnsupportedType, Failed };
    Outcome outcome = Failed;
    qint32 fieldIndex = 0; ///< catalogue index of the field, 0 when not found
    QList<ValueInfo> values;
};

/// Resolves the picker text to a field and reads its values by the rules. Failures are logged
/// under the rules' source; a load in which any step failed is Failed and holds no values.
FieldValues readFieldValues(const FieldCatalogue& catalogue, const QString& pickerText, const ValueLoadRules& rules);

/// What the window must do after a load.
struct LoadReply
{
    bool loaded = false;      ///< the values were loaded and the state holds them: relist them (first level) or
                              ///< rebuild the grid (second)
    QStringList messages;     ///< texts to show in message boxes, in order
    bool focusPicker = false; ///< give the picker that was read the input focus
    /// Picker loads: why the picked field lists nothing, naming it; empty when it was loaded or no
    /// field was picked. The picker then goes back to the field whose values are listed.
    QString refusal;
};

/// The message for a picked field whose values were not loaded (FieldNotFound, UnsupportedType or
/// Failed), naming the field as the picker shows it.
QString pickerRefusal(SuiteLibs& libs, FieldValues::Outcome outcome, const QString& pickerText);

// The three loads. A load that does not get to its end leaves the state as it was, so the
// values, their selection and the field index always belong together and match the lists shown.

/// Start-up load of the first-level values (in stock). Not loaded when the field is not found, its type is
/// not supported or the load fails.
LoadReply loadStartUpGroups(SelectionState& state, const FieldCatalogue& catalogue, const QString& firstPickerText,
                            const QString& filterCondition = {});
/// First-level load on a change of the first picker; every value starts selected.
LoadReply loadFirstItems(SelectionState& state, const FieldCatalogue& catalogue, const QString& firstPickerText,
                         const QString& filterCondition = {});
/// Second-level load on a change of the second picker; every value gets its default colour.
LoadReply loadSecondItems(SelectionState& state, const FieldCatalogue& catalogue, const QString& secondPickerText,
                          const QString& filterCondition = {});

} // namespace zks
