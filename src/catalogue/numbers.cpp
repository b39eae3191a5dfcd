/*
 * Reads numbers from text, writes stored numbers as text and rounds to whole numbers. Input that
 * gives no usable number yields nullopt, except in roundHalfEven, which returns a plain double and
 * leaves checks to roundToInt32. The two text functions work independently of each other.
 */
#include "catalogue/numbers.h"

#include "platform/sqlliteral.h"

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

std::optional<QString> exactNumberText(const QVariant& stored)
{
    if (stored.isNull())
        return std::nullopt;
    double number = 0;
    switch (stored.typeId()) {
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Long:
    case QMetaType::LongLong:
        return QString::number(stored.toLongLong());
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        return QString::number(stored.toULongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        number = stored.toDouble();
        break;
    case QMetaType::QString: {
        const QString text = stored.toString().trimmed();
        bool ok = false;
        // Whole numbers are tried first because a double would lose digits above 2^53:
        // "9007199254740993" would end in 2.
        if (const qlonglong whole = text.toLongLong(&ok); ok)
            return QString::number(whole);
        number = text.toDouble(&ok);
        if (!ok)
            return std::nullopt;
        break;
    }
    default:
        return std::nullopt;
    }
    // The shortest decimal, without an exponent, that reads back as exactly this double.
    const std::optional<SqlNumber> exact = SqlNumber::real(number);
    return exact ? std::optional<QString>(exact->text()) : std::nullopt;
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
    // A tie: -2.5 has below = -3, which is odd, so the result is -2.
    return std::fmod(below, 2.0) == 0.0 ? below : below + 1.0;
}

std::optional<qint32> roundToInt32(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    const double rounded = roundHalfEven(value);
    // The range is tested after rounding and before the cast, which is undefined for values that
    // do not fit: 2147483647.4 passes, 2147483647.5 rounds up to 2147483648 and is refused.
    if (rounded < static_cast<double>(std::numeric_limits<qint32>::min()) ||
        rounded > static_cast<double>(std::numeric_limits<qint32>::max()))
        return std::nullopt;
    return static_cast<qint32>(rounded);
}

} // namespace zks
