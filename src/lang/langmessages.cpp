#include "lang/langmessages.h"

#include "platform/codepage.h"
#include "platform/profilefile.h"
#include "platform/suitelibs.h"
#include "services/apifunction.h"
#include "services/env.h"

#include <exception>

namespace zks {
namespace {

QString lookUp(const QString& requestKey, const QString& fallback, const QString& source)
{
    try {
        char request[profile::BufferSize] = {};
        codepage::copyToBuffer(requestKey.left(127), request, profile::BufferSize);
        char text[profile::BufferSize] = {};
        char text2[profile::BufferSize] = {};
        if (zks_lang_getmsgA(request, text, profile::BufferSize, text2, profile::BufferSize) < 0)
            return fallback;
        return TRIMCDATA(codepage::fromBuffer(text, profile::BufferSize));
    } catch (const std::exception& e) {
        Env::instance().WriteLog(1, source, QString::fromUtf8(e.what()));
        return fallback;
    }
}

} // namespace

QString GetLangMsg(const QString& key, const QString& defaultText)
{
    return lookUp(QStringLiteral("zks_11004.") + key, defaultText.isEmpty() ? key : defaultText,
                  QStringLiteral("zkslang-GetLangMsg"));
}

QString GetLangMsg2(const QString& key, const QString& defaultText)
{
    return lookUp(key, defaultText.isEmpty() ? key : defaultText, QStringLiteral("zkslang-GetLangMsg2"));
}

} // namespace zks
