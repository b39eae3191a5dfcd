/*
 * Turns the counted groups of a selection into text, either as a tab-separated table or as one
 * spoken line. Both forms pass over groups whose Selected is not 1 and keep the order of
 * FirstItems. The table's shorter overload delegates to the longer one with no comparison, which
 * leaves out the two extra columns.
 */
#include "chart/chartdatatext.h"

#include "platform/zkserror.h"

namespace zks {
namespace {
const QString Tab = QStringLiteral("\t");
const QString CrLf = QStringLiteral("\r\n");
} // namespace

QString chartShareText(float rate)
{
    // Worked out in single precision, as the stored share is; fixed notation always has a digit
    // before the point, so shares below one per cent read 0.xx%.
    return QString::number(static_cast<double>(rate * 100.0f), 'f', 2) + u'%';
}

QString chartDataText(const SelectionState& state, const QString& secondLabel)
{
    return chartDataText(state, secondLabel, nullptr);
}

QString chartDataText(const SelectionState& state, const QString& secondLabel, const DataComparison* compared)
{
    const QString itemHeading = secondLabel.isEmpty() ? QStringLiteral("样品类型") : secondLabel;
    QString text;
    for (const GroupInfo& group : state.FirstItems) {
        if (group.Selected != 1)
            continue;
        // Checked before the group's items are read by index. The exception discards the text of
        // earlier groups too, so a caller never gets a partial table.
        if (group.ItemCount > group.Items.size())
            throw ZksError(ErrorNumber::SubscriptOutOfRange, QStringLiteral("Subscript out of range"));
        text += group.Value.Text + CrLf;
        // Every cell ends in a tab, the last one included; headings and item lines must keep the
        // same column order.
        text += itemHeading + Tab + QStringLiteral("库存数量") + Tab + QStringLiteral("库存百分比") + Tab;
        if (compared)
            text += compared->countThenHeading + Tab + compared->changeHeading + Tab;
        text += CrLf;
        for (int j = 0; j < group.ItemCount; ++j) {
            const GroupItem& item = group.Items.at(j);
            text += item.Value.Text + Tab + QString::number(item.Count) + Tab + chartShareText(item.Rate) + Tab;
            if (compared) {
                // A pair absent from the snapshot counts as 0, so an item with 12 now shows 0 and
                // 12; with 15 then it shows 15 and -3.
                const qint64 then = compared->countsThen.value({group.Value.Text, item.Value.Text});
                text += QString::number(then) + Tab + QString::number(qint64(item.Count) - then) + Tab;
            }
            text += CrLf;
        }
        text += QStringLiteral("组库存总量") + Tab + QString::number(group.Total) + Tab + CrLf;
        text += CrLf;
    }
    return text;
}

QString chartSpokenText(const SelectionState& state)
{
    QStringList groups;
    for (const GroupInfo& group : state.FirstItems) {
        if (group.Selected != 1)
            continue;
        QStringList items;
        // Unlike the table, a group with too few items does not throw here: the smaller of the two
        // counts ends the loop.
        for (qsizetype j = 0; j < qMin<qsizetype>(group.ItemCount, group.Items.size()); ++j)
            items << group.Items.at(j).Value.Text + QLatin1Char(' ') + QString::number(group.Items.at(j).Count);
        groups << group.Value.Text + QStringLiteral(": ") + items.join(QStringLiteral(", "));
    }
    return groups.join(QStringLiteral("; "));
}

} // namespace zks
