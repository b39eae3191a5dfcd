#pragma once

#include "web/webtypes.h"

#include <QString>
#include <QStringList>

namespace zks {
class FieldCatalogue;
struct StockFilters;
} // namespace zks

namespace zks::web {

/// Takes off the filters of the fields named (by display name, as the pickers show it, or by column); a name that
/// is no field lifts nothing.
void liftFilters(const FieldCatalogue& catalogue, const QStringList& lifted, StockFilters& filters);

/// What the filter form of a field offers: every value it holds, as the window's filter picker loads them (not only
/// those the table shows under the filters), and the values of its filter in `filters`. nullopt for a field that
/// takes no value filter (a date field, a name that is no field) or whose values do not load.
std::optional<FilterChoices> filterChoicesOf(const FieldCatalogue& catalogue, const QString& pickerText,
                                             const QString& label, const StockFilters& filters);

} // namespace zks::web
