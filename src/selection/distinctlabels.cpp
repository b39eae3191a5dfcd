#include "selection/distinctlabels.h"

#include <QSet>

namespace zks {
namespace {

bool isSpecialEntry(const QList<ValueInfo>& values, qsizetype i, LabelSuffix suffix)
{
    const ValueInfo& v = values.at(i);
    // The catch-all of a coded field comes last; a lookup row may be named like it.
    if (suffix == LabelSuffix::Code)
        return v.ListedKeys.has_value() || (i == values.size() - 1 && v.Id == 0 && v.Text == otherValueText());
    // A stored text that reads "------" carries its stored form; the blank entry and NULL of a number do not.
    return v.Text == blankValueText() && v.Stored.isEmpty() && !v.storedAsBytes();
}

QString hexEscape(const char* prefix, uint code, int digits)
{
    return QLatin1String(prefix) + QString::number(code, 16).toUpper().rightJustified(digits, QLatin1Char('0'));
}

QString escapedBytes(const QByteArray& bytes)
{
    QString out;
    qsizetype i = 0;
    while (i < bytes.size()) {
        // Runs of ASCII as they stand, every other byte as \xNN.
        qsizetype end = i;
        while (end < bytes.size() && bytes.at(end) != '\0' && static_cast<unsigned char>(bytes.at(end)) < 0x80)
            ++end;
        if (end > i) {
            out += QString::fromLatin1(bytes.mid(i, end - i));
            i = end;
            continue;
        }
        out += hexEscape("\\x", static_cast<unsigned char>(bytes.at(i)), 2);
        ++i;
    }
    return out;
}

/// Characters that show as nothing, or as another character does: spaces other than the space,
/// zero-width and other format characters, noncharacters, and combining marks of a text that is not
/// composed (NFC), which look like the composed character.
bool showsAsAnother(char32_t c, bool composed)
{
    if (c == U' ')
        return false;
    if (QChar::isSpace(c) || (c >= 0x7F && c <= 0x9F) || QChar::isNonCharacter(c) ||
        QChar::category(c) == QChar::Other_Format)
        return true;
    if (composed)
        return false;
    const QChar::Category category = QChar::category(c);
    return category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining ||
           category == QChar::Mark_Enclosing;
}

} // namespace

QString visibleStoredForm(const ValueInfo& value)
{
    if (value.StoredBlob)
        return QStringLiteral("x'") + QString::fromLatin1(value.StoredBytes.toHex()).toUpper() + QLatin1Char('\'');
    if (!value.StoredBytes.isEmpty())
        return escapedBytes(value.StoredBytes);
    const QString& stored = value.Stored.isEmpty() ? value.Text : value.Stored;
    const bool composed = stored.normalized(QString::NormalizationForm_C) == stored;
    QString out;
    for (const char32_t c : stored.toUcs4()) {
        switch (c) {
        case U'\t':
            out += QStringLiteral("\\t");
            break;
        case U'\n':
            out += QStringLiteral("\\n");
            break;
        case U'\r':
            out += QStringLiteral("\\r");
            break;
        default:
            if (c < 0x20)
                out += hexEscape("\\x", c, 2);
            else if (showsAsAnother(c, composed))
                out += c > 0xFFFF ? hexEscape("\\U", c, 8) : hexEscape("\\u", c, 4);
            else
                out += QString::fromUcs4(&c, 1);
        }
    }
    return out;
}

QString labelText(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const char32_t c : text.toUcs4()) {
        if (c == 0xFEFF)
            continue;
        if (QChar::isNonCharacter(c))
            out += QChar(QChar::ReplacementCharacter);
        else
            out += QString::fromUcs4(&c, 1);
    }
    return out;
}

QString lookAlikeKey(const QString& text)
{
    QString key;
    bool blank = false;
    for (const char32_t c : text.normalized(QString::NormalizationForm_C).toUcs4()) {
        if (QChar::category(c) == QChar::Other_Format)
            continue;
        if (c == 0 || QChar::isSpace(c)) {
            blank = !key.isEmpty();
            continue;
        }
        if (blank)
            key += QLatin1Char(' ');
        blank = false;
        key += QString::fromUcs4(&c, 1);
    }
    return key;
}

void giveDistinctLabels(QList<ValueInfo>& values, LabelSuffix suffix)
{
    QSet<QString> shown;
    for (qsizetype i = 0; i < values.size(); ++i)
        if (isSpecialEntry(values, i, suffix))
            shown.insert(lookAlikeKey(values.at(i).Text));
    // A stored text "_Other" must not pass for a catch-all, which the report leaves out where it counts nothing.
    if (suffix == LabelSuffix::Stored)
        shown.insert(lookAlikeKey(otherValueText()));
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (isSpecialEntry(values, i, suffix))
            continue;
        ValueInfo& v = values[i];
        if (shown.contains(lookAlikeKey(v.Text))) {
            const QString base =
                v.Text +
                (suffix == LabelSuffix::Code
                     ? QStringLiteral(" [") + (v.Stored.isEmpty() ? QString::number(v.Id) : v.Stored) + QLatin1Char(']')
                     : QStringLiteral(" \"") + visibleStoredForm(v) + QLatin1Char('"'));
            // Two values whose stored forms also look alike (undecodable bytes) are numbered on.
            v.Text = base;
            for (int n = 2; shown.contains(lookAlikeKey(v.Text)); ++n)
                v.Text = base + QStringLiteral(" #") + QString::number(n);
        }
        shown.insert(lookAlikeKey(v.Text));
    }
}

} // namespace zks
