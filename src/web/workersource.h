#pragma once

#include "web/stocksource.h"

#include <QMutex>

#include <chrono>
#include <functional>
#include <memory>

namespace zks {
class StopSignal;
}

namespace zks::web {

/// What one worker thread makes for itself, on that thread: a stock source over a database connection of its own,
/// the stop set on that connection, and whether the connection is lost.
class StockWorker
{
public:
    virtual ~StockWorker() = default;
    virtual StockSource& source() = 0;
    /// Asked from another thread, it ends the statement under way with the engine's own cancel.
    virtual StopSignal& stop() = 0;
    /// Called on the worker's thread after a failure: the database went away or could not be reached again.
    virtual bool connectionLost() = 0;
};

using StockWorkerFactory = std::function<Result<std::unique_ptr<StockWorker>>()>;

struct WorkerOptions
{
    int workers = 3;
    /// A call running longer is cancelled and fails as Unavailable::Slow.
    std::chrono::milliseconds statementTimeout{std::chrono::seconds(60)};
    /// Calls that may wait for a free worker; more fail at once as Unavailable::Busy.
    int maxWaiting = 24;
};

/// Hands the counts, lists and files to a few worker threads, each with a suite context and connection of its own,
/// so that one slow pick list or count occupies one worker and the others go on. Views and fields need no
/// statement: they come from a source of the caller's (the server's own context), never from a worker. A call that
/// runs past the statement timeout is cancelled by its worker's stop; one whose connection is lost fails as
/// Unavailable::Down, and the worker's next statement reconnects.
class WorkerSource final : public StockSource
{
public:
    /// directory answers views() and fields(), from any thread, one call at a time.
    WorkerSource(StockSource& directory, StockWorkerFactory make, WorkerOptions options);
    ~WorkerSource() override;
    Q_DISABLE_COPY_MOVE(WorkerSource)

    /// Starts the workers and waits until each has made its context: the first failure, if any.
    Result<void> start();
    /// Cancels the calls under way, fails those that wait, and ends the workers.
    void stop();

    Result<QStringList> views() override;
    QStringList fields() override;
    Result<CountTable> count(const CountQuery& query) override;
    Result<Download> download(const CountQuery& query, const QString& format) override;
    Result<SamplePage> samples(const CountQuery& query, const QString& cell, const PagePlace& place,
                               const QString& sort, WebLanguage language) override;
    Result<Download> sampleDownload(const CountQuery& query, const QString& cell, const QString& format,
                                    WebLanguage language) override;
    Result<TrendChart> trend(const CountQuery& query) override;

private:
    struct Impl;
    template <typename T> Result<T> call(std::function<Result<T>(StockSource&)> work);

    StockSource& m_directory;
    QMutex m_directoryMutex;
    std::unique_ptr<Impl> m_impl;
};

} // namespace zks::web
