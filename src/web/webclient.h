#pragma once

#include "platform/result.h"
#include "web/webtypes.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <array>

namespace zks::web {

/// The reverse proxies in front of the server whose X-Forwarded-For is believed: addresses or ranges
/// ("10.0.0.5", "10.0.0.0/8", "::1", "fd00::/8"). The header of any other peer is ignored, so that nobody can
/// name an address of their choosing.
class TrustedProxies final
{
public:
    TrustedProxies() = default;
    /// The proxies of a command line: each entry an address or range, or a comma-separated list of them.
    static Result<TrustedProxies> parse(const QStringList& entries);

    bool isEmpty() const { return m_ranges.isEmpty(); }
    /// Whether the address (as the server gives a peer, or an entry of X-Forwarded-For) is a trusted proxy.
    bool contains(const QString& address) const;
    /// Who sent the request: the peer of the connection; when that is a trusted proxy, the right-most address
    /// of X-Forwarded-For that is no trusted proxy (the one the first trusted proxy saw), or the left-most when
    /// all are.
    QString clientOf(const WebRequest& request) const;

private:
    struct Range
    {
        std::array<unsigned char, 16> bytes{};
        int bits = 128;
    };
    QList<Range> m_ranges;
};

/// Whether a request that changes something (sign-in, sign-out) comes from a page of this server: the host and
/// port of its Origin header (else of its Referer) are those of its Host header, in the scheme the server speaks
/// (https with a certificate; either when the peer is a trusted proxy, which may end TLS itself). A request with
/// neither header passes (older clients and scripts); "Origin: null" does not.
bool fromOwnPage(const WebRequest& request, bool secure, bool viaTrustedProxy);

} // namespace zks::web
