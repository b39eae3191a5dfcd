// What zks_serve takes from a client before sign-in and how long a page may hold the rest: oversized requests refused,
// slow and idle clients holding no thread, a slow or failing database answered 503 without holding the sign-in,
// and the cache within its bounds. Clients of the test's own, each bounded in bytes and time.
#include "backends.h"
#include "platform/stopsignal.h"
#include "serveprocess.h"
#include "testroot.h"
#include "web/cachedsource.h"
#include "web/workersource.h"
#include "webclient.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

#include <httplib.h>

#include <atomic>
#include <thread>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace zks;
using namespace zks::web;
using zks::test::addUser;
using zks::test::bin;
using zks::test::Browser;
using zks::test::Server;
using zks::test::TestRoot;
using namespace Qt::Literals::StringLiterals;

namespace {

/// A loopback connection that sends what it is given and reads at most a bounded answer before a deadline.
class RawClient final
{
public:
    // The constructor reports no failure itself. A test that cares asks connected(), and on a
    // socket that did not connect send() returns false and status() 0.
    explicit RawClient(int port)
    {
        // SOCK_CLOEXEC keeps the descriptor out of programs started while the client lives. An
        // inherited copy would hold the connection open after the destructor has closed this one.
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(quint16(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Five seconds for a single send or receive, not for the whole exchange: status() may call
        // recv several times, and each call has the limit anew. It covers both directions, so a
        // silent server cannot hang the test.
        const timeval limit{5, 0};
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        ::setsockopt(m_fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
        m_connected = ::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~RawClient() { ::close(m_fd); }
    Q_DISABLE_COPY_MOVE(RawClient)

    bool connected() const { return m_connected; }
    /// False once the server has closed its side (a refused body is cut off).
    bool send(const QByteArray& bytes)
    {
        // A stream socket may take just part of what it is offered, so the loop goes on from the
        // first byte not yet taken.
        qsizetype sent = 0;
        while (sent < bytes.size()) {
            // Without MSG_NOSIGNAL, writing to a connection the server has closed would raise
            // SIGPIPE and end the test program. With it the call fails and the caller gets false.
            const ssize_t n = ::send(m_fd, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            sent += n;
        }
        return true;
    }
    /// The status of the answer (0: none within the deadline); reads until the headers have come.
    int status()
    {
        QByteArray answer;
        char buffer[4096];
        // The size bound ends the reading when no blank line ever comes. It is checked before a
        // receive, so the buffer may pass 65536 by less than one block of 4096.
        while (!answer.contains("\r\n\r\n") && answer.size() < 65536) {
            // Zero means the server closed its side, a negative value a timeout or a reset. Either
            // way the bytes that did come are still looked at below.
            const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            answer.append(buffer, n);
        }
        // The status line "HTTP/1.1 414 ..." splits into "HTTP/1.1", "414" and the reason, so the
        // second word is the number. An empty answer yields fewer than two words and so 0.
        const QList<QByteArray> words = answer.left(answer.indexOf("\r\n")).split(' ');
        return words.size() >= 2 && words.first().startsWith("HTTP/1.") ? words.at(1).toInt() : 0;
    }

private:
    int m_fd = -1;
    bool m_connected = false;
};

/// The sign-in page for a client that has just come: its status and how long it took.
std::pair<int, qint64> signInPage(int port)
{
    // The clock starts before the connection is made, so the time includes any wait for the server
    // to accept the newcomer.
    QElapsedTimer timer;
    timer.start();
    RawClient client(port);
    // The result of the send is not looked at: if it fails, status() finds no answer and gives 0,
    // which the callers' comparison with 200 catches.
    client.send("GET /login HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    const int status = client.status();
    return {status, timer.elapsed()};
}

/// A worker whose count runs until its stop is asked for (or a long while), as a statement on a locked table does.
class StuckWorker final : public StockWorker, public StockSource
{
public:
    // The flag is held by reference because the pool owns the worker: the test changes its own
    // variable while the worker is out of its reach. The variable must outlive the pool.
    explicit StuckWorker(std::atomic<bool>& lost) : m_lost(lost) {}
    // The worker is its own source, so the count that waits and the stop that ends it share m_stop
    // in one object.
    StockSource& source() override { return *this; }
    StopSignal& stop() override { return m_stop; }
    bool connectionLost() override { return m_lost; }

    Result<QStringList> views() override { return QStringList{}; }
    QStringList fields() override { return {}; }
    // The query's first field picks the behaviour: "quick" answers with an empty table, "failing"
    // fails at once, and any other value waits for the stop.
    Result<CountTable> count(const CountQuery& query) override
    {
        if (query.first == u"quick"_s)
            return CountTable{};
        if (query.first == u"failing"_s)
            return fail(u"failing"_s, u"the server closed the connection"_s);
        QElapsedTimer timer;
        timer.start();
        // The stop is asked for from outside this call, so it is polled every 5 ms. The ten
        // seconds are a way out: if no stop came, the test would fail on its time check instead of
        // hanging.
        while (!m_stop.requested() && timer.elapsed() < 10000)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return fail(u"stuck"_s, u"cancelled"_s);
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

private:
    std::atomic<bool>& m_lost;
    StopSignal m_stop;
};

/// Views and fields from fixed lists; a download of the size asked for ("first" is the size).
class SizedSource final : public StockSource
{
public:
    Result<QStringList> views() override { return QStringList{u"morning"_s}; }
    QStringList fields() override { return {u"样品类型"_s}; }
    Result<CountTable> count(const CountQuery&) override { return CountTable{}; }
    Result<Download> download(const CountQuery& query, const QString&) override
    {
        // Counts the downloads really made here. A call the cache answers itself does not reach
        // this line, which is how theCacheKeepsItsBounds tells a hit from a miss.
        ++made;
        // The size is read back from the query's text: sized(4000) gives a file of 4000 bytes.
        return Download{QByteArray(query.first.toInt(), 'x'), "text/csv", u"f.csv"_s};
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
    int made = 0;
};

// Two calls with the same number make equal queries and different numbers different ones, so the
// size serves as the name of a cache entry.
CountQuery sized(int bytes)
{
    CountQuery q;
    q.first = QString::number(bytes);
    q.second = u"b"_s;
    return q;
}

/// Runs one statement on the test's PostgreSQL database as its owner.
bool onPg(const zks::test::PgDatabase& pg, const QString& statement, const QString& connection = u"admin"_s)
{
    // The connection is looked up by name and reused, without opening it here. Statements given
    // the same name run in one session, so a transaction begun in one call is still open in the
    // next.
    QSqlDatabase db = QSqlDatabase::database(connection, false);
    if (!db.isValid()) {
        db = QSqlDatabase::addDatabase(u"QPSQL"_s, connection);
        // The connection text is blank-separated key=value pairs, cut at the first "=" so that a
        // value may hold another. Keys other than host, port and user are passed over; the
        // database name is chosen below.
        for (const QString& part : pg.connInfo().split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const QString key = part.section(QLatin1Char('='), 0, 0);
            const QString value = part.section(QLatin1Char('='), 1);
            if (key == u"host"_s)
                db.setHostName(value);
            else if (key == u"port"_s)
                db.setPort(value.toInt());
            else if (key == u"user"_s)
                db.setUserName(value);
        }
        // The database itself may refuse connections meanwhile: its owner works from the server's own.
        db.setDatabaseName(connection == u"admin"_s ? u"postgres"_s : pg.name());
    }
    // Opened at the first statement and left open for the later ones. The test that used a name
    // closes and removes it.
    if (!db.isOpen() && !db.open())
        return false;
    QSqlQuery q(db);
    if (!q.exec(statement)) {
        qWarning("%s: %s", qPrintable(statement), qPrintable(q.lastError().text()));
        return false;
    }
    return true;
}

} // namespace

// The first two tests share the server started in initTestCase. The PostgreSQL tests start servers
// of their own with one worker, and the pool and cache tests work on the classes directly, without
// HTTP.
class TstWebLimits : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void refusesOversizedRequests_data();
    void refusesOversizedRequests();
    void slowAndIdleClientsHoldNoThread_data();
    void slowAndIdleClientsHoldNoThread();
    void aSlowCallIsCancelledAndHoldsNoOtherPage();
    void theCacheKeepsItsBounds();
    void aLockedTableAnswers503WhileTheSignInGoesOn();
    void aDatabaseThatIsDownAnswers503UntilItIsBack();

private:
    // Declared before the server so that it is destroyed after it: the server's folder stays in
    // place until the server is gone.
    std::unique_ptr<TestRoot> m_root;
    std::unique_ptr<Server> m_server;
};

// Qt Test runs this before the other slots and skips them if it fails, so they may use m_root and
// m_server without checking them.
void TstWebLimits::initTestCase()
{
    m_root = std::make_unique<TestRoot>();
    QVERIFY2(m_root->isValid(), qPrintable(m_root->error()));
    QCOMPARE(addUser(m_root->path()), 0);
    m_server = std::make_unique<Server>(m_root->path());
    QVERIFY2(m_server->port() > 0, qPrintable(m_server->errors()));
}

// Each row gives the head, the body and the expected status. The refused rows go past one limit at
// a time, so a wrong status points at the limit that failed.
void TstWebLimits::refusesOversizedRequests_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    const QByteArray form = "Host: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\n";
    QByteArray manyHeaders = "GET /login HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    // A hundred short lines come to about 1.4 KB, far less than the single 40000-byte header
    // below. This row is therefore refused for the number of lines, not for their size.
    for (int i = 0; i < 100; ++i)
        manyHeaders += "X-Line-" + QByteArray::number(i) + ": v\r\n";
    QByteArray chunks;
    // A chunk's size is written in hexadecimal: 1000 is 4096 bytes, so eight chunks make 32768. No
    // total is announced, so the server has to count the body as it comes.
    for (int i = 0; i < 8; ++i)
        chunks += "1000\r\n" + QByteArray(4096, 'a') + "\r\n";
    QTest::newRow("request line") << "GET /" + QByteArray(40000, 'a') + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"
                                  << QByteArray() << 414;
    QTest::newRow("header lines") << manyHeaders + "\r\n" << QByteArray() << 431;
    QTest::newRow("one header") << "GET /login HTTP/1.1\r\nHost: 127.0.0.1\r\nCookie: " + QByteArray(40000, 'a') +
                                       "\r\n\r\n"
                                << QByteArray() << 431;
    QTest::newRow("chunked body") << "POST /login HTTP/1.1\r\n" + form + "Transfer-Encoding: chunked\r\n\r\n"
                                  << chunks + "0\r\n\r\n"
                                  << 413;
    // Here the size is announced in the head, so the server can refuse before it has read the
    // body.
    QTest::newRow("Content-Length body") << "POST /login HTTP/1.1\r\n" + form + "Content-Length: 100000\r\n\r\n"
                                         << QByteArray(100000, 'a') << 413;
    // The counterpart to the refusals: a small form must get past the limits and be judged as a
    // sign-in. 401 shows that it was read and turned down for its credentials.
    const QByteArray signIn = "user=alice&password=nothing&next=%2F";
    QTest::newRow("a form within the limit")
        << "POST /login HTTP/1.1\r\n" + form + "Content-Length: " + QByteArray::number(signIn.size()) + "\r\n\r\n"
        << signIn << 401;
}

void TstWebLimits::refusesOversizedRequests()
{
    QFETCH(QByteArray, head);
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    RawClient client(m_server->port());
    QVERIFY(client.connected());
    // A failed send does not fail the test. What counts is the status the server gave, which may
    // be waiting to be read although the connection takes no more bytes.
    client.send(head);
    client.send(body); // may meet a closed connection: the answer can come before the body is read
    QCOMPARE(client.status(), status);
}

// One row keeps requests unfinished, the other finishes them and leaves the connections open.
// These are different waits for a server, and neither may use up its threads.
void TstWebLimits::slowAndIdleClientsHoldNoThread_data()
{
    QTest::addColumn<bool>("slow");
    QTest::newRow("a header byte at a time") << true;
    QTest::newRow("idle after a request") << false;
}

void TstWebLimits::slowAndIdleClientsHoldNoThread()
{
    QFETCH(bool, slow);
    // Many more clients than the old server had threads, each holding its connection open.
    std::vector<std::unique_ptr<RawClient>> crowd;
    // The clients stay in the vector until the test ends, so all 64 connections are open while the
    // newcomers below are timed.
    for (int i = 0; i < 64; ++i) {
        crowd.push_back(std::make_unique<RawClient>(m_server->port()));
        QVERIFY(crowd.back()->connected());
        // HTTP/1.1 keeps a connection open unless told otherwise. Reading the answer first makes
        // sure that the client is idle, not still being served.
        if (!slow) {
            crowd.back()->send("GET /style.css HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
            QCOMPARE(crowd.back()->status(), 200);
        }
    }
    // The three rounds send "G", "E" and "T", one byte per client and round. The request line is
    // never finished, so the server is still waiting for the rest of it.
    const QByteArray request = "GET /login HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: abcdef";
    for (int step = 0; step < 3; ++step) {
        if (slow)
            for (auto& c : crowd)
                c->send(request.mid(step, 1));
        const auto [status, ms] = signInPage(m_server->port());
        QCOMPARE(status, 200);
        // Two seconds is well under the five the socket itself allows, so a page that came only
        // after a wait for the crowd fails here.
        QVERIFY2(ms < 2000, qPrintable(u"%1 ms"_s.arg(ms)));
        // The pauses stretch the three rounds over more than a second, so the newcomers meet
        // clients that have been waiting for some time.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
}

void TstWebLimits::aSlowCallIsCancelledAndHoldsNoOtherPage()
{
    // The directory and the flag are declared before the pool because the pool and its worker
    // refer to them, and so they are destroyed after it.
    SizedSource directory;
    std::atomic<bool> lost{false};
    WorkerOptions options;
    // With one worker and one waiting place the outcome is fixed: the first call runs, the second
    // waits and the third is refused.
    options.workers = 1;
    options.statementTimeout = std::chrono::milliseconds(300);
    options.maxWaiting = 1;
    WorkerSource pool(
        directory,
        [&]() -> Result<std::unique_ptr<StockWorker>> {
            // The pointer is turned into one to the base class first, so that the Result is built
            // from exactly the type it holds.
            return std::unique_ptr<StockWorker>(std::make_unique<StuckWorker>(lost));
        },
        options);
    QVERIFY(pool.start());
    CountQuery stuck;
    stuck.first = u"stuck"_s;
    CountQuery quick;
    quick.first = u"quick"_s;

    QElapsedTimer timer;
    timer.start();
    // Optional because the caller's thread fills it in later. It may be read only after the join,
    // which also makes the write visible here.
    std::optional<Result<CountTable>> slowAnswer;
    std::thread caller([&] { slowAnswer.emplace(pool.count(stuck)); });
    // Gives the first call time to take the only worker. If the calls below came first, they would
    // find it free and nothing would be refused.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // The views and fields need no worker; one call may wait for it, the next is turned away.
    QCOMPARE(*pool.views(), QStringList{u"morning"_s});
    std::optional<Result<CountTable>> waited;
    std::thread second([&] { waited.emplace(pool.count(quick)); });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // At about 100 ms the worker is still busy, as its limit is 300 ms, and the waiting place is
    // taken. This third call must come back with Busy.
    const Result<CountTable> busy = pool.count(quick);
    QVERIFY(!busy);
    QCOMPARE(unavailableReason(busy.failure()), std::optional(Unavailable::Busy));
    caller.join();
    second.join();
    // Left to itself the stuck count would run for ten seconds. Ending in under five shows that
    // the pool's time limit reached the worker's stop.
    QVERIFY(timer.elapsed() < 5000);
    QVERIFY(!*slowAnswer);
    // The worker itself said "stuck"; the pool must report the call that went past its limit as
    // Slow.
    QCOMPARE(unavailableReason(slowAnswer->failure()), std::optional(Unavailable::Slow));
    // The worker goes on with its stop cleared.
    QVERIFY(*waited);
    QVERIFY(pool.count(quick));
    // A failure of a lost connection is the database's, any other the query's.
    CountQuery failing;
    failing.first = u"failing"_s;
    const Result<CountTable> queryFailure = pool.count(failing);
    QVERIFY(!queryFailure);
    // The connection still stands, so the failure carries no reason of unavailability: the query
    // was at fault, not the database.
    QVERIFY(!unavailableReason(queryFailure.failure()));
    // Only the flag changes and the same query is sent again, so the different reason below can
    // come from nothing but connectionLost().
    lost = true;
    const Result<CountTable> down = pool.count(failing);
    QVERIFY(!down);
    QCOMPARE(unavailableReason(down.failure()), std::optional(Unavailable::Down));
}

void TstWebLimits::theCacheKeepsItsBounds()
{
    SizedSource inner;
    // Ten minutes is far longer than the test takes, so no entry goes by age. What goes, goes for
    // the limits of 3 entries or 10000 bytes.
    CachedSource cache(inner, std::chrono::seconds(600), &std::chrono::steady_clock::now, CacheLimits{3, 10000});
    for (int i = 1; i <= 5; ++i)
        QVERIFY(cache.download(sized(100 + i), u"csv"_s));
    // Five different files were made and the cache holds the last three: 103, 104 and 105.
    QCOMPARE(cache.entryCount(), 3);
    QCOMPARE(inner.made, 5);
    // The one used last stays, the one used longest ago goes.
    QVERIFY(cache.download(sized(103), u"csv"_s));
    // 103 was still held, so nothing was made. Using it also puts it last in line, and 104 is now
    // the one used longest ago.
    QCOMPARE(inner.made, 5);
    QVERIFY(cache.download(sized(106), u"csv"_s));
    QVERIFY(cache.download(sized(103), u"csv"_s));
    // Only 106 was new. It pushed out 104, and 103 was answered from the cache again.
    QCOMPARE(inner.made, 6);
    QVERIFY(cache.download(sized(104), u"csv"_s));
    // 104 has to be made once more, which proves that it was the one to go.
    QCOMPARE(inner.made, 7);
    // Bytes: large files push the others out; one larger than the budget is answered, not kept.
    QVERIFY(cache.download(sized(4000), u"csv"_s));
    QVERIFY(cache.download(sized(4001), u"csv"_s));
    QVERIFY(cache.download(sized(4002), u"csv"_s));
    QVERIFY(cache.byteCount() <= 10000);
    // 4000 and 4001 fit together, but 4002 would bring the files to 12003 bytes. The oldest goes,
    // and 4001 and 4002 remain with 8003.
    QCOMPARE(cache.entryCount(), 2);
    const Result<Download> huge = cache.download(sized(20000), u"csv"_s);
    QVERIFY(huge);
    QCOMPARE(huge->bytes.size(), 20000);
    QVERIFY(cache.byteCount() <= 10000);
    const int made = inner.made;
    QVERIFY(cache.download(sized(20000), u"csv"_s));
    // The second request for the 20000-byte file is made anew, so the first was handed out without
    // being stored.
    QCOMPARE(inner.made, made + 1);
}

void TstWebLimits::aLockedTableAnswers503WhileTheSignInGoesOn()
{
    if (!zks::test::PgDatabase::available())
        ZKS_SKIP_OR_FAIL("no PostgreSQL server ($ZKS_TEST_PG)");
    zks::test::PgDatabase pg;
    QVERIFY(pg.isValid());
    TestRoot root(zks::test::optionsFor(DbDriver::PostgreSql, &pg));
    QVERIFY2(root.isValid(), qPrintable(root.error()));
    QCOMPARE(addUser(root.path()), 0);
    // With a single worker the blocked count takes up the whole pool, so a page that needed a
    // statement could not be answered beside it. The limit of 2 seconds shows up again in the
    // page's text below.
    Server server(root.path(), {u"--workers"_s, u"1"_s, u"--statement-timeout"_s, u"2"_s});
    QVERIFY2(server.port() > 0, qPrintable(server.errors()));
    Browser counting(server.port());
    QVERIFY(counting.signIn());

    // A colleague's long transaction holds the table.
    QVERIFY(onPg(pg, u"begin"_s, u"locker"_s));
    // This lock conflicts even with a plain select. It lasts as long as the transaction, which is
    // why begin, lock and rollback go through the one connection "locker".
    QVERIFY(onPg(pg, u"lock table sample_info in access exclusive mode"_s, u"locker"_s));
    QElapsedTimer timer;
    timer.start();
    std::optional<int> status;
    std::string page;
    // The thread writes status and page, and the test reads them after the join. Meanwhile other
    // pages are fetched with another Browser, as this one is waiting.
    std::thread waiting([&] {
        const auto r = counting.get(u"/count?pair=样品类型,容器"_s, "en");
        status = r ? r->status : 0;
        page = r ? r->body : std::string();
    });
    // Time for the count to reach the locked table, so that the pages below are asked for while
    // the worker is really held.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // Meanwhile the sign-in and the home page, which need no statement, are answered at once.
    const auto [signInStatus, signInMs] = signInPage(server.port());
    QCOMPARE(signInStatus, 200);
    // One second is less than the 2-second statement limit, so the sign-in page cannot have waited
    // for the count to be given up.
    QVERIFY2(signInMs < 1000, qPrintable(u"%1 ms"_s.arg(signInMs)));
    Browser other(server.port());
    QVERIFY(other.signIn());
    const auto home = other.get(u"/"_s, "en");
    QVERIFY(home);
    QCOMPARE(home->status, 200);
    waiting.join();
    QVERIFY2(status.value_or(-1) == 503, qPrintable(u"%1 after %2 ms"_s.arg(status.value_or(-1)).arg(timer.elapsed())));
    QVERIFY2(QString::fromStdString(page).contains(u"did not answer within 2 s"_s), page.c_str());
    QVERIFY(timer.elapsed() < 10000);
    // Ends the transaction and with it the lock, so the next count can run on the same single
    // worker.
    QVERIFY(onPg(pg, u"rollback"_s, u"locker"_s));
    // The worker's connection serves the next page.
    const auto again = counting.get(u"/count?pair=样品类型,容器"_s, "en");
    QVERIFY(again);
    QCOMPARE(again->status, 200);
    // Closed and then removed by name. No copy of the connection is kept in a variable, which Qt
    // requires before a removal.
    QSqlDatabase::database(u"locker"_s, false).close();
    QSqlDatabase::removeDatabase(u"locker"_s);
}

void TstWebLimits::aDatabaseThatIsDownAnswers503UntilItIsBack()
{
    if (!zks::test::PgDatabase::available())
        ZKS_SKIP_OR_FAIL("no PostgreSQL server ($ZKS_TEST_PG)");
    zks::test::PgDatabase pg;
    QVERIFY(pg.isValid());
    TestRoot root(zks::test::optionsFor(DbDriver::PostgreSql, &pg));
    QVERIFY2(root.isValid(), qPrintable(root.error()));
    QCOMPARE(addUser(root.path()), 0);
    Server server(root.path(), {u"--workers"_s, u"1"_s});
    QVERIFY2(server.port() > 0, qPrintable(server.errors()));
    Browser browser(server.port());
    QVERIFY(browser.signIn());

    // The database goes away: its connections are ended, and new ones refused.
    const QString name = pg.name();
    QVERIFY(onPg(pg, u"alter database \"%1\" allow_connections false"_s.arg(name)));
    // New connections are refused before the present ones are ended. The other way round the
    // server could reconnect in between. The "admin" connection is to the database postgres, so it
    // is not cut off itself.
    QVERIFY(onPg(pg, u"select pg_terminate_backend(pid) from pg_stat_activity where datname = '%1'"_s.arg(name)));
    const auto down = browser.get(u"/count?pair=样品类型,容器"_s, "en");
    QVERIFY(down);
    QCOMPARE(down->status, 503);
    QVERIFY(QByteArray::fromStdString(down->body).contains("cannot be reached"));
    // The list of samples takes another path than the count, so it is checked for the same answer.
    const auto cell = browser.get(u"/cell?pair=样品类型,容器&cell=血清"_s, "en");
    QVERIFY(cell);
    QCOMPARE(cell->status, 503);

    QVERIFY(onPg(pg, u"alter database \"%1\" allow_connections true"_s.arg(name)));
    // The first request after the return must succeed: the one worker has to get a new connection
    // without a restart of the server.
    const auto back = browser.get(u"/count?pair=样品类型,容器"_s, "en");
    QVERIFY(back);
    QCOMPARE(back->status, 200);
    QSqlDatabase::database(u"admin"_s, false).close();
    QSqlDatabase::removeDatabase(u"admin"_s);
}

QTEST_GUILESS_MAIN(TstWebLimits)
#include "tst_weblimits.moc"
