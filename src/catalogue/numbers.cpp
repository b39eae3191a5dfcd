/*
 * Reads decimal text and rounds numbers half to even, answering nullopt for input that does not
 * read or fit.
 */
#include "catalogue/numbers.h"

#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace zks {

std::optional<double> parseDecimal(const QString& text)
{
    static const QRegularExpression decimal(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)$"));
    if (!decimal.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

double roundHalfEven(double value)
{
    // Done by hand so that the result does not depend on the floating-point rounding mode.
    const double below = std::floor(value);
    const double fraction = value - below;
    if (fraction > 0.5)
        return below + 1.0;
    if (fraction < 0.5)
        return below;
    // For -2.5 below is -3, which is odd, so the result is -2.
    return std::fmod(below, 2.0) == 0.0 ? below : below + 1.0;
}

std::optional<qint32> roundToInt32(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    const double rounded = roundHalfEven(value);
    // Tested after rounding: 2147483647.4 still fits, 2147483647.5 becomes 2147483648 and does
    // not. Converting a value out of range would be undefined behaviour.
    if (rounded < static_cast<double>(std::numeric_limits<qint32>::min()) ||
        rounded > static_cast<double>(std::numeric_limits<qint32>::max()))
        return std::nullopt;
    return static_cast<qint32>(rounded);
}

} // namespace zks
