/*
 * Looks chart kinds up in the one constant table, by code, name or picker row. The table's order
 * is the picker's order, so moving an entry changes what a row means; codes are independent of it,
 * as row 0 is code 1 and row 1 is code 0.
 */
#include "chartkinds.h"

#include <QStringList>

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
    QStringList names;
    for (const ChartKindInfo& kind : chartKinds)
        names << QStringLiteral("%1 (%2)").arg(QLatin1String(kind.name)).arg(kind.code);
    return names.join(QStringLiteral(", "));
}

std::optional<qint32> chartKindNamed(const QString& text)
{
    const QString wanted = text.trimmed();
    for (const ChartKindInfo& kind : chartKinds)
        if (wanted.compare(QLatin1String(kind.name), Qt::CaseInsensitive) == 0)
            return kind.code;
    // Code 0 is a valid kind, so `ok` has to tell it from a text that is no number. "10" parses
    // but is in no entry, which gives nullopt.
    bool ok = false;
    const qint32 code = wanted.toInt(&ok);
    if (ok && ChartKind::isKnown(code))
        return code;
    return std::nullopt;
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
