/*
 * Runs calls to a stock source on a pool of worker threads and blocks each caller until its answer
 * is there. call() wraps the work and a promise in a Job, enqueue() puts it in a bounded queue or
 * refuses it, and a worker takes it out, runs it on its own source and fulfils the promise. A
 * watchdog thread looks over the workers' slots and asks for the stop of a call past its deadline.
 * One mutex guards the queue, the slots and the stopping flag. Reasons for failing travel inside
 * an ordinary Failure, as a fixed `what` and a leading word of `why`, and are read back from
 * there.
 */
#include "web/workersource.h"

#include "platform/stopsignal.h"

#include <QMutexLocker>

#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace zks::web {

using namespace Qt::Literals::StringLiterals;

namespace {

// Marks a failure as an unavailability; unavailableReason() recognises it by this exact text.
const QString UnavailableWhat = u"the database"_s;

// Both directions use these words, so a reason written by unavailable() is found again by
// unavailableReason(). A word must hold no blank, since the first blank ends it.
const char* reasonWord(Unavailable reason)
{
    switch (reason) {
    case Unavailable::Slow:
        return "slow";
    case Unavailable::Down:
        return "down";
    case Unavailable::Failed:
        return "failed";
    case Unavailable::Busy:
        break;
    }
    return "busy";
}

} // namespace

// Slow with the detail "60" gives the `why` "slow 60". An empty detail leaves "busy " with a
// trailing blank, which still reads back as "busy".
Failure unavailable(Unavailable reason, const QString& detail)
{
    return fail(UnavailableWhat, QString::fromLatin1(reasonWord(reason)) + u" "_s + detail);
}

// Empty for a failure of another kind and for a first word that is none of the four.
std::optional<Unavailable> unavailableReason(const Failure& failure)
{
    if (failure.what != UnavailableWhat)
        return std::nullopt;
    const QString word = failure.why.section(QLatin1Char(' '), 0, 0);
    for (const Unavailable reason : {Unavailable::Slow, Unavailable::Down, Unavailable::Busy, Unavailable::Failed})
        if (word == QLatin1String(reasonWord(reason)))
            return reason;
    return std::nullopt;
}

// What follows the first blank: "60" of "slow 60". It does not look at `what`, so ask
// unavailableReason() first.
QString unavailableDetail(const Failure& failure)
{
    return failure.why.section(QLatin1Char(' '), 1);
}

namespace {

// The cause's own text stays whole in `why`, for the log.
const QString OwnFaultWhat = u"the server"_s;
const QString DiskFaultWhat = u"the server's temporary folder"_s;

} // namespace

// The kind is kept in `what` alone; serverFaultOf() gets it back by comparing that text.
Failure serverFault(ServerFault kind, const Failure& cause)
{
    return fail(kind == ServerFault::Disk ? DiskFaultWhat : OwnFaultWhat, cause.text());
}

std::optional<ServerFault> serverFaultOf(const Failure& failure)
{
    if (failure.what == DiskFaultWhat)
        return ServerFault::Disk;
    if (failure.what == OwnFaultWhat)
        return ServerFault::Own;
    return std::nullopt;
}

namespace {

using Clock = std::chrono::steady_clock;
/// Tells a job that failed why, when the reason is the database's rather than the query's.
using FailureReason = std::function<std::optional<Failure>()>;

// One of the two functions answers the waiting caller: run on a worker's thread, or refuse on the
// thread that turns the job away.
struct Job
{
    std::function<void(StockWorker&, const FailureReason&)> run;
    std::function<void(const Failure&)> refuse; ///< when it never runs
};

/// What the watchdog knows of one worker.
struct Slot
{
    // Empty while the worker is idle; the watchdog and stop() pass over such a slot.
    std::optional<Clock::time_point> deadline; ///< of the call under way
    bool fired = false;                        ///< its stop was asked for
    // Null until the worker is made and again before it is destroyed.
    StockWorker* worker = nullptr;
};

} // namespace

struct WorkerSource::Impl
{
    StockWorkerFactory make;
    WorkerOptions options;
    std::mutex mutex;
    std::condition_variable wake;         ///< a job came, or the pool stops
    std::condition_variable watchdogTick; ///< the pool stops
    std::deque<Job> jobs;
    std::vector<Slot> workerSlots;
    std::vector<std::thread> threads;
    std::thread watchdog;
    // Set once and never cleared, so a stopped pool takes no more jobs.
    bool stopping = false;
    bool started = false;

