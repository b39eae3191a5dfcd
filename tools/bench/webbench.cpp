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
constexpr int RequestsEach = 20;
const char* const Password = "bench password";

QString serveProgram()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/zks_serve");
}

QProcessEnvironment rootEnvironment(const BenchRoot& root)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ZKS_ROOT"), root.path);
    return env;
}

double percentile(QList<double> values, double p)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    return values.at(std::min<qsizetype>(values.size() - 1, qsizetype(p * double(values.size()))));
}

} // namespace

void benchWeb(const BenchRoot& root, QStringList& summary)
{
    QProcess add;
    add.setProcessEnvironment(rootEnvironment(root));
    // The bench roots are reused: the user may be there from an earlier run.
    add.start(serveProgram(),
              {QStringLiteral("--add-user"), QStringLiteral("bench"), QStringLiteral("--replace-password")});
    add.write(QByteArray(Password) + '\n');
    add.closeWriteChannel();
    if (!add.waitForFinished(60000) || add.exitCode() != 0) {
        print(QStringLiteral("  zks_serve --add-user failed: ") + QString::fromLocal8Bit(add.readAllStandardError()));
        return;
    }
    QProcess server;
    server.setProcessEnvironment(rootEnvironment(root));
    server.start(serveProgram(), {QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0")});
    int port = 0;
    QString said;
    QElapsedTimer waited;
    waited.start();
    while (port == 0 && waited.elapsed() < 60000 && server.state() != QProcess::NotRunning) {
        server.waitForReadyRead(200);
        said += QString::fromLocal8Bit(server.readAllStandardError());
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral(":(\\d+)/")).match(said);
        if (m.hasMatch())
            port = m.captured(1).toInt();
    }
    if (port == 0) {
        print(QStringLiteral("  zks_serve did not start: ") + said);
        return;
    }
    const std::string target =
        QUrl(QStringLiteral("/count?pair=样品类型,容器")).toString(QUrl::FullyEncoded).toStdString();
    std::mutex mutex;
    QList<double> first;
    QList<double> kept;
    std::atomic<int> errors{0};
    QElapsedTimer wall;
    wall.start();
    std::vector<std::thread> crowd;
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
                std::lock_guard lock(mutex);
                (r == 0 && c == 0 ? first : kept) << ms;
            }
        });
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

} // namespace zks::bench
