#pragma once

#include "platform/chartkinds.h"
#include "selection/selectionstate.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace zks {

class FieldCatalogue;

/// The whole state of a statistic under a name: what is counted, how it shows and in which colours.
/// Fields go by their catalogue FieldName, which is the same on every workstation of a database.
struct SavedView
{
    QString name;
    QString firstField; ///< the column alone; its grain stands beside it
    QString secondField;
    FieldGrain firstGrain; ///< a date by period, a number by band, or each stored value for itself
    FieldGrain secondGrain;
    Measure measure = Measure::Stock; ///< what is counted: the stock, or every registered sample
    bool allChosen = true;            ///< every first-level value counted, also values that turn up later
    QStringList chosen;               ///< the counted first-level values by text, when not all are
    StockFilters filters;
    ResultOrder order = ResultOrder::List;
    bool hideZero = false;
    qint32 chartKind = ChartKind::Pie2d;   ///< the chart kind's code (platform/chartkinds.h)
    bool shares = true;                    ///< the chart shows shares (true) or counts
    QList<QPair<QString, qint32>> colours; ///< second-level value text and its colour (0x00BBGGRR)
};

/// The view of a state: the fields named by the two indexes with their grains, the measure, the counted values,
/// filters, order, zeros and colours. The chart kind and the counts/shares choice are the window's, set by the caller.
SavedView viewOfState(const SelectionState& state, const FieldCatalogue& catalogue);

/// Marks the counted first-level values of the state as the view chooses them (by text, every entry of a
/// text) and gives the second-level values the view's colours; values the view does not name keep theirs.
void applyChoices(const SavedView& view, SelectionState& state);

} // namespace zks
