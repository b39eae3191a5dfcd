/*
 * A flag and a mutex-guarded callback pass a stop request on to the statement under way.
 */
#include "platform/stopsignal.h"

namespace zks {

void StopSignal::request()
{
    // Set before locking, so an Armed built meanwhile sees the flag or has already stored its
    // interrupt.
    m_requested.store(true);
    const std::lock_guard lock(m_mutex);
    if (m_interrupt)
        std::exchange(m_interrupt, {})();
}

StopSignal::Armed::Armed(StopSignal* signal, std::function<void()> interrupt) : m_signal(signal)
{
    if (!m_signal)
        return;
    const std::lock_guard lock(m_signal->m_mutex);
    if (m_signal->requested())
        interrupt();
    else
        m_signal->m_interrupt = std::move(interrupt);
}

StopSignal::Armed::~Armed()
{
    if (!m_signal)
        return;
    // Waits for an interrupt that request() is still running.
    const std::lock_guard lock(m_signal->m_mutex);
    m_signal->m_interrupt = {};
}

} // namespace zks
