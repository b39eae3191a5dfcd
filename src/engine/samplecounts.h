#pragma once

#include "selection/selectionstate.h"

#include <QString>

#include <functional>

namespace zks {

class DbConnection;
class FieldCatalogue;
class ZksError;

/// How the counting step ended.
enum class CountStatus {
    Done,                 ///< every count ran
    SecondFieldMissing,   ///< the second-level picker's text names no catalogue field; nothing was changed
    SecondValuesMissing,  ///< the picker names a field whose values are not the ones loaded; nothing was changed
    FirstTypeUnsupported, ///< the first-level type word is neither "long" nor "string"
    CountFailed,          ///< the step ran to its end, but at least one count failed (each failure was logged)
};

/// Counts the samples in stock of every counted group of the state and of every (group, second-level
/// value) cell, one query at a time, and fills Total, ItemCount, Items, GrandTotal and ProgressTotal.
/// A failing query is handed to logFailure and the step goes on with the next one.
CountStatus countGroupSamples(SelectionState& state, const FieldCatalogue& catalogue, const QString& secondPickerText,
                              DbConnection& connection, const std::function<void(const ZksError&)>& logFailure);

} // namespace zks
