/*
 * Keeps the signed-in sessions and the brake on sign-in, both in memory only and each behind its
 * own mutex. A sign-in asks LoginThrottle::enter() for a Turn, checks the password while it holds
 * one, and reports the outcome to it; the end of the Turn lets the next attempt go on.
 * WebSessions::open() then gives out the token that find() looks up for later requests. Methods
 * ending in Locked expect the caller to hold the mutex, which is not recursive.
 */
#include "web/websessions.h"

#include <QDeadlineTimer>
#include <QMutexLocker>
#include <QScopeGuard>

#include <sodium.h>

#include <algorithm>

namespace zks::web {

using std::chrono::seconds;
using std::chrono::steady_clock;

namespace {

// A short digest stands for a name or a pair in the tables, so that a long name costs no more memory than a
// short one.
QByteArray digestOf(const QByteArray& bytes)
{
    // 16 bytes is the shortest digest crypto_generichash() accepts by its own constants.
    unsigned char digest[16];
    crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(bytes.constData()),
                       static_cast<unsigned long long>(bytes.size()), nullptr, 0);
    return QByteArray(reinterpret_cast<const char*>(digest), sizeof digest);
}

// The name alone, without address: checks of one name take turns wherever they come from, while
// failures are counted by pairKey().
QByteArray nameKey(const QString& user)
{
    return digestOf(user.toUtf8());
}

// The zero byte keeps the parts apart; without it "ab" with "c" and "a" with "bc" would share one
// entry.
QByteArray pairKey(const QString& user, const QString& address)
{
    return digestOf(user.toUtf8() + '\0' + address.toUtf8());
}

} // namespace

WebSessions::WebSessions(seconds idle, Clock clock) : m_idle(idle), m_clock(std::move(clock)) {}

QString WebSessions::open(const QString& user, const QByteArray& stamp)
{
    unsigned char bytes[32];
    randombytes_buf(bytes, sizeof bytes);
    const QString token = QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(bytes), sizeof bytes).toHex());
    // Wipes the raw bytes, which are the token in another form, from the stack; a plain memset
    // could be optimised away.
    sodium_memzero(bytes, sizeof bytes);
    QMutexLocker lock(&m_mutex);
    const steady_clock::time_point now = m_clock();
    // find() drops only the session it is asked for, so abandoned ones are cleared at each new
    // sign-in.
    dropIdleLocked(now);
    m_sessions.insert(token, Entry{Session{user, stamp}, now});
    return token;
}

std::optional<WebSessions::Session> WebSessions::find(const QString& token)
{
    QMutexLocker lock(&m_mutex);
    const steady_clock::time_point now = m_clock();
    const auto it = m_sessions.find(token);
    if (it == m_sessions.end())
        return std::nullopt;
    // A session idle for exactly m_idle still lives; a later request ends it.
    if (now - it->lastSeen > m_idle) {
        m_sessions.erase(it);
        return std::nullopt;
    }
    it->lastSeen = now;
    return it->session;
}

