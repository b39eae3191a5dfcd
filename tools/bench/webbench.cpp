/*
 * Measures the web server from outside, as HTTP clients on loopback see it. Both measurements have
 * startServer create the bench user and launch a server process of their own, then sign in with a
 * form post and send the session cookie with each timed GET. Client threads share their results
 * through atomics and, for the latency lists, a mutex. The server is ended only after the client
 * threads are joined, and the figures are printed and added to the summary after that.
 */
#include "webbench.h"

#include "measure.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QUrl>

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

namespace zks::bench {

namespace {

constexpr int Clients = 50;
// A client that cannot sign in adds this number to the errors, so answers and errors together come
// to 50 x 20 = 1000.
constexpr int RequestsEach = 20;
// Goes to --add-user on standard input and again into the login forms; the two have to agree or no
// client gets in.
const char* const Password = "bench password";

QString serveProgram()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/zks_serve");
}

// A copy of this process's environment with the root added. Both the --add-user call and the
// server get it, so the user is created in the root that is served.
QProcessEnvironment rootEnvironment(const BenchRoot& root)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ZKS_ROOT"), root.path);
    return env;
}

double percentile(QList<double> values, double p)
{
    // Without this an empty list would be read at index -1.
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    return values.at(std::min<qsizetype>(values.size() - 1, qsizetype(p * double(values.size()))));
}

/// zks_serve on the root with the bench user, and the port it listens on; 0 when it did not start (said).
int startServer(const BenchRoot& root, QProcess& server)
{
    QProcess add;
    add.setProcessEnvironment(rootEnvironment(root));
    // The bench roots are reused: the user may be there from an earlier run.
    add.start(serveProgram(),
              {QStringLiteral("--add-user"), QStringLiteral("bench"), QStringLiteral("--replace-password")});
    add.write(QByteArray(Password) + '\n');
    // Ends the program's standard input after the one password line.
    add.closeWriteChannel();
    // waitForFinished is also false when the program could not be started, so a missing zks_serve
    // ends here too.
    if (!add.waitForFinished(60000) || add.exitCode() != 0) {
        print(QStringLiteral("  zks_serve --add-user failed: ") + QString::fromLocal8Bit(add.readAllStandardError()));
        return 0;
    }
    server.setProcessEnvironment(rootEnvironment(root));
    // Port 0 lets the system choose a free port, which is why the real one has to be read from
    // what the server prints.
    server.start(serveProgram(), {QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0")});
    int port = 0;
    QString said;
    QElapsedTimer waited;
    waited.start();
    while (port == 0 && waited.elapsed() < 60000 && server.state() != QProcess::NotRunning) {
        // Waits at most 200 ms a turn, so that the deadline and a server that has exited are
        // noticed soon; standard error is read whatever the wait returned.
        server.waitForReadyRead(200);
        // Collected over the turns because the line may arrive in pieces. The pattern wants the
        // slash after the digits, so ":41" followed later by "873/" gives 41873 and not 41.
        said += QString::fromLocal8Bit(server.readAllStandardError());
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral(":(\\d+)/")).match(said);
        if (m.hasMatch())
            port = m.captured(1).toInt();
    }
    if (port == 0)
        print(QStringLiteral("  zks_serve did not start: ") + said);
    return port;
}

/// A signed-in client of the server; empty headers when the sign-in failed.
httplib::Headers signIn(httplib::Client& client)
{
    client.set_keep_alive(true);
    client.set_read_timeout(300, 0);
    auto login = client.Post("/login", httplib::Params{{"user", "bench"}, {"password", Password}});
    // Only a 429 is tried again, at most 20 times a second apart; a missing answer or another
    // status ends the loop at once.
    for (int again = 0; again < 20 && login && login->status == 429; ++again) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        login = client.Post("/login", httplib::Params{{"user", "bench"}, {"password", Password}});
    }
    // A successful sign-in answers with a redirect, 303, which the client does not follow by
    // default.
    if (!login || login->status != 303)
        return {};
    const std::string cookie = login->get_header_value("Set-Cookie");
    // Only the name and value go back to the server: "a=b; Path=/" becomes "a=b". Without a
    // semicolon the whole text is kept.
    return {{"Cookie", cookie.substr(0, cookie.find(';'))}};
}

