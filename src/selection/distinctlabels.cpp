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
    return v.Text == blankValueText() && v.Stored.isEmpty() && v.StoredBytes.isEmpty();
}

QString escapedBytes(const QByteArray& bytes)
{
    QString out;
    qsizetype i = 0;
    while (i < bytes.size()) {
        // Runs of valid UTF-8 as they stand, every other byte as \xNN.
        qsizetype end = i;
        while (end < bytes.size() && bytes.at(end) != '\0' && static_cast<unsigned char>(bytes.at(end)) < 0x80)
            ++end;
        if (end > i) {
            out += QString::fromLatin1(bytes.mid(i, end - i));
            i = end;
            continue;
        }
        out +=
            QStringLiteral("\\x") +
            QString::number(static_cast<unsigned char>(bytes.at(i)), 16).toUpper().rightJustified(2, QLatin1Char('0'));
        ++i;
    }
    return out;
}

} // namespace

QString visibleStoredForm(const ValueInfo& value)
{
    if (!value.StoredBytes.isEmpty())
        return escapedBytes(value.StoredBytes);
    QString out;
    for (const QChar c : value.Stored.isEmpty() ? value.Text : value.Stored) {
        switch (c.unicode()) {
        case '\t':
            out += QStringLiteral("\\t");
            break;
        case '\n':
            out += QStringLiteral("\\n");
            break;
        case '\r':
            out += QStringLiteral("\\r");
            break;
        default:
            if (c.unicode() < 0x20)
                out += QStringLiteral("\\x") +
                       QString::number(c.unicode(), 16).toUpper().rightJustified(2, QLatin1Char('0'));
            else
                out += c;
        }
    }
    return out;
}

void giveDistinctLabels(QList<ValueInfo>& values, LabelSuffix suffix)
{
    QSet<QString> shown;
    for (qsizetype i = 0; i < values.size(); ++i)
        if (isSpecialEntry(values, i, suffix))
            shown.insert(values.at(i).Text);
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (isSpecialEntry(values, i, suffix))
            continue;
        ValueInfo& v = values[i];
        if (shown.contains(v.Text)) {
            const QString base =
                v.Text +
                (suffix == LabelSuffix::Code
                     ? QStringLiteral(" [") + (v.Stored.isEmpty() ? QString::number(v.Id) : v.Stored) + QLatin1Char(']')
                     : QStringLiteral(" \"") + visibleStoredForm(v) + QLatin1Char('"'));
            // Two values whose stored forms also look alike (undecodable bytes) are numbered on.
            v.Text = base;
            for (int n = 2; shown.contains(v.Text); ++n)
                v.Text = base + QStringLiteral(" #") + QString::number(n);
        }
        shown.insert(v.Text);
    }
}

} // namespace zks
