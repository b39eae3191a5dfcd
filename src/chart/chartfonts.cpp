/*
 * Builds the font for chart text from a list of families that Qt tries in the order given.
 */
#include "chart/chartfonts.h"

#include <QStringList>

namespace zks {

QFont chartFont(qreal pointSize)
{
    QFont font;
    font.setFamilies(
        {QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC"), QStringLiteral("AR PL UMing CN")});
    font.setPointSizeF(pointSize);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

} // namespace zks
