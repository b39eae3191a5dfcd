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
    int threads = 16;           ///< requests answered at once
    int readTimeoutSeconds = 5; ///< a client that sends nothing for this long is dropped
};

/// The HTTP side of the web view on the HTTP library: requests go to the app as plain requests, its
/// responses go back. Request line and headers are bounded by the library, the body by us; a slow client
/// holds one of the threads for the read timeout at most.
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

private:
    struct Impl;
    const WebApp& m_app;
    ListenOptions m_options;
    std::function<void(const QString&)> m_accessLog;
    std::unique_ptr<Impl> m_impl;
};

} // namespace zks::web
