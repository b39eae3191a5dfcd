// The web view's routes over a stock source of the test's own: who may see what, and what a page shows.
#include "platform/suitelibs.h"
#include "web/cachedsource.h"
#include "web/htmltext.h"
#include "web/stocksource.h"
#include "web/webapp.h"
#include "web/websessions.h"
#include "web/webtexts.h"
#include "web/webusers.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <mutex>
#include <thread>

using namespace zks;
using namespace zks::web;
using namespace Qt::Literals::StringLiterals;

namespace {

// Carries the five characters that HTML text and attributes must escape, plus the control
// character U+0002, which a page has to drop. FixedSource returns it as a view name, a group, a
// filter value and a sample number, so the start page, the count page and the cell page each have
// to cope with it.
const QString Hostile = u"<script>alert(\"x\")</script>&'\u0002"_s;

/// A source that answers from fixed data and records what it was asked.
class FixedSource final : public StockSource
{
public:
    // The first name holds spaces, so that links to the view need percent encoding; the second
    // puts markup on the start page. This call is not recorded in asked.
    Result<QStringList> views() override { return QStringList{u"monthly freezer report"_s, Hostile}; }
    QStringList fields() override { return {u"样品类型"_s, u"容器"_s}; }
    Result<CountTable> count(const CountQuery& query) override
    {
        // Recorded before the query is judged, so a refused query counts as asked too. Tests read
        // the list to tell whether a request got as far as the source.
        asked << query;
        // The one field name that is refused. The failure is a plain one, which the app answers
        // with 400.
        if (query.first == u"nonsense"_s)
            return fail(u"nonsense"_s, u"no such field"_s);
        CountTable t;
        t.title = u"样品类型-容器统计报表"_s;
        t.firstLabel = u"样品类型"_s;
        t.secondLabel = u"容器"_s;
        t.groups = {u"血清"_s, Hostile};
        t.values = {u"冻存管 2ml"_s, u"------"_s};
        // The rows are groups and the columns are values, and the totals below agree with them: 35
        // + 5 = 40, 1 + 0 = 1, 40 + 1 = 41. Keep them consistent, since the page test looks for
        // the shares 35/40 = 87.5% and 40/41 = 97.6%.
        t.counts = {{35, 5}, {1, 0}};
        t.groupTotals = {40, 1};
        t.total = 41;
        // A chart is markup that the page has to put in as it is: pagesShowHostileValuesAsText
        // looks for an unescaped <svg. The text within it is already escaped.
        t.chartSvg = u"<svg xmlns=\"http://www.w3.org/2000/svg\"><text>&lt;b&gt;</text></svg>"_s;
        // The forms offer every value of a field, also one the table does not show, and tick its filter's values:
        // the query's, else the view's own (冻存管 5ml) unless the query lifts it.
        const auto ticked = [&](const QString& field) {
            // Stays empty unless a filter starts with the field and an equals sign; of several
            // such filters the last one counts. For 容器=------ the result is the one value ------.
            QStringList values;
            for (const QString& f : query.filters)
                if (f.startsWith(field + u"="_s))
                    values = f.mid(field.size() + 1).split(u',');
            // Opening the view ticks 冻存管 5ml; sending 容器=冻存管 2ml ticks that instead, as values is
            // no longer empty here; lifting 容器 leaves nothing ticked. aViewsFormsChangeTheView
            // goes through the three cases.
            if (values.isEmpty() && !query.view.isEmpty() && field == u"容器"_s && !query.lifted.contains(field))
                values = {u"冻存管 5ml"_s};
            return values;
        };
        // 血浆 and 冻存管 5ml are missing from the groups and values above on purpose: a form built
        // from the table's rows and columns would not offer them, and the form tests would notice.
        t.filterChoices = {{u"样品类型"_s, u"样品类型"_s, {u"血清"_s, Hostile, u"血浆"_s}, ticked(u"样品类型"_s)},
                           {u"容器"_s, u"容器"_s, {u"冻存管 2ml"_s, u"------"_s, u"冻存管 5ml"_s}, ticked(u"容器"_s)}};
        return t;
    }
    Result<Download> download(const CountQuery& query, const QString& format) override
    {
        asked << query;
        // A failure set by the test wins over the bytes below, but the query has been recorded by
        // then.
        if (downloadFailure)
            return *downloadFailure;
        // The body names the format that arrived, so a test can see what the app made of a path
        // ending or a format parameter. The media type and the file name stay the same whatever
        // the format.
        return Download{"bytes of " + format.toUtf8(), "text/csv", u"样品类型-容器统计报表.csv"_s};
    }
    Result<SamplePage> samples(const CountQuery& query, const QString& cell, const PagePlace& place, const QString&,
                               WebLanguage) override
    {
        // The query, the cell and the place are appended together, so one call for samples adds
        // one entry to each of the three lists.
        asked << query;
        cells << cell;
        places << place;
        SamplePage p;
        p.title = cell;
        p.headings = {u"样品编号"_s};
        // One row stands for the whole page. Links to other pages have to come from the total and
        // the keys below, not from the number of rows.
        p.rows = {{Hostile}};
        p.total = 250;
        p.page = place.page;
        // Pages count from 0 here, while addresses count from 1. Page 0 holds the ids 1000 to
        // 1099, page 1 the ids 1100 to 1199; cellPagesGoOnFromTheirKeys works out its expected
        // links with the same sums.
        p.firstKey = 1000 + 100 * qint64(place.page);
        p.lastKey = 1099 + 100 * qint64(place.page);
        return p;
    }
    Result<Download> sampleDownload(const CountQuery&, const QString& cell, const QString& format, WebLanguage) override
    {
        // The cell alone is recorded; the query is not added to asked, unlike in the other calls
        // that take one.
        cells << cell;
        return Download{"pick list " + format.toUtf8(), "application/pdf", u"x.pdf"_s};
    }

    // Plain lists without a lock. The tests that run threads against a Fixture post sign-ins and
    // nothing else; one that asked for counts from several threads would need a lock here.
    QList<CountQuery> asked;
    QStringList cells;
    QList<PagePlace> places;
    // Empty by default, which lets download() succeed. failuresAnswerByTheirCause sets it before
    // its request.
    std::optional<Failure> downloadFailure;
};

// A whole web app without a network, built anew by the tests that need one, so that sessions and
// failed sign-ins do not carry over. The order of the members matters: they are built from top to
// bottom, and app comes last because it is given the ones before it. They are destroyed in
// reverse, so the temporary folder goes last.
struct Fixture
{
    // The defaults give a plain server without trusted proxies and with the usual sign-in limits.
    // The proxies must be ones that parse accepts, since its result is dereferenced directly.
    explicit Fixture(bool secure = false, const QStringList& proxies = {}, LoginLimits limits = {})
        : libs(dir.path() + u"/root"_s), users(libs),
          texts({{u"zks_11004.web.databasefailed"_s, u"The database could not answer: %1"_s}}, {},
                WebLanguage::Chinese),
          sessions(std::chrono::seconds(600)), throttle(limits),
          app(WebApp::Parts{source, users, texts, sessions, throttle, nullptr, secure, *TrustedProxies::parse(proxies)})
    {
        // QTemporaryDir makes its own folder and nothing below it, so root/etc, with its missing
        // parent, has to exist before alice is added. The result of the add is dropped; if it
        // failed, the tests would show it as a sign-in that is refused.
        QDir().mkpath(dir.path() + u"/root/etc"_s);
        (void)users.add(u"alice"_s, u"alice's password"_s);
    }

