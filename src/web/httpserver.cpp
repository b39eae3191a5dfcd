#include "web/httpserver.h"

#include "web/webapp.h"

#include <QElapsedTimer>
#include <QFile>
#include <QUrl>
#include <QUrlQuery>

#include <httplib.h>

#include <QDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace zks::web {

struct HttpServer::Impl
{
    std::unique_ptr<httplib::Server> server;
};

namespace {

QString fromStd(const std::string& s)
{
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

WebRequest toWebRequest(const httplib::Request& req)
{
    WebRequest r;
    r.method = fromStd(req.method);
    r.path = fromStd(req.path);
    r.target = fromStd(req.target);
    // The query's fields by Qt's reader, which splits each at its first "=" ("filter=FIELD=V1,V2" as
    // typed in a bookmark); a "+" is a space there, as forms send it. A sign-in form's fields come in
    // the body, as the library decoded them.
    const qsizetype question = r.target.indexOf(QLatin1Char('?'));
    if (question >= 0) {
        QString query = r.target.mid(question + 1);
        query.replace(QLatin1Char('+'), QStringLiteral("%20"));
        for (const auto& [key, value] : QUrlQuery(query).queryItems(QUrl::FullyDecoded))
            r.params << std::pair{key, value};
    }
    if (req.method == "POST")
        for (const auto& [key, value] : req.params)
            r.params << std::pair{fromStd(key), fromStd(value)};
    r.cookieHeader = fromStd(req.get_header_value("Cookie"));
    r.acceptLanguage = fromStd(req.get_header_value("Accept-Language"));
    r.remoteAddress = fromStd(req.remote_addr);
    r.forwardedFor = fromStd(req.get_header_value("X-Forwarded-For"));
    r.origin = fromStd(req.get_header_value("Origin"));
    r.referer = fromStd(req.get_header_value("Referer"));
    r.host = fromStd(req.get_header_value("Host"));
    return r;
}

// The library listens with a backlog of 5, which drops connections when a crowd arrives at once (50
// colleagues at nine). Listening again on the same socket only raises the backlog; the socket is found among
// our descriptors as the one that accepts on our port.
void raiseBacklog(int port)
{
    const QStringList fds = QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::System);
    for (const QString& name : fds) {
        bool ok = false;
        const int fd = name.toInt(&ok);
        if (!ok)
            continue;
        int accepting = 0;
        socklen_t size = sizeof accepting;
        if (::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &accepting, &size) != 0 || !accepting)
            continue;
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            continue;
        const int bound = address.ss_family == AF_INET ? ntohs(reinterpret_cast<const sockaddr_in*>(&address)->sin_port)
                          : address.ss_family == AF_INET6
                              ? ntohs(reinterpret_cast<const sockaddr_in6*>(&address)->sin6_port)
                              : -1;
        if (bound == port)
            ::listen(fd, SOMAXCONN);
    }
}

} // namespace

HttpServer::HttpServer(const WebApp& app, ListenOptions options)
    : m_app(app), m_options(std::move(options)), m_impl(std::make_unique<Impl>())
{
}

HttpServer::~HttpServer() = default;

Result<int> HttpServer::bind()
{
    if (secure()) {
        for (const QString& file : {m_options.certificateFile, m_options.keyFile})
            if (!QFile::exists(file))
                return fail(file, QStringLiteral("missing"));
        m_impl->server = std::make_unique<httplib::SSLServer>(QFile::encodeName(m_options.certificateFile).constData(),
                                                              QFile::encodeName(m_options.keyFile).constData());
    } else {
        m_impl->server = std::make_unique<httplib::Server>();
    }
    httplib::Server& server = *m_impl->server;
    if (!server.is_valid())
        return fail(m_options.certificateFile, QStringLiteral("the certificate or its key cannot be used"));

    server.set_read_timeout(m_options.readTimeoutSeconds, 0);
    server.set_write_timeout(10, 0);
    server.set_keep_alive_timeout(5);
    server.set_keep_alive_max_count(50);
    server.set_payload_max_length(MaxBodyBytes);
    const int threads = m_options.threads;
    server.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<size_t>(threads)); };

    const auto answer = [this](const httplib::Request& req, httplib::Response& res) {
        QElapsedTimer timer;
        timer.start();
        const WebResponse out = m_app.handle(toWebRequest(req));
        res.status = out.status;
        for (const auto& [name, value] : out.headers)
            res.set_header(name.toStdString(), value.toStdString());
        res.set_content(out.body.constData(), static_cast<size_t>(out.body.size()), out.contentType.constData());
        if (m_accessLog)
            m_accessLog(QStringLiteral("%1 %2 %3 %4 ms")
                            .arg(fromStd(req.method), fromStd(req.path), QString::number(out.status),
                                 QString::number(timer.elapsed())));
    };
    server.Get(".*", answer);
    server.Post(".*", answer);

    const std::string host = m_options.address.toStdString();
    int port = m_options.port;
    if (port == 0)
        port = server.bind_to_any_port(host);
    else if (!server.bind_to_port(host, port))
        port = -1;
    if (port <= 0)
        return fail(QStringLiteral("%1:%2").arg(m_options.address).arg(m_options.port),
                    QStringLiteral("cannot listen there (in use, or not an address of this computer)"));
    raiseBacklog(port);
    return port;
}

void HttpServer::serve()
{
    if (m_impl->server)
        m_impl->server->listen_after_bind();
}

void HttpServer::stop()
{
    if (m_impl->server)
        m_impl->server->stop();
}

} // namespace zks::web
