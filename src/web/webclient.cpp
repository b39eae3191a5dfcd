/*
 * Decides which peers count as trusted proxies, which address a request came from, and whether a
 * form was sent from a page of this server. Addresses are compared as 16 bytes, IPv4 in its mapped
 * form, so one prefix comparison serves both families. TrustedProxies::parse() fills the ranges,
 * contains() tests against them, and clientOf() uses contains() to walk the forwarded list.
 * fromOwnPage() compares scheme, host and port instead.
 */
#include "web/webclient.h"

#include <QUrl>

#include <arpa/inet.h>
#include <cstring>
#include <optional>

namespace zks::web {

namespace {

using Bytes = std::array<unsigned char, 16>;

// An address without brackets, port or zone, as 16 bytes (IPv4 as ::ffff:a.b.c.d); nullopt when it is none.
std::optional<Bytes> addressBytes(QString text)
{
    text = text.trimmed();
    if (text.startsWith(QLatin1Char('['))) {
        const qsizetype close = text.indexOf(QLatin1Char(']'));
        if (close < 0)
            return std::nullopt;
        text = text.mid(1, close - 1);
    } else if (text.count(QLatin1Char(':')) == 1) {
        text = text.left(text.indexOf(QLatin1Char(':'))); // a.b.c.d:port
    }
    if (const qsizetype zone = text.indexOf(QLatin1Char('%')); zone >= 0)
        text = text.left(zone);
    const QByteArray latin = text.toLatin1();
    Bytes bytes{};
    unsigned char v4[4];
    if (::inet_pton(AF_INET, latin.constData(), v4) == 1) {
        bytes[10] = bytes[11] = 0xff;
        std::memcpy(bytes.data() + 12, v4, 4);
        return bytes;
    }
    if (::inet_pton(AF_INET6, latin.constData(), bytes.data()) == 1)
        return bytes;
    return std::nullopt;
}

bool isMappedV4(const Bytes& bytes)
{
    static const unsigned char prefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    return std::memcmp(bytes.data(), prefix, 12) == 0;
}

QString textOf(const Bytes& bytes)
{
    char out[INET6_ADDRSTRLEN] = {};
    if (isMappedV4(bytes))
        ::inet_ntop(AF_INET, bytes.data() + 12, out, sizeof out);
    else
        ::inet_ntop(AF_INET6, bytes.data(), out, sizeof out);
    return QString::fromLatin1(out);
}

// Whole bytes are compared first, then the remaining bits under a mask. An IPv4 /12 arrives as
// 108: 13 whole bytes and 4 bits, mask 0xf0, so a next byte of 20 matches 16 but 32 does not.
bool inRange(const Bytes& address, const Bytes& range, int bits)
{
    const int whole = bits / 8;
    if (std::memcmp(address.data(), range.data(), size_t(whole)) != 0)
        return false;
    // Also keeps 128 bits from indexing byte 16, past the end of the array.
    if (bits % 8 == 0)
        return true;
    const unsigned char mask = static_cast<unsigned char>(0xff << (8 - bits % 8));
    return (address[size_t(whole)] & mask) == (range[size_t(whole)] & mask);
}

// Scheme, host and port of an absolute http(s) address; the port is the scheme's when none is given.
struct Place
{
    QString scheme;
    QString host;
    int port = -1;
};

std::optional<Place> placeOf(const QString& address)
{
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return std::nullopt;
    return Place{scheme, url.host().toLower(), url.port(scheme == QLatin1String("https") ? 443 : 80)};
}

} // namespace

Result<TrustedProxies> TrustedProxies::parse(const QStringList& entries)
{
    TrustedProxies proxies;
    for (const QString& entry : entries) {
        for (const QString& part : entry.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const QString text = part.trimmed();
            const qsizetype slash = text.indexOf(QLatin1Char('/'));
            const std::optional<Bytes> bytes = addressBytes(slash < 0 ? text : text.left(slash));
            const QString address = slash < 0 ? text : text.left(slash);
            // addressBytes() drops brackets and a port, which a request's address may carry; an
            // entry here must be a bare address, so both are refused.
            if (!bytes || address.startsWith(QLatin1Char('[')) || address.count(QLatin1Char(':')) == 1)
                return fail(text, QStringLiteral("not an address or range (ADDR or ADDR/BITS)"));
            Range range{*bytes, 128};
            if (slash >= 0) {
                bool ok = false;
                const int bits = text.mid(slash + 1).toInt(&ok);
                // Only dotted IPv4 counts its prefix up to 32 and is shifted by 96, so /8 is
                // stored as 104; a mapped address written with colons already counts up to 128.
                const int most = isMappedV4(*bytes) && !address.contains(QLatin1Char(':')) ? 32 : 128;
                if (!ok || bits < 0 || bits > most)
                    return fail(text, QStringLiteral("the prefix length is 0 to %1").arg(most));
                range.bits = most == 32 ? bits + 96 : bits;
            }
            proxies.m_ranges << range;
        }
    }
    if (proxies.m_ranges.isEmpty() && !entries.isEmpty())
        return fail(entries.join(QLatin1Char(',')), QStringLiteral("names no address"));
    return proxies;
}

bool TrustedProxies::contains(const QString& address) const
{
    const std::optional<Bytes> bytes = addressBytes(address);
    if (!bytes)
        return false;
    for (const Range& range : m_ranges)
        if (inRange(*bytes, range.bytes, range.bits))
            return true;
    return false;
}

QString TrustedProxies::clientOf(const WebRequest& request) const
{
    if (!contains(request.remoteAddress))
        return request.remoteAddress;
    // Each proxy appends the address it was reached from: read from the right, past our own proxies.
    QString hop = request.remoteAddress;
    const QStringList entries = request.forwardedFor.split(QLatin1Char(','), Qt::SkipEmptyParts);
    // With P1 and P2 trusted, a request from P1 carrying "X, C, P2" passes P2 and returns C; X,
    // which the client may have written itself, is not read.
    for (qsizetype i = entries.size() - 1; i >= 0; --i) {
        const std::optional<Bytes> bytes = addressBytes(entries.at(i));
        if (!bytes)
            return hop; // what the trusted hop was told is no address: the hop is all we know
        hop = textOf(*bytes);
        if (!contains(hop))
            return hop;
    }
    // Every entry was a trusted proxy, or there was none: the last hop reached stands for the
    // client.
    return hop;
}

bool fromOwnPage(const WebRequest& request, bool secure, bool viaTrustedProxy)
{
    const QString source = !request.origin.isEmpty() ? request.origin : request.referer;
    if (source.isEmpty())
        return true;
    const std::optional<Place> from = placeOf(source.trimmed());
    if (!from || request.host.isEmpty())
        return false;
    // A proxy may take https from the browser and pass plain http on, so the scheme is compared
    // only on a direct connection.
    if (!viaTrustedProxy && from->scheme != QLatin1String(secure ? "https" : "http"))
        return false;
    // Host has no scheme, so the page's is borrowed: a missing port then becomes the same default
    // on both sides, 443 for https, while a Host with :8443 matches only a page on 8443.
    const std::optional<Place> own =
        placeOf(from->scheme + QStringLiteral("://") + request.host.trimmed() + QLatin1Char('/'));
    return own && own->host == from->host && own->port == from->port;
}

} // namespace zks::web
