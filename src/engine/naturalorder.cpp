#include "engine/naturalorder.h"

namespace zks {
namespace {

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

/// The run of digits from i on, without its leading zeros; i moves past the run.
QStringView digitRun(QStringView text, qsizetype& i, qsizetype* zeros)
{
    const qsizetype start = i;
    while (i < text.size() && isDigit(text[i]))
        ++i;
    qsizetype first = start;
    while (first + 1 < i && text[first] == u'0')
        ++first;
    *zeros = first - start;
    return text.mid(first, i - first);
}

/// The character without regard to case; ASCII in place, which is most of what a list compares.
QChar folded(QChar c)
{
    if (c.unicode() < 128)
        return c >= u'A' && c <= u'Z' ? QChar(c.unicode() + (u'a' - u'A')) : c;
    return c.toCaseFolded();
}

} // namespace

int naturalCompare(QStringView a, QStringView b)
{
    qsizetype i = 0, j = 0;
    int zerosOrder = 0; // fewer leading zeros first, when nothing else tells the texts apart
    int caseOrder = 0;  // and then the exact characters
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            qsizetype za = 0, zb = 0;
            const QStringView na = digitRun(a, i, &za);
            const QStringView nb = digitRun(b, j, &zb);
            if (na.size() != nb.size())
                return na.size() < nb.size() ? -1 : 1;
            if (const int c = na.compare(nb); c != 0)
                return c;
            if (zerosOrder == 0 && za != zb)
                zerosOrder = za < zb ? -1 : 1;
            continue;
        }
        const QChar ca = folded(a[i]);
        const QChar cb = folded(b[j]);
        if (ca != cb)
            return ca < cb ? -1 : 1;
        if (caseOrder == 0 && a[i] != b[j])
            caseOrder = a[i] < b[j] ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < a.size() || j < b.size())
        return i < a.size() ? 1 : -1;
    return zerosOrder != 0 ? zerosOrder : caseOrder;
}

} // namespace zks
