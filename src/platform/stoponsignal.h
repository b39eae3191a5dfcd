#pragma once

#include "platform/exitstatus.h"

#include <QtGlobal>

#include <atomic>
#include <thread>

namespace zks {

class StopSignal;

/// Turns SIGINT and SIGTERM into a stop request for a batch command, for its own life: the handler
/// only writes to a pipe, and a watcher thread asks the stop signal, which interrupts the statement
/// under way. The command then ends in its own way, with the status that exitStatus() gives. One
/// instance per process; the previous handlers come back when it ends.
class StopOnSignal final
{
public:
    explicit StopOnSignal(StopSignal& stop);
    ~StopOnSignal();
    Q_DISABLE_COPY_MOVE(StopOnSignal)

    /// The signal that asked for the stop; 0 while none came.
    int signalNumber() const { return m_signal.load(); }
    /// The shell's status for an end by the signal: 128 plus its number (130 SIGINT, 143 SIGTERM).
    int exitStatus() const { return exitstatus::SignalBase + signalNumber(); }

private:
    StopSignal& m_stop;
    std::atomic<int> m_signal{0};
    std::thread m_watcher;
};

} // namespace zks
