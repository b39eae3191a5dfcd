#pragma once

#include "catalogue/fieldgrain.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

#include <utility>

namespace zks::web {

/// One request as the server library hands it over, reduced to what the pages need.
struct WebRequest
{
    QString method; ///< "GET" or "POST"
    QString path;   ///< decoded, without the query
    QString target; ///< the path with its query as the client sent it (for the way back after sign-in)
    QList<std::pair<QString, QString>> params; ///< query and form fields in their order, decoded
    QString cookieHeader;
    QString acceptLanguage;
    QString remoteAddress; ///< the peer of the connection
    QString forwardedFor;  ///< the X-Forwarded-For header as sent (trusted only from a configured proxy)
    QString origin;        ///< the Origin header, or empty
    QString referer;       ///< the Referer header, or empty
    QString host;          ///< the Host header, or empty

    /// The first value of a parameter, or empty.
    QString param(const QString& name) const
    {
        for (const auto& [key, value] : params)
            if (key == name)
                return value;
        return {};
    }
    /// Every value of a repeatable parameter.
    QStringList paramList(const QString& name) const
    {
        QStringList out;
        for (const auto& [key, value] : params)
            if (key == name)
                out << value;
        return out;
    }
    bool hasParam(const QString& name) const
    {
        for (const auto& entry : params)
            if (entry.first == name)
                return true;
        return false;
    }
};

/// One response: the status, its type and body, and the headers beyond those every response carries.
struct WebResponse
{
    int status = 200;
    QByteArray contentType = QByteArrayLiteral("text/html; charset=utf-8");
    QByteArray body;
    QList<std::pair<QByteArray, QByteArray>> headers;
};

/// What to count: a saved view by name, or a pair with the options of zks_export's command line.
struct CountQuery
{
    QString view;  ///< a saved view's name; the fields below are then taken from the view
    QString first; ///< the pickers' names of the two fields
    QString second;
    QStringList values;  ///< first-level values to count; empty: all
    QStringList filters; ///< "FIELD=V1,V2" as on the command line
    QStringList dates;   ///< "FIELD=FROM..TO"
    QString compare;     ///< "yyyy-MM-dd": compare with the latest snapshot on or before that day; "" for none
    QString measure;     ///< "stock" or "registered"; empty: the view's, else the stock
    QStringList lifted;  ///< fields whose filter (a saved view's) is lifted, by column or display name
};

/// What the filter form of one field of a counted table offers: every value the field holds, as the window's
/// filter picker lists them (also those the filters in force leave out of the table), and those its filter ticks.
struct FilterChoices
{
    QString field;      ///< the field as a filter names it
    QString label;      ///< its heading
    QStringList values; ///< every value the field holds, at most FilterChoiceLimit, then any ticked beyond them
    QStringList ticked; ///< the values of its filter in force; empty without one
};

/// The most values a filter form offers of one field: a field with more offers these and the ticked ones.
inline constexpr qsizetype FilterChoiceLimit = 1000;

/// A counted table, as the pages show it.
struct CountTable
{
    QString title;
    QString firstLabel;
    QString secondLabel;
    QString filtersInWords;           ///< empty without filters; a measure other than the stock is named first
    Measure measure = Measure::Stock; ///< what is counted: the stock, or every registered sample
    QList<qint64> cumulative;         ///< each group's running total in period or band order; empty unless grained
    QStringList groups;               ///< shown texts of the counted first-level values
    QStringList values;               ///< shown texts of the second-level values
    QList<QList<qint64>> counts;      ///< counts[group][value]
    QList<qint64> groupTotals;
    qint64 total = 0;
    QString chartSvg;       ///< the chart as an SVG document, in the view's kind and colours
    QString chartProblem;   ///< why there is no chart (for the log; the page only says that there is none)
    qint64 nullDeleted = 0; ///< in-stock samples left out for a NULL deleted flag
    /// In-stock samples whose date no range holds since it cannot be read as one: (field as shown, count), for
    /// each date range of the query that leaves some out.
    QList<std::pair<QString, qint64>> unreadableDates;
    QString comparedDay;                ///< the day of the snapshot compared with; "" for none
    QList<QList<qint64>> countsThen;    ///< countsThen[group][value] in that snapshot, where one is compared with
    QList<FilterChoices> filterChoices; ///< the first field's and the second's, where a value filter fits them
};

/// The trend of a view: its line chart over the snapshot days.
struct TrendChart
{
    QString title;
    QString chartSvg;
    qsizetype days = 0;
};

/// One page of a cell's samples.
struct SamplePage
{
    QString title;
    QStringList headings;
    QList<QStringList> rows;
    qint64 total = 0; ///< samples in the cell
    int page = 0;     ///< 0-based
    int pageSize = 100;
    /// In the list's own order: the sample ids of the first and the last row, which the links to the pages before
    /// and after carry, so that each is read from there rather than counted off from the first row.
    std::optional<qint64> firstKey;
    std::optional<qint64> lastKey;
};

/// Which page of a cell's samples is asked for: its number, and in the list's own order the sample id it follows or
/// precedes, as the links of the page before it give them.
struct PagePlace
{
    int page = 0; ///< 0-based; the rows are counted off from the first when no id is given
    std::optional<qint64> after;
    std::optional<qint64> before;
    /// The cell's count when a page before found it (the server's own cache, never the address): not counted again.
    std::optional<qint64> total;
};

/// A file for download: the same bytes zks_export writes.
struct Download
{
    QByteArray bytes;
    QByteArray contentType;
    QString fileName;
};

} // namespace zks::web
