/*
 * Tests character by character whether a name has the form of a plain SQL identifier.
 */
#include "catalogue/sqlidentifier.h"

namespace zks {
namespace {

bool isAsciiLetter(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

} // namespace

bool isPlainIdentifier(const QString& name)
{
    if (name.isEmpty())
        return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        const bool digit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
        // A digit is refused in first place only: "a1" passes, "1a" does not. Blanks, quotes and
        // dots fail anywhere.
        if (!isAsciiLetter(c) && c != QLatin1Char('_') && !(digit && i > 0))
            return false;
    }
    return true;
}

} // namespace zks