std::optional<QString> WebSessions::user(const QString& token)
{
    if (const std::optional<Session> session = find(token))
        return session->user;
    return std::nullopt;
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

// Whole fits, kept within 1 to 4: 64 MiB a check gives 4, 100 MiB gives 2, and 512 MiB still gives
// 1. The inner max avoids a division by zero.
int LoginThrottle::checksFitting(qint64 checkMemoryBytes)
{
    return int(std::clamp<qint64>(CheckMemoryBudget / std::max<qint64>(checkMemoryBytes, 1), 1, 4));
}

LoginThrottle::LoginThrottle(Clock clock, Limits limits) : m_clock(std::move(clock)), m_limits(limits)
{
    // With no check allowed, enter() could only time out; with no pair allowed, failedLocked()
    // would look for the oldest entry of an empty table.
    m_limits.checksAtOnce = std::max(1, m_limits.checksAtOnce);
    m_limits.trackedPairs = std::max(1, m_limits.trackedPairs);
}

seconds LoginThrottle::delayAfter(int count) const
{
    if (count < 3)
        return seconds(0);
    // The third failure gives 1 s, the 11th 256 s, the 12th is cut from 512 to 300. The limit on
    // the shift keeps it in range for large counts.
    return seconds(std::min<qint64>(qint64(1) << std::min(count - 3, 20), 300));
}

seconds LoginThrottle::waitLocked(const QByteArray& pair)
{
    const auto it = m_failures.find(pair);
    if (it == m_failures.end())
        return seconds(0);
    const auto now = m_clock();
    if (now - it->last >= m_limits.forgetAfter) {
        m_failures.erase(it);
        return seconds(0);
    }
    const auto ready = it->last + delayAfter(it->count);
    if (now >= ready)
        return seconds(0);
    // Rounded up, so that whoever waits the time told is not early: 1.2 s left gives 2.
    return std::max(seconds(1), std::chrono::ceil<seconds>(ready - now));
}

void LoginThrottle::failedLocked(const QByteArray& pair)
{
    const auto now = m_clock();
    // Only a pair not yet known needs room. Forgotten entries go first, and the one failed longest
    // ago only if the table is still full.
    if (!m_failures.contains(pair) && m_failures.size() >= m_limits.trackedPairs) {
        m_failures.removeIf([&](const auto& entry) { return now - entry.value().last >= m_limits.forgetAfter; });
        if (m_failures.size() >= m_limits.trackedPairs) {
            const auto oldest = std::min_element(m_failures.begin(), m_failures.end(),
                                                 [](const Failures& a, const Failures& b) { return a.last < b.last; });
            m_failures.erase(oldest);
        }
    }
    Failures& f = m_failures[pair];
    // An entry past its time may still be stored, so its count starts over; this failure then
    // counts as the first.
    if (now - f.last >= m_limits.forgetAfter)
        f.count = 0;
    ++f.count;
    f.last = now;
}

seconds LoginThrottle::wait(const QString& user, const QString& address)
{
    QMutexLocker lock(&m_mutex);
    return waitLocked(pairKey(user, address));
}

void LoginThrottle::failed(const QString& user, const QString& address)
{
    QMutexLocker lock(&m_mutex);
    failedLocked(pairKey(user, address));
}

void LoginThrottle::succeeded(const QString& user, const QString& address)
{
    QMutexLocker lock(&m_mutex);
    m_failures.remove(pairKey(user, address));
}

LoginThrottle::Turn LoginThrottle::enter(const QString& user, const QString& address)
{
    const QByteArray name = nameKey(user);
    const QByteArray pair = pairKey(user, address);
    // One deadline for both waits below, so that together they take no longer than turnWait.
    const QDeadlineTimer deadline(m_limits.turnWait);
    QMutexLocker lock(&m_mutex);
    if (m_waiting >= m_limits.waitingAtOnce)
        return Turn(nullptr, {}, {}, seconds(1));
    ++m_waiting;
    // Declared after the lock, so it runs before the mutex is released.
    const auto done = qScopeGuard([this] { --m_waiting; });
    // The turn of the name first: whoever waited for it sees what the check before found.
    ++m_names[name].waiting;
    // Looked up anew in each round: wait() releases the mutex, and a change of the table meanwhile
    // could leave a reference dangling. The waiting count keeps the entry from being erased.
    while (m_names[name].checking) {
        if (!m_turns.wait(&m_mutex, deadline)) {
            --m_names[name].waiting;
            // False, because the running check belongs to another attempt.
            leaveLocked(name, false);
            return Turn(nullptr, {}, {}, seconds(1));
        }
    }
    Name& mine = m_names[name];
    --mine.waiting;
    mine.checking = true;
    // Asked only now that the name is held, since the check before may just have failed and
    // lengthened the delay.
    if (const seconds wait = waitLocked(pair); wait.count() > 0) {
        leaveLocked(name, true);
        return Turn(nullptr, {}, {}, wait);
    }
    // The name stays taken during this wait, so its other attempts queue behind this one.
    while (m_checking >= m_limits.checksAtOnce) {
        if (!m_turns.wait(&m_mutex, deadline)) {
            leaveLocked(name, true);
            return Turn(nullptr, {}, {}, seconds(1));
        }
    }
    ++m_checking;
    m_mostChecking = std::max(m_mostChecking, m_checking);
    return Turn(this, name, pair, seconds(0));
}

void LoginThrottle::leaveLocked(const QByteArray& name, bool checked)
{
    const auto it = m_names.find(name);
    if (it == m_names.end())
        return;
    if (checked)
        it->checking = false;
    // Entries exist only while somebody checks or waits, so the table does not grow with the names
    // tried.
    if (!it->checking && it->waiting == 0)
        m_names.erase(it);
    // Waiters for a name and for a free check share one condition; waking a single one might pick
    // one that cannot go on.
    m_turns.wakeAll();
}

int LoginThrottle::mostChecksAtOnce() const
{
    QMutexLocker lock(&m_mutex);
    return m_mostChecking;
}

int LoginThrottle::trackedPairs() const
{
    QMutexLocker lock(&m_mutex);
    // May include pairs whose failures are due to be forgotten but not yet removed.
    return int(m_failures.size());
}

LoginThrottle::Turn::Turn(LoginThrottle* throttle, QByteArray name, QByteArray pair, seconds retryAfter)
    : m_throttle(throttle), m_name(std::move(name)), m_pair(std::move(pair)), m_retryAfter(retryAfter)
{
}

// The source loses its throttle, so the turn is given back once only.
LoginThrottle::Turn::Turn(Turn&& other) noexcept
    : m_throttle(std::exchange(other.m_throttle, nullptr)), m_name(std::move(other.m_name)),
      m_pair(std::move(other.m_pair)), m_retryAfter(other.m_retryAfter)
{
}

LoginThrottle::Turn::~Turn()
{
    if (!m_throttle)
        return;
    QMutexLocker lock(&m_throttle->m_mutex);
    // Lowered before leaveLocked() wakes the waiters, under the same lock. The throttle must
    // outlive its turns, which hold a bare pointer to it.
    --m_throttle->m_checking;
    m_throttle->leaveLocked(m_name, true);
}

// To be called while the turn lives: the next attempt of this name then finds the failure
// recorded. A turn that ends without a report leaves the count as it was.
void LoginThrottle::Turn::failed()
{
    if (!m_throttle)
        return;
    QMutexLocker lock(&m_throttle->m_mutex);
    m_throttle->failedLocked(m_pair);
}

// Clears this pair only; failures of the same name from other addresses stay.
void LoginThrottle::Turn::succeeded()
{
    if (!m_throttle)
        return;
    QMutexLocker lock(&m_throttle->m_mutex);
    m_throttle->m_failures.remove(m_pair);
}

} // namespace zks::web
