#pragma once

#include "platform/result.h"

#include <QString>

#include <functional>
#include <memory>

namespace zks::web {

class WebApp;

/// How the server listens.
struct ListenOptions
{
    QString address = QStringLiteral("127.0.0.1");
    int port = 8011;         ///< 0: any free port (tests)
    QString certificateFile; ///< PEM; with keyFile: TLS
    QString keyFile;
    int threads = 64;                   ///< requests answered at once (the app's handle() runs on these threads)
    int pollingThreads = 4;             ///< threads that read and write the connections, never waiting for a page
    int readTimeoutSeconds = 5;         ///< a connection that sends and takes nothing for this long is dropped
    int maxConnections = 512;           ///< connections open at once; more are refused at once
    int maxConnectionsPerAddress = 128; ///< of them from one address (a proxy in front counts as one)
};

/// The HTTP side of the web view on libmicrohttpd: requests go to the app as plain requests, its responses go
/// back. A few polling threads read and write every connection; a request, once read whole, waits off those
/// threads (its connection suspended) while a thread of a pool of our own answers it, so that a slow page, a
/// slow client or an idle one holds no thread that others need. The request line and headers are bounded in
/// bytes and count, the body in bytes as it comes (chunked or not), the connections in number.
class HttpServer final
{
public:
    HttpServer(const WebApp& app, ListenOptions options);
    ~HttpServer();
    Q_DISABLE_COPY_MOVE(HttpServer)

    /// Binds the address; the port it listens on (the chosen one when 0 was asked).
    Result<int> bind();
    /// Answers requests until stop(); call from a thread of its own after bind().
    void serve();
    /// Ends serve() (from any thread); requests under way are answered first.
    void stop();
    /// Called with one line per request answered (method, path, status, milliseconds).
    void setAccessLog(std::function<void(const QString& line)> log) { m_accessLog = std::move(log); }

    bool secure() const { return !m_options.certificateFile.isEmpty(); }

    /// The largest request body taken (a sign-in form is far smaller).
    static constexpr size_t MaxBodyBytes = 16 * 1024;
    /// The memory of one connection, which holds its request line and headers (longer ones are refused).
    static constexpr size_t ConnectionMemoryBytes = 32 * 1024;
    /// The most header lines a request may have.
    static constexpr int MaxHeaders = 64;

private:
    struct Impl;
    const WebApp& m_app;
    ListenOptions m_options;
    std::function<void(const QString&)> m_accessLog;
    std::unique_ptr<Impl> m_impl;
};

} // namespace zks::web
