/*
 * Recomputes the window's places in sequence, because later rules read earlier results: the
 * chart's height comes from the chart area just set, the rule from the chart's new width.
 */
#include "chart/statpiclayout.h"

#include "platform/zkserror.h"

namespace zks {
namespace {

int checkedSize(int value)
{
    if (value < 0)
        throw ZksError(380, QStringLiteral("Invalid property value"));
    return value;
}

} // namespace

void relayoutStatPic(StatPicLayout& layout, int width, int height)
{
    layout.lblTitle.left = width / 2 - layout.lblTitle.width / 2;
    layout.picTj.width = checkedSize(width);
    layout.picMschart.width = checkedSize(width);
    // At height 7215 with a strip of 900, this gives 5085.
    layout.picMschart.height = checkedSize(height - 1230 - layout.picTj.height);
    layout.chart.height = checkedSize(layout.picMschart.height - 75);
    layout.chart.width = checkedSize(width - 240);
    layout.line1X2 = layout.chart.width + 60;
    layout.cmdPrint.top = height - 735 - layout.cmdPrint.height;
    layout.cmdClose.top = layout.cmdPrint.top;
    layout.cmdClose.left = width - layout.cmdClose.width - 2580;
}

} // namespace zks
