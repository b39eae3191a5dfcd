#pragma once

#include "platform/result.h"
#include "web/webtexts.h"
#include "web/webtypes.h"

#include <QStringList>

#include <optional>

namespace zks::web {

/// What the pages read from the suite: the saved views, the fields that can be grouped by, counts, the
/// samples of a cell and the files zks_export writes. The server's own source counts on the suite root;
/// tests give one of their own. Calls may come from several request threads at once.
class StockSource
{
public:
    virtual ~StockSource() = default;

    /// The names of the saved views, in their stored order, or why the views file cannot be read.
    virtual Result<QStringList> views() = 0;
    /// The pickers' names of the fields that can be grouped by, in the pickers' order.
    virtual QStringList fields() = 0;
    /// Counts a query (a view or a pair with options).
    virtual Result<CountTable> count(const CountQuery& query) = 0;
    /// A file of a query in one of the formats ExportFormats::runDownloads() offers, the same bytes as zks_export
    /// writes.
    virtual Result<Download> download(const CountQuery& query, const QString& format) = 0;
    /// One page of the samples of a cell ("GROUP" or "GROUP,VALUE"), sorted by a column ("2", "-2" descending;
    /// empty: the list's own order).
    virtual Result<SamplePage> samples(const CountQuery& query, const QString& cell, const PagePlace& place,
                                       const QString& sort, WebLanguage language) = 0;
    /// The sample list of a cell in one of the formats ExportFormats::cellDownloads() offers: a table, or a pick
    /// list to print whose words are in the page's language.
    virtual Result<Download> sampleDownload(const CountQuery& query, const QString& cell, const QString& format,
                                            WebLanguage language) = 0;
    /// The trend of a query over its snapshots; a source without snapshots has none.
    virtual Result<TrendChart> trend(const CountQuery& query)
    {
        return fail(query.view, QStringLiteral("has no snapshots here"));
    }
};

/// Why the stock cannot be read at the moment, whatever was asked: the server answers 503 for these, and a later
/// request tries again.
enum class Unavailable {
    Slow,   ///< a statement ran past the statement timeout and was cancelled (the detail: the seconds)
    Down,   ///< the database cannot be reached
    Busy,   ///< too many requests wait for the database already
    Failed, ///< the database answered a statement of a sound query with an error (the detail: its words)
};

/// A failure for one of those reasons.
Failure unavailable(Unavailable reason, const QString& detail = {});
/// The reason of a failure made by unavailable(); none for a failure of the query itself.
std::optional<Unavailable> unavailableReason(const Failure& failure);
/// The detail given to unavailable().
QString unavailableDetail(const Failure& failure);

/// A failure of the server's own rather than of the query or the database: a file or chart it could not make.
enum class ServerFault {
    Own,  ///< the server answers 500
    Disk, ///< its temporary folder cannot be written (missing, full): 503, a later request may find room
};

/// The cause, marked as a failure of the server's own.
Failure serverFault(ServerFault kind, const Failure& cause);
/// The kind of a failure made by serverFault(); none for any other.
std::optional<ServerFault> serverFaultOf(const Failure& failure);

} // namespace zks::web
