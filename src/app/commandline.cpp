/*
 * Splits the window's argument text at its first two commas and reads the piece before them as a
 * 32-bit process number, with 0 for what cannot be read.
 */
#include "app/commandline.h"

#include <QLocale>

#include <cmath>
#include <limits>

namespace zks {

qint32 processNumberOf(const QString& text)
{
    bool ok = false;
    const double value = QLocale::c().toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(value))
        return 0;
    const double rounded = std::nearbyint(value); // the default rounding mode sends halves to even
    // Checked before the cast, because converting a double outside the integer's range is
    // undefined; 2147483647.4 has become 2147483647 by now and passes.
    if (rounded < std::numeric_limits<qint32>::min() || rounded > std::numeric_limits<qint32>::max())
        return 0;
    return static_cast<qint32>(rounded);
}

bool isOptionArgument(const QString& argument)
{
    // "-5" is no option, as a digit follows the minus sign, so negative process numbers get
    // through.
    return argument.size() > 1 && argument.at(0) == QLatin1Char('-') &&
           (argument.at(1) == QLatin1Char('-') || argument.at(1).isLetter());
}

CommandLine parseCommandLine(const QString& text)
{
    CommandLine out;
    const qsizetype first = text.indexOf(QLatin1Char(','));
    if (first < 0) {
        out.processNo = processNumberOf(text);
        return out;
    }
    out.processNo = processNumberOf(text.left(first));
    const qsizetype second = text.indexOf(QLatin1Char(','), first + 1);
    if (second >= 0) {
        out.firstName = text.mid(first + 1, second - first - 1);
        out.secondName = text.mid(second + 1);
    }
    return out;
}

} // namespace zks