    // Builds what the app gets once the HTTP side is done: a path with its spaces already decoded,
    // and parameters as a list, so that a name such as filter may come twice and the order is
    // kept. Origin, Referer and Host stay unset; tests that need them fill them in on the result.
    static WebRequest request(const QString& method, const QString& path,
                              const QList<std::pair<QString, QString>>& params, const QString& cookie)
    {
        WebRequest r;
        r.method = method;
        r.path = path;
        r.params = params;
        r.cookieHeader = cookie;
        r.remoteAddress = u"127.0.0.1"_s;
        return r;
    }
    WebResponse get(const QString& path, const QList<std::pair<QString, QString>>& params = {},
                    const QString& cookie = {})
    {
        // The call goes straight into the app on the calling thread, so whatever the source
        // records is there as soon as the answer is.
        return app.handle(request(u"GET"_s, path, params, cookie));
    }
    WebResponse post(const QString& path, const QList<std::pair<QString, QString>>& params, const QString& cookie = {})
    {
        return app.handle(request(u"POST"_s, path, params, cookie));
    }
    /// A sign-in attempt from a peer, with the X-Forwarded-For it sends.
    WebResponse signInFrom(const QString& user, const QString& password, const QString& peer,
                           const QString& forwardedFor = {})
    {
        WebRequest r = request(u"POST"_s, u"/login"_s, {{u"user"_s, user}, {u"password"_s, password}}, {});
        // Replaces the loopback address that request() fills in. The header given beside it counts
        // only if this peer is one of the fixture's trusted proxies.
        r.remoteAddress = peer;
        r.forwardedFor = forwardedFor;
        return app.handle(r);
    }
    /// Signs alice in; the Cookie header to send from then on.
    QString signIn()
    {
        // Keeps the part of Set-Cookie before the first semicolon, the name and value that a
        // browser would send back, without attributes such as HttpOnly. If the sign-in were
        // refused there would be no such header and the result would be empty, so the next request
        // would go out without a session.
        const WebResponse r = post(u"/login"_s, {{u"user"_s, u"alice"_s}, {u"password"_s, u"alice's password"_s}});
        const QByteArray cookie = header(r, "Set-Cookie");
        return QString::fromLatin1(cookie.left(cookie.indexOf(';')));
    }
    // Gives the first header of exactly this name, case included. A missing header and an empty
    // one both come back empty, which is why the tests use isEmpty() for "not sent".
    static QByteArray header(const WebResponse& r, const QByteArray& name)
    {
        for (const auto& [key, value] : r.headers)
            if (key == name)
                return value;
        return {};
    }

    QTemporaryDir dir;
    SuiteLibs libs;
    WebUsers users;
    WebTexts texts;
    WebSessions sessions;
    LoginThrottle throttle;
    FixedSource source;
    WebApp app;
};

} // namespace

// Qt Test runs each private slot as a test, apart from those ending in _data: these fill a table
// first, and the slot of the same name then runs once for each row. The tests share no members, so
// they can be run singly and in whatever order.
class TstWebApp : public QObject
{
    Q_OBJECT

private slots:
    void nothingIsServedWithoutASession_data();
    void nothingIsServedWithoutASession();
    void signInSetsAStrictCookieAndSignOutEndsIt();
    void wrongPasswordsAreRefusedAndSlowed();
    void theBrakeHoldsTheClientBehindATrustedProxy();
    void aBurstOfGuessesGetsTheAllowedChecks();
    void passwordChecksAtOnceAreBounded();
    void signInsWaitingAreBounded();
    void signInAndOutComeFromOwnPages_data();
    void signInAndOutComeFromOwnPages();
    void sessionsEndWhenTheirUserChanges_data();
    void sessionsEndWhenTheirUserChanges();
    void theWayBackAfterSignInStaysOnThisServer_data();
    void theWayBackAfterSignInStaysOnThisServer();
    void pagesShowHostileValuesAsText();
    void viewsAreLookedUpByName();
    void queriesReachTheSourceAsGiven();
    void cellPagesGoOnFromTheirKeys_data();
    void cellPagesGoOnFromTheirKeys();
    void theFilterFormsSendWhatIsTicked();
    void aViewsFormsChangeTheView();
    void aCrowdCostsOneCount();
    void failuresAnswerByTheirCause_data();
    void failuresAnswerByTheirCause();
    void aPageWithoutItsChartIsNotKept();
};

// A request for a page is redirected with 303, one for a file gets a bare 401. The rows ask for a
// file in both ways there are: by the format parameter and by the ending of a view's path.
void TstWebApp::nothingIsServedWithoutASession_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("format");
    QTest::addColumn<int>("status");
    QTest::newRow("views") << u"/"_s << QString() << 303;
    QTest::newRow("count") << u"/count"_s << QString() << 303;
    QTest::newRow("count csv") << u"/count"_s << u"csv"_s << 401;
    QTest::newRow("view") << u"/view/monthly freezer report"_s << QString() << 303;
    QTest::newRow("view xlsx") << u"/view/monthly freezer report.xlsx"_s << QString() << 401;
    QTest::newRow("cell pdf") << u"/cell"_s << u"pdf"_s << 401;
}

void TstWebApp::nothingIsServedWithoutASession()
{
    QFETCH(QString, path);
    QFETCH(QString, format);
    QFETCH(int, status);
    Fixture f;
    // Complete enough to be answered if there were a session, so a refusal cannot come from a
    // missing pair or cell.
    QList<std::pair<QString, QString>> params{{u"pair"_s, u"样品类型,容器"_s}, {u"cell"_s, u"血清"_s}};
    if (!format.isEmpty())
        params << std::pair{u"format"_s, format};
    // No cookie at all, and a cookie of the right name with a value that the server did not hand
    // out: both must get the same answer.
    for (const QString& cookie : {QString(), u"zks_session=forged"_s}) {
        const WebResponse r = f.get(path, params, cookie);
        QCOMPARE(r.status, status);
        // 35 is the fake's largest count and "bytes of" begins its downloads, so either one in the
        // body would mean that data had leaked into the refusal.
        QVERIFY(!r.body.contains("35"));
        QVERIFY(!r.body.contains("bytes of"));
        QVERIFY(!Fixture::header(r, "Content-Security-Policy").isEmpty());
    }
    // The app has to turn the request away before it asks for data, not just withhold the answer.
    // FixedSource records counts, downloads and cells, so an empty list covers these.
    QVERIFY(f.source.asked.isEmpty());
    QVERIFY(f.source.cells.isEmpty());
}

void TstWebApp::signInSetsAStrictCookieAndSignOutEndsIt()
{
    // Secure follows the server's setting in both directions: a browser does not return such a
    // cookie over plain HTTP, so setting it there would make signing in useless.
    for (const bool secure : {false, true}) {
        Fixture f(secure);
        const WebResponse r = f.post(u"/login"_s, {{u"user"_s, u"alice"_s}, {u"password"_s, u"alice's password"_s}});
        QCOMPARE(r.status, 303);
        const QByteArray cookie = Fixture::header(r, "Set-Cookie");
        QVERIFY(cookie.startsWith("zks_session="));
        QVERIFY(cookie.contains("; HttpOnly"));
        QVERIFY(cookie.contains("; SameSite=Strict"));
        QCOMPARE(cookie.contains("; Secure"), secure);
        const QString session = QString::fromLatin1(cookie.left(cookie.indexOf(';')));

        // The same cookie is sent before and after signing out, as a client would that had kept
        // it. The second request is redirected only if the server itself has forgotten the
        // session; clearing the browser's cookie would not be enough.
        QCOMPARE(f.get(u"/"_s, {}, session).status, 200);
        QCOMPARE(f.post(u"/logout"_s, {}, session).status, 303);
        QCOMPARE(f.get(u"/"_s, {}, session).status, 303);
    }
}

