#pragma once

#include "selection/selectionstate.h"

#include <QList>
#include <QString>

namespace zks {

class ChartGrid;

/// One chart kind as the statistics window's picker and the chart window's kind menu offer it.
struct ChartKindItem
{
    QString menuName; ///< the menu item's control name, e.g. "mnu2dtxt"
    QString caption;  ///< the designed menu caption, e.g. "2D柱状图"
    qint32 code;      ///< the chart-kind code
};

/// The twelve kinds in menu order, which is also the order of the entries of cmbPictype.
const QList<ChartKindItem>& chartKindItems();

/// A colour 0x00BBGGRR split into its channels.
struct SuiteRgb
{
    int red = 0;
    int green = 0;
    int blue = 0;
};
SuiteRgb splitSuiteColor(qint32 color);

/// A share as the chart receives it: decimal text with at most seven significant digits.
QString chartValueText(float rate);

/// What the chart's cells hold: each value's share of its group (the default), its count of samples, or its running
/// total of counts over the groups in the order of their entries (a period's or band's Id is its place).
enum class ChartValues { Shares, Counts, Cumulative };

/// Fills the chart from the latest run: kind, one series per second-level value (label and colour:
/// the pen in the 2D line kind, the data-point fill in every other kind), one category per counted
/// group in FirstItems order, and the shares (counts, running totals) as cell data. Throws ZksError at the step that
/// fails; what was set before that step stays in the chart.
void drawStatisticsChart(const SelectionState& state, ChartGrid& chart, ChartValues values = ChartValues::Shares);

} // namespace zks
