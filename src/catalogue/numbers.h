#pragma once

#include <QString>

#include <optional>

namespace zks {

/// A text that reads as a plain decimal number ("15", "-2.5", ".5"); nullopt for anything else.
std::optional<double> parseDecimal(const QString& text);

/// Rounds to the nearest integer, halves to the even neighbour (12.5 gives 12, 13.5 gives 14).
double roundHalfEven(double value);

/// The value rounded half to even as a 32-bit integer; nullopt when it does not fit (or is not finite).
std::optional<qint32> roundToInt32(double value);

} // namespace zks
