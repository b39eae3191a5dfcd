#include "web/httpserver.h"

#include "web/taskpool.h"
#include "web/webapp.h"

#include <QElapsedTimer>
#include <QFile>
#include <QUrl>
#include <QUrlQuery>

#include <microhttpd.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zks::web {

namespace {

/// One request from its request line to its last byte sent: what was read of it, and its answer.
struct Exchange
{
    QByteArray target; ///< as the client sent it
    bool started = false;
    bool dispatched = false;
    bool refused = false; ///< its body passed the limit: what still comes is dropped
    size_t bodyBytes = 0;
    QByteArray body;
    WebRequest request;
    std::optional<WebResponse> response; ///< set by the answering thread before it resumes the connection
    QElapsedTimer timer;
};

QString header(MHD_Connection* connection, const char* name)
{
    const char* value = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, name);
    return value ? QString::fromUtf8(value) : QString();
}

QString peerAddress(MHD_Connection* connection)
{
    const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
    if (!info || !info->client_addr)
        return {};
    const socklen_t length =
        info->client_addr->sa_family == AF_INET6 ? sizeof(sockaddr_in6) : socklen_t(sizeof(sockaddr_in));
    char host[NI_MAXHOST] = {};
    if (::getnameinfo(info->client_addr, length, host, sizeof host, nullptr, 0, NI_NUMERICHOST) != 0)
        return {};
    return QString::fromLatin1(host);
}

/// Fields of a query or of a form body by Qt's reader, which splits each at its first "=" ("filter=FIELD=V1,V2"
/// as typed in a bookmark); a "+" is a space there, as forms send it.
void addFields(QByteArray text, QList<std::pair<QString, QString>>& params)
{
    text.replace('+', "%20");
    for (const auto& [key, value] : QUrlQuery(QString::fromUtf8(text)).queryItems(QUrl::FullyDecoded))
        params << std::pair{key, value};
}

void readRequest(MHD_Connection* connection, const char* method, Exchange& x)
{
    WebRequest& r = x.request;
    r.method = QString::fromLatin1(method);
    r.target = QString::fromUtf8(x.target);
    const qsizetype question = x.target.indexOf('?');
    r.path = QUrl::fromPercentEncoding(question < 0 ? x.target : x.target.left(question));
    if (question >= 0)
        addFields(x.target.mid(question + 1), r.params);
    if (r.method == u"POST" && header(connection, MHD_HTTP_HEADER_CONTENT_TYPE)
                                       .section(QLatin1Char(';'), 0, 0)
                                       .trimmed()
                                       .compare(u"application/x-www-form-urlencoded", Qt::CaseInsensitive) == 0)
        addFields(x.body, r.params);
    r.cookieHeader = header(connection, MHD_HTTP_HEADER_COOKIE);
    r.acceptLanguage = header(connection, MHD_HTTP_HEADER_ACCEPT_LANGUAGE);
    r.remoteAddress = peerAddress(connection);
    r.forwardedFor = header(connection, "X-Forwarded-For");
    r.origin = header(connection, MHD_HTTP_HEADER_ORIGIN);
    r.referer = header(connection, MHD_HTTP_HEADER_REFERER);
    r.host = header(connection, MHD_HTTP_HEADER_HOST);
}

MHD_Result queue(MHD_Connection* connection, const WebResponse& out, bool close = false)
{
    MHD_Response* response = MHD_create_response_from_buffer(
        size_t(out.body.size()), const_cast<char*>(out.body.constData()), MHD_RESPMEM_MUST_COPY);
    if (!response)
        return MHD_NO;
    MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, out.contentType.constData());
    for (const auto& [name, value] : out.headers)
        MHD_add_response_header(response, name.constData(), value.constData());
    if (close)
        MHD_add_response_header(response, MHD_HTTP_HEADER_CONNECTION, "close");
    const MHD_Result queued = MHD_queue_response(connection, unsigned(out.status), response);
    MHD_destroy_response(response);
    return queued;
}

WebResponse plain(int status, const QByteArray& text)
{
    WebResponse r;
    r.status = status;
    r.contentType = QByteArrayLiteral("text/plain; charset=utf-8");
    r.body = text + '\n';
    return r;
}

/// How much of a refused body is read and dropped, so that its client hears the 413, before the connection is
/// closed on it.
constexpr size_t DroppedBodyBytes = 1024 * 1024;

MHD_Result countHeader(void* cls, MHD_ValueKind, const char*, const char*)
{
    ++*static_cast<int*>(cls);
    return MHD_YES;
}

} // namespace

