#include "web/webapp.h"

#include "batch/valuelist.h"
#include "exports/exportformats.h"
#include "platform/suitelog.h"
#include "web/celllink.h"
#include "web/htmltext.h"
#include "web/stocksource.h"
#include "web/webpages.h"
#include "web/websessions.h"
#include "web/webtexts.h"
#include "web/webusers.h"

#include <QUrl>

namespace zks::web {

using namespace Qt::Literals::StringLiterals;

namespace {

const QString LogSource = u"zks_serve"_s;

// The address is one as a client sends it, percent-encoded already: what a header cannot carry (a byte outside
// printable ASCII, a space) is encoded, and nothing else, so that no part of it is encoded twice.
QByteArray locationOf(const QString& address)
{
    static const QByteArray unsafe = QByteArrayLiteral("\"<>\\^`{|}");
    QByteArray out;
    for (const char byte : address.toUtf8()) {
        const auto c = static_cast<uchar>(byte);
        if (c > 0x20 && c < 0x7f && !unsafe.contains(byte))
            out += byte;
        else
            out += '%' + QByteArray::number(c, 16).toUpper().rightJustified(2, '0');
    }
    return out;
}

WebResponse redirect(const QString& location)
{
    WebResponse r;
    r.status = 303;
    r.contentType = QByteArrayLiteral("text/plain; charset=utf-8");
    r.headers << std::pair{QByteArrayLiteral("Location"), locationOf(location)};
    return r;
}

WebResponse html(int status, QByteArray body)
{
    WebResponse r;
    r.status = status;
    r.body = std::move(body);
    return r;
}

// Only an address of this server may follow a sign-in ("/…", never "//host" or a scheme).
QString safeNext(const QString& next)
{
    // Browsers read a backslash in an address as a slash, so "/\host" would lead to another server
    // just as "//host" does.
    if (!next.startsWith(QLatin1Char('/')) || next.startsWith(u"//"_s) || next.contains(QLatin1Char('\\')))
        return u"/"_s;
    for (const QChar c : next)
        if (c.unicode() < 0x20)
            return u"/"_s;
    return next;
}

// The query of the parameters; pair= and values= are lists as zks_export's command line takes them, so that a
// quoted text may hold a comma.
Result<CountQuery> queryOf(const WebRequest& request)
{
    CountQuery q;
    if (request.hasParam(u"pair"_s)) {
        const Result<QStringList> pair = batch::parseValueList(request.param(u"pair"_s));
        if (!pair)
            return fail(u"pair"_s, pair.failure().text());
        // Anything but two fields leaves the pair open, which the pages refuse.
        if (pair->size() == 2) {
            q.first = pair->at(0).trimmed();
            q.second = pair->at(1).trimmed();
        }
    } else {
        q.first = request.param(u"first"_s).trimmed();
        q.second = request.param(u"second"_s).trimmed();
    }
    const QString values = request.param(u"values"_s).trimmed();
    if (!values.isEmpty()) {
        const Result<QStringList> listed = batch::parseValueList(values);
        if (!listed)
            return fail(u"values"_s, listed.failure().text());
        q.values = *listed;
    }
    for (const QString& f : request.paramList(u"filter"_s))
        if (!f.trimmed().isEmpty())
            q.filters << f.trimmed();
    for (const QString& d : request.paramList(u"date"_s))
        if (!d.trimmed().isEmpty())
            q.dates << d.trimmed();
    // A page's filter form: the values ticked for one field, after the other filters so that they take its place.
    const QString field = request.param(u"filterfield"_s).trimmed();
    const QStringList ticked = request.paramList(u"filtervalue"_s);
    if (!field.isEmpty() && !ticked.isEmpty())
        q.filters << field + u"="_s + batch::valueListText(ticked);
    q.compare = request.param(u"compare"_s).trimmed();
    q.measure = request.param(u"measure"_s).trimmed();
    if (!q.measure.isEmpty() && !measureNamed(q.measure))
        return fail(u"measure"_s, u"wants stock or registered"_s);
    // Ticking none lifts the field's filter, also one a saved view holds.
    if (!field.isEmpty() && ticked.isEmpty())
        q.lifted << field;
    for (const QString& l : request.paramList(u"lift"_s))
        if (!l.trimmed().isEmpty() && !q.lifted.contains(l.trimmed()))
            q.lifted << l.trimmed();
    return q;
}

/// A failure of the stock as a page: 400 for a failure of the query itself; 503 when the database is the cause
/// (down, too slow, too busy, an error of its own) or the server's temporary folder (missing, full), which a later
/// request may not meet; 500 with its cause for a file or page the server could not make. The server's causes go to the
/// log too.
WebResponse failed(const PageFrame& frame, const WebTexts& texts, const SuiteLog* log, const Failure& failure)
{
    const std::optional<Unavailable> reason = unavailableReason(failure);
    const std::optional<ServerFault> fault = serverFaultOf(failure);
    if (!reason && !fault)
        return html(400, errorPage(frame, failure.text()));
    if (fault && log)
        log->write(1, LogSource, failure.text());
    if (fault == ServerFault::Own)
        return html(500, errorPage(frame, texts.text(frame.language, u"ServerFault"_s) + u": "_s + failure.why));
    const QString message = fault ? texts.text(frame.language, u"NoRoomForFiles"_s)
                            : *reason == Unavailable::Slow
                                ? texts.text(frame.language, u"DatabaseSlow"_s).arg(unavailableDetail(failure))
                            : *reason == Unavailable::Down ? texts.text(frame.language, u"DatabaseDown"_s)
                            : *reason == Unavailable::Failed
                                ? texts.text(frame.language, u"DatabaseFailed"_s).arg(unavailableDetail(failure))
                                : texts.text(frame.language, u"ServerBusy"_s);
    WebResponse r = html(503, errorPage(frame, message));
    r.headers << std::pair{QByteArrayLiteral("Retry-After"), QByteArrayLiteral("10")};
    return r;
}

bool offers(const QList<const ExportFormat*>& formats, const QString& name)
{
    return std::any_of(formats.begin(), formats.end(), [&](const ExportFormat* f) { return f->name == name; });
}

WebResponse file(const Download& download)
{
    WebResponse r;
    r.contentType = download.contentType;
    r.body = download.bytes;
    r.headers << std::pair{QByteArrayLiteral("Content-Disposition"), attachmentDisposition(download.fileName)};
    return r;
}

} // namespace

// Parts is copied, but it holds references and pointers: the source, users, texts, sessions,
// throttle and log must outlive this object. This is also why const methods can open sessions and
// count failures.
WebApp::WebApp(Parts parts) : m_parts(parts) {}

WebResponse WebApp::handle(const WebRequest& request) const
{
    WebResponse r = route(request);
    // Pages carry no script and load only their own stylesheet; nothing is cached or framed elsewhere. The
    // address of a page goes to no other site; forms sent to this one carry their Origin, which sign-in checks
    // (with no referrer at all, browsers send "Origin: null").
    r.headers << std::pair{QByteArrayLiteral("Content-Security-Policy"),
                           QByteArrayLiteral("default-src 'none'; style-src 'self'; img-src 'self' data:; "
                                             "form-action 'self'; frame-ancestors 'none'; base-uri 'none'")}
              << std::pair{QByteArrayLiteral("X-Content-Type-Options"), QByteArrayLiteral("nosniff")}
              << std::pair{QByteArrayLiteral("Referrer-Policy"), QByteArrayLiteral("same-origin")}
              << std::pair{QByteArrayLiteral("Cache-Control"), QByteArrayLiteral("no-store")};
    return r;
}

QString WebApp::sessionToken(const WebRequest& request) const
{
    const QString name = QString::fromLatin1(cookieName());
    for (const QString& part : request.cookieHeader.split(QLatin1Char(';'))) {
        const QString trimmed = part.trimmed();
        // The "=" is part of the comparison so that a cookie whose name merely begins with ours
        // does not match. Without a match the token is empty, which no open session has.
        if (trimmed.startsWith(name + QLatin1Char('=')))
            return trimmed.mid(name.size() + 1);
    }
    return {};
}

WebResponse WebApp::route(const WebRequest& request) const
{
    const PageFrame anonymous{&m_parts.texts, m_parts.texts.languageFor(request.acceptLanguage), {}};
    if (request.path == u"/style.css"_s) {
        WebResponse r;
        r.contentType = QByteArrayLiteral("text/css; charset=utf-8");
        r.body = styleSheet();
        return r;
    }
    if (request.path == u"/login"_s) {
        if (request.method == u"POST"_s)
            return signIn(request);
        return html(200, loginPage(anonymous, {}, safeNext(request.param(u"next"_s))));
    }
    if (request.path == u"/logout"_s && request.method == u"POST"_s)
        return signOut(request);

    const QString token = sessionToken(request);
    std::optional<WebSessions::Session> session = m_parts.sessions.find(token);
    if (session && m_parts.users.stamp(session->user) != session->stamp) {
        // Removed, or given a new password since: the session ends here, whoever changed the file.
        m_parts.sessions.close(token);
        if (m_parts.log)
            m_parts.log->write(1, LogSource,
                               u"session of %1 ended: no longer a user with that password"_s.arg(session->user));
        session.reset();
    }
    const std::optional<QString> user = session ? std::optional<QString>(session->user) : std::nullopt;
    if (!user) {
        if (request.method == u"GET"_s && !request.hasParam(u"format"_s) && !request.path.contains(QLatin1Char('.'))) {
            // The address as the client sent it, encoded once more as the value of next=.
            const QString next = request.target.isEmpty()
                                     ? QString::fromLatin1(QUrl::toPercentEncoding(request.path, "/"))
                                     : request.target;
            return redirect(u"/login?next="_s + urlPart(next));
        }
        WebResponse r = html(401, errorPage(anonymous, m_parts.texts.text(anonymous.language, u"NotSignedIn"_s)));
        return r;
    }
    if (request.method != u"GET"_s)
        return html(405, errorPage(anonymous, u"405"_s));
    return signedIn(request, *user);
}

WebResponse WebApp::forbidden(const WebRequest& request) const
{
    const PageFrame frame{&m_parts.texts, m_parts.texts.languageFor(request.acceptLanguage), {}};
    if (m_parts.log)
        m_parts.log->write(1, LogSource,
                           u"%1 %2 refused from %3: Origin %4, Referer %5, Host %6"_s.arg(
                               request.method, request.path, request.remoteAddress, request.origin.left(200),
                               request.referer.left(200), request.host.left(200)));
    return html(403, errorPage(frame, m_parts.texts.text(frame.language, u"NotFromThisSite"_s)));
}

WebResponse WebApp::signIn(const WebRequest& request) const
{
    if (!fromOwnPage(request, m_parts.secure, m_parts.proxies.contains(request.remoteAddress)))
        return forbidden(request);
    const PageFrame frame{&m_parts.texts, m_parts.texts.languageFor(request.acceptLanguage), {}};
    const QString next = safeNext(request.param(u"next"_s));
    const QString user = request.param(u"user"_s);
    const QString client = m_parts.proxies.clientOf(request);
    // The brake and the turn to check, per name and address; unknown names cost one check as well.
    LoginThrottle::Turn turn = m_parts.throttle.enter(user, client);
    if (!turn) {
        WebResponse r = html(429, loginPage(frame, u"TooManyAttempts"_s, next));
        r.headers << std::pair{QByteArrayLiteral("Retry-After"), QByteArray::number(qint64(turn.retryAfter().count()))};
        return r;
    }
    QByteArray stamp;
    if (!m_parts.users.verify(user, request.param(u"password"_s), &stamp)) {
        turn.failed();
        if (m_parts.log)
            m_parts.log->write(1, LogSource,
                               u"sign-in refused for %1 from %2"_s.arg(user.left(64), client) +
                                   (client != request.remoteAddress ? u" via "_s + request.remoteAddress : QString()));
        return html(401, loginPage(frame, u"SignInFailed"_s, next));
    }
    turn.succeeded();
    const QString token = m_parts.sessions.open(user, stamp);
    WebResponse r = redirect(next);
    QByteArray cookie = cookieName() + '=' + token.toLatin1() + "; Path=/; HttpOnly; SameSite=Strict";
    if (m_parts.secure)
        cookie += "; Secure";
    r.headers << std::pair{QByteArrayLiteral("Set-Cookie"), cookie};
    return r;
}

WebResponse WebApp::signOut(const WebRequest& request) const
{
    if (!fromOwnPage(request, m_parts.secure, m_parts.proxies.contains(request.remoteAddress)))
        return forbidden(request);
    m_parts.sessions.close(sessionToken(request));
    WebResponse r = redirect(u"/login"_s);
    QByteArray cookie = cookieName() + "=; Path=/; HttpOnly; SameSite=Strict; Max-Age=0";
    if (m_parts.secure)
        cookie += "; Secure";
    r.headers << std::pair{QByteArrayLiteral("Set-Cookie"), cookie};
    return r;
}

WebResponse WebApp::signedIn(const WebRequest& request, const QString& user) const
{
    const PageFrame frame{&m_parts.texts, m_parts.texts.languageFor(request.acceptLanguage), user};
    const QString format = request.param(u"format"_s);
    if (request.path == u"/"_s) {
        const Result<QStringList> views = m_parts.source.views();
        if (!views && m_parts.log)
            m_parts.log->write(1, LogSource, views.failure().text());
        return html(200, homePage(frame, views ? *views : QStringList(), m_parts.source.fields(),
                                  views ? QString() : m_parts.texts.text(frame.language, u"ViewsUnreadable"_s)));
    }

    if (request.path == u"/count"_s) {
        const Result<CountQuery> asked = queryOf(request);
        if (!asked)
            return html(400, errorPage(frame, asked.failure().text()));
        const CountQuery& query = *asked;
        if (query.first.isEmpty() || query.second.isEmpty())
            return html(400, errorPage(frame, m_parts.texts.text(frame.language, u"NeedPair"_s)));
        return countResponse(request, user, query, format, u"/count?"_s + queryString(query));
    }

    if (request.path.startsWith(u"/view/"_s)) {
        // The name is only looked up among the saved views: it never reaches a path or a statement.
        QString name = request.path.mid(6);
        QString suffix;
        const Result<QStringList> listed = m_parts.source.views();
        if (!listed)
            return html(503, errorPage(frame, m_parts.texts.text(frame.language, u"ViewsUnreadable"_s)));
        const QStringList& views = *listed;
        // The trend of a view: its own page, its chart drawn from the snapshots.
        if (!views.contains(name) && name.endsWith(u"/trend"_s) && views.contains(name.chopped(6))) {
            CountQuery query;
            query.view = name.chopped(6);
            const Result<TrendChart> trend = m_parts.source.trend(query);
            if (!trend)
                return failed(frame, m_parts.texts, m_parts.log, trend.failure());
            return html(200, trendPage(frame, *trend, query.view));
        }
        if (!views.contains(name)) {
            for (const ExportFormat* known : ExportFormats::standard().runDownloads()) {
                const QString dotted = u"."_s + known->name;
                if (name.endsWith(dotted) && views.contains(name.chopped(dotted.size()))) {
                    suffix = known->name;
                    name.chop(dotted.size());
                }
            }
        }
        if (!views.contains(name))
            return html(404, errorPage(frame, m_parts.texts.text(frame.language, u"NoSuchView"_s)));
        // The view's filters as its page's forms change them: the address's filters take the place of the view's.
        const Result<CountQuery> asked = queryOf(request);
        if (!asked)
            return html(400, errorPage(frame, asked.failure().text()));
        CountQuery query;
        query.view = name;
        query.compare = request.param(u"compare"_s).trimmed();
        query.filters = asked->filters;
        query.dates = asked->dates;
        query.lifted = asked->lifted;
        const QString changes = queryChanges(query);
        return countResponse(request, user, query, suffix,
                             u"/view/"_s + urlPart(name) + (changes.isEmpty() ? QString() : u"?"_s + changes));
    }

    if (request.path == u"/cell"_s) {
        Result<CountQuery> asked = queryOf(request);
        if (!asked)
            return html(400, errorPage(frame, asked.failure().text()));
        CountQuery& query = *asked;
        query.view = request.param(u"view"_s);
        if ((query.view.isEmpty() && (query.first.isEmpty() || query.second.isEmpty())) || !namesCell(request))
            return html(400, errorPage(frame, m_parts.texts.text(frame.language, u"NeedCell"_s)));
        const QString base = cellQueryBase(query);
        const Result<NamedCellText> named = cellOf(request, base, [&] { return m_parts.source.count(query); });
        if (!named)
            return failed(frame, m_parts.texts, m_parts.log, named.failure());
        const QString& cell = named->cell;
        if (!format.isEmpty()) {
            if (!offers(ExportFormats::standard().cellDownloads(), format))
                return html(400, errorPage(frame, m_parts.texts.text(frame.language, u"BadFormat"_s)));
            const Result<Download> d = m_parts.source.sampleDownload(query, cell, format, frame.language);
            if (!d)
                return failed(frame, m_parts.texts, m_parts.log, d.failure());
            return file(*d);
        }
        const QString sort = request.param(u"sort"_s);
        const Result<SamplePage> samples =
            m_parts.source.samples(query, cell, pagePlaceOf(request), sort, frame.language);
        if (!samples)
            return failed(frame, m_parts.texts, m_parts.log, samples.failure());
        return html(200, cellPage(frame, *samples, u"/cell?"_s + base + u"&"_s + named->linkPart, sort));
    }
    return html(404, errorPage(frame, m_parts.texts.text(frame.language, u"NotFound"_s)));
}

WebResponse WebApp::countResponse(const WebRequest& request, const QString& user, const CountQuery& query,
                                  const QString& format, const QString& self) const
{
    const PageFrame frame{&m_parts.texts, m_parts.texts.languageFor(request.acceptLanguage), user};
    if (!format.isEmpty()) {
        if (!offers(ExportFormats::standard().runDownloads(), format))
            return html(400, errorPage(frame, m_parts.texts.text(frame.language, u"BadFormat"_s)));
        const Result<Download> d = m_parts.source.download(query, format);
        if (!d)
            return failed(frame, m_parts.texts, m_parts.log, d.failure());
        return file(*d);
    }
    const Result<CountTable> table = m_parts.source.count(query);
    if (!table)
        return failed(frame, m_parts.texts, m_parts.log, table.failure());
    // The page says that its chart is missing; why goes to the log.
    if (!table->chartProblem.isEmpty() && m_parts.log)
        m_parts.log->write(1, LogSource, u"the chart of %1: %2"_s.arg(self.left(200), table->chartProblem));
    return html(200, countPage(frame, *table, query, self));
}

} // namespace zks::web
