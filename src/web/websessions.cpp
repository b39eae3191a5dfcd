/*
 * Keeps the open sessions and the failed sign-ins in memory, each behind its own object's mutex; a
 * restart forgets both. A token from open() stays valid while user() sees it often enough. For
 * sign-ins, wait() is asked first, then failed() or succeeded() reports the outcome.
 */
#include "web/websessions.h"

#include <QMutexLocker>

#include <sodium.h>

#include <algorithm>

namespace zks::web {

using std::chrono::seconds;
using std::chrono::steady_clock;

WebSessions::WebSessions(seconds idle, Clock clock) : m_idle(idle), m_clock(std::move(clock)) {}

QString WebSessions::open(const QString& user)
{
    unsigned char bytes[32];
    randombytes_buf(bytes, sizeof bytes);
    const QString token = QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(bytes), sizeof bytes).toHex());
    // Wipes the raw bytes from the stack; a plain memset could be optimised away.
    sodium_memzero(bytes, sizeof bytes);
    QMutexLocker lock(&m_mutex);
    const steady_clock::time_point now = m_clock();
    // Sessions nobody asks for again are removed here, at the next sign-in.
    dropIdleLocked(now);
    m_sessions.insert(token, Session{user, now});
    return token;
}

std::optional<QString> WebSessions::user(const QString& token)
{
    QMutexLocker lock(&m_mutex);
    const steady_clock::time_point now = m_clock();
    const auto it = m_sessions.find(token);
    if (it == m_sessions.end())
        return std::nullopt;
    // A session idle for exactly the limit is still valid.
    if (now - it->lastSeen > m_idle) {
        m_sessions.erase(it);
        return std::nullopt;
    }
    it->lastSeen = now;
    return it->user;
}

void WebSessions::close(const QString& token)
{
    QMutexLocker lock(&m_mutex);
    m_sessions.remove(token);
}

void WebSessions::dropIdleLocked(steady_clock::time_point now)
{
    m_sessions.removeIf([&](const auto& entry) { return now - entry.value().lastSeen > m_idle; });
}

LoginThrottle::LoginThrottle(Clock clock) : m_clock(std::move(clock)) {}

seconds LoginThrottle::delayAfter(int count) const
{
    if (count < 3)
        return seconds(0);
    // Doubles from the third failure on: 1, 2, 4 seconds, then 256 at the eleventh and 300 from
    // the twelfth. Capping the shift at 20 prevents overflow.
    return seconds(std::min<qint64>(qint64(1) << std::min(count - 3, 20), 300));
}

seconds LoginThrottle::wait(const QString& address)
{
    QMutexLocker lock(&m_mutex);
    const auto it = m_failures.constFind(address);
    if (it == m_failures.cend())
        return seconds(0);
    const auto ready = it->last + delayAfter(it->count);
    const auto now = m_clock();
    if (now >= ready)
        return seconds(0);
    // Rounds up, so a client that waits this long is not early.
    return std::max(seconds(1), std::chrono::ceil<seconds>(ready - now));
}

void LoginThrottle::failed(const QString& address)
{
    QMutexLocker lock(&m_mutex);
    Failures& f = m_failures[address];
    ++f.count;
    f.last = m_clock();
}

void LoginThrottle::succeeded(const QString& address)
{
    QMutexLocker lock(&m_mutex);
    m_failures.remove(address);
}

} // namespace zks::web
