/*
 * Turns stored values into display text and decides which list entry a typed text names. The
 * cleaning in valueShownText() serves both: matching passes typed and stored text through it
 * alike, so a difference in blanks alone does not hide an entry. namedEntry() grades each entry
 * with valueNameMatch() and keeps the strongest grade. The functions that take a QVariant convert
 * it through valueText() first, and a value without a text form is logged and ends as an empty
 * text. No state is kept between calls.
 */
#include "selection/valuetext.h"

#include "platform/suitelibs.h"
#include "platform/zkserror.h"
#include "selection/selectionstate.h"

namespace zks {
namespace {

/// The value as text; false (after logging under source) when it has no text form.
bool valueText(const SuiteLibs& libs, const QVariant& value, const QString& source, QString* text)
{
    if (value.isNull()) {
        text->clear();
        return true;
    }
    if (!value.canConvert<QString>()) {
        libs.log().write(1, source,
                         ZksError(ErrorNumber::TypeMismatch, QStringLiteral("Type mismatch")).numberAndDescription());
        text->clear();
        return false;
    }
    *text = value.toString();
    return true;
}

bool isBlank(char32_t c)
{
    return c == 0 || c == U'\t' || c == U'\n' || c == U'\r' || c == U' ' || c == 0x3000 || c == 0xA0;
}

/// Characters of scripts written without spaces between words, with their punctuation and full-width forms.
bool isCjk(char32_t c)
{
    switch (QChar::script(c)) {
    case QChar::Script_Han:
    case QChar::Script_Hiragana:
    case QChar::Script_Katakana:
    case QChar::Script_Hangul:
    case QChar::Script_Bopomofo:
        return true;
    default:
        // CJK punctuation and full-width forms belong to no single script, so they are recognised
        // by range; U+3000 is left out because isBlank() takes it first.
        return (c >= 0x3001 && c <= 0x303F) || (c >= 0xFF01 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6);
    }
}

qint16 codePageCode(const CodePage& codePage, char32_t codePoint)
{
    const QByteArray bytes = codePage.encode(QString::fromUcs4(&codePoint, 1));
    if (bytes.size() == 1)
        return static_cast<qint16>(static_cast<unsigned char>(bytes.at(0)));
    // Lead byte high, trail byte low, so a lead byte from 0x80 up turns the number negative: B0 A1
    // is 45217 and becomes -20319.
    if (bytes.size() == 2)
        return static_cast<qint16>((static_cast<unsigned char>(bytes.at(0)) << 8) |
                                   static_cast<unsigned char>(bytes.at(1)));
    return static_cast<qint16>('?'); // no single- or double-byte form in this code page
}

} // namespace

QString valueShownText(const QString& stored)
{
    const QList<uint> chars = stored.toUcs4();
    QList<char32_t> shown;
    shown.reserve(chars.size());
    bool blankRun = false;
    for (const char32_t c : chars) {
        if (isBlank(c)) {
            blankRun = !shown.isEmpty(); // blanks before the first character are dropped
            continue;
        }
        // A run's space is written only once another character follows, which drops trailing
        // blanks. shown.last() is valid here because blankRun is set only when shown holds
        // something.
        if (blankRun && !(isCjk(shown.last()) && isCjk(c)))
            shown.append(U' ');
        blankRun = false;
        shown.append(c);
    }
    return QString::fromUcs4(shown.constData(), shown.size());
}

QString gTrimDataPro(const SuiteLibs& libs, const QVariant& value)
{
    QString text;
    if (!valueText(libs, value, QStringLiteral("zks_frmstat11004-gTrimDataPro()"), &text))
        return text;
    return valueShownText(text);
}

NameMatch valueNameMatch(const ValueInfo& value, const QString& text)
{
    if (text == value.Text)
        return NameMatch::Label;
    // Without the emptiness test, an empty text would name every entry that has no stored text.
    if (!value.Stored.isEmpty() && text == value.Stored)
        return NameMatch::Stored;
    const QString shown = valueShownText(text);
    if (!shown.isEmpty() && (shown == value.Text || shown == valueShownText(value.Stored)))
        return NameMatch::Shown;
    return NameMatch::None;
}

bool valueNamedBy(const ValueInfo& value, const QString& text)
{
    return valueNameMatch(value, text) != NameMatch::None;
}

NamedEntry namedEntry(qint32 count, const std::function<const ValueInfo*(qint32)>& at, const QString& text)
{
    // A cleaned text may fit several entries that look alike: it names none of them, since the
    // first one found would list another entry's samples.
    NamedEntry best;
    bool ambiguous = false;
    for (qint32 i = 0; i < count; ++i) {
        const ValueInfo* value = at(i);
        if (!value)
            continue;
        const NameMatch match = valueNameMatch(*value, text);
        // Relies on NameMatch being declared from weakest to strongest. A stronger match also
        // clears a tie among weaker ones: grades Shown, Shown, Stored give index 2.
        if (match > best.match) {
            best = {i, match};
            ambiguous = false;
        } else if (match == best.match && match != NameMatch::None) {
            ambiguous = true;
        }
    }
    // A tie of labels or stored texts keeps the first entry found.
    if (ambiguous && best.match == NameMatch::Shown)
        return {};
    return best;
}

QString GetShowString(const SuiteLibs& libs, const QVariant& value)
{
    QString text;
    if (!valueText(libs, value, QStringLiteral("zks_frmstat11004-GetShowString()"), &text))
        return text;
    QString result;
    // Going by code points keeps a surrogate pair together as one number.
    for (const char32_t codePoint : text.toUcs4())
        result += QString::number(codePageCode(libs.codePage(), codePoint)) + QLatin1Char('|');
    return result;
}

} // namespace zks
