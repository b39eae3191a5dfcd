#pragma once

#include "platform/result.h"
#include "web/webtypes.h"

#include <QString>

#include <functional>
#include <optional>

namespace zks::web {

class StockSource;

/// How an address names a cell of a counted table: its group and value as two parameters (group=G&value=V); when
/// their texts would make the address longer than servers and browsers take, the places of the two in the table
/// (gi=, vi=) with a digest of their texts and of the query (key=), so that the link stays short and a table that
/// has changed since is noticed instead of listing another cell. The older cell=GROUP[,VALUE] is read too.
struct CellLink
{
    /// The texts as the table shows them; no value: the whole group.
    QString group;
    std::optional<QString> value;
};

/// Texts longer than this (percent-encoded) go by their places in the table.
constexpr qsizetype LongCellTextBytes = 1024;

/// The query part after `base` ("pair=…" or "view=…") that names group g and value v (none: the group) of the table.
QString cellLinkPart(const QString& base, const CountTable& table, qsizetype g, std::optional<qsizetype> v);

/// The page of a cell's samples that the request asks for: page=N (from 1) and, from the links of the page before or
/// after, after= or before= the sample id it follows or precedes. An id that is no plain whole number of at most 18
/// digits is not taken (the page is then counted off by its number), nor a page number that is none.
PagePlace pagePlaceOf(const WebRequest& request);

/// Whether the request names a cell in any of the forms.
bool namesCell(const WebRequest& request);

/// The cell that the request names: group=/value=, gi=/vi=/key= (looked up in the table that `count` gives, a
/// changed table refused), or cell=. The answer is the text that the stock sources read (a list as
/// batch::parseValueList() takes it), and the part of the address that names it again.
struct NamedCellText
{
    QString cell;
    QString linkPart;
};
Result<NamedCellText> cellOf(const WebRequest& request, const QString& base,
                             const std::function<Result<CountTable>()>& count);

} // namespace zks::web
