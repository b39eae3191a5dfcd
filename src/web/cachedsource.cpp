#include "web/cachedsource.h"

#include <QMutexLocker>

#include <malloc.h>

namespace zks::web {

namespace {

/// Freed memory past this goes back to the system at once rather than staying with the allocator.
constexpr qint64 TrimAfterBytes = 4 * 1024 * 1024;

qint64 textBytes(const QString& s)
{
    return qint64(s.size()) * 2 + 32;
}

qint64 textBytes(const QStringList& list)
{
    qint64 n = 32;
    for (const QString& s : list)
        n += textBytes(s);
    return n;
}

qint64 sizeOf(const CountTable& t)
{
    qint64 n = textBytes(t.title) + textBytes(t.firstLabel) + textBytes(t.secondLabel) + textBytes(t.filtersInWords) +
               textBytes(t.groups) + textBytes(t.values) + textBytes(t.chartSvg) + textBytes(t.chartProblem);
    for (const FilterChoices& c : t.filterChoices)
        n += textBytes(c.field) + textBytes(c.label) + textBytes(c.values) + textBytes(c.ticked);
    for (const QList<qint64>& row : t.counts)
        n += qint64(row.size()) * 8 + 32;
    return n + qint64(t.groupTotals.size()) * 8;
}

qint64 sizeOf(const Download& d)
{
    return qint64(d.bytes.size()) + d.contentType.size() + textBytes(d.fileName);
}

qint64 sizeOf(const QStringList& list)
{
    return textBytes(list);
}

/// A page without its chart is not kept: the next request draws it again.
bool whole(const CountTable& t)
{
    return t.chartProblem.isEmpty();
}

bool whole(const Download&)
{
    return true;
}

bool whole(const QStringList&)
{
    return true;
}

} // namespace

QString cacheKey(const CountQuery& query, const QString& format)
{
    // A separator that no field can hold keeps ("a,b", "c") apart from ("a", "b,c").
    const QChar sep(0x1F);
    QStringList parts{query.view,
                      query.first,
                      query.second,
                      query.values.join(sep),
                      query.filters.join(sep),
                      query.dates.join(sep),
                      query.compare,
                      query.measure,
                      query.lifted.join(sep),
                      format};
    return parts.join(QChar(0x1E));
}

CachedSource::CachedSource(StockSource& inner, std::chrono::seconds keep, Clock clock, CacheLimits limits)
    : m_inner(inner), m_keep(keep), m_clock(std::move(clock)), m_limits(limits)
{
}

Result<SamplePage> CachedSource::samples(const CountQuery& query, const QString& cell, const PagePlace& place,
                                         const QString& sort, WebLanguage language)
{
    // A separator no query field holds keeps the cell apart from the query's own parts.
    const QString key = cacheKey(query, QChar(0x1D) + cell);
    PagePlace asked = place;
    {
        const QMutexLocker lock(&m_mutex);
        const auto known = m_totals.constFind(key);
        if (known != m_totals.cend() && m_clock() - known->made < m_keep)
            asked.total = known->samples;
    }
    Result<SamplePage> page = m_inner.samples(query, cell, asked, sort, language);
    if (page && !asked.total) {
        const QMutexLocker lock(&m_mutex);
        // A few numbers each; past the bound of the kept entries they are forgotten together.
        if (m_totals.size() >= m_limits.entries)
            m_totals.clear();
        m_totals.insert(key, Total{page->total, m_clock()});
    }
    return page;
}

int CachedSource::entryCount()
{
    const QMutexLocker lock(&m_mutex);
    return int(m_counts.size() + m_downloads.size() + m_fields.size());
}

qint64 CachedSource::byteCount()
{
    const QMutexLocker lock(&m_mutex);
    return m_bytes;
}

void CachedSource::evict(std::chrono::steady_clock::time_point now)
{
    qint64 freed = 0;
    const auto expire = [&](auto& entries) {
        entries.removeIf([&](const auto& e) {
            if (!e.value().ready || now - e.value().made <= m_keep)
                return false;
            freed += e.value().bytes;
            return true;
        });
    };
    expire(m_counts);
    expire(m_downloads);
    expire(m_fields);
    // Past a limit, the ready entry used longest ago goes, until both hold (entries being made stay: requests
    // wait for them).
    const auto over = [&] {
        return m_counts.size() + m_downloads.size() + m_fields.size() > qsizetype(m_limits.entries) ||
               m_bytes - freed > m_limits.bytes;
    };
    while (over()) {
        quint64 oldest = ~quint64(0);
        int where = -1;
        const auto look = [&](auto& entries, int which) {
            for (auto it = entries.cbegin(); it != entries.cend(); ++it)
                if (it->ready && it->used < oldest) {
                    oldest = it->used;
                    where = which;
                }
        };
        look(m_counts, 0);
        look(m_downloads, 1);
        look(m_fields, 2);
        if (where < 0)
            break;
        const auto drop = [&](auto& entries) {
            for (auto it = entries.begin(); it != entries.end(); ++it)
                if (it->ready && it->used == oldest) {
                    freed += it->bytes;
                    entries.erase(it);
                    return;
                }
        };
        if (where == 0)
            drop(m_counts);
        else if (where == 1)
            drop(m_downloads);
        else
            drop(m_fields);
    }
    m_bytes -= freed;
    m_freedSinceTrim += freed;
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
        evict(now);
        const auto it = entries.find(key);
        if (it != entries.end()) {
            it->used = ++m_tick;
            future = it->result;
        } else {
            Entry<T> entry{promise.get_future().share(), now};
            entry.used = ++m_tick;
            entries.insert(key, std::move(entry));
        }
    }
    if (future.valid())
        return future.get();
    Result<T> result = make();
    promise.set_value(result);
    bool trim = false;
    {
        QMutexLocker lock(&m_mutex);
        const auto it = entries.find(key);
        if (it != entries.end() && !it->ready) {
            // A failure is not kept (the next request tries again), nor a page without its chart, nor a result
            // larger than the whole budget.
            const qint64 bytes = result ? sizeOf(*result) : 0;
            if (!result || !whole(*result) || bytes > m_limits.bytes) {
                entries.erase(it);
            } else {
                it->bytes = bytes;
                it->ready = true;
                m_bytes += bytes;
            }
        }
        evict(m_clock());
        if (m_freedSinceTrim > TrimAfterBytes) {
            m_freedSinceTrim = 0;
            trim = true;
        }
    }
    if (trim)
        ::malloc_trim(0);
    return result;
}

QStringList CachedSource::fields()
{
    // There is one field list, so a constant key is enough.
    const Result<QStringList> r =
        cached<QStringList>(m_fields, QString(), [&]() -> Result<QStringList> { return m_inner.fields(); });
    return r ? *r : QStringList();
}

// A count and its files are in the suite's language, whatever the page's: the language is no part of their key.
Result<CountTable> CachedSource::count(const CountQuery& query)
{
    return cached<CountTable>(m_counts, cacheKey(query), [&] { return m_inner.count(query); });
}

Result<Download> CachedSource::download(const CountQuery& query, const QString& format)
{
    return cached<Download>(m_downloads, cacheKey(query, format), [&] { return m_inner.download(query, format); });
}

} // namespace zks::web
