#pragma once

#include "selection/selectionstate.h"

#include <QHash>
#include <QString>

#include <utility>

namespace zks {

/// A share as the copied data shows it: a percentage with two decimals and "%", never starting with ".".
QString chartShareText(float rate);

/// The counted data as tab-separated text, one block per counted group in FirstItems order: the
/// group's text, a heading line, one line per item (text, count, share), the group total and a
/// blank line; lines end in CR LF. The first heading names the second field, whose values the items are
/// ("样品类型" when its label is not known). Throws ZksError when a group's items are fewer than its ItemCount.
QString chartDataText(const SelectionState& state, const QString& secondLabel = {});

/// A comparison the copied data carry: the compared snapshot's counts by group and value, and the headings of the
/// count then and of the change, the two columns after the share.
struct DataComparison
{
    QHash<std::pair<QString, QString>, qint64> countsThen;
    QString countThenHeading;
    QString changeHeading;
};
QString chartDataText(const SelectionState& state, const QString& secondLabel, const DataComparison* compared);

/// The counted data as a screen reader speaks the chart: every counted group in FirstItems order with its values and
/// their counts, "血清: 冻存管 2ml 35, 冻存管 5ml 12; 血浆: …". Items beyond a group's ItemCount are not spoken.
QString chartSpokenText(const SelectionState& state);

} // namespace zks