// The paths hold Chinese text, which a request line cannot carry as it is: 男 becomes %E7%94%B7,
// while the & and = between the parameters stay.
std::string address(const QString& pathAndQuery)
{
    return QUrl(pathAndQuery).toString(QUrl::FullyEncoded).toStdString();
}

/// Milliseconds of one GET; negative when it did not answer 200. The body goes to `body` when given.
double timedGet(httplib::Client& client, const httplib::Headers& headers, const std::string& target,
                std::string* body = nullptr)
{
    QElapsedTimer timer;
    timer.start();
    // Get returns once the whole body has arrived, so the time covers the transfer as well as the
    // server's work.
    const auto answer = client.Get(target, headers);
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    if (!answer || answer->status != 200)
        return -1;
    if (body)
        *body = answer->body;
    return ms;
}

} // namespace

void benchWeb(const BenchRoot& root, QStringList& summary)
{
    QProcess server;
    const int port = startServer(root, server);
    if (port == 0)
        return;
    const std::string target =
        QUrl(QStringLiteral("/count?pair=样品类型,容器")).toString(QUrl::FullyEncoded).toStdString();
    // Guards first and kept, which the client threads append to; errors is atomic and needs no
    // lock.
    std::mutex mutex;
    QList<double> first;
    QList<double> kept;
    std::atomic<int> errors{0};
    QElapsedTimer wall;
    // Runs until the last client is joined, so the sign-ins and their waits count in the requests
    // per second.
    wall.start();
    std::vector<std::thread> crowd;
    // c is captured by value because the loop goes on changing it while the threads run.
    for (int c = 0; c < Clients; ++c)
        crowd.emplace_back([&, c] {
            // As a browser keeps its connection for the next page.
            httplib::Client client("127.0.0.1", port);
            client.set_keep_alive(true);
            client.set_read_timeout(120, 0);
            // Sign-ins of a crowd at once are partly asked to wait (429); a person tries again after the wait.
            auto login = client.Post("/login", httplib::Params{{"user", "bench"}, {"password", Password}});
            for (int again = 0; again < 20 && login && login->status == 429; ++again) {
                std::this_thread::sleep_for(std::chrono::seconds(1));
                login = client.Post("/login", httplib::Params{{"user", "bench"}, {"password", Password}});
            }
            if (!login || login->status != 303) {
                errors += RequestsEach;
                return;
            }
            const std::string cookie = login->get_header_value("Set-Cookie");
            const httplib::Headers headers{{"Cookie", cookie.substr(0, cookie.find(';'))}};
            for (int r = 0; r < RequestsEach; ++r) {
                QElapsedTimer timer;
                timer.start();
                const auto page = client.Get(target, headers);
                const double ms = double(timer.nsecsElapsed()) / 1e6;
                if (!page || page->status != 200) {
                    ++errors;
                    continue;
                }
                // Locked only for the append, after the time was taken, so clients do not hold
                // each other up during a request.
                std::lock_guard lock(mutex);
                (r == 0 && c == 0 ? first : kept) << ms;
            }
        });
    // After the joins the lists have no other user and are read without the lock.
    for (std::thread& t : crowd)
        t.join();
    const double seconds = double(wall.nsecsElapsed()) / 1e9;
    server.terminate();
    server.waitForFinished(10000);

    const QList<double> all = first + kept;
    print(QStringLiteral("  %1 keep-alive clients x %2 requests of one count page: %3 answered, %4 errors, %5 "
                         "requests/s")
              .arg(Clients)
              .arg(RequestsEach)
              .arg(all.size())
              .arg(errors.load())
              .arg(double(all.size()) / seconds, 0, 'f', 0));
    // value(0) gives 0 when the first client's first request failed and the list is empty.
    print(QStringLiteral("  latency ms: median %1, 95th %2, max %3 (the first client's first request, which may "
                         "count: %4)")
              .arg(percentile(all, 0.5), 0, 'f', 1)
              .arg(percentile(all, 0.95), 0, 'f', 1)
              .arg(percentile(all, 1.0), 0, 'f', 1)
              .arg(first.value(0), 0, 'f', 1));
    summary << QStringLiteral("web, %1: %2 x %3 requests, %4 errors, median %5 ms, 95th %6 ms")
                   .arg(root.label())
                   .arg(Clients)
                   .arg(RequestsEach)
                   .arg(errors.load())
                   .arg(percentile(all, 0.5), 0, 'f', 1)
                   .arg(percentile(all, 0.95), 0, 'f', 1);
}

