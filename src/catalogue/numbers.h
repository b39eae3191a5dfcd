#pragma once

#include <QString>
#include <QVariant>

#include <optional>

namespace zks {

/// A text that reads as a plain decimal number ("15", "-2.5", ".5"); nullopt for anything else.
std::optional<double> parseDecimal(const QString& text);

/// A stored number in its exact decimal form, the same whatever the engine handed over: an integer by its
/// digits ("5000000000"), any other number in its shortest exact form ("9.5", "3" for 3.0), a text that reads
/// as a number ("03", "1.6777216e+07", as a driver may give a single-precision number) as that number.
/// Nullopt for NULL, a text that is no number, a number that is not finite, and every other kind of value.
std::optional<QString> exactNumberText(const QVariant& stored);

/// Rounds to the nearest integer, halves to the even neighbour (12.5 gives 12, 13.5 gives 14).
double roundHalfEven(double value);

/// The value rounded half to even as a 32-bit integer; nullopt when it does not fit (or is not finite).
std::optional<qint32> roundToInt32(double value);

} // namespace zks
