/*
 * Copies the choices of a statistic out of the selection state into a SavedView and puts them
 * back. Fields are stored by name and values by text, so a view does not depend on list positions.
 * applyChoices() works on the entries already in FirstItems and SecondItems, so the lists must be
 * loaded first; it leaves field indexes, grains and measure alone.
 */
#include "selection/savedview.h"

#include "catalogue/fieldcatalogue.h"

namespace zks {
namespace {

QString fieldNameAt(const FieldCatalogue& catalogue, qint32 index)
{
    // Indexes count from 1, so 0 (no field) gives an empty name.
    return index >= 1 && index <= catalogue.TableFieldCount() ? catalogue.field(index).FieldName : QString();
}

} // namespace

SavedView viewOfState(const SelectionState& state, const FieldCatalogue& catalogue)
{
    SavedView view;
    view.firstField = fieldNameAt(catalogue, state.FirstFieldIndex);
    view.secondField = fieldNameAt(catalogue, state.SecondFieldIndex);
    view.firstGrain = state.FirstGrain;
    view.secondGrain = state.SecondGrain;
    view.measure = state.CountMeasure;
    // Also true for an empty list, as 0 equals 0.
    view.allChosen = state.SelectedGroupCount == state.FirstItemCount();
    if (!view.allChosen)
        for (const GroupInfo& group : state.FirstItems)
            if (group.Selected == 1)
                view.chosen << group.Value.Text;
    view.filters = state.Filters;
    view.order = state.Order;
    view.hideZero = state.HideZero;
    for (const ValueInfo& value : state.SecondItems)
        view.colours.append({value.Text, value.Color});
    return view;
}

void applyChoices(const SavedView& view, SelectionState& state)
{
    qint32 selected = 0;
    for (GroupInfo& group : state.FirstItems) {
        group.Selected = view.allChosen || view.chosen.contains(group.Value.Text) ? 1 : 0;
        selected += group.Selected;
    }
    // Counted from the flags just set, not from the view: three chosen texts of which two are
    // loaded give 2.
    state.SelectedGroupCount = selected;
    for (ValueInfo& value : state.SecondItems)
        for (const auto& [text, colour] : view.colours)
            if (text == value.Text) {
                value.Color = colour;
                break;
            }
    state.Filters = view.filters;
    state.Order = view.order;
    state.HideZero = view.hideZero;
}

} // namespace zks
