#include "platform/suitefonts.h"

#include <QFont>
#include <QStringList>

#include <mutex>

namespace zks {

void installSuiteFonts()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // The Song/Ming faces here draw their Latin letters like a typewriter: letters and digits come
        // from a serif that matches the Song style, and every character it lacks (all of CJK, the
        // full-width punctuation) from the first Song/Ming face installed, then from CJK sans faces.
        const QStringList song = {QStringLiteral("DejaVu Serif"),      QStringLiteral("Noto Serif"),
                                  QStringLiteral("AR PL UMing CN"),    QStringLiteral("AR PL SungtiL GB"),
                                  QStringLiteral("Noto Serif CJK SC"), QStringLiteral("WenQuanYi Micro Hei"),
                                  QStringLiteral("Noto Sans CJK SC")};
        QFont::insertSubstitutions(QStringLiteral("宋体"), song);
        QFont::insertSubstitutions(QStringLiteral("SimSun"), song);
    });
}

} // namespace zks
