#pragma once

#include <QtGlobal>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace zks::web {

/// A fixed number of threads that run the tasks posted to them in the order they came. The threads are
/// started by the constructor and joined by stop() or the destructor, after the tasks already posted.
class TaskPool final
{
public:
    explicit TaskPool(int threads);
    ~TaskPool();
    Q_DISABLE_COPY_MOVE(TaskPool)

    /// Queues a task; false (and the task not run) once the pool is stopping.
    bool post(std::function<void()> task);
    /// Runs the tasks already posted, then ends the threads. From any thread but the pool's own.
    void stop();

private:
    void run();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_tasks;
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
};

} // namespace zks::web
