/*
 * Prefixes filter keys for the language lookup and joins a heading with its filter words through a
 * translatable pattern.
 */
#include "lang/filtertexts.h"

#include "lang/langmessages.h"

namespace zks {

QString filterText(SuiteLibs& libs, const char* key, const char* fallbackUtf8)
{
    return GetLangMsg2(libs, QStringLiteral("zks_11004.filter.") + QLatin1String(key), QString::fromUtf8(fallbackUtf8));
}

QString withFilterWords(SuiteLibs& libs, const QString& heading, const QString& words)
{
    if (words.isEmpty())
        return heading;
    // Both places are filled in one arg() call, so a "%1" or "%2" inside the heading is not
    // substituted again.
    return filterText(libs, "Heading", "%1（%2）").arg(heading, words);
}

} // namespace zks
