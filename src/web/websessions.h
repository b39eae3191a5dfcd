#pragma once

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QString>
#include <QWaitCondition>

#include <chrono>
#include <functional>
#include <optional>

namespace zks::web {

/// Signed-in sessions of the web view: a random token (the cookie's value) per session, ended by sign-out or
/// after the idle time without a request. Each remembers the stamp of the password its user signed in with, so
/// that a caller can end it once that password is no longer the user's. Safe to use from several request
/// threads.
class WebSessions final
{
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    struct Session
    {
        QString user;
        QByteArray stamp; ///< WebUsers::stamp() of the password the user signed in with
    };

    explicit WebSessions(std::chrono::seconds idle, Clock clock = &std::chrono::steady_clock::now);
    Q_DISABLE_COPY_MOVE(WebSessions)

    /// A new session of the user; its token (64 hex digits from the system's random source).
    QString open(const QString& user, const QByteArray& stamp = {});
    /// A live session, which the call keeps alive; nullopt for an unknown or idle token.
    std::optional<Session> find(const QString& token);
    /// The user of a live session, as find().
    std::optional<QString> user(const QString& token);
    void close(const QString& token);

    std::chrono::seconds idle() const { return m_idle; }

private:
    struct Entry
    {
        Session session;
        std::chrono::steady_clock::time_point lastSeen;
    };
    void dropIdleLocked(std::chrono::steady_clock::time_point now);

    std::chrono::seconds m_idle;
    Clock m_clock;
    QMutex m_mutex;
    QHash<QString, Entry> m_sessions;
};

/// How much sign-in a LoginThrottle allows.
struct LoginLimits
{
    int checksAtOnce = 4;                      ///< password checks at once, of all names
    std::chrono::milliseconds turnWait{10000}; ///< how long an attempt waits for its turn
    int waitingAtOnce = 32;   ///< attempts waiting for their turn, of all names: the others are refused at once, so
                              ///< that a burst of sign-ins never holds the threads that answer the other pages
    int trackedPairs = 10000; ///< (name, address) pairs whose failures are kept
    std::chrono::seconds forgetAfter{3600}; ///< failures are forgotten this long after the last one
};

/// The brake on sign-in, per user name and client address: from the third failed attempt of one name from
/// one address on, each further attempt must wait twice as long as the one before (1 s, 2 s, 4 s … at most
/// 5 minutes); a success clears the pair, and failures are forgotten an hour after the last one. At most
/// Limits::trackedPairs pairs are kept (the one failed longest ago gives way).
///
/// The password checks themselves are few: one at a time per user name, the others of that name wait their
/// turn (and then see the failures before them), and at most Limits::checksAtOnce in all, since each takes
/// WebUsers::checkMemoryBytes(). An attempt that cannot have its turn within Limits::turnWait is refused, and so is
/// one that finds Limits::waitingAtOnce attempts waiting already.
class LoginThrottle final
{
public:
    using Clock = WebSessions::Clock;

    /// The memory all password checks at once may take.
    static constexpr qint64 CheckMemoryBudget = qint64(256) * 1024 * 1024;
    /// How many checks of that memory each fit in the budget (1 to 4).
    static int checksFitting(qint64 checkMemoryBytes);

    using Limits = LoginLimits;

    /// The right to check one password, taken by enter(); given back when it ends.
    class Turn final
    {
    public:
        Turn(Turn&& other) noexcept;
        Turn& operator=(Turn&&) = delete;
        Turn(const Turn&) = delete;
        Turn& operator=(const Turn&) = delete;
        ~Turn();

        /// The check may be made now.
        explicit operator bool() const { return m_throttle != nullptr; }
        /// When refused: how long to wait before trying again (at least 1 s).
        std::chrono::seconds retryAfter() const { return m_retryAfter; }
        /// What the check found; counts for the name and address of the turn.
        void failed();
        void succeeded();

    private:
        friend class LoginThrottle;
        Turn(LoginThrottle* throttle, QByteArray name, QByteArray pair, std::chrono::seconds retryAfter);

        LoginThrottle* m_throttle = nullptr;
        QByteArray m_name;
        QByteArray m_pair;
        std::chrono::seconds m_retryAfter{0};
    };

    explicit LoginThrottle(Clock clock = &std::chrono::steady_clock::now, Limits limits = {});
    explicit LoginThrottle(Limits limits) : LoginThrottle(&std::chrono::steady_clock::now, limits) {}
    Q_DISABLE_COPY_MOVE(LoginThrottle)

    /// Waits for the turn of a sign-in of this name from this address: refused when the pair must still wait
    /// or the turn does not come in time.
    Turn enter(const QString& user, const QString& address);

    /// How long the pair must still wait before it may try again (zero: it may try now).
    std::chrono::seconds wait(const QString& user, const QString& address);
    void failed(const QString& user, const QString& address);
    void succeeded(const QString& user, const QString& address);

    const Limits& limits() const { return m_limits; }
    /// The most checks that ran at once so far.
    int mostChecksAtOnce() const;
    /// The pairs whose failures are kept.
    int trackedPairs() const;

private:
    struct Failures
    {
        int count = 0;
        std::chrono::steady_clock::time_point last;
    };
    struct Name
    {
        bool checking = false;
        int waiting = 0;
    };
    std::chrono::seconds delayAfter(int count) const;
    std::chrono::seconds waitLocked(const QByteArray& pair);
    void failedLocked(const QByteArray& pair);
    void leaveLocked(const QByteArray& name, bool checked);

    Clock m_clock;
    Limits m_limits;
    mutable QMutex m_mutex;
    QWaitCondition m_turns;
    QHash<QByteArray, Failures> m_failures;
    QHash<QByteArray, Name> m_names;
    int m_checking = 0;
    int m_mostChecking = 0;
    int m_waiting = 0; ///< attempts in enter(), of all names
};

} // namespace zks::web
