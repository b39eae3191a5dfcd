#pragma once

#include <QString>

#include <optional>

namespace zks {

class SuiteLibs;

// Texts by key from the language file open in the suite context given.

/// The text for "zks_11004." + key, or the fallback: the default when not empty, else the key as passed.
QString GetLangMsg(SuiteLibs& libs, const QString& key, const QString& defaultText);
/// The text for the full key, or the fallback: the default when not empty, else the key.
QString GetLangMsg2(SuiteLibs& libs, const QString& key, const QString& defaultText);
/// The text for the full key; nullopt when the language file lacks the key (or cannot be read).
std::optional<QString> FindLangMsg(SuiteLibs& libs, const QString& key);

} // namespace zks