    // Jobs already taken by a worker do not count towards the limit: with 3 workers and maxWaiting
    // 24, 27 calls can be in hand and the next is refused. The refusal runs after the lock is
    // released.
    bool enqueue(Job job)
    {
        {
            const std::lock_guard lock(mutex);
            if (!stopping && qsizetype(jobs.size()) < options.maxWaiting) {
                jobs.push_back(std::move(job));
                wake.notify_one();
                return true;
            }
        }
        job.refuse(unavailable(Unavailable::Busy));
        return false;
    }

    // A worker thread's whole life. It sets `ready` exactly once, before it takes a job, because
    // start() waits for that answer from each thread.
    void work(size_t index, std::promise<Result<void>>& ready)
    {
        Result<std::unique_ptr<StockWorker>> made = make();
        if (!made) {
            ready.set_value(made.failure());
            return;
        }
        StockWorker& worker = **made;
        {
            // Set under the lock because the watchdog and stop() reach the worker through its
            // slot.
            const std::lock_guard lock(mutex);
            workerSlots[index].worker = &worker;
        }
        ready.set_value({});
        // Whole seconds for the Slow failure's detail, at least 1: 1500 ms gives 1, and 200 ms
        // gives 0, raised to 1.
        const auto seconds = QString::number(
            qMax<qint64>(1, std::chrono::duration_cast<std::chrono::seconds>(options.statementTimeout).count()));
        for (;;) {
            Job job;
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [this] { return stopping || !jobs.empty(); });
                if (stopping && jobs.empty())
                    break;
                job = std::move(jobs.front());
                jobs.pop_front();
                // Set under the same lock that takes the job out, so the job is always seen either
                // as waiting or as under way. Time spent in the queue does not count against the
                // timeout.
                workerSlots[index].deadline = Clock::now() + options.statementTimeout;
                workerSlots[index].fired = false;
            }
            bool fired = false;
            // Ends the watch over this job and keeps whether its stop was asked for. The second
            // call finds no deadline and leaves `fired` as it was.
            const auto finish = [&] {
                const std::lock_guard lock(mutex);
                if (workerSlots[index].deadline) {
                    fired = workerSlots[index].fired;
                    workerSlots[index].deadline.reset();
                }
            };
            job.run(worker, [&]() -> std::optional<Failure> {
                finish();
                // Asked before the connection, so a cancelled call is reported as Slow even if the
                // connection is lost too. A call ended by stop() also comes here.
                if (fired)
                    return unavailable(Unavailable::Slow, seconds);
                if (worker.connectionLost())
                    return unavailable(Unavailable::Down);
                return std::nullopt;
            });
            finish();
            // After finish() no other thread asks for this job's stop, so the reset cannot wipe
            // out or miss a late request, and the next job does not inherit this one's.
            worker.stop().reset();
        }
        {
            // Taken out of the slot before the worker is destroyed; otherwise the watchdog or
            // stop() could use a dead pointer.
            const std::lock_guard lock(mutex);
            workerSlots[index].worker = nullptr;
        }
        made->reset();
    }

    // Wakes about every 50 ms, so an overrun is noticed up to that much late. The request is made
    // with the mutex held: the worker cannot finish this job and begin the next between the check
    // and the request.
    void watch()
    {
        std::unique_lock lock(mutex);
        while (!stopping) {
            watchdogTick.wait_for(lock, std::chrono::milliseconds(50));
            const Clock::time_point now = Clock::now();
            for (Slot& slot : workerSlots)
                if (slot.worker && slot.deadline && !slot.fired && now >= *slot.deadline) {
                    slot.fired = true;
                    slot.worker->stop().request();
                }
        }
    }
};

WorkerSource::WorkerSource(StockSource& directory, StockWorkerFactory make, WorkerOptions options)
    : m_directory(directory), m_impl(std::make_unique<Impl>())
{
    m_impl->make = std::move(make);
    m_impl->options = options;
}

WorkerSource::~WorkerSource()
{
    stop();
}

