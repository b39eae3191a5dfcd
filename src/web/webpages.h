#pragma once

#include "web/webtexts.h"
#include "web/webtypes.h"

#include <QString>
#include <QStringList>

namespace zks::web {

/// What every page shows around its content.
struct PageFrame
{
    const WebTexts* texts = nullptr;
    WebLanguage language = WebLanguage::Chinese;
    QString user; ///< signed-in user; empty on the sign-in page
};

/// The one stylesheet of the pages (served as /style.css: no inline style or script anywhere).
QByteArray styleSheet();

/// The sign-in form; error is a text key of the failure to show, or empty.
QByteArray loginPage(const PageFrame& frame, const QString& errorKey, const QString& next);

/// The saved views and a form to count any pair of the listed fields; a notice instead of the views when they cannot be
/// read.
QByteArray homePage(const PageFrame& frame, const QStringList& views, const QStringList& fields,
                    const QString& viewsNotice = {});

/// A counted table: filters in words, the cross table with totals and shares, the chart, download links.
/// `self` is the address of this page without a format (the downloads and cells are built from it).
QByteArray countPage(const PageFrame& frame, const CountTable& table, const CountQuery& query, const QString& self);

/// The trend of a saved view: its line chart over the snapshot days, a link back to the view.
QByteArray trendPage(const PageFrame& frame, const TrendChart& trend, const QString& viewName);

/// One page of a cell's samples with sort links, paging and the pick-list download.
QByteArray cellPage(const PageFrame& frame, const SamplePage& samples, const QString& self, const QString& sort);

/// A short page for a failure (the status line says what kind).
QByteArray errorPage(const PageFrame& frame, const QString& message);

/// The query part ("pair=…&values=…") that names a count query, for links to its cells and downloads.
QString queryString(const CountQuery& query);

/// The part of it that names what the address changes of a query or a view: the filters it adds, changes or lifts,
/// the measure and the snapshot compared with ("filter=…&date=…&lift=…&measure=…&compare=…"); empty when none.
QString queryChanges(const CountQuery& query);

/// The query part that names the counted table of a cell link: the view ("view=…") or the query's own.
QString cellQueryBase(const CountQuery& query);

} // namespace zks::web