void TstWebApp::wrongPasswordsAreRefusedAndSlowed()
{
    Fixture f;
    // Three failures are what the default LoginLimits let through for one name from one address.
    // The loop has to change with that default.
    for (int i = 0; i < 3; ++i) {
        const WebResponse r = f.post(u"/login"_s, {{u"user"_s, u"alice"_s}, {u"password"_s, u"guess"_s}});
        QCOMPARE(r.status, 401);
        QVERIFY(Fixture::header(r, "Set-Cookie").isEmpty());
    }
    // Now even the right password waits.
    const WebResponse held = f.post(u"/login"_s, {{u"user"_s, u"alice"_s}, {u"password"_s, u"alice's password"_s}});
    // The answer is 429 without a cookie although the password is right, so being held back does
    // not reveal whether a guess was good. Retry-After tells the client that waiting helps.
    QCOMPARE(held.status, 429);
    QVERIFY(!Fixture::header(held, "Retry-After").isEmpty());
    QVERIFY(Fixture::header(held, "Set-Cookie").isEmpty());
    // Neither another name from here nor this name from elsewhere is held back: nobody locks others out.
    QCOMPARE(f.post(u"/login"_s, {{u"user"_s, u"nobody"_s}, {u"password"_s, u"x"_s}}).status, 401);
    // The brake goes by name and address together. Alice is still held at the first address here,
    // yet gets in from another one at the same time.
    QCOMPARE(f.signInFrom(u"alice"_s, u"alice's password"_s, u"192.0.2.8"_s).status, 303);
}

void TstWebApp::theBrakeHoldsTheClientBehindATrustedProxy()
{
    // One proxy is trusted. X-Forwarded-For counts when the request comes from that peer and is
    // ignored from others.
    Fixture f(false, {u"10.0.0.1"_s});
    // An untrusted peer cannot step out of its brake by naming another address.
    for (int i = 0; i < 3; ++i)
        QCOMPARE(f.signInFrom(u"alice"_s, u"guess"_s, u"192.0.2.7"_s, u"198.51.100.%1"_s.arg(i)).status, 401);
    // Four different forwarded addresses have been sent by now, three in the loop and one here.
    // They are all put down to the peer itself, so the fourth attempt is held.
    QCOMPARE(f.signInFrom(u"alice"_s, u"guess"_s, u"192.0.2.7"_s, u"198.51.100.9"_s).status, 429);
    // Behind the proxy, each client has a brake of its own, and the proxy none: others still get in.
    for (int i = 0; i < 3; ++i)
        QCOMPARE(f.signInFrom(u"alice"_s, u"guess"_s, u"10.0.0.1"_s, u"203.0.113.5"_s).status, 401);
    QCOMPARE(f.signInFrom(u"alice"_s, u"guess"_s, u"10.0.0.1"_s, u"203.0.113.5"_s).status, 429);
    // A proxy appends the address it saw to what the client sent, so the last entry is the one to
    // go by. The entry before it is the client's own claim; if that were used, this attempt would
    // start a fresh brake and get 401.
    QCOMPARE(f.signInFrom(u"alice"_s, u"guess"_s, u"10.0.0.1"_s, u"6.6.6.6, 203.0.113.5"_s).status, 429);
    // The same name through the same proxy, but another client: the three failures before belong
    // to the other address.
    QCOMPARE(f.signInFrom(u"alice"_s, u"alice's password"_s, u"10.0.0.1"_s, u"203.0.113.6"_s).status, 303);
    // Without the header the proxy's own address is the client. This attempt gets in because the
    // failures of the clients behind it were not charged to it.
    QCOMPARE(f.signInFrom(u"alice"_s, u"alice's password"_s, u"10.0.0.1"_s).status, 303);
}

void TstWebApp::aBurstOfGuessesGetsTheAllowedChecks()
{
    Fixture f;
    // The threads only count what they get, and the checks follow after the joins: a QCOMPARE that
    // failed inside a thread would return from the lambda, not from the test.
    std::atomic<int> checked{0};
    std::atomic<int> held{0};
    std::atomic<int> other{0};
    std::vector<std::thread> burst;
    for (int i = 0; i < 32; ++i)
        burst.emplace_back([&] {
            const int status = f.signInFrom(u"alice"_s, u"guess"_s, u"192.0.2.7"_s).status;
            // The conditions choose which counter is meant, and the increment then acts on that
            // counter itself. The third one catches statuses that should not occur, so they are
            // not mistaken for one of the two expected answers.
            ++(status == 401 ? checked : status == 429 ? held : other);
        });
    for (std::thread& t : burst)
        t.join();
    // The checks of one name wait for each other, so the third failure holds back all the rest.
    QCOMPARE(checked.load(), 3);
    // The rest of the 32 attempts: 32 - 3 = 29. If checks of one name overlapped, several guesses
    // could pass before the first failure was noted, and the split would shift towards 401.
    QCOMPARE(held.load(), 29);
    QCOMPARE(other.load(), 0);
    // The throttle keeps the highest number of checks that ran together. For a single name it has
    // to stay at 1, even where the limits allow more for different names.
    QCOMPARE(f.throttle.mostChecksAtOnce(), 1);
}

void TstWebApp::passwordChecksAtOnceAreBounded()
{
    // Unknown names from many addresses cost one check each, never more than the limit at once.
    LoginLimits limits;
    limits.checksAtOnce = 2;
    // Long enough for all twelve to get their turn. With a short wait some would give up while the
    // others are being checked, and the count of 401 below would fall short.
    limits.turnWait = std::chrono::seconds(60);
    Fixture f(false, {}, limits);
    std::atomic<int> refused{0};
    std::vector<std::thread> crowd;
    for (int i = 0; i < 12; ++i)
        crowd.emplace_back([&, i] {
            // Each thread has a name and an address of its own, so the brake for repeated failures
            // stays out of it and the limit on checks at once is what is measured.
            if (f.signInFrom(u"nobody %1"_s.arg(i), u"guess"_s, u"192.0.2.%1"_s.arg(i)).status == 401)
                ++refused;
        });
    for (std::thread& t : crowd)
        t.join();
    QCOMPARE(refused.load(), 12);
    // Exactly the limit: 3 or more would mean that it was not kept, 1 that the checks of different
    // names wait for each other needlessly.
    QCOMPARE(f.throttle.mostChecksAtOnce(), 2);
}

void TstWebApp::signInsWaitingAreBounded()
{
    // A flood of sign-ins must not hold every thread that answers pages: past the bound they are refused at once.
    LoginLimits limits;
    // One attempt may be checked while three wait, so sixteen arriving together cannot all be
    // taken in. The names and addresses differ again, which leaves the bound on waiting as the
    // reason for a 429.
    limits.checksAtOnce = 1;
    limits.waitingAtOnce = 3;
    limits.turnWait = std::chrono::seconds(60);
    Fixture f(false, {}, limits);
    std::atomic<int> checked{0};
    std::atomic<int> held{0};
    std::vector<std::thread> flood;
    for (int i = 0; i < 16; ++i)
        flood.emplace_back([&, i] {
            const int status = f.signInFrom(u"nobody %1"_s.arg(i), u"guess"_s, u"192.0.2.%1"_s.arg(i)).status;
            ++(status == 429 ? held : checked);
        });
    for (std::thread& t : flood)
        t.join();
    // How the sixteen split depends on when the threads get to run and how fast a check is, so no
    // exact number can be asked for, only that some were turned away.
    QVERIFY2(held.load() > 0, "every attempt of the flood waited");
    QCOMPARE(checked.load() + held.load(), 16);
    QCOMPARE(f.throttle.mostChecksAtOnce(), 1);
}

