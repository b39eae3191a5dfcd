#pragma once

#include "web/webclient.h"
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
///
/// A session counts only while its user is in the users file with the password they signed in with: each
/// request asks the file (read again only when it changed), so that removing a user or giving a new password,
/// also from another process, ends their sessions at once. Sign-in and sign-out must come from this server's
/// own pages (Origin, else Referer, against Host) and are refused with 403 otherwise.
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
        /// The proxies whose X-Forwarded-For names the client (for the sign-in brake and the log).
        TrustedProxies proxies = {};
    };

    explicit WebApp(Parts parts);

    WebResponse handle(const WebRequest& request) const;

    /// The name of the session cookie.
    static QByteArray cookieName() { return QByteArrayLiteral("zks_session"); }

private:
    WebResponse route(const WebRequest& request) const;
    WebResponse signIn(const WebRequest& request) const;
    WebResponse signOut(const WebRequest& request) const;
    WebResponse forbidden(const WebRequest& request) const;
    WebResponse signedIn(const WebRequest& request, const QString& user) const;
    WebResponse countResponse(const WebRequest& request, const QString& user, const CountQuery& query,
                              const QString& format, const QString& self) const;
    QString sessionToken(const WebRequest& request) const;

    Parts m_parts;
};

} // namespace zks::web