// Goes from quiet to busy on one server: following page links, then deep pages and the home page
// without a crowd, then the home page under a crowd. The client made here is used by this thread
// alone; crowd threads open their own.
void benchWebPages(const BenchRoot& root, QStringList& summary)
{
    QProcess server;
    const int port = startServer(root, server);
    if (port == 0)
        return;
    const QString cell = QStringLiteral("/cell?pair=性别,样品类型&group=男");
    const std::string home = "/";
    httplib::Client client("127.0.0.1", port);
    const httplib::Headers headers = signIn(client);
    // On this return the server is still running; the QProcess destructor kills it.
    if (headers.empty()) {
        print(QStringLiteral("  the sign-in failed"));
        return;
    }
    // The first page counts the cell; the ones after read their rows from the id their link carries.
    std::string body;
    const double firstPage = timedGet(client, headers, address(cell), &body);
    // These hold seconds, while timedGet gives milliseconds, hence the divisions by 1000 here and
    // the factors of 1000 in the summary.
    Samples following, deep, counted, homeAlone;
    QString next = cell;
    for (int page = 0; page < 10; ++page) {
        // The link is matched as it stands in the HTML, with & written as &amp;. From
        // page=2&amp;after=731 the next address ends in &page=2&after=731.
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("page=(\\d+)&amp;after=(\\d+)\"")).match(QString::fromStdString(body));
        // A page without a further link ends the walk, so a small cell gives fewer than ten
        // samples.
        if (!m.hasMatch())
            break;
        next = cell + QStringLiteral("&page=%1&after=%2").arg(m.captured(1), m.captured(2));
        // The body is replaced by the page just read, whose link the next turn follows.
        following.add(timedGet(client, headers, address(next), &body) / 1000);
    }
    // Deep in the list: from an id near its end, beside the same page counted off by its number.
    const QString deepPage = cell + QStringLiteral("&page=3000&after=%1").arg(root.rows * 9 / 10);
    const QString offsetPage = cell + QStringLiteral("&page=3000");
    alternate(5, {[&] { deep.add(timedGet(client, headers, address(deepPage)) / 1000); },
                  [&] { counted.add(timedGet(client, headers, address(offsetPage)) / 1000); },
                  [&] { homeAlone.add(timedGet(client, headers, home) / 1000); }});

    // The crowd: six readers of pages, one pick list of about 100,000 samples, and the home page meanwhile.
    std::atomic<bool> crowdDone{false};
    std::atomic<int> errors{0};
    std::vector<std::thread> crowd;
    for (int c = 0; c < 6; ++c)
        crowd.emplace_back([&, c] {
            // A connection of its own for each reader, so that their requests overlap at the
            // server instead of queueing in one client.
            httplib::Client reader("127.0.0.1", port);
            const httplib::Headers h = signIn(reader);
            // The flag is looked at between pages, so a reader finishes the request it has begun.
            for (int r = 0; r < 10 && !crowdDone; ++r) {
                // Reader 2 in its turn 3 asks for page 205 after id 204000. With ten turns in
                // steps of 100 per reader, no two readers ask for the same page.
                const QString page =
                    cell + QStringLiteral("&page=%1&after=%2").arg(100 * c + r + 2).arg(1000 * (100 * c + r + 1));
                if (timedGet(reader, h, address(page)) < 0)
                    ++errors;
            }
        });
    double pickList = -1;
    std::thread picker([&] {
        httplib::Client downloader("127.0.0.1", port);
        const httplib::Headers h = signIn(downloader);
        pickList =
            timedGet(downloader, h, address(QStringLiteral("/cell?pair=项目,样品类型&group=肝癌队列&format=pdf")));
    });
    Samples homeInCrowd;
    const double crowdStart = now();
    while (pickList < 0 && now() - crowdStart < 600) {
        const double ms = timedGet(client, headers, home);
        // A failed request counts as an error and stays out of the samples, where its negative
        // time would pull the median down.
        if (ms < 0)
            ++errors;
        else
            homeInCrowd.add(ms / 1000);
        // The pause keeps this probe to 20 home pages a second at most, a small load beside the
        // crowd's.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (now() - crowdStart > 1 && pickList >= 0)
            break;
    }
    crowdDone = true;
    for (std::thread& t : crowd)
        t.join();
    picker.join();
    // Read while the server still runs, since processId is 0 once it has ended, and after the
    // joins, so that the peak includes the crowd and the pick list.
    const double peak = peakMemoryMiB(server.processId());
    server.terminate();
    server.waitForFinished(10000);

    print(QStringLiteral("  a cell of 性别 = 男 by pages of 100: the first page (counts the cell) %1 ms")
              .arg(firstPage, 0, 'f', 1));
    print(QStringLiteral("  the pages after it, each from the id of the one before  ") + following.text());
    print(QStringLiteral("  page 3000 from an id its link carries                   ") + deep.text());
    print(QStringLiteral("  page 3000 counted off by its number (an older address)  ") + counted.text());
    print(QStringLiteral("  the home page alone                                     ") + homeAlone.text());
    print(QStringLiteral("  the home page while six read pages and a pick list of 肝癌队列 is made  ") +
          homeInCrowd.text() + QStringLiteral(", max %1 ms").arg(homeInCrowd.max() * 1000, 0, 'f', 1));
    print(QStringLiteral("  the pick list %1 s, %2 errors, the server's peak memory %3 MiB")
              .arg(pickList / 1000, 0, 'f', 2)
              .arg(errors.load())
              .arg(peak, 0, 'f', 0));
    // The limits are compared in seconds and printed in milliseconds: a deep median of 0.032
    // prints 32.0 and is met against 0.05. The home page is judged by its slowest answer, not its
    // median.
    summary << QStringLiteral("web pages, %1: a page of a 300k cell %2 ms from its link's id (target <= 50: %3), "
                              "counted off by its number %4 ms; the home page under a crowd median %5 ms, max %6 ms "
                              "(target <= 100: %7), alone %8 ms; pick list %9 s")
                   .arg(root.label())
                   .arg(deep.median() * 1000, 0, 'f', 1)
                   .arg(deep.median() <= 0.05 ? QStringLiteral("met") : QStringLiteral("MISSED"))
                   .arg(counted.median() * 1000, 0, 'f', 1)
                   .arg(homeInCrowd.median() * 1000, 0, 'f', 1)
                   .arg(homeInCrowd.max() * 1000, 0, 'f', 1)
                   .arg(homeInCrowd.max() <= 0.1 ? QStringLiteral("met") : QStringLiteral("MISSED"))
                   .arg(homeAlone.median() * 1000, 0, 'f', 1)
                   .arg(pickList / 1000, 0, 'f', 2);
}

} // namespace zks::bench
