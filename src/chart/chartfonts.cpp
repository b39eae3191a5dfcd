#include "chart/chartfonts.h"

#include <QStringList>

namespace zks {

QFont chartFont(qreal pointSize)
{
    QFont font;
    // The CJK faces leave some signs blank (℃ among them): letters, digits and signs come from a Latin sans face
    // that has them, every character it lacks from the first CJK face installed.
    font.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Sans"), QStringLiteral("WenQuanYi Micro Hei"),
                      QStringLiteral("Noto Sans CJK SC"), QStringLiteral("AR PL UMing CN")});
    font.setPointSizeF(pointSize);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

} // namespace zks
