/*
 * Carries a signal from the handler through a pipe to a watcher thread, which may take locks that
 * a handler may not. The pipe and the previous handlers are process-wide, so a second instance
 * would overwrite them.
 */
#include "platform/stoponsignal.h"

#include "platform/stopsignal.h"

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace zks {
namespace {

int g_pipe[2] = {-1, -1};
struct sigaction g_previous[2];
constexpr int Signals[2] = {SIGINT, SIGTERM};

extern "C" void onStopSignal(int number)
{
    const unsigned char byte = static_cast<unsigned char>(number);
    // Nothing else is safe in a signal handler; a full pipe already holds a request.
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &byte, 1);
}

} // namespace

StopOnSignal::StopOnSignal(StopSignal& stop) : m_stop(stop)
{
    if (::pipe2(g_pipe, O_CLOEXEC) != 0) {
        // The -1 tells the destructor that no thread was started and no handler installed.
        g_pipe[0] = g_pipe[1] = -1;
        return;
    }
    m_watcher = std::thread([this] {
        unsigned char byte = 0;
        // A zero byte is the destructor's: the watcher ends.
        while (::read(g_pipe[0], &byte, 1) == 1 && byte != 0) {
            // Stored before the request, so whoever sees the stop also finds the number.
            m_signal.store(byte);
            m_stop.request();
        }
    });
    struct sigaction action = {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < 2; ++i)
        ::sigaction(Signals[i], &action, &g_previous[i]);
}

StopOnSignal::~StopOnSignal()
{
    if (g_pipe[0] < 0)
        return;
    // The handlers go back first, so that later signals no longer go to the pipe about to be
    // closed.
    for (int i = 0; i < 2; ++i)
        ::sigaction(Signals[i], &g_previous[i], nullptr);
    const unsigned char end = 0;
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &end, 1);
    m_watcher.join();
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

} // namespace zks
