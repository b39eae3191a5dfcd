#include "chartkinds.h"

#include <QStringList>

#include <algorithm>

namespace zks {

const ChartKindInfo* chartKindInfo(qint32 code)
{
    for (const ChartKindInfo& kind : chartKinds)
        if (kind.code == code)
            return &kind;
    return nullptr;
}

QString chartKindList()
{
    std::array<ChartKindInfo, chartKinds.size()> byCode = chartKinds;
    std::sort(byCode.begin(), byCode.end(), [](const auto& a, const auto& b) { return a.code < b.code; });
    QStringList names;
    for (const ChartKindInfo& kind : byCode)
        names << QString::number(kind.code) + QLatin1Char(' ') + QString::fromLatin1(kind.name);
    return names.join(QStringLiteral(", "));
}

namespace ChartKind {
bool isKnown(qint32 code)
{
    return chartKindInfo(code) != nullptr;
}
bool isThreeD(qint32 code)
{
    const ChartKindInfo* kind = chartKindInfo(code);
    return kind && kind->threeD;
}
} // namespace ChartKind

qint32 chartKindOfPickerRow(qint32 row)
{
    if (row < 0 || row >= static_cast<qint32>(chartKinds.size()))
        return ChartKind::XYScatter2d;
    return chartKinds[static_cast<size_t>(row)].code;
}

qint32 pickerRowOfChartKind(qint32 code)
{
    for (size_t i = 0; i < chartKinds.size(); ++i)
        if (chartKinds[i].code == code)
            return static_cast<qint32>(i);
    return -1;
}

} // namespace zks
