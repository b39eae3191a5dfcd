#pragma once

#include "web/stocksource.h"

#include <QHash>
#include <QMutex>

#include <chrono>
#include <functional>
#include <future>

namespace zks::web {

/// Keeps the counts and files of each query for a while, so that a crowd opening the morning's view costs
/// one count: requests for the same query while it is being counted wait for that one count. Sample pages
/// are not kept (they are read a page at a time anyway).
class CachedSource final : public StockSource
{
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    CachedSource(StockSource& inner, std::chrono::seconds keep, Clock clock = &std::chrono::steady_clock::now);
    Q_DISABLE_COPY_MOVE(CachedSource)

    QStringList views() override { return m_inner.views(); }
    QStringList fields() override;
    Result<CountTable> count(const CountQuery& query, WebLanguage language) override;
    Result<Download> download(const CountQuery& query, const QString& format, WebLanguage language) override;
    Result<SamplePage> samples(const CountQuery& query, const QString& cell, int page, const QString& sort,
                               WebLanguage language) override
    {
        return m_inner.samples(query, cell, page, sort, language);
    }
    Result<Download> sampleDownload(const CountQuery& query, const QString& cell, const QString& format,
                                    WebLanguage language) override
    {
        return m_inner.sampleDownload(query, cell, format, language);
    }

private:
    template <typename T> struct Entry
    {
        std::shared_future<Result<T>> result;
        std::chrono::steady_clock::time_point made;
    };
    template <typename T>
    Result<T> cached(QHash<QString, Entry<T>>& entries, const QString& key, const std::function<Result<T>()>& make);

    StockSource& m_inner;
    std::chrono::seconds m_keep;
    Clock m_clock;
    QMutex m_mutex;
    QHash<QString, Entry<CountTable>> m_counts;
    QHash<QString, Entry<Download>> m_downloads;
    QHash<QString, Entry<QStringList>> m_fields;
};

/// The key a query is kept under: every part of it, in one text.
QString cacheKey(const CountQuery& query, WebLanguage language, const QString& format = {});

} // namespace zks::web