struct HttpServer::Impl
{
    HttpServer* owner = nullptr;
    MHD_Daemon* daemon = nullptr;
    int socket = -1;
    std::unique_ptr<TaskPool> answering;
    QByteArray certificate;
    QByteArray key;
    std::mutex mutex;
    std::condition_variable changed;
    bool stopping = false;
    int underWay = 0; ///< requests handed to the pool and not yet answered

    static void* begin(void*, const char* uri, MHD_Connection*)
    {
        auto* x = new Exchange;
        x->target = QByteArray(uri);
        x->timer.start();
        return x;
    }

    static void completed(void*, MHD_Connection*, void** context, MHD_RequestTerminationCode)
    {
        delete static_cast<Exchange*>(*context);
        *context = nullptr;
    }

    static MHD_Result access(void* cls, MHD_Connection* connection, const char*, const char* method, const char*,
                             const char* upload, size_t* uploadSize, void** context)
    {
        auto* self = static_cast<Impl*>(cls);
        auto* x = static_cast<Exchange*>(*context);
        if (!x)
            return MHD_NO;
        if (!x->started) {
            x->started = true;
            int headers = 0;
            MHD_get_connection_values(connection, MHD_HEADER_KIND, &countHeader, &headers);
            if (headers > MaxHeaders)
                return queue(connection, plain(431, "Too many header lines"), true);
            const char* length =
                MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_CONTENT_LENGTH);
            if (length && QByteArray(length).trimmed().toULongLong() > MaxBodyBytes)
                return queue(connection, plain(413, "The request body is too large"), true);
            return MHD_YES;
        }
        if (*uploadSize != 0) {
            // Counted as it comes, chunked or not; past the limit nothing more is kept, and a client that goes
            // on sending long after it is cut off.
            x->bodyBytes += *uploadSize;
            if (x->bodyBytes > DroppedBodyBytes)
                return MHD_NO;
            if (!x->refused && x->bodyBytes > MaxBodyBytes) {
                x->refused = true;
                x->body = QByteArray();
            }
            if (!x->refused)
                x->body.append(upload, qsizetype(*uploadSize));
            *uploadSize = 0;
            return MHD_YES;
        }
        if (x->refused)
            return queue(connection, plain(413, "The request body is too large"), true);
        if (x->response)
            return self->finish(connection, method, *x);
        if (x->dispatched)
            return MHD_YES;
        const QByteArray verb(method);
        if (verb != MHD_HTTP_METHOD_GET && verb != MHD_HTTP_METHOD_HEAD && verb != MHD_HTTP_METHOD_POST)
            return queue(connection, plain(405, "Method not allowed"));
        readRequest(connection, method, *x);
        x->body = QByteArray();
        x->dispatched = true;
        {
            const std::lock_guard lock(self->mutex);
            ++self->underWay;
        }
        // Answered off the polling thread; the connection sleeps meanwhile and is woken with its answer.
        MHD_suspend_connection(connection);
        const bool posted = self->answering->post([self, connection, x] {
            x->response = self->owner->m_app.handle(x->request);
            self->resume(connection);
        });
        if (!posted) {
            x->response = plain(503, "The server is stopping");
            self->resume(connection);
        }
        return MHD_YES;
    }

    void resume(MHD_Connection* connection)
    {
        // The exchange may be gone as soon as the connection runs again: nothing of it is touched after this.
        MHD_resume_connection(connection);
        {
            const std::lock_guard lock(mutex);
            --underWay;
        }
        changed.notify_all();
    }

    MHD_Result finish(MHD_Connection* connection, const char* method, Exchange& x)
    {
        const MHD_Result queued = queue(connection, *x.response);
        if (owner->m_accessLog)
            owner->m_accessLog(QStringLiteral("%1 %2 %3 %4 ms")
                                   .arg(QString::fromLatin1(method), x.request.path,
                                        QString::number(x.response->status), QString::number(x.timer.elapsed())));
        return queued;
    }
};

HttpServer::HttpServer(const WebApp& app, ListenOptions options)
    : m_app(app), m_options(std::move(options)), m_impl(std::make_unique<Impl>())
{
    m_impl->owner = this;
}

HttpServer::~HttpServer()
{
    stop();
    // The answers under way resume their connections on a daemon that still runs.
    if (m_impl->answering)
        m_impl->answering->stop();
    if (m_impl->daemon)
        MHD_stop_daemon(m_impl->daemon);
    if (m_impl->socket >= 0)
        ::close(m_impl->socket);
}