// Each row is one set of headers, and the test sends it with a sign-in and with a sign-out. What
// has to agree is scheme, host and port taken together; the path and query of a Referer do not
// count.
void TstWebApp::signInAndOutComeFromOwnPages_data()
{
    QTest::addColumn<QString>("origin");
    QTest::addColumn<QString>("referer");
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("secure");
    QTest::addColumn<QString>("peer");
    QTest::addColumn<bool>("allowed");
    // Not the proxy that the fixture trusts, so in the rows with this peer the server's own
    // setting decides which scheme is right.
    const QString local = u"127.0.0.1"_s;
    // A client that sends neither header is let in; the check refuses on a sign of another site,
    // not on the lack of one.
    QTest::newRow("neither header") << QString() << QString() << u"zks.lab:8011"_s << false << local << true;
    QTest::newRow("own page") << u"http://zks.lab:8011"_s << QString() << u"zks.lab:8011"_s << false << local << true;
    // Host names do not depend on case, so both sides have to be folded before they are compared.
    QTest::newRow("host in capitals") << u"http://ZKS.lab:8011"_s << QString() << u"zks.LAB:8011"_s << false << local
                                      << true;
    // An Origin leaves out the default port of its scheme, while this Host spells it out. The two
    // still name the same server.
    QTest::newRow("default port") << u"http://zks.lab"_s << QString() << u"zks.lab:80"_s << false << local << true;
    // The colons inside the brackets belong to the address; only what follows the closing bracket
    // is the port.
    QTest::newRow("ipv6") << u"http://[::1]:8011"_s << QString() << u"[::1]:8011"_s << false << local << true;
    QTest::newRow("another site") << u"http://evil.example"_s << QString() << u"zks.lab:8011"_s << false << local
                                  << false;
    // Begins with the server's own name, so comparing by prefix would let it in.
    QTest::newRow("a longer host") << u"http://zks.lab.evil.example:8011"_s << QString() << u"zks.lab:8011"_s << false
                                   << local << false;
    QTest::newRow("another port") << u"http://zks.lab:8012"_s << QString() << u"zks.lab:8011"_s << false << local
                                  << false;
    // Browsers send the word null as Origin when a page has no origin they can name, for example
    // from a sandboxed frame. It is not the same as a missing header and is refused.
    QTest::newRow("null") << u"null"_s << QString() << u"zks.lab:8011"_s << false << local << false;
    // With no Host there is nothing to compare the Origin with, and the doubt goes against the
    // request.
    QTest::newRow("no host") << u"http://zks.lab:8011"_s << QString() << QString() << false << local << false;
    // The Referer would pass by itself. It is looked at only when there is no Origin, as in the
    // two rows after this one.
    QTest::newRow("origin wins over referer")
        << u"http://evil.example"_s << u"http://zks.lab:8011/login"_s << u"zks.lab:8011"_s << false << local << false;
    QTest::newRow("own referer") << QString() << u"http://zks.lab:8011/login?next=/"_s << u"zks.lab:8011"_s << false
                                 << local << true;
    // The server's name stands in the path here, so searching the whole Referer for it would be
    // wrong.
    QTest::newRow("foreign referer") << QString() << u"http://evil.example/zks.lab:8011"_s << u"zks.lab:8011"_s << false
                                     << local << false;
    // The next rows differ in the scheme alone: host and port match, yet https does not fit a
    // plain server, nor http one that serves TLS.
    QTest::newRow("https to a plain server")
        << u"https://zks.lab:8011"_s << QString() << u"zks.lab:8011"_s << false << local << false;
    QTest::newRow("plain to a tls server")
        << u"http://zks.lab:8443"_s << QString() << u"zks.lab:8443"_s << true << local << false;
    QTest::newRow("tls") << u"https://zks.lab:8443"_s << QString() << u"zks.lab:8443"_s << true << local << true;
    // The server itself speaks plain HTTP, but its trusted proxy takes the TLS connections, so an
    // https origin is right when the request comes from that peer. The row below shows that the
    // host still has to match.
    QTest::newRow("tls ended by the trusted proxy")
        << u"https://zks.lab"_s << QString() << u"zks.lab"_s << false << u"10.0.0.1"_s << true;
    QTest::newRow("another site through the proxy")
        << u"https://evil.example"_s << QString() << u"zks.lab"_s << false << u"10.0.0.1"_s << false;
}

void TstWebApp::signInAndOutComeFromOwnPages()
{
    QFETCH(QString, origin);
    QFETCH(QString, referer);
    QFETCH(QString, host);
    QFETCH(bool, secure);
    QFETCH(QString, peer);
    QFETCH(bool, allowed);
    // The proxy is trusted in each row; the peer column decides whether that makes a difference.
    Fixture f(secure, {u"10.0.0.1"_s});
    // Takes the request by value and overwrites the peer as well, so the loopback address from
    // Fixture::request does not remain.
    const auto withHeaders = [&](WebRequest r) {
        r.origin = origin;
        r.referer = referer;
        r.host = host;
        r.remoteAddress = peer;
        return r;
    };
    const WebResponse in = f.app.handle(withHeaders(Fixture::request(
        u"POST"_s, u"/login"_s, {{u"user"_s, u"alice"_s}, {u"password"_s, u"alice's password"_s}}, {})));
    QCOMPARE(in.status, allowed ? 303 : 403);
    // A refused sign-in must not open a session either, although name and password are right.
    QCOMPARE(Fixture::header(in, "Set-Cookie").isEmpty(), !allowed);

    // This sign-in carries none of the row's headers and so works in the refused rows too. Without
    // a live session the sign-out below would prove nothing.
    const QString session = f.signIn();
    const WebResponse out = f.app.handle(withHeaders(Fixture::request(u"POST"_s, u"/logout"_s, {}, session)));
    QCOMPARE(out.status, allowed ? 303 : 403);
    // After a refused sign-out the session must still be alive, hence 200; after an allowed one
    // the page redirects to signing in.
    QCOMPARE(f.get(u"/"_s, {}, session).status, allowed ? 303 : 200);
}

// The column kept says whether alice's session outlives the change. Changes to other users must
// leave it alone; a change to her own entry ends it, even if the password stays the same.
void TstWebApp::sessionsEndWhenTheirUserChanges_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("kept");
    QTest::newRow("removed") << u"remove"_s << false;
    QTest::newRow("a new password") << u"password"_s << false;
    QTest::newRow("the same password anew") << u"same password"_s << false;
    QTest::newRow("removed and added again") << u"remove and add"_s << false;
    // Nothing in the file changes here, only who may read it. That alone is enough to end the
    // session.
    QTest::newRow("the file opened to others") << u"chmod"_s << false;
    QTest::newRow("another user added") << u"other"_s << true;
    // Names are told apart by case: ALICE is a user of her own, and adding her does not touch
    // alice's entry.
    QTest::newRow("ALICE added") << u"capitals"_s << true;
}

