#pragma once

#include <QString>

namespace zks {

/// The text for "zks_11004." + key, or the fallback: the default when not empty, else the key as passed.
QString GetLangMsg(const QString& key, const QString& defaultText);
/// The text for the full key, or the fallback: the default when not empty, else the key.
QString GetLangMsg2(const QString& key, const QString& defaultText);

} // namespace zks
