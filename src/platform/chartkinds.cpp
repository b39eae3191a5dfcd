#include "chartkinds.h"

namespace zks {

const ChartKindInfo* chartKindInfo(qint32 code)
{
    for (const ChartKindInfo& kind : chartKinds)
        if (kind.code == code)
            return &kind;
    return nullptr;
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

} // namespace zks