Result<void> WorkerSource::start()
{
    const int count = qMax(1, m_impl->options.workers);
    // Sized before any thread starts; the workers index into it and it is never resized
    // afterwards.
    m_impl->workerSlots.resize(size_t(count));
    std::vector<std::promise<Result<void>>> ready(static_cast<size_t>(count));
    m_impl->started = true;
    for (int i = 0; i < count; ++i)
        m_impl->threads.emplace_back([this, i, &ready] { m_impl->work(size_t(i), ready[size_t(i)]); });
    std::optional<Failure> failed;
    // Waits for all of them even after a failure, since the threads hold references into `ready`.
    for (std::promise<Result<void>>& p : ready) {
        const Result<void> r = p.get_future().get();
        if (!r && !failed)
            failed = r.failure();
    }
    m_impl->watchdog = std::thread([this] { m_impl->watch(); });
    // Ends the workers that did come up, so a failed start leaves no thread running.
    if (failed) {
        stop();
        return *failed;
    }
    return {};
}

// Marks the pool as stopping and takes the queue in one locked step, so no job can slip in
// between. Calls under way are cancelled and the threads joined; a repeated call, or one before
// start(), returns at once.
void WorkerSource::stop()
{
    std::deque<Job> waiting;
    {
        const std::lock_guard lock(m_impl->mutex);
        if (m_impl->stopping || !m_impl->started)
            return;
        m_impl->stopping = true;
        waiting.swap(m_impl->jobs);
        for (Slot& slot : m_impl->workerSlots)
            if (slot.worker && slot.deadline) {
                slot.fired = true;
                slot.worker->stop().request();
            }
    }
    for (Job& job : waiting)
        job.refuse(unavailable(Unavailable::Busy, u"(stopping)"_s));
    // Without this an idle worker would sleep on and the join below would never return.
    m_impl->wake.notify_all();
    m_impl->watchdogTick.notify_all();
    for (std::thread& t : m_impl->threads)
        t.join();
    m_impl->threads.clear();
    if (m_impl->watchdog.joinable())
        m_impl->watchdog.join();
}

// The calling thread waits in get() until a worker or a refusal sets the promise. A Slow reason
// replaces even a successful result, whereas Down replaces only a failed one.
template <typename T> Result<T> WorkerSource::call(std::function<Result<T>(StockSource&)> work)
{
    // Shared because run and refuse both hold it, and std::function needs callables that can be
    // copied.
    auto promise = std::make_shared<std::promise<Result<T>>>();
    std::future<Result<T>> answer = promise->get_future();
    Job job;
    job.run = [work = std::move(work), promise](StockWorker& worker, const FailureReason& reason) {
        std::optional<Result<T>> result;
        // An exception must become a result here: the caller is waiting for the promise, and one
        // leaving the thread function would end the program.
        try {
            result.emplace(work(worker.source()));
        } catch (const std::exception& e) {
            result.emplace(serverFault(ServerFault::Own, fail(u"a worker"_s, QString::fromLocal8Bit(e.what()))));
        }
        // A call its stop ended fails whatever it made of it: what it read may be incomplete.
        if (std::optional<Failure> why = reason(); why && (!*result || unavailableReason(*why) == Unavailable::Slow))
            result.emplace(std::move(*why));
        promise->set_value(std::move(*result));
    };
    job.refuse = [promise](const Failure& failure) { promise->set_value(failure); };
    // The return value is not needed: a refused job has already put its failure into the promise.
    m_impl->enqueue(std::move(job));
    return answer.get();
}

Result<QStringList> WorkerSource::views()
{
    // Callers come from several threads, and the directory source is used by one at a time.
    const QMutexLocker lock(&m_directoryMutex);
    return m_directory.views();
}

QStringList WorkerSource::fields()
{
    const QMutexLocker lock(&m_directoryMutex);
    return m_directory.fields();
}

Result<CountTable> WorkerSource::count(const CountQuery& query)
{
    return call<CountTable>([=](StockSource& s) { return s.count(query); });
}

Result<Download> WorkerSource::download(const CountQuery& query, const QString& format)
{
    return call<Download>([=](StockSource& s) { return s.download(query, format); });
}

Result<SamplePage> WorkerSource::samples(const CountQuery& query, const QString& cell, const PagePlace& place,
                                         const QString& sort, WebLanguage language)
{
    return call<SamplePage>([=](StockSource& s) { return s.samples(query, cell, place, sort, language); });
}

Result<Download> WorkerSource::sampleDownload(const CountQuery& query, const QString& cell, const QString& format,
                                              WebLanguage language)
{
    return call<Download>([=](StockSource& s) { return s.sampleDownload(query, cell, format, language); });
}

Result<TrendChart> WorkerSource::trend(const CountQuery& query)
{
    return call<TrendChart>([=](StockSource& s) { return s.trend(query); });
}

} // namespace zks::web
