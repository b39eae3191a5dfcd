#include "lang/langmessages.h"

#include "platform/profilefile.h"
#include "platform/suitelibs.h"
#include "platform/zkserror.h"
#include "services/apifunction.h"

#include <exception>

namespace zks {
namespace {

// The request buffer holds 127 characters and a NUL. In a multi-byte code page those characters
// take more than 127 bytes, so the request is cut by characters, never by bytes.
constexpr qsizetype RequestChars = 127;

QString requestText(const QString& key)
{
    qsizetype length = qMin(key.size(), RequestChars);
    if (length > 0 && length < key.size() && key.at(length - 1).isHighSurrogate())
        --length;
    return key.left(length);
}

QString lookUp(SuiteLibs& libs, const QString& requestKey, const QString& fallback, const QString& source)
{
    try {
        const QByteArray request = libs.codePage().encode(requestText(requestKey));
        char text[profile::BufferSize] = {};
        char text2[profile::BufferSize] = {};
        if (zks_lang_getmsgA(libs, request.constData(), text, profile::BufferSize, text2, profile::BufferSize) < 0)
            return fallback;
        return TRIMCDATA(libs, libs.codePage().fromBuffer(text, profile::BufferSize));
    } catch (const ZksError& e) {
        libs.log().write(1, source, e.description());
    } catch (const std::exception& e) {
        libs.log().write(1, source, QString::fromUtf8(e.what()));
    }
    return fallback;
}

} // namespace

QString GetLangMsg(SuiteLibs& libs, const QString& key, const QString& defaultText)
{
    return lookUp(libs, QStringLiteral("zks_11004.") + key, defaultText.isEmpty() ? key : defaultText,
                  QStringLiteral("zkslang-GetLangMsg"));
}

QString GetLangMsg2(SuiteLibs& libs, const QString& key, const QString& defaultText)
{
    return lookUp(libs, key, defaultText.isEmpty() ? key : defaultText, QStringLiteral("zkslang-GetLangMsg2"));
}

} // namespace zks
