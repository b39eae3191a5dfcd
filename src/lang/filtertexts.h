#pragma once

#include <QString>

namespace zks {

class SuiteLibs;

/// A text of the filters and views ("filter." + key) in the interface language; the fallback (UTF-8) when the
/// language file lacks it.
QString filterText(SuiteLibs& libs, const char* key, const char* fallbackUtf8);

/// A heading with the filters in words after it, or the heading alone when there are none.
QString withFilterWords(SuiteLibs& libs, const QString& heading, const QString& words);

} // namespace zks
