#pragma once

#include <QtGlobal>

#include <atomic>
#include <functional>
#include <mutex>

namespace zks {

/// A request to stop a run, made on the window's thread (a button, a key, the close box), by a
/// signal watcher or by a test, and answered by the run at its next step. While a statement is under
/// way, the engine's own interruption is armed here, so that a request also ends that statement.
class StopSignal final
{
public:
    StopSignal() = default;
    Q_DISABLE_COPY_MOVE(StopSignal)

    /// Asks the run to stop; safe from any thread, never from a signal handler itself.
    void request();
    bool requested() const { return m_requested.load(); }
    /// Clears a request before a new run.
    void reset() { m_requested.store(false); }

    /// Arms an interruption for its own life: a request meanwhile (or one already made) calls
    /// interrupt once. It is never called after the scope has ended.
    class Armed final
    {
    public:
        Armed(StopSignal* signal, std::function<void()> interrupt);
        ~Armed();
        Q_DISABLE_COPY_MOVE(Armed)

    private:
        StopSignal* m_signal;
    };

private:
    std::atomic<bool> m_requested{false};
    std::mutex m_mutex;
    std::function<void()> m_interrupt;
};

} // namespace zks
