#pragma once

#include <QString>

#include <utility>
#include <variant>

namespace zks {

/// Why something failed: what was being done (a file, a field, a statement) and why it did not work.
struct Failure
{
    QString what;
    QString why;

    /// "what: why", or the part that is there, for a message line or a log entry.
    QString text() const
    {
        if (what.isEmpty())
            return why;
        if (why.isEmpty())
            return what;
        return what + QStringLiteral(": ") + why;
    }
};

/// A value or the failure that kept it from being made: the one way the program's own layers
/// report failure to their callers (the status codes of the suite's routines stay as they are).
template <typename T> class [[nodiscard]] Result
{
public:
    Result(T value) : m_state(std::move(value)) {}
    Result(Failure failure) : m_state(std::move(failure)) {}

    bool ok() const { return std::holds_alternative<T>(m_state); }
    explicit operator bool() const { return ok(); }

    T& value() & { return std::get<T>(m_state); }
    const T& value() const& { return std::get<T>(m_state); }
    T&& value() && { return std::get<T>(std::move(m_state)); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }

    const Failure& failure() const { return std::get<Failure>(m_state); }

private:
    std::variant<T, Failure> m_state;
};

/// The result of work that makes no value.
template <> class [[nodiscard]] Result<void>
{
public:
    Result() = default;
    Result(Failure failure) : m_failed(true), m_failure(std::move(failure)) {}

    bool ok() const { return !m_failed; }
    explicit operator bool() const { return ok(); }
    const Failure& failure() const { return m_failure; }

private:
    bool m_failed = false;
    Failure m_failure;
};

/// A failure as a result, so that `return fail(what, why);` fits any Result<T>.
inline Failure fail(QString what, QString why)
{
    return Failure{std::move(what), std::move(why)};
}

} // namespace zks
