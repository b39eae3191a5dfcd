#include "platform/suitefonts.h"

#include <QFont>
#include <QStringList>

#include <mutex>

namespace zks {

void installSuiteFonts()
{
    static std::once_flag once;
    std::call_once(once, [] {
        const QStringList song = {QStringLiteral("AR PL UMing CN"), QStringLiteral("AR PL SungtiL GB"),
                                  QStringLiteral("Noto Serif CJK SC"), QStringLiteral("WenQuanYi Micro Hei"),
                                  QStringLiteral("Noto Sans CJK SC")};
        QFont::insertSubstitutions(QStringLiteral("宋体"), song);
        QFont::insertSubstitutions(QStringLiteral("SimSun"), song);
    });
}

} // namespace zks
