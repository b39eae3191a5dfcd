/*
 * Finds a field by the name a request or picker uses, then either removes its filter or gathers
 * the values to offer for it. Both functions resolve the name through fieldOf() and look filters
 * up by column name, so a display name and its column reach the same filter. filterChoicesOf()
 * loads the values first and then merges in those already filtered on.
 */
#include "web/filterchoices.h"

#include "catalogue/fieldcatalogue.h"
#include "platform/suitelibs.h"
#include "selection/stockfilter.h"
#include "selection/valueloading.h"
#include "services/apifunction.h"
#include "services/env.h"

namespace zks::web {

using namespace Qt::Literals::StringLiterals;

namespace {

// The display name is tried first and the column name only after it; an index of 0 or less means
// not found.
const TableFieldInfo* fieldOf(const FieldCatalogue& catalogue, const QString& name)
{
    if (const qint32 index = catalogue.FindFieldByShowName(name); index > 0)
        return &catalogue.field(index);
    return catalogue.fieldNamed(name);
}

} // namespace

void liftFilters(const FieldCatalogue& catalogue, const QStringList& lifted, StockFilters& filters)
{
    for (const QString& name : lifted)
        if (const TableFieldInfo* field = fieldOf(catalogue, name))
            filters.remove(field->FieldName);
}

std::optional<FilterChoices> filterChoicesOf(const FieldCatalogue& catalogue, const QString& pickerText,
                                             const QString& label, const StockFilters& filters)
{
    const TableFieldInfo* field = fieldOf(catalogue, pickerText);
    if (!field || isDateField(*field))
        return std::nullopt;
    ValueLoadRules rules = firstItemsRules();
    rules.source = u"zks_serve-filter"_s;
    const FieldValues read = readFieldValues(catalogue, GetSQLStrJR(catalogue.env().libs(), field->ShowName), rules);
    if (read.outcome != FieldValues::Loaded)
        return std::nullopt;
    FilterChoices choices{GetSQLStrJR(catalogue.env().libs(), field->ShowName), label, {}, {}};
    for (const ValueInfo& value : read.values) {
        // The limit holds for loaded values only: ticked ones beyond it are still appended below,
        // so the list can end up longer than FilterChoiceLimit.
        if (choices.values.size() == FilterChoiceLimit)
            break;
        choices.values << value.Text;
    }
    if (const FieldFilter* filter = filters.find(field->FieldName))
        for (const ValueInfo& value : filter->values) {
            choices.ticked << value.Text;
            if (!choices.values.contains(value.Text))
                choices.values << value.Text;
        }
    return choices;
}

} // namespace zks::web
