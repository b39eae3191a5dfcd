/*
 * Turns a cell of a counted table into part of an address and reads it back from a request.
 * cellLinkPart() writes the texts, or places with a digest when the texts are long; cellOf()
 * reverses this and calls `count` only for the places form. Both must be given the same `base`, or
 * the digests differ and an unchanged table is refused. pagePlaceOf() reads the page of samples on
 * its own.
 */
#include "web/celllink.h"

#include "batch/valuelist.h"
#include "web/htmltext.h"

#include <QCryptographicHash>

#include <algorithm>

namespace zks::web {

using namespace Qt::Literals::StringLiterals;

namespace {

QString digestOf(const QString& base, const QString& group, const std::optional<QString>& value)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // The length before each part keeps their borders apart: "ab", "c" goes in as 2:ab1:c, but
    // "a", "bc" as 1:a2:bc.
    for (const QString& part : {base, group, value.value_or(QString())}) {
        const QByteArray bytes = part.toUtf8();
        hash.addData(QByteArray::number(bytes.size()) + ':' + bytes);
    }
    // A missing value was hashed as an empty text, so this letter tells the whole group from the
    // cell whose value is empty.
    hash.addData(value ? QByteArrayView("v") : QByteArrayView("g"));
    return QString::fromLatin1(hash.result().toHex().left(16));
}

QString textsPart(const QString& group, const std::optional<QString>& value)
{
    QString part = u"group="_s + urlPart(group);
    if (value)
        part += u"&value="_s + urlPart(*value);
    return part;
}

std::optional<qsizetype> placeOf(const QString& text)
{
    bool ok = false;
    const qsizetype n = text.toLongLong(&ok);
    return ok && n >= 0 ? std::optional(n) : std::nullopt;
}

} // namespace

QString cellLinkPart(const QString& base, const CountTable& table, qsizetype g, std::optional<qsizetype> v)
{
    const QString group = table.groups.value(g);
    const std::optional<QString> value = v ? std::optional(table.values.value(*v)) : std::nullopt;
    const QString part = textsPart(group, value);
    // Percent-encoded text is ASCII, so size() counts bytes: a group of 113 characters of three
    // UTF-8 bytes each still fits (6 + 113 * 9 = 1023).
    if (part.size() <= LongCellTextBytes)
        return part;
    QString places = u"gi="_s + QString::number(g);
    if (v)
        places += u"&vi="_s + QString::number(*v);
    return places + u"&key="_s + digestOf(base, group, value);
}

bool namesCell(const WebRequest& request)
{
    return !request.param(u"group"_s).isEmpty() || request.hasParam(u"gi"_s) || !request.param(u"cell"_s).isEmpty();
}

Result<NamedCellText> cellOf(const WebRequest& request, const QString& base,
                             const std::function<Result<CountTable>()>& count)
{
    if (request.hasParam(u"group"_s)) {
        const QString group = request.param(u"group"_s);
        const std::optional<QString> value =
            request.hasParam(u"value"_s) ? std::optional(request.param(u"value"_s)) : std::nullopt;
        QStringList texts{group};
        if (value)
            texts << *value;
        return NamedCellText{batch::quotedValueList(texts), textsPart(group, value)};
    }
    if (request.hasParam(u"gi"_s)) {
        const std::optional<qsizetype> g = placeOf(request.param(u"gi"_s));
        // Here -1 means that vi= is absent, the whole group; a vi=-1 sent in the request fails in
        // placeOf() and is refused.
        const std::optional<qsizetype> v =
            request.hasParam(u"vi"_s) ? placeOf(request.param(u"vi"_s)) : std::optional<qsizetype>(-1);
        if (!g || !v)
            return fail(u"gi, vi"_s, u"want the places of a group and a value in the table"_s);
        const Result<CountTable> table = count();
        if (!table)
            return table.failure();
        const bool whole = *v < 0;
        if (*g >= table->groups.size() || (!whole && *v >= table->values.size()))
            return fail(u"gi, vi"_s, u"the table has no such cell (any more): count again"_s);
        const QString group = table->groups.at(*g);
        const std::optional<QString> value = whole ? std::nullopt : std::optional(table->values.at(*v));
        // After a recount the places may be in range yet hold other texts, which only the digest
        // shows.
        if (request.param(u"key"_s) != digestOf(base, group, value))
            return fail(u"key"_s, u"the table has changed since this link was made: count again"_s);
        QStringList texts{group};
        if (value)
            texts << *value;
        return NamedCellText{batch::quotedValueList(texts),
                             cellLinkPart(base, *table, *g, whole ? std::nullopt : std::optional(*v))};
    }
    const QString cell = request.param(u"cell"_s);
    return NamedCellText{cell, u"cell="_s + urlPart(cell)};
}

PagePlace pagePlaceOf(const WebRequest& request)
{
    const auto id = [&request](const QString& name) -> std::optional<qint64> {
        const QString text = request.param(name);
        // Eighteen digits stay below the qint64 maximum of about 9.2e18, so the conversion cannot
        // overflow; signs and spaces fail the digit test.
        if (text.isEmpty() || text.size() > 18 ||
            !std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
            return std::nullopt;
        return text.toLongLong();
    };
    PagePlace place;
    bool ok = false;
    const int page = request.param(u"page"_s).toInt(&ok);
    // Counted from 0 inside: page=3 gives 2, and a missing, zero or negative number gives the
    // first page.
    place.page = ok && page > 1 ? page - 1 : 0;
    place.after = id(u"after"_s);
    place.before = place.after ? std::nullopt : id(u"before"_s);
    return place;
}

} // namespace zks::web
