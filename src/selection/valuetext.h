#pragma once

#include <QString>
#include <QVariant>

namespace zks {

class SuiteLibs;

/// The value as text with every NUL, tab, line feed, carriage return and blank removed, inner
/// ones included ("A B" gives "AB"). A null value gives the empty text.
QString gTrimDataPro(const SuiteLibs& libs, const QVariant& value);

/// The value as text written as the code-page codes of its characters, each followed by "|"
/// of the context ("AB" gives "65|66|"); a double-byte character gives its two bytes as one signed 16-bit number.
QString GetShowString(const SuiteLibs& libs, const QVariant& value);

} // namespace zks
