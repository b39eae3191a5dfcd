#pragma once

#include <QString>

namespace zks {

/// True for a plain SQL identifier: a letter or underscore, then letters, digits or underscores
/// (ASCII only). Names that come from settings are placed into statements only when they pass.
bool isPlainIdentifier(const QString& name);

} // namespace zks
