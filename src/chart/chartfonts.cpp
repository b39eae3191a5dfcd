#include "chart/chartfonts.h"

#include <QStringList>

namespace zks {

void installSuiteFontSubstitutes()
{
    const QString song = QStringLiteral("宋体");
    if (QFont::substitutes(song).isEmpty())
        QFont::insertSubstitutions(song, {QStringLiteral("AR PL UMing CN"), QStringLiteral("WenQuanYi Micro Hei")});
}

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
