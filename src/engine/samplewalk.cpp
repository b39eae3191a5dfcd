#include "engine/samplewalk.h"

#include "catalogue/numbers.h"
#include "engine/naturalorder.h"
#include "platform/database.h"
#include "platform/sqlliteral.h"
#include "platform/zkserror.h"

#include <algorithm>
#include <numeric>
#include <optional>

namespace zks {
namespace {

/// More different freezers than this are not read one statement each: such a list is read whole.
constexpr qsizetype MostFreezers = 2000;
/// Small freezers next to each other in walking order are read together, up to this many samples or values.
constexpr qint64 BatchSamples = 20000;
constexpr qsizetype BatchValues = 100;

/// The condition that picks one freezer value as it was read: NULL by "is null", a text and a whole number by their
/// literals. nullopt for a value that no literal names exactly (a fraction, a date, undecodable bytes).
std::optional<QString> equalsValue(const QString& column, const QVariant& value, BackslashInLiteral backslash)
{
    if (value.isNull())
        return column + QStringLiteral(" is null");
    if (value.typeId() == QMetaType::QString)
        return column + QStringLiteral(" = ") + sqlTextLiteral(value.toString(), backslash);
    const std::optional<QString> number = exactNumberText(value);
    bool whole = false;
    const qint64 n = number ? number->toLongLong(&whole) : 0;
    if (!whole)
        return std::nullopt;
    return column + QStringLiteral(" = ") + sqlNumberLiteral(SqlNumber::whole(n));
}

/// A freezer as the list shows it, with the stored values that show as it.
struct ShownFreezer
{
    QString name;
    QStringList conditions;
    qint64 count = 0;
};

} // namespace

SampleWalkReader::SampleWalkReader(DbConnection& connection, SampleListQuery query)
    : m_connection(connection), m_query(std::move(query)), m_walk(m_query.columns), m_reader(connection, m_query)
{
}

const QList<qint64>& SampleWalkReader::runLengths()
{
    plan();
    return m_lengths;
}

qint64 SampleWalkReader::total()
{
    qint64 sum = 0;
    for (const qint64 n : runLengths())
        sum += n;
    return sum;
}

QList<QStringList> SampleWalkReader::nextRun()
{
    plan();
    if (m_ready.isEmpty() && !m_batches.isEmpty())
        readBatch(m_batches.takeFirst());
    return m_ready.isEmpty() ? QList<QStringList>() : m_ready.takeFirst();
}

QList<QStringList> SampleWalkReader::slice(qint64 from, qint64 limit)
{
    plan();
    QList<QStringList> rows;
    qint64 at = 0; // the place in the list of the next run
    const auto take = [&] {
        for (const QList<QStringList>& run : std::as_const(m_ready)) {
            if (at + run.size() > from && rows.size() < limit)
                rows << run.mid(std::max<qint64>(0, from - at), limit - rows.size());
            at += run.size();
        }
        m_ready.clear();
    };
    take();
    while (!m_batches.isEmpty() && rows.size() < limit) {
        const Batch batch = m_batches.takeFirst();
        const qint64 count = std::accumulate(batch.counts.cbegin(), batch.counts.cend(), qint64(0));
        if (at + count <= from) {
            at += count;
            continue;
        }
        readBatch(batch);
        take();
    }
    m_batches.clear();
    return rows;
}

void SampleWalkReader::plan()
{
    if (m_planned)
        return;
    m_planned = true;
    const qsizetype column = m_walk.freezerColumn();
    if (column < 0)
        return holdWhole();
    const QString expression = m_query.columns.at(column).expression;
    Recordset rs;
    rs.open(QStringLiteral("select ") + expression + QStringLiteral(" as f, count(*) as n from sample_info where ") +
                m_query.condition + QStringLiteral(" group by ") + expression,
            m_connection);
    QList<ShownFreezer> freezers;
    bool named = true;
    for (qsizetype values = 0; !rs.eof() && named; rs.moveNext(), ++values) {
        const QVariant value = rs.value(0);
        const std::optional<QString> condition = equalsValue(expression, value, m_connection.backslashInLiteral());
        named = condition && values < MostFreezers;
        if (!named)
            break;
        // Values that show the same (a NULL and an empty text, two codes of one name) are one freezer to walk.
        const QString name = m_reader.shownText(column, value);
        auto same =
            std::find_if(freezers.begin(), freezers.end(), [&](const ShownFreezer& f) { return f.name == name; });
        if (same == freezers.end())
            same = freezers.insert(freezers.end(), ShownFreezer{name, {}, 0});
        same->conditions << *condition;
        same->count += rs.value(1).toLongLong();
    }
    rs.close();
    if (!named)
        return holdWhole();
    std::sort(freezers.begin(), freezers.end(),
              [](const ShownFreezer& a, const ShownFreezer& b) { return naturalCompare(a.name, b.name) < 0; });
    for (const ShownFreezer& freezer : std::as_const(freezers)) {
        m_lengths << freezer.count;
        const bool joins = !m_batches.isEmpty() &&
                           m_batches.last().counts.size() + freezer.conditions.size() <= BatchValues &&
                           std::accumulate(m_batches.last().counts.cbegin(), m_batches.last().counts.cend(),
                                           freezer.count) <= BatchSamples;
        if (!joins)
            m_batches << Batch{};
        Batch& batch = m_batches.last();
        batch.condition += (batch.condition.isEmpty() ? QString() : QStringLiteral(" or ")) +
                           freezer.conditions.join(QStringLiteral(" or "));
        batch.counts << freezer.count;
    }
}

void SampleWalkReader::holdWhole()
{
    QList<QStringList> rows;
    while (!m_reader.atEnd())
        rows << m_reader.next(SamplePageSize);
    std::stable_sort(rows.begin(), rows.end(),
                     [this](const QStringList& a, const QStringList& b) { return m_walk.compare(a, b) < 0; });
    const qsizetype column = m_walk.freezerColumn();
    for (QStringList& row : rows) {
        if (m_ready.isEmpty() || (column >= 0 && m_ready.last().last().value(column) != row.value(column)))
            m_ready << QList<QStringList>();
        m_ready.last() << std::move(row);
    }
    for (const QList<QStringList>& run : std::as_const(m_ready))
        m_lengths << run.size();
}

void SampleWalkReader::readBatch(const Batch& batch)
{
    m_reader.restart(QLatin1Char('(') + m_query.condition + QStringLiteral(") and (") + batch.condition +
                     QLatin1Char(')'));
    QList<QStringList> rows;
    while (!m_reader.atEnd())
        rows << m_reader.next(SamplePageSize);
    std::stable_sort(rows.begin(), rows.end(),
                     [this](const QStringList& a, const QStringList& b) { return m_walk.compare(a, b) < 0; });
    // The rows of the batch's freezers one after the other, as they were counted: each run one freezer's, whole.
    const qsizetype column = m_walk.freezerColumn();
    const auto freezerAt = [&](qsizetype row) { return rows.at(row).value(column); };
    qsizetype from = 0;
    bool whole = true;
    for (const qint64 count : batch.counts) {
        whole = count > 0 && from + count <= rows.size() && freezerAt(from) == freezerAt(from + count - 1) &&
                (from == 0 || freezerAt(from - 1) != freezerAt(from));
        if (!whole)
            break;
        from += count;
    }
    if (!whole || from != rows.size())
        throw ZksError(ErrorNumber::NotFound,
                       QStringLiteral("the samples of a freezer changed while the list was read: %1 counted, %2 read")
                           .arg(std::accumulate(batch.counts.cbegin(), batch.counts.cend(), qint64(0)))
                           .arg(rows.size()));
    from = 0;
    for (const qint64 count : batch.counts) {
        m_ready << rows.mid(from, count);
        from += count;
    }
}

} // namespace zks
