/*
 * Turns counted tables, sample lists, trends and messages into complete HTML documents, returned
 * as UTF-8 bytes. The page functions build a body of markup and hand it to page(), which puts the
 * head, the header with the sign-out form and the heading around it. Plain text goes through
 * htmlText() on its way into markup; values in addresses go through urlPart() first, then the
 * finished address through htmlText(). The query helpers write the conditions of a count back into
 * address form, so that links to cells, downloads and views repeat what the reader is looking at.
 * Nothing is kept between calls.
 */
#include "web/webpages.h"

#include "batch/valuelist.h"
#include "exports/exportformats.h"
#include "web/celllink.h"
#include "web/htmltext.h"

namespace zks::web {

using namespace Qt::Literals::StringLiterals;

namespace {

// The result is already escaped and goes straight into markup; escaping it again would show
// entities to the reader. Texts that still need arg(), or that become a page title, are fetched
// from frame.texts directly and escaped later. frame.texts is null by default and must be set
// before a page is built.
QString t(const PageFrame& frame, const char* key)
{
    return htmlText(frame.texts->text(frame.language, QString::fromLatin1(key)));
}

// Whatever is not English is tagged as Chinese, so a further language needs its own case here.
QString langTag(WebLanguage language)
{
    return language == WebLanguage::English ? u"en"_s : u"zh-CN"_s;
}

// The title is plain text and is escaped here, for the title element and for the heading; the body
// is markup and goes in as it is. Passing an escaped title would escape it twice, and passing
// plain text as body would let its characters act as markup.
QByteArray page(const PageFrame& frame, const QString& title, const QString& body)
{
    QString html;
    html += u"<!DOCTYPE html>\n<html lang=\""_s + langTag(frame.language) + u"\">\n<head>\n"_s;
    html += u"<meta charset=\"utf-8\">\n<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"_s;
    html += u"<title>"_s + htmlText(title) + u"</title>\n<link rel=\"stylesheet\" href=\"/style.css\">\n"_s;
    html += u"</head>\n<body>\n<header>\n<a class=\"home\" href=\"/\">"_s + t(frame, "Home") + u"</a>\n"_s;
    // An empty user means nobody is signed in, so there is nothing to sign out of. Signing out is
    // a POST form and not a link, since a link could be followed by a browser that loads pages
    // ahead.
    if (!frame.user.isEmpty()) {
        html += u"<form class=\"signout\" method=\"post\" action=\"/logout\"><span>"_s + htmlText(frame.user) +
                u"</span> <button type=\"submit\">"_s + t(frame, "SignOut") + u"</button></form>\n"_s;
    }
    html += u"</header>\n<main>\n<h1>"_s + htmlText(title) + u"</h1>\n"_s + body + u"</main>\n</body>\n</html>\n"_s;
    return html.toUtf8();
}

// Only the value is escaped. The name goes in as given, so it must be a plain field name and not
// text from a request.
QString hidden(const QString& name, const QString& value)
{
    return u"<input type=\"hidden\" name=\""_s + name + u"\" value=\""_s + htmlText(value) + u"\">"_s;
}

/// The field a "FIELD=V1,V2" filter names.
QString filterField(const QString& filter)
{
    // Cuts at the first '=' only: "A = x=y" gives "A". Text without '=' comes back whole, trimmed.
    return filter.section(QLatin1Char('='), 0, 0).trimmed();
}

/// A GET form for one field of the table: every value the field holds to tick, the page's other conditions kept in
/// hidden fields, sent back as filterfield=FIELD and one filtervalue= per ticked value to the page itself (a count
/// query's or a saved view's). Ticking none lifts the field's filter.
QString filterForm(const PageFrame& frame, const CountQuery& query, const FilterChoices& choices)
{
    // A browser replaces the query part of a GET form's action with the form's fields, so
    // conditions put in this address would be lost; they travel as the hidden fields below.
    const QString action = query.view.isEmpty() ? u"/count"_s : u"/view/"_s + urlPart(query.view);
    QString form = u"<form class=\"filter\" method=\"get\" action=\""_s + htmlText(action) + u"\">\n"_s;
    // The box starts open when some value is ticked, so that a filter in force is seen without a
    // click.
    form += u"<details"_s + (choices.ticked.isEmpty() ? QString() : u" open"_s) + u"><summary>"_s +
            t(frame, "FilterBy") + u" "_s + htmlText(choices.label) + u"</summary>\n"_s;
    // A saved view is named by the path of the action; only a plain count query has to send its
    // pair and values along.
    if (query.view.isEmpty()) {
        form += hidden(u"pair"_s, batch::valueListText({query.first, query.second}));
        if (!query.values.isEmpty())
            form += hidden(u"values"_s, batch::valueListText(query.values));
    }
    // The filter on this form's own field is left out because the ticks replace it; sending both
    // would give the field two filters. The field's entry among the lifted ones is left out below
    // for the same reason.
    for (const QString& f : query.filters)
        if (filterField(f) != choices.field)
            form += hidden(u"filter"_s, f);
    for (const QString& d : query.dates)
        form += hidden(u"date"_s, d);
    for (const QString& l : query.lifted)
        if (l != choices.field)
            form += hidden(u"lift"_s, l);
    // Browsers send nothing for an unticked box. This field is sent regardless, so the server can
    // tell "none ticked" from a request that did not come from this form.
    form += hidden(u"filterfield"_s, choices.field) + u"\n<div class=\"ticks\">\n"_s;
    // The ticked state is matched by the exact text of the value, so both lists must spell it
    // alike.
    for (const QString& value : choices.values)
        form += u"<label><input type=\"checkbox\" name=\"filtervalue\" value=\""_s + htmlText(value) + u"\""_s +
                (choices.ticked.contains(value) ? u" checked"_s : QString()) + u"> "_s + htmlText(value) +
                u"</label>\n"_s;
    form += u"</div>\n<button type=\"submit\">"_s + t(frame, "ApplyFilter") + u"</button>\n</details>\n</form>\n"_s;
    return form;
}

// One decimal, rounded: 1 of 3 gives "33.3%", and three such shares add up to 99.9, not 100.
QString percent(qint64 part, qint64 whole)
{
    // An empty whole gives 0.0% instead of a division by zero, which would print "nan" or "inf".
    if (whole <= 0)
        return u"0.0%"_s;
    return QString::number(100.0 * double(part) / double(whole), 'f', 1) + u"%"_s;
}

} // namespace

QByteArray styleSheet()
{
    // The selectors name the classes that the functions below write, so a class renamed there must
    // be renamed here too. The sticky first column has a background of its own for body, heading
    // and total rows, since the cells scrolled beneath it would show through otherwise. For the
    // chart, min-width wins over max-width in CSS: below 36em the drawing stops shrinking and its
    // box scrolls.
    return QByteArrayLiteral(
        "body{font-family:\"DejaVu Sans\",\"WenQuanYi Micro Hei\",\"Noto Sans CJK SC\",sans-serif;margin:0;"
        "color:#1a1a1a;"
        "background:#fff}\n"
        "header{display:flex;justify-content:space-between;align-items:center;padding:.5em 1em;"
        "background:#23456b;color:#fff}\n"
        "header a{color:#fff;text-decoration:none;font-weight:bold}\n"
        "header form{margin:0}\n"
        "main{padding:1em 1.5em;max-width:80em}\n"
        "h1{font-size:1.4em}\n"
        "table{border-collapse:collapse;margin:1em 0}\n"
        "th,td{border:1px solid #bbb;padding:.25em .6em}\n"
        "td.n,th.n{text-align:right;font-variant-numeric:tabular-nums}\n"
        "tr.total td,tr.total th{font-weight:bold;background:#eef2f7}\n"
        "thead th{background:#dde5ee}\n"
        "small.share{color:#555}\n"
        "form.count label{display:block;margin:.4em 0}\n"
        "form.count input[type=text]{width:30em;max-width:100%}\n"
        "form.filter{margin:.3em 0}\n"
        "form.filter summary{cursor:pointer;font-weight:bold}\n"
        ".ticks{display:flex;flex-wrap:wrap;gap:.2em 1.2em;margin:.4em 0}\n"
        ".ticks label{white-space:nowrap}\n"
        // At phone width the table scrolls in its own box with the group column kept in view, and the chart
        // keeps a width its labels can be read at.
        ".scroll{overflow-x:auto;max-width:100%}\n"
        ".scroll table.cross th:first-child{position:sticky;left:0;background:#fff;z-index:1}\n"
        ".scroll table.cross thead th:first-child{background:#dde5ee}\n"
        ".scroll table.cross tr.total th:first-child{background:#eef2f7}\n"
        ".chart{overflow-x:auto;max-width:100%}\n"
        ".chart svg{min-width:36em}\n"
        "@media (max-width:40em){main{padding:.5em}header{padding:.4em .5em}h1{font-size:1.15em}}\n"
        ".error{color:#a00000;font-weight:bold}\n"
        ".notice{color:#7a4b00;font-weight:bold}\n"
        ".filters{color:#333}\n"
        ".downloads a{margin-right:1em}\n"
        ".chart svg{max-width:100%;height:auto;border:1px solid #ddd}\n"
        "nav.pages a,nav.pages span{margin-right:.8em}\n"
        "@media print{header,nav,.downloads,form{display:none}}\n");
}

// The address to go to after signing in travels through the form in the hidden field "next", so
// that it comes back with the POST.
QByteArray loginPage(const PageFrame& frame, const QString& errorKey, const QString& next)
{
    QString body;
    // The key arrives as a QString, which t() does not take, so lookup and escaping are written
    // out.
    if (!errorKey.isEmpty())
        body += u"<p class=\"error\">"_s + htmlText(frame.texts->text(frame.language, errorKey)) + u"</p>\n"_s;
    body += u"<form method=\"post\" action=\"/login\">\n"_s;
    body += u"<input type=\"hidden\" name=\"next\" value=\""_s + htmlText(next) + u"\">\n"_s;
    body += u"<p><label>"_s + t(frame, "User") +
            u"<br><input type=\"text\" name=\"user\" autocomplete=\"username\" required></label></p>\n"_s;
    body +=
        u"<p><label>"_s + t(frame, "Password") +
        u"<br><input type=\"password\" name=\"password\" autocomplete=\"current-password\" required></label></p>\n"_s;
    body += u"<p><button type=\"submit\">"_s + t(frame, "SignIn") + u"</button></p>\n</form>\n"_s;
    // The title is handed over unescaped, because page() escapes it.
    return page(frame, frame.texts->text(frame.language, u"SignInTitle"_s), body);
}

QByteArray homePage(const PageFrame& frame, const QStringList& views, const QStringList& fields,
                    const QString& viewsNotice)
{
    QString body = u"<h2>"_s + t(frame, "Views") + u"</h2>\n"_s;
    // The notice wins over the list: when it is set, views are not shown even if some were passed.
    // It is finished text, not a text key like the error of loginPage().
    if (!viewsNotice.isEmpty()) {
        body += u"<p class=\"error\">"_s + htmlText(viewsNotice) + u"</p>\n"_s;
    } else if (views.isEmpty()) {
        body += u"<p>"_s + t(frame, "NoViews") + u"</p>\n"_s;
    } else {
        body += u"<ul class=\"views\">\n"_s;
        // The name is written twice in different forms: encoded for the path in the link, and only
        // escaped for the text that is read.
        for (const QString& view : views)
            body += u"<li><a href=\"/view/"_s + htmlText(urlPart(view)) + u"\">"_s + htmlText(view) + u"</a></li>\n"_s;
        body += u"</ul>\n"_s;
    }
    // The options carry no value attribute, so the browser sends the text of the chosen one, which
    // is the field's name. The control's name is written without escaping and must stay a literal.
    const auto picker = [&](const char* name, const char* label, int preselect) {
        QString s = u"<label>"_s + t(frame, label) + u" <select name=\""_s + QString::fromLatin1(name) + u"\">\n"_s;
        for (qsizetype i = 0; i < fields.size(); ++i)
            s += u"<option"_s + (i == preselect ? u" selected"_s : QString()) + u">"_s + htmlText(fields.at(i)) +
                 u"</option>\n"_s;
        return s + u"</select></label>\n"_s;
    };
    // This form sends the pair as first= and second=, while queryString() and filterForm() write
    // it as one pair=; /count is therefore addressed in both ways.
    body +=
        u"<h2>"_s + t(frame, "CountAnyPair") + u"</h2>\n<form class=\"count\" method=\"get\" action=\"/count\">\n"_s;
    body += picker("first", "FirstField", 0);
    // The second list starts on the second field, so that the form does not open on a field paired
    // with itself. With fewer than two fields it falls back to index 0.
    body += picker("second", "SecondField", fields.size() > 1 ? 1 : 0);
    body += u"<label>"_s + t(frame, "Values") + u" <input type=\"text\" name=\"values\"></label>\n"_s;
    body += u"<label>"_s + t(frame, "Filter") + u" <input type=\"text\" name=\"filter\"></label>\n"_s;
    body += u"<label>"_s + t(frame, "Date") + u" <input type=\"text\" name=\"date\"></label>\n"_s;
    body += u"<p><button type=\"submit\">"_s + t(frame, "Count") + u"</button></p>\n</form>\n"_s;
    return page(frame, frame.texts->text(frame.language, u"Title"_s), body);
}

// A condition that occurs several times repeats its name: two filters give "filter=…&filter=…".
// The text has no leading '?' or '&'; the caller adds the one that fits, after checking that the
// text is not empty.
QString queryChanges(const CountQuery& query)
{
    QStringList parts;
    for (const QString& f : query.filters)
        parts << u"filter="_s + urlPart(f);
    for (const QString& d : query.dates)
        parts << u"date="_s + urlPart(d);
    for (const QString& l : query.lifted)
        parts << u"lift="_s + urlPart(l);
    if (!query.measure.isEmpty())
        parts << u"measure="_s + urlPart(query.measure);
    if (!query.compare.isEmpty())
        parts << u"compare="_s + urlPart(query.compare);
    return parts.join(QLatin1Char('&'));
}

// The pair is written even when nothing else is, so the result is never empty and can directly
// follow a '?' or be followed by '&'.
QString queryString(const CountQuery& query)
{
    QStringList parts;
    parts << u"pair="_s + urlPart(batch::valueListText({query.first, query.second}));
    if (!query.values.isEmpty())
        parts << u"values="_s + urlPart(batch::valueListText(query.values));
    // Appended only when there is something, as joining an empty part would leave a trailing '&'.
    if (const QString filters = queryChanges(query); !filters.isEmpty())
        parts << filters;
    return parts.join(QLatin1Char('&'));
}

// For a view, its name stands for the pair and the values, so only the changes made to it are
// added: "view=NAME&filter=…". This text is also an input of cellLinkPart(), not just the start of
// the address.
QString cellQueryBase(const CountQuery& query)
{
    if (query.view.isEmpty())
        return queryString(query);
    const QString filters = queryChanges(query);
    return u"view="_s + urlPart(query.view) + (filters.isEmpty() ? QString() : u"&"_s + filters);
}

namespace {

/// The count then and the change of a cell of a compared table: "对比数量 4 · 变化 +3"; "" for a table compared
/// with none.
QString comparedCell(const PageFrame& frame, const CountTable& table, qsizetype g, qsizetype v)
{
    // Returning nothing here lets the table loop call this for its cells without asking whether
    // there is a comparison.
    if (table.countsThen.isEmpty())
        return {};
    // QList::value() yields an empty row or 0 outside the list, so a group or value that has no
    // earlier count is compared with 0.
    const qint64 then = table.countsThen.value(g).value(v);
    // 7 now and 4 then give "+3". A loss brings its own minus sign from the number, and no change
    // shows as a bare 0, so only a gain needs the '+' added.
    const qint64 change = table.counts.value(g).value(v) - then;
    return u"<br><small class=\"then\">"_s + t(frame, "CountThen") + u" "_s + QString::number(then) + u" · "_s +
           t(frame, "Change") + u" "_s + (change > 0 ? u"+"_s : QString()) + QString::number(change) + u"</small>"_s;
}

} // namespace

// The chart is put in as markup, so chartSvg must be a finished SVG element; the title is plain
// text that page() escapes.
QByteArray trendPage(const PageFrame& frame, const TrendChart& trend, const QString& viewName)
{
    QString body = u"<p class=\"downloads\"><a href=\""_s + htmlText(u"/view/"_s + urlPart(viewName)) + u"\">"_s +
                   htmlText(viewName) + u"</a></p>\n"_s;
    body += u"<div class=\"chart\">\n"_s + trend.chartSvg + u"\n</div>\n"_s;
    return page(frame, frame.texts->text(frame.language, u"TrendOf"_s).arg(trend.title), body);
}

// Groups are the rows and values the columns: counts holds one row per group, in the order of
// groups and values. The indexes g and v also name the cell in its link, so both lists must keep
// their order while the page is built.
QByteArray countPage(const PageFrame& frame, const CountTable& table, const CountQuery& query, const QString& self)
{
    // Computed once, as it is the same for the links of the whole table.
    const QString base = cellQueryBase(query);
    // Without a value the link names the whole group, as used by the row headings. The result is
    // already escaped for the href attribute.
    const auto cellHref = [&](qsizetype g, std::optional<qsizetype> v) {
        return htmlText(u"/cell?"_s + base + u"&"_s + cellLinkPart(base, table, g, v));
    };
    // An address that has a query, like "/count?pair=…", is continued with '&', one without with
    // '?'.
    const QString sep = self.contains(QLatin1Char('?')) ? u"&"_s : u"?"_s;
    QString body = u"<p class=\"measure\">"_s +
                   htmlText(frame.texts->text(frame.language, u"Counting"_s)
                                .arg(frame.texts->text(frame.language, table.measure == Measure::Registered
                                                                           ? u"MeasureRegistered"_s
                                                                           : u"MeasureStock"_s))) +
                   u"</p>\n"_s;
    if (!table.filtersInWords.isEmpty())
        body += u"<p class=\"filters\">"_s + htmlText(table.filtersInWords) + u"</p>\n"_s;
    // Records left out are told above the table, so that its totals are not taken for the complete
    // stock of records.
    if (table.nullDeleted > 0)
        body += u"<p class=\"notice\">"_s +
                htmlText(frame.texts->text(frame.language, u"NullDeletedLeftOut"_s).arg(table.nullDeleted)) +
                u"</p>\n"_s;
    for (const auto& [field, left] : table.unreadableDates)
        body += u"<p class=\"notice\">"_s +
                htmlText(frame.texts->text(frame.language, u"UnreadableDatesLeftOut"_s).arg(field).arg(left)) +
                u"</p>\n"_s;
    body += u"<p class=\"downloads\">"_s;
    const QString viewChanges = queryChanges(query);
    for (const ExportFormat* format : ExportFormats::standard().runDownloads()) {
        // The name of the format serves three times: as query value ("…&format=NAME"), as file
        // suffix of a view ("/view/VIEW.NAME") and, in capitals, as the text of the link.
        const QString& f = format->name;
        // A view's file is the view's name with the format's suffix, and the filters its page changed.
        const QString href = query.view.isEmpty() ? self + sep + u"format="_s + f
                                                  : u"/view/"_s + urlPart(query.view) + u"."_s + f +
                                                        (viewChanges.isEmpty() ? QString() : u"?"_s + viewChanges);
        body += u"<a href=\""_s + htmlText(href) + u"\">"_s + f.toUpper() + u"</a>"_s;
    }
    // The trend's address is built on the name of a view, so a plain count query has none to link
    // to.
    if (!query.view.isEmpty())
        body += u"<a href=\""_s + htmlText(u"/view/"_s + urlPart(query.view) + u"/trend"_s) + u"\">"_s +
                t(frame, "Trend") + u"</a>"_s;
    body += u"</p>\n"_s;
    for (const FilterChoices& choices : table.filterChoices)
        body += filterForm(frame, query, choices);
    body += u"<div class=\"scroll\">\n<table class=\"cross\">\n<thead><tr><th>"_s + htmlText(table.firstLabel) +
            u" \\ "_s + htmlText(table.secondLabel) + u"</th>"_s;
    for (const QString& v : table.values)
        body += u"<th class=\"n\">"_s + htmlText(v) + u"</th>"_s;
    // Decides on the running-total column. Heading, group rows and total row must all follow it,
    // or the cells would no longer stand under their headings.
    const bool running = !table.cumulative.isEmpty();
    body += u"<th class=\"n\">"_s + t(frame, "GroupTotal") + u"</th><th class=\"n\">"_s + t(frame, "Share") +
            u"</th>"_s + (running ? u"<th class=\"n\">"_s + t(frame, "Cumulative") + u"</th>"_s : QString()) +
            u"</tr></thead>\n<tbody>\n"_s;
    for (qsizetype g = 0; g < table.groups.size(); ++g) {
        const QString group = table.groups.at(g);
        // A total missing from the list reads as 0, and percent() then shows 0.0% for the cells of
        // the row.
        const qint64 groupTotal = table.groupTotals.value(g);
        body += u"<tr><th><a href=\""_s + cellHref(g, std::nullopt) + u"\">"_s + htmlText(group) + u"</a></th>"_s;
        for (qsizetype v = 0; v < table.values.size(); ++v) {
            const qint64 n = table.counts.value(g).value(v);
            // The share in a cell is taken of its group, the share at the end of the row of the
            // whole table. With counts 3 and 1 in a table of 10, the cells show 75.0% and 25.0%
            // and the row 40.0%.
            body += u"<td class=\"n\"><a href=\""_s + cellHref(g, v) + u"\">"_s + QString::number(n) +
                    u"</a> <small class=\"share\">"_s + percent(n, groupTotal) + u"</small>"_s +
                    comparedCell(frame, table, g, v) + u"</td>"_s;
        }
        body +=
            u"<td class=\"n\">"_s + QString::number(groupTotal) + u"</td><td class=\"n\">"_s +
            percent(groupTotal, table.total) + u"</td>"_s +
            (running ? u"<td class=\"n\">"_s + QString::number(table.cumulative.value(g)) + u"</td>"_s : QString()) +
            u"</tr>\n"_s;
    }
    body += u"<tr class=\"total\"><th>"_s + t(frame, "Total") + u"</th>"_s;
    for (qsizetype v = 0; v < table.values.size(); ++v) {
        // Column totals are summed here from the counts, a short row adding 0. The grand total is
        // not their sum but table.total as delivered.
        qint64 sum = 0;
        for (const QList<qint64>& row : table.counts)
            sum += row.value(v);
        body += u"<td class=\"n\">"_s + QString::number(sum) + u"</td>"_s;
    }
    // The share here is fixed text, the whole being its own measure. The empty cell fills the
    // running-total column, whose last group row already shows the end of the sum.
    body += u"<td class=\"n\">"_s + QString::number(table.total) + u"</td><td class=\"n\">100.0%</td>"_s +
            (running ? u"<td></td>"_s : QString()) + u"</tr>\n"_s;
    body += u"</tbody>\n</table>\n</div>\n"_s;
    // The SVG goes in unescaped, as markup. Without one, a notice takes its place and the table
    // stays usable.
    if (!table.chartSvg.isEmpty())
        body += u"<div class=\"chart\">\n"_s + table.chartSvg + u"\n</div>\n"_s;
    else
        body += u"<p class=\"notice\">"_s + t(frame, "ChartMissing") + u"</p>\n"_s;
    return page(frame, table.title, body);
}

QByteArray cellPage(const PageFrame& frame, const SamplePage& samples, const QString& self, const QString& sort)
{
    QString body =
        u"<p>"_s + htmlText(frame.texts->text(frame.language, u"SampleCount"_s).arg(samples.total)) + u"</p>\n"_s;
    body += u"<p class=\"downloads\">"_s;
    // The pick list has a worded label from t(), already escaped; the other formats show their
    // name, which is escaped here.
    for (const ExportFormat* format : ExportFormats::standard().cellDownloads())
        body += u"<a href=\""_s + htmlText(self + u"&format="_s + format->name) + u"\">"_s +
                (format->pickList ? t(frame, "PickList") : htmlText(format->name.toUpper())) + u"</a>"_s;
    body += u"</p>\n"_s;
    body += u"<table class=\"samples\">\n<thead><tr><th class=\"n\">#</th>"_s;
    for (qsizetype c = 0; c < samples.headings.size(); ++c) {
        // Columns are named by their index. A click on the column sorted as "2" asks for "-2", the
        // next click for "2" again; another column starts without the minus. These links add no
        // page number, since a place in one order means nothing in another.
        const QString key = QString::number(c);
        const QString order = sort == key ? u"-"_s + key : key;
        body += u"<th><a href=\""_s + htmlText(self + u"&sort="_s + order) + u"\">"_s +
                htmlText(samples.headings.at(c)) + u"</a></th>"_s;
    }
    body += u"</tr></thead>\n<tbody>\n"_s;
    // Widened before multiplying, so that a far page cannot overflow a narrower type. With 50 rows
    // a page, page index 2 gives 100 and its first row is numbered 101.
    const qint64 first = qint64(samples.page) * samples.pageSize;
    for (qsizetype r = 0; r < samples.rows.size(); ++r) {
        body += u"<tr><td class=\"n\">"_s + QString::number(first + r + 1) + u"</td>"_s;
        for (const QString& value : samples.rows.at(r))
            body += u"<td>"_s + htmlText(value) + u"</td>"_s;
        body += u"</tr>\n"_s;
    }
    body += u"</tbody>\n</table>\n"_s;
    // Rounds up: 101 samples at 50 a page are (101 + 49) / 50 = 3 pages, 100 samples are 2. No
    // samples give 0 pages, and a page size of 0 counts as one page instead of dividing by zero;
    // neither shows the navigation.
    const qint64 pages = samples.pageSize > 0 ? (samples.total + samples.pageSize - 1) / samples.pageSize : 1;
    if (pages > 1) {
        const QString sortPart = sort.isEmpty() ? QString() : u"&sort="_s + urlPart(sort);
        // In the list's own order a link names the sample its page follows or precedes.
        const auto keyPart = [&](const char* name, const std::optional<qint64>& key) {
            // Under a chosen sort no key is sent and the page number alone says where to go,
            // because the key marks a place in the list's own order only.
            return sort.isEmpty() && key ? u"&"_s + QLatin1String(name) + u"="_s + QString::number(*key) : QString();
        };
        body += u"<nav class=\"pages\">"_s;
        // With the index counted from 0, samples.page is already the previous page counted from 1,
        // and the next one is samples.page + 2. On index 2 of 5 pages the links go to 2 and 4
        // around "3 / 5".
        if (samples.page > 0)
            body += u"<a href=\""_s +
                    htmlText(self + sortPart + u"&page="_s + QString::number(samples.page) +
                             keyPart("before", samples.firstKey)) +
                    u"\">"_s + t(frame, "Previous") + u"</a>"_s;
        body += u"<span>"_s + QString::number(samples.page + 1) + u" / "_s + QString::number(pages) + u"</span>"_s;
        if (samples.page + 1 < pages)
            body += u"<a href=\""_s +
                    htmlText(self + sortPart + u"&page="_s + QString::number(samples.page + 2) +
                             keyPart("after", samples.lastKey)) +
                    u"\">"_s + t(frame, "Next") + u"</a>"_s;
        body += u"</nav>\n"_s;
    }
    return page(frame, samples.title, body);
}

// Takes the message as plain text and escapes it, so callers must not pass markup.
QByteArray errorPage(const PageFrame& frame, const QString& message)
{
    return page(frame, frame.texts->text(frame.language, u"Error"_s),
                u"<p class=\"error\">"_s + htmlText(message) + u"</p>\n"_s);
}

} // namespace zks::web
