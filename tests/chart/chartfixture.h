#pragma once

#include "selection/selectionstate.h"

#include <QStringList>

#include <cmath>

namespace zks::test {

/// The colour the statistics window gives the i-th of n second-level values (0x00BBGGRR).
inline qint32 defaultSeriesColor(int i, int n)
{
    const auto channel = [n](double v) { return int(std::nearbyint(v / n)); };
    const int red = channel((n - i) * 255.0);
    const int green = channel(i * 255.0);
    const int blue = channel(i * 128.0);
    return red | (green << 8) | (blue << 16);
}

/// A run's results as the engine leaves them: groups with their counts, rates and totals.
/// counts[g][s] is the count of second-level value s in group g; unselected groups keep no items.
inline SelectionState runState(const QStringList& groups, const QStringList& items, const QList<QList<int>>& counts,
                               const QList<int>& selected = {})
{
    SelectionState state;
    for (int s = 0; s < items.size(); ++s)
        state.SecondItems.append(ValueInfo{s + 1, items.at(s), defaultSeriesColor(s + 1, int(items.size()))});
    for (int g = 0; g < groups.size(); ++g) {
        GroupInfo group;
        group.Value = ValueInfo{g + 1, groups.at(g), 0};
        group.Selected = selected.isEmpty() ? 1 : selected.at(g);
        if (group.Selected == 1) {
            for (int s = 0; s < items.size(); ++s)
                group.Total += counts.at(g).at(s);
            for (int s = 0; s < items.size(); ++s) {
                const int count = counts.at(g).at(s);
                group.Items.append(GroupItem{state.SecondItems.at(s), count,
                                             group.Total == 0 ? 0.0f : float(count) / float(group.Total)});
            }
            group.ItemCount = int(items.size());
            state.GrandTotal += group.Total;
            ++state.SelectedGroupCount;
        }
        state.FirstItems.append(group);
    }
    state.ChartTitle = QStringLiteral("样品库存数量按区域统计报表");
    return state;
}

/// Six hospitals by five sample types, as a lab's stock might look.
inline SelectionState labState()
{
    return runState({QStringLiteral("北京协和医院"), QStringLiteral("上海瑞金医院"), QStringLiteral("四川华西医院"),
                     QStringLiteral("中山一院"), QStringLiteral("湘雅医院"), QStringLiteral("齐鲁医院")},
                    {QStringLiteral("血清"), QStringLiteral("血浆"), QStringLiteral("全血"), QStringLiteral("尿液"),
                     QStringLiteral("组织")},
                    {{412, 268, 190, 75, 55},
                     {230, 310, 122, 98, 40},
                     {150, 160, 280, 60, 150},
                     {320, 120, 90, 140, 30},
                     {88, 190, 210, 42, 70},
                     {260, 205, 160, 110, 95}});
}

} // namespace zks::test