Result<int> HttpServer::bind()
{
    const QString where = QStringLiteral("%1:%2").arg(m_options.address).arg(m_options.port);
    if (secure()) {
        for (QString file : {m_options.certificateFile, m_options.keyFile}) {
            QFile f(file);
            if (!f.exists())
                return fail(file, QStringLiteral("missing"));
            if (!f.open(QIODevice::ReadOnly))
                return fail(file, f.errorString());
            (file == m_options.certificateFile ? m_impl->certificate : m_impl->key) = f.readAll();
        }
    }

    // The socket is ours, so that the backlog takes a crowd arriving at once (50 colleagues at nine).
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE;
    addrinfo* found = nullptr;
    const QByteArray port = QByteArray::number(m_options.port);
    if (::getaddrinfo(m_options.address.toUtf8().constData(), port.constData(), &hints, &found) != 0 || !found)
        return fail(where, QStringLiteral("cannot listen there (not an address of this computer)"));
    int fd = -1;
    for (addrinfo* a = found; a && fd < 0; a = a->ai_next) {
        fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0)
            continue;
        const int on = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        if (::bind(fd, a->ai_addr, a->ai_addrlen) != 0 || ::listen(fd, SOMAXCONN) != 0) {
            ::close(fd);
            fd = -1;
        }
    }
    ::freeaddrinfo(found);
    if (fd < 0)
        return fail(where, QStringLiteral("cannot listen there (in use, or not an address of this computer)"));
    m_impl->socket = fd;
    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length);
    const int listening = bound.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port)
                                                      : ntohs(reinterpret_cast<sockaddr_in*>(&bound)->sin_port);

    m_impl->answering = std::make_unique<TaskPool>(m_options.threads);
    // No error log: a line for each client that went away or sent too much would let anyone fill the journal.
    unsigned flags = MHD_USE_EPOLL_INTERNAL_THREAD | MHD_ALLOW_SUSPEND_RESUME;
    if (secure())
        flags |= MHD_USE_TLS;
    std::vector<MHD_OptionItem> items{
        {MHD_OPTION_LISTEN_SOCKET, intptr_t(fd), nullptr},
        {MHD_OPTION_THREAD_POOL_SIZE, qMax(1, m_options.pollingThreads), nullptr},
        {MHD_OPTION_CONNECTION_TIMEOUT, qMax(1, m_options.readTimeoutSeconds), nullptr},
        {MHD_OPTION_CONNECTION_LIMIT, qMax(1, m_options.maxConnections), nullptr},
        {MHD_OPTION_PER_IP_CONNECTION_LIMIT, qMax(1, m_options.maxConnectionsPerAddress), nullptr},
        {MHD_OPTION_CONNECTION_MEMORY_LIMIT, intptr_t(ConnectionMemoryBytes), nullptr},
        {MHD_OPTION_URI_LOG_CALLBACK, intptr_t(&Impl::begin), m_impl.get()},
        {MHD_OPTION_NOTIFY_COMPLETED, intptr_t(&Impl::completed), m_impl.get()},
    };
    if (secure()) {
        items.push_back({MHD_OPTION_HTTPS_MEM_CERT, 0, m_impl->certificate.data()});
        items.push_back({MHD_OPTION_HTTPS_MEM_KEY, 0, m_impl->key.data()});
    }
    items.push_back({MHD_OPTION_END, 0, nullptr});
    m_impl->daemon = MHD_start_daemon(flags, 0, nullptr, nullptr, &Impl::access, m_impl.get(), MHD_OPTION_ARRAY,
                                      items.data(), MHD_OPTION_END);
    if (m_impl->daemon)
        m_impl->socket = -1; // the daemon's now, closed when it stops
    else
        return fail(secure() ? m_options.certificateFile : where,
                    secure() ? QStringLiteral("the certificate or its key cannot be used")
                             : QStringLiteral("the server cannot start"));
    return listening;
}

void HttpServer::serve()
{
    std::unique_lock lock(m_impl->mutex);
    m_impl->changed.wait(lock, [this] { return m_impl->stopping; });
    // Requests under way are answered before the connections close.
    m_impl->changed.wait_for(lock, std::chrono::seconds(30), [this] { return m_impl->underWay == 0; });
}

void HttpServer::stop()
{
    {
        const std::lock_guard lock(m_impl->mutex);
        if (m_impl->stopping)
            return;
        m_impl->stopping = true;
    }
    // No new connection is taken; the socket comes back to us, closed at the end.
    if (m_impl->daemon) {
        const MHD_socket fd = MHD_quiesce_daemon(m_impl->daemon);
        if (fd != MHD_INVALID_SOCKET)
            m_impl->socket = fd;
    }
    m_impl->changed.notify_all();
}

} // namespace zks::web
