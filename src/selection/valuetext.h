#pragma once

#include <QString>
#include <QVariant>

#include <functional>

namespace zks {

class SuiteLibs;

struct ValueInfo;

/// The text a stored value is shown with: blanks (space, tab, CR, LF, NUL, ideographic and no-break
/// space) trimmed from the ends, and each run of them inside made one space, or removed where it
/// stands between two CJK characters ("Healthy  control" gives "Healthy control", "血 清" gives "血清").
QString valueShownText(const QString& stored);

/// The value's shown text (valueShownText()); a null value gives the empty text.
QString gTrimDataPro(const SuiteLibs& libs, const QVariant& value);

/// How a text a user typed names a value, from the weakest to the strongest.
enum class NameMatch {
    None,
    Shown,  ///< it shows as the value does, once cleaned
    Stored, ///< the value's stored text
    Label,  ///< the value's label in its list, which no other entry of the list has
};

/// How the text names the value.
NameMatch valueNameMatch(const ValueInfo& value, const QString& text);

/// True when a text a user typed names the value: its shown text, its stored text, or a text that shows the same.
bool valueNamedBy(const ValueInfo& value, const QString& text);

/// The entry of a list that a text a user typed names, and how: the one whose label it is, else the one
/// whose stored text it is, else the only one that shows as it does (none when several do). `at` gives
/// the entry at a position, or null for one that cannot be named.
struct NamedEntry
{
    qint32 index = -1;
    NameMatch match = NameMatch::None;
};
NamedEntry namedEntry(qint32 count, const std::function<const ValueInfo*(qint32)>& at, const QString& text);

/// The value as text written as the code-page codes of its characters, each followed by "|"
/// of the context ("AB" gives "65|66|"); a double-byte character gives its two bytes as one signed 16-bit number.
QString GetShowString(const SuiteLibs& libs, const QVariant& value);

} // namespace zks
