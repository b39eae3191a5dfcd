/*
 * Answers repeated requests from memory and merges equal requests that run at the same time. The
 * first caller for a key stores a shared future under the mutex and then asks the inner source
 * without holding it; later callers find the future and wait on it. Slow queries therefore block
 * only callers with the same key.
 */
#include "web/cachedsource.h"

#include <QMutexLocker>

namespace zks::web {

QString cacheKey(const CountQuery& query, WebLanguage language, const QString& format)
{
    // A separator that no field can hold keeps ("a,b", "c") apart from ("a", "b,c").
    const QChar sep(0x1F);
    QStringList parts{query.view,
                      query.first,
                      query.second,
                      query.values.join(sep),
                      query.filters.join(sep),
                      query.dates.join(sep),
                      QString::number(int(language)),
                      format};
    // The second separator keeps values {a, b} with no filters apart from values {a} with filter
    // {b}.
    return parts.join(QChar(0x1E));
}

CachedSource::CachedSource(StockSource& inner, std::chrono::seconds keep, Clock clock)
    : m_inner(inner), m_keep(keep), m_clock(std::move(clock))
{
}

template <typename T>
Result<T> CachedSource::cached(QHash<QString, Entry<T>>& entries, const QString& key,
                               const std::function<Result<T>()>& make)
{
    std::promise<Result<T>> promise;
    std::shared_future<Result<T>> future;
    {
        QMutexLocker lock(&m_mutex);
        const auto now = m_clock();
        // Age counts from the start of a request. An entry still being computed stays however old
        // it is, so that new callers join it instead of starting the work again.
        entries.removeIf([&](const auto& e) {
            return now - e.value().made > m_keep &&
                   e.value().result.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
        });
        const auto it = entries.constFind(key);
        if (it != entries.cend())
            future = it->result;
        else
            entries.insert(key, Entry<T>{promise.get_future().share(), now});
    }
    if (future.valid())
        return future.get();
    Result<T> result = make();
    // Callers already waiting get this result too, even when it is a failure.
    promise.set_value(result);
    if (!result) {
        // A failure is not kept: the next request tries again.
        QMutexLocker lock(&m_mutex);
        entries.remove(key);
    }
    return result;
}

QStringList CachedSource::fields()
{
    // There is one field list, so a constant key is enough.
    const Result<QStringList> r =
        cached<QStringList>(m_fields, QString(), [&]() -> Result<QStringList> { return m_inner.fields(); });
    return r ? *r : QStringList();
}

Result<CountTable> CachedSource::count(const CountQuery& query, WebLanguage language)
{
    return cached<CountTable>(m_counts, cacheKey(query, language), [&] { return m_inner.count(query, language); });
}

Result<Download> CachedSource::download(const CountQuery& query, const QString& format, WebLanguage language)
{
    return cached<Download>(m_downloads, cacheKey(query, language, format),
                            [&] { return m_inner.download(query, format, language); });
}

} // namespace zks::web
