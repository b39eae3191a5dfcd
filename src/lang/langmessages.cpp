/*
 * Fetches interface texts by key through the suite's language library. The public functions share
 * one lookup that encodes the key in the suite's code page, calls the library with fixed buffers
 * and decodes the answer. An exception on the way is logged under the caller's source name and
 * comes back as no text, which GetLangMsg and GetLangMsg2 turn into their fallback.
 */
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
    // A cut between the halves of a surrogate pair would leave a lone half, so the pair is dropped
    // whole: with its high half at index 126, only 126 units remain.
    if (length > 0 && length < key.size() && key.at(length - 1).isHighSurrogate())
        --length;
    return key.left(length);
}

std::optional<QString> find(SuiteLibs& libs, const QString& requestKey, const QString& source)
{
    try {
        const QByteArray request = libs.codePage().encode(requestText(requestKey));
        char text[profile::BufferSize] = {};
        char text2[profile::BufferSize] = {};
        // A negative result gives nullopt without a log line, unlike the exceptions below.
        if (zks_lang_getmsgA(libs, request.constData(), text, profile::BufferSize, text2, profile::BufferSize) < 0)
            return std::nullopt;
        return TRIMCDATA(libs, libs.codePage().fromBuffer(text, profile::BufferSize));
    } catch (const ZksError& e) {
        libs.log().write(1, source, e.description());
    } catch (const std::exception& e) {
        libs.log().write(1, source, QString::fromUtf8(e.what()));
    }
    return std::nullopt;
}

QString lookUp(SuiteLibs& libs, const QString& requestKey, const QString& fallback, const QString& source)
{
    // Only a missing text is replaced; a key found with an empty text stays empty.
    return find(libs, requestKey, source).value_or(fallback);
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

std::optional<QString> FindLangMsg(SuiteLibs& libs, const QString& key)
{
    return find(libs, key, QStringLiteral("zkslang-FindLangMsg"));
}

} // namespace zks
