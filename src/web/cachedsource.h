#pragma once

#include "web/stocksource.h"

#include <QHash>
#include <QMutex>

#include <chrono>
#include <functional>
#include <future>

namespace zks::web {

/// How much the cache keeps at most.
struct CacheLimits
{
    int entries = 256;               ///< counts and files
    qint64 bytes = 64 * 1024 * 1024; ///< their size in memory, a download's bytes included
};

/// Keeps the counts and files of each query for a while, so that a crowd opening the morning's view costs
/// one count: requests for the same query while it is being counted wait for that one count. Sample pages
/// are not kept (they are read a page at a time anyway), nor a count whose chart could not be drawn. Bounded in entries
/// and bytes: past either the least recently used go first, and a result larger than the whole budget is answered but
/// not kept.
class CachedSource final : public StockSource
{
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    CachedSource(StockSource& inner, std::chrono::seconds keep, Clock clock = &std::chrono::steady_clock::now,
                 CacheLimits limits = {});
    Q_DISABLE_COPY_MOVE(CachedSource)

    Result<QStringList> views() override { return m_inner.views(); }
    QStringList fields() override;
    Result<CountTable> count(const CountQuery& query) override;
    Result<Download> download(const CountQuery& query, const QString& format) override;
    /// A page as the inner source reads it, the cell's count taken from an earlier page of the same cell while it
    /// is as fresh as a kept count would be.
    Result<SamplePage> samples(const CountQuery& query, const QString& cell, const PagePlace& place,
                               const QString& sort, WebLanguage language) override;
    Result<Download> sampleDownload(const CountQuery& query, const QString& cell, const QString& format,
                                    WebLanguage language) override
    {
        return m_inner.sampleDownload(query, cell, format, language);
    }
    Result<TrendChart> trend(const CountQuery& query) override { return m_inner.trend(query); }

    /// What is kept now: entries (those being made included) and their bytes.
    int entryCount();
    qint64 byteCount();

private:
    template <typename T> struct Entry
    {
        std::shared_future<Result<T>> result;
        std::chrono::steady_clock::time_point made;
        quint64 used = 0;   ///< the tick of its last use
        qint64 bytes = 0;   ///< 0 while it is being made
        bool ready = false; ///< made and counted in m_bytes
    };
    template <typename T>
    Result<T> cached(QHash<QString, Entry<T>>& entries, const QString& key, const std::function<Result<T>()>& make);
    /// Drops the expired and, past the limits, the least recently used of the ready entries; under m_mutex.
    void evict(std::chrono::steady_clock::time_point now);

    StockSource& m_inner;
    std::chrono::seconds m_keep;
    Clock m_clock;
    CacheLimits m_limits;
    QMutex m_mutex;
    quint64 m_tick = 0;
    qint64 m_bytes = 0;
    qint64 m_freedSinceTrim = 0;
    QHash<QString, Entry<CountTable>> m_counts;
    QHash<QString, Entry<Download>> m_downloads;
    QHash<QString, Entry<QStringList>> m_fields;
    struct Total
    {
        qint64 samples = 0;
        std::chrono::steady_clock::time_point made;
    };
    QHash<QString, Total> m_totals; ///< the counts of the cells whose pages were read, by query and cell
};

/// The key a query is kept under: every part of it, in one text.
QString cacheKey(const CountQuery& query, const QString& format = {});

} // namespace zks::web
