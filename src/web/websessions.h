#pragma once

#include <QHash>
#include <QMutex>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

namespace zks::web {

/// Signed-in sessions of the web view: a random token (the cookie's value) per session, ended by sign-out or
/// after the idle time without a request. Safe to use from several request threads.
class WebSessions final
{
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    explicit WebSessions(std::chrono::seconds idle, Clock clock = &std::chrono::steady_clock::now);
    Q_DISABLE_COPY_MOVE(WebSessions)

    /// A new session of the user; its token (64 hex digits from the system's random source).
    QString open(const QString& user);
    /// The user of a live session, which the call keeps alive; nullopt for an unknown or idle token.
    std::optional<QString> user(const QString& token);
    void close(const QString& token);

    std::chrono::seconds idle() const { return m_idle; }

private:
    struct Session
    {
        QString user;
        std::chrono::steady_clock::time_point lastSeen;
    };
    void dropIdleLocked(std::chrono::steady_clock::time_point now);

    std::chrono::seconds m_idle;
    Clock m_clock;
    QMutex m_mutex;
    QHash<QString, Session> m_sessions;
};

/// Slows sign-in after failures: from the third failed attempt of one address on, each further attempt must
/// wait twice as long as the one before (1 s, 2 s, 4 s … at most 5 minutes); a success clears the address.
class LoginThrottle final
{
public:
    using Clock = WebSessions::Clock;

    explicit LoginThrottle(Clock clock = &std::chrono::steady_clock::now);
    Q_DISABLE_COPY_MOVE(LoginThrottle)

    /// How long the address must still wait before it may try again (zero: it may try now).
    std::chrono::seconds wait(const QString& address);
    void failed(const QString& address);
    void succeeded(const QString& address);

private:
    struct Failures
    {
        int count = 0;
        std::chrono::steady_clock::time_point last;
    };
    std::chrono::seconds delayAfter(int count) const;

    Clock m_clock;
    QMutex m_mutex;
    QHash<QString, Failures> m_failures;
};

} // namespace zks::web
