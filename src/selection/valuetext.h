#pragma once

#include <QString>
#include <QVariant>

namespace zks {

class SuiteLibs;

struct ValueInfo;

/// The text a stored value is shown with: blanks (space, tab, CR, LF, NUL, ideographic and no-break
/// space) trimmed from the ends, and each run of them inside made one space, or removed where it
/// stands between two CJK characters ("Healthy  control" gives "Healthy control", "血 清" gives "血清").
QString valueShownText(const QString& stored);

/// The value's shown text (valueShownText()); a null value gives the empty text.
QString gTrimDataPro(const SuiteLibs& libs, const QVariant& value);

/// True when a text a user typed names the value: its shown text, its stored text, or a text that shows the same.
bool valueNamedBy(const ValueInfo& value, const QString& text);

/// The value as text written as the code-page codes of its characters, each followed by "|"
/// of the context ("AB" gives "65|66|"); a double-byte character gives its two bytes as one signed 16-bit number.
QString GetShowString(const SuiteLibs& libs, const QVariant& value);

} // namespace zks