void TstWebApp::sessionsEndWhenTheirUserChanges()
{
    QFETCH(QString, change);
    QFETCH(bool, kept);
    Fixture f;
    const QString session = f.signIn();
    // Shows that the session works before the change, so a refusal later on comes from the change.
    QCOMPARE(f.get(u"/"_s, {}, session).status, 200);

    // The change comes from another process: a context and a users file object of its own.
    SuiteLibs otherLibs(f.dir.path() + u"/root"_s);
    // Works on the same folder as the fixture but shares no object with it. The running app can
    // learn of the change from the file alone.
    WebUsers other(otherLibs);
    // Needed where alice is still in the file. After a remove she is added without it, as a new
    // user.
    const auto replace = WebUsers::Existing::Replace;
    if (change == u"remove"_s) {
        QVERIFY(other.remove(u"alice"_s));
    } else if (change == u"password"_s) {
        QVERIFY(other.add(u"alice"_s, u"a new password"_s, replace));
    } else if (change == u"same password"_s) {
        QVERIFY(other.add(u"alice"_s, u"alice's password"_s, replace));
    } else if (change == u"remove and add"_s) {
        QVERIFY(other.remove(u"alice"_s));
        QVERIFY(other.add(u"alice"_s, u"alice's password"_s));
    } else if (change == u"chmod"_s) {
        // Owner rights as before, plus reading for others.
        QVERIFY(QFile::setPermissions(other.file(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
    } else if (change == u"other"_s) {
        QVERIFY(other.add(u"bob"_s, u"bob's password"_s));
    } else {
        QVERIFY(other.add(u"ALICE"_s, u"another alice"_s));
    }

    const QList<std::pair<QString, QString>> csv{{u"pair"_s, u"样品类型,容器"_s}, {u"format"_s, u"csv"_s}};
    // The first request after the change already has to notice it; no sign-in or other call comes
    // between. A file is asked for first and gets 401, then a page, which gets 303.
    QCOMPARE(f.get(u"/count"_s, csv, session).status, kept ? 200 : 401);
    QCOMPARE(f.get(u"/"_s, {}, session).status, kept ? 200 : 303);
    // These two cases cannot go on to a new sign-in: after remove there is no alice, and after
    // chmod the file is still open to others.
    if (!kept && change != u"chmod"_s && change != u"remove"_s) {
        // Signing in again with the password the file has now opens a new session; the old one stays ended.
        const QString password = change == u"password"_s ? u"a new password"_s : u"alice's password"_s;
        const WebResponse again = f.post(u"/login"_s, {{u"user"_s, u"alice"_s}, {u"password"_s, password}});
        QCOMPARE(again.status, 303);
        // Alice has a live session again, but under a new cookie. The old cookie must not come
        // back to life with it.
        QCOMPARE(f.get(u"/"_s, {}, session).status, 303);
    }
}

// An address within this server is followed as given, query included. The others fall back to the
// start page, which the Location column shows as a single slash.
void TstWebApp::theWayBackAfterSignInStaysOnThisServer_data()
{
    QTest::addColumn<QString>("next");
    QTest::addColumn<QByteArray>("location");
    QTest::newRow("a page") << u"/view/monthly"_s << QByteArray("/view/monthly");
    QTest::newRow("with its query") << u"/count?pair=a,b"_s << QByteArray("/count?pair=a,b");
    // Begins with a slash like a local path, but browsers read two slashes as the start of a host
    // name. Testing for one leading slash is therefore not enough.
    QTest::newRow("another host") << u"//evil.example/"_s << QByteArray("/");
    QTest::newRow("a scheme") << u"https://evil.example/"_s << QByteArray("/");
    // Browsers treat a backslash in such an address like a slash, so this one would lead to
    // another host as well.
    QTest::newRow("backslash") << u"/\\evil.example"_s << QByteArray("/");
    // The value ends up in a response header, where a line break would begin a header of the
    // sender's choosing.
    QTest::newRow("header split") << u"/x\r\nSet-Cookie: a=b"_s << QByteArray("/");
}

void TstWebApp::theWayBackAfterSignInStaysOnThisServer()
{
    QFETCH(QString, next);
    QFETCH(QByteArray, location);
    Fixture f;
    const WebResponse r =
        f.post(u"/login"_s, {{u"user"_s, u"alice"_s}, {u"password"_s, u"alice's password"_s}, {u"next"_s, next}});
    // The sign-in succeeds in each row; an unusable next costs the user the way back, not the
    // session.
    QCOMPARE(r.status, 303);
    QCOMPARE(Fixture::header(r, "Location"), location);
}

void TstWebApp::pagesShowHostileValuesAsText()
{
    Fixture f;
    const QString session = f.signIn();
    // The start page shows the hostile text as a view's name, the count page as a group and a
    // filter value, the cell page as its title and in its row.
    for (const WebResponse& r :
         {f.get(u"/"_s, {}, session), f.get(u"/count"_s, {{u"pair"_s, u"样品类型,容器"_s}}, session),
          f.get(u"/cell"_s, {{u"pair"_s, u"样品类型,容器"_s}, {u"cell"_s, Hostile}}, session)}) {
        QCOMPARE(r.status, 200);
        // Stricter than looking for the hostile text alone: these pages may hold no script element
        // at all, which fits the policy checked below.
        QVERIFY(!r.body.contains("<script"));
        QVERIFY(!r.body.contains("\x02"));
        QVERIFY(r.body.contains("&lt;script&gt;alert(&quot;x&quot;)&lt;/script&gt;&amp;&#39;"));
        QVERIFY(Fixture::header(r, "Content-Security-Policy").contains("default-src 'none'"));
    }
    const WebResponse count = f.get(u"/count"_s, {{u"pair"_s, u"样品类型,容器"_s}}, session);
    // The counterpart to the checks above: the chart must not be escaped, or the page would show
    // its source text instead of a drawing.
    QVERIFY(count.body.contains("<svg"));
    QVERIFY(count.body.contains(">41<"));  // the grand total
    QVERIFY(count.body.contains("87.5%")); // 35 of the group's 40
    QVERIFY(count.body.contains("97.6%")); // the group's 40 of 41
}

void TstWebApp::viewsAreLookedUpByName()
{
    Fixture f;
    const QString session = f.signIn();
    QCOMPARE(f.get(u"/view/monthly freezer report"_s, {}, session).status, 200);
    // The ending is taken off the name and handed to the source as the format, which the body
    // repeats.
    const WebResponse download = f.get(u"/view/monthly freezer report.xlsx"_s, {}, session);
    QCOMPARE(download.status, 200);
    QCOMPARE(download.body, QByteArray("bytes of xlsx"));
    QVERIFY(Fixture::header(download, "Content-Disposition").contains("filename*=UTF-8''"));
    // The name is compared with the names that views() gives and not used as a path, so the dots
    // lead nowhere: it is just an unknown view.
    QCOMPARE(f.get(u"/view/../etc/zks_db.ini"_s, {}, session).status, 404);
    // The beginning of a name is not enough; it has to match in full.
    QCOMPARE(f.get(u"/view/monthly"_s, {}, session).status, 404);
    // The page and its xlsx file. The two unknown names were answered with 404 without a count.
    QCOMPARE(f.source.asked.size(), 2);
    QCOMPARE(f.source.asked.first().view, u"monthly freezer report"_s);
}

using Params = QList<std::pair<QString, QString>>;

// Addresses count pages from 1, the source from 0, so page=3 has to arrive as 2. A key comes along
// only if the address gave a usable one.
void TstWebApp::cellPagesGoOnFromTheirKeys_data()
{
    QTest::addColumn<Params>("params");
    QTest::addColumn<int>("page");
    QTest::addColumn<qint64>("after"); // -1: none
    QTest::addColumn<qint64>("before");
    QTest::newRow("first page") << Params{} << 0 << qint64(-1) << qint64(-1);
    QTest::newRow("an older page=N address") << Params{{u"page"_s, u"3"_s}} << 2 << qint64(-1) << qint64(-1);
    // What the first page's link to the next one says: the fake's page 0 ends with id 1099, so
    // page 2 goes on after it.
    QTest::newRow("next page") << Params{{u"page"_s, u"2"_s}, {u"after"_s, u"1099"_s}} << 1 << qint64(1099)
                               << qint64(-1);
    // The way back from the fake's page 1, which begins with id 1100.
    QTest::newRow("page before") << Params{{u"page"_s, u"1"_s}, {u"before"_s, u"1100"_s}} << 0 << qint64(-1)
                                 << qint64(1100);
    // An id that is no plain whole number never reaches a statement: the page is counted off by its number.
    for (const QString& hostile : {u"1 or 1=1"_s, u"-5"_s, u"0x10"_s, u"1099999999999999999999"_s, u"１２"_s, u""_s})
        QTest::newRow(qPrintable(u"after="_s + hostile))
            << Params{{u"page"_s, u"4"_s}, {u"after"_s, hostile}} << 3 << qint64(-1) << qint64(-1);
    // Falls back to the first page instead of failing the request.
    QTest::newRow("a page that is no number") << Params{{u"page"_s, u"x"_s}} << 0 << qint64(-1) << qint64(-1);
}

// The pages of a cell in the list's own order link to the next and the page before by the sample ids they end and
// begin with, which reach the source as numbers only; a sorted list links by the page's number alone.
void TstWebApp::cellPagesGoOnFromTheirKeys()
{
    QFETCH(Params, params);
    QFETCH(int, page);
    QFETCH(qint64, after);
    QFETCH(qint64, before);
    Fixture f;
    const QString session = f.signIn();
    const WebResponse r = f.get(
        u"/cell"_s,
        QList<std::pair<QString, QString>>{{u"pair"_s, u"样品类型,容器"_s}, {u"cell"_s, u"血清"_s}} + params, session);
    QCOMPARE(r.status, 200);
    QCOMPARE(f.source.places.size(), 1);
    const PagePlace& place = f.source.places.first();
    QCOMPARE(place.page, page);
    QCOMPARE(place.after.value_or(-1), after);
    QCOMPARE(place.before.value_or(-1), before);
    // None of the rows gives a total, and the place that reaches the source must not carry one
    // either.
    QVERIFY(!place.total);
    // The fake's page N holds the ids 1000 + 100 N to 1099 + 100 N; 250 samples make three pages.
    if (page + 1 < 3)
        QVERIFY2(r.body.contains(u"&amp;page=%1&amp;after=%2\""_s.arg(page + 2).arg(1099 + 100 * page).toUtf8()),
                 r.body.constData());
    // The page before has the number page - 1 counted from 0, which is page in an address. On the
    // last page, 2, the link therefore reads page=2 and before=1200, the first id shown there.
    if (page > 0)
        QVERIFY(r.body.contains(u"&amp;page=%1&amp;before=%2\""_s.arg(page).arg(1000 + 100 * page).toUtf8()));
    const WebResponse sorted = f.get(u"/cell"_s,
                                     QList<std::pair<QString, QString>>{
                                         {u"pair"_s, u"样品类型,容器"_s}, {u"cell"_s, u"血清"_s}, {u"sort"_s, u"0"_s}},
                                     session);
    // The closing quote right after the page number is the point: neither after nor before may
    // follow, since sample ids do not mark a place in a list sorted by something else.
    QVERIFY(sorted.body.contains("&amp;sort=0&amp;page=2\""));
}

void TstWebApp::queriesReachTheSourceAsGiven()
{
    Fixture f;
    const QString session = f.signIn();
    const WebResponse r = f.get(u"/count"_s,
                                {{u"pair"_s, u"样品类型,容器"_s},
                                 {u"values"_s, u"血清,DNA"_s},
                                 {u"filter"_s, u"冰箱=-80℃ 冰箱 1"_s},
                                 {u"filter"_s, u"项目=a'b"_s},
                                 {u"date"_s, u"登记日期=2024-01-01..2024-12-31"_s}},
                                session);
    QCOMPARE(r.status, 200);
    // A copy, because the requests further down may append to the list.
    const CountQuery q = f.source.asked.last();
    QCOMPARE(q.first, u"样品类型"_s);
    QCOMPARE(q.second, u"容器"_s);
    // The values parameter is one text separated by commas; it arrives as a list in the given
    // order.
    QCOMPARE(q.values, QStringList({u"血清"_s, u"DNA"_s}));
    // Spaces, the degree sign and the apostrophe come through unchanged, and the two filters keep
    // their order. The web side neither merges nor quotes them.
    QCOMPARE(q.filters, QStringList({u"冰箱=-80℃ 冰箱 1"_s, u"项目=a'b"_s}));
    QCOMPARE(q.dates, QStringList({u"登记日期=2024-01-01..2024-12-31"_s}));
    // A pair needs two fields; this one has no comma.
    QCOMPARE(f.get(u"/count"_s, {{u"pair"_s, u"样品类型"_s}}, session).status, 400);
    // Well formed, but FixedSource knows no such field. Its plain failure also counts as the
    // client's mistake.
    QCOMPARE(f.get(u"/count"_s, {{u"pair"_s, u"nonsense,容器"_s}}, session).status, 400);
    QCOMPARE(f.get(u"/count"_s, {{u"pair"_s, u"样品类型,容器"_s}, {u"format"_s, u"exe"_s}}, session).status, 400);
    QCOMPARE(f.get(u"/nowhere"_s, {}, session).status, 404);
}

namespace {

/// The filter form of a field on a page: its action, its hidden fields in order, the values it offers and those it
/// ticks.
struct FilterFormOf
{
    QString action;
    // A list, not a map, as the tests compare the order and send the pairs on as request
    // parameters.
    QList<std::pair<QString, QString>> sent;
    QStringList offered;
    QStringList checked;
};

// Cuts the page at each opening tag of a filter form, drops what comes before the first, and keeps
// the piece whose hidden filterfield names the field, up to its closing tag. If no form matches,
// the result is empty throughout, and the comparisons in the tests fail on that. The field is
// searched for as written, so it must not hold characters that HTML escapes.
FilterFormOf filterFormOf(const QString& page, const QString& field)
{
    QString form;
    for (const QString& part : page.split(u"<form class=\"filter\""_s).mid(1))
        if (part.contains(u"name=\"filterfield\" value=\""_s + field + u"\""_s))
            form = part.left(part.indexOf(u"</form>"_s));
    const auto unescaped = [](QString text) {
        // The ampersand has to come last. If it came first, &amp;lt; would turn into &lt; and then
        // into <, although the page meant the text &lt;.
        return text.replace(u"&lt;"_s, u"<"_s)
            .replace(u"&gt;"_s, u">"_s)
            .replace(u"&quot;"_s, u"\""_s)
            .replace(u"&#39;"_s, u"'"_s)
            .replace(u"&amp;"_s, u"&"_s);
    };
    FilterFormOf out;
    static const QRegularExpression action(u"action=\"([^\"]*)\""_s);
    out.action = unescaped(action.match(form).captured(1));
    // Expects the attributes in exactly this order and spacing. An input written differently is
    // passed over without a word, so a change to the page's markup has to be followed here. The
    // fourth group is empty for a box that is not ticked.
    static const QRegularExpression input(
        u"<input type=\"(hidden|checkbox)\" name=\"([a-z]+)\" value=\"([^\"]*)\"( checked)?>"_s);
    for (auto m = input.globalMatch(form); m.hasNext();) {
        const QRegularExpressionMatch i = m.next();
        const QString value = unescaped(i.captured(3));
        // Boxes are not added to sent, ticked or not. A test that submits the form appends its own
        // filtervalue pairs, and one that sends it unchanged submits it with nothing ticked.
        if (i.captured(1) == u"checkbox"_s) {
            out.offered << value;
            if (!i.captured(4).isEmpty())
                out.checked << value;
        } else {
            out.sent.append({i.captured(2), value});
        }
    }
    return out;
}

} // namespace

// The count page's form for a field lists its values to tick, keeps the query's other conditions and leaves out
// the field's own filter, which the ticked values replace; sent as it is, it reaches the source as one filter.
void TstWebApp::theFilterFormsSendWhatIsTicked()
{
    Fixture f;
    const QString session = f.signIn();
    const WebResponse r = f.get(u"/count"_s,
                                {{u"pair"_s, u"样品类型,容器"_s},
                                 {u"filter"_s, u"冰箱=-80℃ 冰箱 1"_s},
                                 {u"filter"_s, u"容器=------"_s},
                                 {u"date"_s, u"登记日期=2024-01-01..2024-12-31"_s}},
                                session);
    QCOMPARE(r.status, 200);
    const FilterFormOf form = filterFormOf(QString::fromUtf8(r.body), u"容器"_s);
    QCOMPARE(form.action, u"/count"_s);
    // A copy that the test adds ticked values to, as a browser would when the form is sent.
    QList<std::pair<QString, QString>> sent = form.sent;
    const QStringList& offered = form.offered;
    const QStringList& checked = form.checked;
    // Every value the source says the field holds, also one the table does not show.
    QCOMPARE(offered, QStringList({u"冻存管 2ml"_s, u"------"_s, u"冻存管 5ml"_s}));
    QCOMPARE(checked, QStringList({u"------"_s}));
    // The filter on 容器 is gone from the hidden fields and only filterfield names it. Had it
    // stayed, the old condition would be sent along with the new values.
    QCOMPARE(sent, (QList<std::pair<QString, QString>>{{u"pair"_s, u"样品类型,容器"_s},
                                                       {u"filter"_s, u"冰箱=-80℃ 冰箱 1"_s},
                                                       {u"date"_s, u"登记日期=2024-01-01..2024-12-31"_s},
                                                       {u"filterfield"_s, u"容器"_s}}));
    // Both values ticked, one of them with a comma of its own.
    sent.append({u"filtervalue"_s, u"冻存管 2ml"_s});
    // The comma belongs to the value. It must not be taken for the one that separates values
    // within a filter.
    sent.append({u"filtervalue"_s, u"a, b"_s});
    QCOMPARE(f.get(u"/count"_s, sent, session).status, 200);
    const CountQuery q = f.source.asked.last();
    // The two ticked values become a single filter, placed after those that were kept. The value
    // with the comma is put in quotes, so it can be told from two values.
    QCOMPARE(q.filters, QStringList({u"冰箱=-80℃ 冰箱 1"_s, u"容器=冻存管 2ml,\"a, b\""_s}));
    QCOMPARE(q.dates, QStringList({u"登记日期=2024-01-01..2024-12-31"_s}));
}

// A saved view's page has the forms too: sent to the view's own address, they change its filter of the field or
// lift it, and its cells and files keep to what the page counts.
void TstWebApp::aViewsFormsChangeTheView()
{
    Fixture f;
    const QString session = f.signIn();
    // With plain spaces, as the app gets it; in the page's own links and in the form's action they
    // appear as %20.
    const QString view = u"/view/monthly freezer report"_s;
    const WebResponse opened = f.get(view, {}, session);
    QCOMPARE(opened.status, 200);
    const FilterFormOf form = filterFormOf(QString::fromUtf8(opened.body), u"容器"_s);
    QCOMPARE(form.action, u"/view/monthly%20freezer%20report"_s);
    // The view is named by the address the form goes to, so nothing but the field is sent along,
    // not even the view's own filter that the ticks show.
    QCOMPARE(form.sent, (QList<std::pair<QString, QString>>{{u"filterfield"_s, u"容器"_s}}));
    QCOMPARE(form.offered, QStringList({u"冻存管 2ml"_s, u"------"_s, u"冻存管 5ml"_s}));
    QCOMPARE(form.checked, QStringList({u"冻存管 5ml"_s}));

    // Another value ticked takes the place of the view's filter of the field.
    QList<std::pair<QString, QString>> sent = form.sent;
    sent.append({u"filtervalue"_s, u"冻存管 2ml"_s});
    const WebResponse changed = f.get(view, sent, session);
    QCOMPARE(changed.status, 200);
    // The query still names the view and carries the change beside it as a filter; the saved view
    // itself is not rewritten.
    QCOMPARE(f.source.asked.last().view, u"monthly freezer report"_s);
    QCOMPARE(f.source.asked.last().filters, QStringList({u"容器=冻存管 2ml"_s}));
    const QString page = QString::fromUtf8(changed.body);
    // The filter encoded for use in an address, to be searched for in the page's links.
    const QString change = u"filter="_s + urlPart(u"容器=冻存管 2ml"_s);
    QVERIFY2(page.contains(u"href=\"/view/monthly%20freezer%20report.csv?"_s + change + u"\""_s), qPrintable(page));
    QVERIFY2(page.contains(u"/cell?view=monthly%20freezer%20report&amp;"_s + change + u"&amp;"_s), qPrintable(page));
    // The other field's form keeps the change.
    QVERIFY(filterFormOf(page, u"样品类型"_s).sent.contains(std::pair{u"filter"_s, u"容器=冻存管 2ml"_s}));

    // None ticked lifts the view's filter of the field, for the page, its files and its cells.
    const WebResponse lifted = f.get(view, form.sent, session);
    QCOMPARE(lifted.status, 200);
    QCOMPARE(f.source.asked.last().lifted, QStringList({u"容器"_s}));
    // Lifting is passed on by the field's name in lifted, not as a filter with no values.
    QVERIFY(f.source.asked.last().filters.isEmpty());
    QVERIFY(filterFormOf(QString::fromUtf8(lifted.body), u"容器"_s).checked.isEmpty());
    // The form of the other field has to pass the lift on, or ticking something there would bring
    // the view's filter back.
    QVERIFY(filterFormOf(QString::fromUtf8(lifted.body), u"样品类型"_s).sent.contains(std::pair{u"lift"_s, u"容器"_s}));
    // The file and the cell are asked for with lift in the address, and both have to reach the
    // source with the same field lifted as the page did.
    QCOMPARE(f.get(u"/view/monthly freezer report.csv"_s, {{u"lift"_s, u"容器"_s}}, session).status, 200);
    QCOMPARE(f.source.asked.last().lifted, QStringList({u"容器"_s}));
    QCOMPARE(f.get(u"/cell"_s,
                   {{u"view"_s, u"monthly freezer report"_s}, {u"lift"_s, u"容器"_s}, {u"cell"_s, u"血清"_s}}, session)
                 .status,
             200);
    QCOMPARE(f.source.asked.last().lifted, QStringList({u"容器"_s}));
}

void TstWebApp::aCrowdCostsOneCount()
{
    // Counts how often it is really asked. The other calls are there because StockSource demands
    // them; of these the test uses download(), which always fails.
    struct SlowSource final : StockSource
    {
        Result<QStringList> views() override { return QStringList{}; }
        QStringList fields() override { return {}; }
        Result<CountTable> count(const CountQuery&) override
        {
            // Atomic, because the count may run on whichever thread of the crowd gets there first.
            ++counted;
            // Keeps the first count busy while the other threads arrive, so they have to join one
            // under way and not merely find a finished one.
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            CountTable t;
            t.total = 7;
            return t;
        }
        Result<Download> download(const CountQuery&, const QString&) override
        {
            return fail(u"download"_s, u"refused"_s);
        }
        Result<SamplePage> samples(const CountQuery&, const QString&, const PagePlace&, const QString&,
                                   WebLanguage) override
        {
            return SamplePage{};
        }
        Result<Download> sampleDownload(const CountQuery&, const QString&, const QString&, WebLanguage) override
        {
            return Download{};
        }
        std::atomic<int> counted{0};
    } slow;
    // The test's own clock, which stands still until it is moved, so that 60 seconds can pass
    // without waiting for them.
    std::chrono::steady_clock::time_point now{};
    // The cache reads the clock from the threads of the crowd, so reading and moving it both take
    // this lock.
    std::mutex clockMutex;
    CachedSource cache(slow, std::chrono::seconds(60), [&] {
        std::lock_guard lock(clockMutex);
        return now;
    });
    CountQuery query;
    query.view = u"morning"_s;
    std::vector<std::thread> crowd;
    std::atomic<int> answered{0};
    for (int i = 0; i < 50; ++i)
        crowd.emplace_back([&] {
            // Each caller must get the real table, recognised by its total of 7, not an empty one
            // or a failure for having come second.
            if (const Result<CountTable> r = cache.count(query); r && r->total == 7)
                ++answered;
        });
    for (std::thread& t : crowd)
        t.join();
    QCOMPARE(answered.load(), 50);
    QCOMPARE(slow.counted.load(), 1);
    // The counts are in the suite's language whatever the page's: one count serves both.
    QVERIFY(cache.count(query));
    QCOMPARE(slow.counted.load(), 1);
    {
        std::lock_guard lock(clockMutex);
        // One second past the 60 that the cache keeps a count, so the next request has to count
        // again.
        now += std::chrono::seconds(61);
    }
    QVERIFY(cache.count(query));
    QCOMPARE(slow.counted.load(), 2);
    // Failures are not kept.
    QVERIFY(!cache.download(query, u"csv"_s));
    QVERIFY(!cache.download(query, u"csv"_s));
    // Two queries whose parts join alike stay apart.
    CountQuery a, b;
    // Joined with a plain comma, both queries would read a,b,c. Under one key, the second would be
    // answered with the table of the first.
    a.first = u"a,b"_s;
    a.second = u"c"_s;
    b.first = u"a"_s;
    b.second = u"b,c"_s;
    QVERIFY(cacheKey(a) != cacheKey(b));
}

// The status says whose turn it is: 400 asks for another query, 503 with Retry-After for patience,
// 500 for neither. The last column tells whether the failure's text may reach the page.
void TstWebApp::failuresAnswerByTheirCause_data()
{
    QTest::addColumn<QString>("cause");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("retry");
    QTest::addColumn<bool>("shown"); // the cause's own words on the page
    QTest::newRow("the query") << u"query"_s << 400 << false << true;
    QTest::newRow("the database down") << u"database"_s << 503 << true << false;
    QTest::newRow("a statement the database refused") << u"statement"_s << 503 << true << true;
    // This cause does contain the path of a file on the server, and the page has to keep it back.
    // The row below shows the same text, as the other kind of server fault.
    QTest::newRow("the server's temporary folder") << u"disk"_s << 503 << true << false;
    QTest::newRow("a file the server could not make") << u"own"_s << 500 << false << true;
}

void TstWebApp::failuresAnswerByTheirCause()
{
    QFETCH(QString, cause);
    QFETCH(int, status);
    QFETCH(bool, retry);
    QFETCH(bool, shown);
    Fixture f;
    // The path in it serves as a marker: finding it in the body means that the cause's own words
    // were shown.
    const Failure why = fail(u"/tmp/qt-xyz/download.pdf"_s, u"No space left on device"_s);
    // The same failure is used bare, as the text of a refused statement, or wrapped as one of two
    // server faults; the database being down carries no text. A cause not named here ends up as
    // the last kind.
    f.source.downloadFailure = cause == u"query"_s       ? why
                               : cause == u"database"_s  ? unavailable(Unavailable::Down)
                               : cause == u"statement"_s ? unavailable(Unavailable::Failed, why.text())
                               : cause == u"disk"_s      ? serverFault(ServerFault::Disk, why)
                                                         : serverFault(ServerFault::Own, why);
    const QString session = f.signIn();
    const WebResponse r = f.get(u"/count"_s, {{u"pair"_s, u"样品类型,容器"_s}, {u"format"_s, u"pdf"_s}}, session);
    QCOMPARE(r.status, status);
    QCOMPARE(!Fixture::header(r, "Retry-After").isEmpty(), retry);
    // With this header a browser would save the error page under the name of the file that was
    // asked for.
    QVERIFY(Fixture::header(r, "Content-Disposition").isEmpty());
    QCOMPARE(r.body.contains("/tmp/qt-xyz"), shown);
}

// A count whose chart could not be drawn is answered, but not kept: the next request draws it again.
void TstWebApp::aPageWithoutItsChartIsNotKept()
{
    // Fails to draw its chart the first time and succeeds from then on, so the answer itself tells
    // which count it came from.
    struct ChartlessSource final : StockSource
    {
        Result<QStringList> views() override { return QStringList(); }
        QStringList fields() override { return {}; }
        Result<CountTable> count(const CountQuery&) override
        {
            CountTable t;
            if (++counted == 1)
                t.chartProblem = u"the chart: no room"_s;
            else
                t.chartSvg = u"<svg/>"_s;
            return t;
        }
        Result<Download> download(const CountQuery&, const QString&) override { return Download{}; }
        Result<SamplePage> samples(const CountQuery&, const QString&, const PagePlace&, const QString&,
                                   WebLanguage) override
        {
            return SamplePage{};
        }
        Result<Download> sampleDownload(const CountQuery&, const QString&, const QString&, WebLanguage) override
        {
            return Download{};
        }
        // A plain number will do, since this test asks from a single thread.
        int counted = 0;
    } source;
    // Runs on the cache's default clock. The three requests take far less than the 60 seconds, so
    // nothing expires between them.
    CachedSource cache(source, std::chrono::seconds(60));
    CountQuery query;
    query.view = u"morning"_s;
    QVERIFY(!cache.count(query)->chartProblem.isEmpty());
    // The second request reaches the source again and gets the chart; the third is answered from
    // what was kept.
    QCOMPARE(cache.count(query)->chartSvg, u"<svg/>"_s);
    QCOMPARE(cache.count(query)->chartSvg, u"<svg/>"_s);
    // Just 1 would mean that the table without its chart had been kept, 3 that the good one had
    // not.
    QCOMPARE(source.counted, 2);
}

// Provides main() with a QCoreApplication and no GUI, so the tests run without a display. The moc
// file has to be included below because the class with Q_OBJECT is defined in this source file and
// not in a header.
QTEST_GUILESS_MAIN(TstWebApp)
#include "tst_webapp.moc"
