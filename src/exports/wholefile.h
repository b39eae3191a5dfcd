#pragma once

#include <QByteArray>
#include <QString>

namespace zks {

/// Writes a file whole or not at all, so that a failed export never leaves half a file behind;
/// false with the reason when it cannot be written.
bool writeWholeFile(const QString& path, const QByteArray& bytes, QString* error);

} // namespace zks
