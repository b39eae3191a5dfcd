#pragma once

#include "web/webtypes.h"

#include <QString>

namespace zks {
class SuiteLog;
}

namespace zks::web {

class LoginThrottle;
class StockSource;
class WebSessions;
class WebTexts;
class WebUsers;

/// The web view's pages and downloads over a stock source: routing, sign-in and the headers every response
/// carries. Plain requests in, plain responses out, so that tests answer requests without a network.
class WebApp final
{
public:
    struct Parts
    {
        StockSource& source;
        const WebUsers& users;
        const WebTexts& texts;
        WebSessions& sessions;
        LoginThrottle& throttle;
        const SuiteLog* log = nullptr;
        /// Cookies only over TLS (the server was given a certificate).
        bool secure = false;
    };

    explicit WebApp(Parts parts);

    WebResponse handle(const WebRequest& request) const;

    /// The name of the session cookie.
    static QByteArray cookieName() { return QByteArrayLiteral("zks_session"); }

private:
    WebResponse route(const WebRequest& request) const;
    WebResponse signIn(const WebRequest& request) const;
    WebResponse signOut(const WebRequest& request) const;
    WebResponse signedIn(const WebRequest& request, const QString& user) const;
    WebResponse countResponse(const WebRequest& request, const QString& user, const CountQuery& query,
                              const QString& format, const QString& self) const;
    QString sessionToken(const WebRequest& request) const;

    Parts m_parts;
};

} // namespace zks::web
