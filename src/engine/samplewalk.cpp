#include "engine/samplewalk.h"

#include "catalogue/numbers.h"
#include "engine/naturalorder.h"
#include "platform/database.h"
#include "platform/sqlliteral.h"
#include "platform/zkserror.h"

#include <QHash>

#include <algorithm>
#include <numeric>
#include <optional>

namespace zks {
namespace {

/// More different freezers than this are not read one statement each: such a list is read whole. A freezer is
/// read by its positions, a part at a time, when it holds more samples than `SplitSamples`, unless it has more
/// positions than `MostPositions`.
constexpr qsizetype MostFreezers = 2000;
constexpr qsizetype MostPositions = 200000;
constexpr qint64 SplitSamples = 20000;
/// Small freezers next to each other in walking order are read together, up to this many samples or values.
constexpr qint64 BatchSamples = 20000;
constexpr qsizetype BatchValues = 100;
/// A part of a big freezer: an eighth of it, from `SplitSamples` to `MostPartSamples` samples, and at most
/// `PartValues` positions. Each part reads through the freezer's samples once, so parts much smaller than the
/// freezer would cost many passes; the upper bound keeps the memory of a freezer of millions flat.
constexpr qint64 MostPartSamples = 100000;
constexpr qsizetype PartValues = 5000;

qint64 partSamples(qint64 freezer)
{
    return std::clamp(freezer / 8, SplitSamples, MostPartSamples);
}

/// The literal of a value as it was read, a text and a whole number; nullopt for a value that no literal names
/// exactly (a fraction, a date, undecodable bytes). NULL is no literal: see ShownGroup.
std::optional<QString> literalOf(const QVariant& value, BackslashInLiteral backslash)
{
    if (value.typeId() == QMetaType::QString)
        return sqlTextLiteral(value.toString(), backslash);
    const std::optional<QString> number = exactNumberText(value);
    bool whole = false;
    const qint64 n = number ? number->toLongLong(&whole) : 0;
    if (!whole)
        return std::nullopt;
    return sqlNumberLiteral(SqlNumber::whole(n));
}

/// The rank of each row's text in the column among the texts the rows hold, in natural order: the same order as
/// comparing the texts, each compared once per distinct text rather than once per pair of rows a sort looks at.
QList<int> naturalRanks(const QList<QStringList>& rows, qsizetype column)
{
    QHash<QStringView, int> ranks;
    for (const QStringList& row : rows)
        ranks.insert(column < row.size() ? QStringView(row.at(column)) : QStringView(u""), 0);
    QList<QStringView> texts = ranks.keys();
    std::sort(texts.begin(), texts.end(), [](QStringView a, QStringView b) { return naturalCompare(a, b) < 0; });
    for (qsizetype i = 0; i < texts.size(); ++i)
        ranks[texts.at(i)] = int(i);
    QList<int> out;
    out.reserve(rows.size());
    for (const QStringList& row : rows)
        out << ranks.value(column < row.size() ? QStringView(row.at(column)) : QStringView(u""));
    return out;
}

} // namespace

QList<QStringList> SampleWalkReader::walkSorted(QList<QStringList> rows) const
{
    // Every key but the last by its rank; the last (the code, which is nearly always different) compared only where
    // the others tie. Ties keep the order the rows were read in.
    const QList<qsizetype>& keys = m_walk.keyColumns();
    if (keys.isEmpty())
        return rows;
    QList<QList<int>> ranks;
    for (qsizetype k = 0; k + 1 < keys.size(); ++k)
        ranks << naturalRanks(rows, keys.at(k));
    QList<qsizetype> order(rows.size());
    std::iota(order.begin(), order.end(), 0);
    const qsizetype last = keys.last();
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        for (const QList<int>& rank : std::as_const(ranks))
            if (rank.at(a) != rank.at(b))
                return rank.at(a) < rank.at(b);
        return naturalCompare(rows.at(a).value(last), rows.at(b).value(last)) < 0;
    });
    QList<QStringList> sorted;
    sorted.reserve(rows.size());
    for (const qsizetype i : order)
        sorted << std::move(rows[i]);
    return sorted;
}

/// The condition that picks the stored values of the groups.
QString SampleWalkReader::groupsCondition(const QString& column, const QList<ShownGroup>& groups)
{
    QStringList literals;
    bool null = false;
    for (const ShownGroup& group : groups) {
        literals << group.literals;
        null = null || group.null;
    }
    QStringList parts;
    if (!literals.isEmpty())
        parts << column + QStringLiteral(" in (") + literals.join(QStringLiteral(", ")) + QLatin1Char(')');
    if (null)
        parts << column + QStringLiteral(" is null");
    return QLatin1Char('(') + parts.join(QStringLiteral(" or ")) + QLatin1Char(')');
}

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
    while (m_ready.isEmpty() && !m_batches.isEmpty()) {
        if (m_batches.first().split)
            splitFirst();
        else
            readBatch(m_batches.takeFirst());
    }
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
        const Batch& first = m_batches.first();
        const qint64 count = std::accumulate(first.counts.cbegin(), first.counts.cend(), qint64(0));
        if (at + count <= from) {
            at += count;
            m_batches.removeFirst();
        } else if (first.split) {
            // Only a big freezer the page lies in is planned by its positions.
            splitFirst();
        } else {
            readBatch(m_batches.takeFirst());
            take();
        }
    }
    m_batches.clear();
    return rows;
}

std::optional<QList<SampleWalkReader::ShownGroup>>
SampleWalkReader::shownGroups(qsizetype column, const QString& condition, qsizetype most)
{
    const QString expression = m_query.columns.at(column).expression;
    Recordset rs;
    rs.open(QStringLiteral("select ") + expression + QStringLiteral(" as f, count(*) as n from sample_info where ") +
                condition + QStringLiteral(" group by ") + expression,
            m_connection);
    // Read whole before any name is looked up: some drivers lose a result when another statement runs meanwhile.
    QList<std::pair<QVariant, qint64>> counted;
    for (; !rs.eof() && counted.size() <= most; rs.moveNext())
        counted << std::pair{rs.value(0), rs.value(1).toLongLong()};
    rs.close();
    if (counted.size() > most)
        return std::nullopt;
    QList<ShownGroup> groups;
    QHash<QString, qsizetype> byName;
    for (const auto& [value, count] : std::as_const(counted)) {
        const std::optional<QString> literal =
            value.isNull() ? std::optional<QString>(QString()) : literalOf(value, m_connection.backslashInLiteral());
        if (!literal)
            return std::nullopt;
        // Values that show the same (a NULL and an empty text, two codes of one name) are one place to walk.
        const QString name = m_reader.shownText(column, value);
        const qsizetype at = byName.value(name, groups.size());
        if (at == groups.size()) {
            byName.insert(name, at);
            groups << ShownGroup{name, {}, false, 0};
        }
        if (value.isNull())
            groups[at].null = true;
        else
            groups[at].literals << *literal;
        groups[at].count += count;
    }
    std::sort(groups.begin(), groups.end(),
              [](const ShownGroup& a, const ShownGroup& b) { return naturalCompare(a.name, b.name) < 0; });
    return groups;
}

void SampleWalkReader::plan()
{
    if (m_planned)
        return;
    m_planned = true;
    const qsizetype column = m_walk.freezerColumn();
    const std::optional<QList<ShownGroup>> freezers =
        column < 0 ? std::nullopt : shownGroups(column, m_query.condition, MostFreezers);
    if (!freezers)
        return holdWhole();
    const QString expression = m_query.columns.at(column).expression;
    const qsizetype position = m_walk.keyColumns().value(1, -1);
    for (const ShownGroup& freezer : *freezers) {
        m_lengths << freezer.count;
        const QString condition = groupsCondition(expression, {freezer});
        // A big freezer by its positions (its racks and boxes), a part at a time, planned when it is reached.
        if (freezer.count > SplitSamples && position >= 0) {
            m_batches << Batch{condition, {freezer.count}, 0, true, true};
            continue;
        }
        const Batch* last = m_batches.isEmpty() ? nullptr : &m_batches.last();
        const bool joins = last && !last->part && last->values + freezer.literals.size() + 1 <= BatchValues &&
                           std::accumulate(last->counts.cbegin(), last->counts.cend(), freezer.count) <= BatchSamples;
        if (!joins)
            m_batches << Batch{};
        Batch& batch = m_batches.last();
        batch.condition += (batch.condition.isEmpty() ? QString() : QStringLiteral(" or ")) + condition;
        batch.values += freezer.literals.size() + 1;
        batch.counts << freezer.count;
    }
}

void SampleWalkReader::splitFirst()
{
    Batch freezer = m_batches.takeFirst();
    freezer.split = false;
    const qsizetype position = m_walk.keyColumns().value(1, -1);
    const std::optional<QList<ShownGroup>> positions = shownGroups(
        position, QLatin1Char('(') + m_query.condition + QStringLiteral(") and ") + freezer.condition, MostPositions);
    // A freezer whose positions no statement can name is read whole.
    const QList<Batch> parts = positions
                                   ? this->parts(freezer.condition, m_query.columns.at(position).expression, *positions)
                                   : QList<Batch>{freezer};
    for (qsizetype i = parts.size(); i-- > 0;)
        m_batches.prepend(parts.at(i));
}

QList<SampleWalkReader::Batch> SampleWalkReader::parts(const QString& freezer, const QString& column,
                                                       const QList<ShownGroup>& positions) const
{
    QList<Batch> out;
    qint64 freezerCount = 0;
    for (const ShownGroup& group : positions)
        freezerCount += group.count;
    const qint64 most = partSamples(freezerCount);
    for (qsizetype from = 0; from < positions.size();) {
        qint64 count = 0;
        qsizetype values = 0;
        qsizetype to = from;
        for (; to < positions.size(); ++to) {
            const qsizetype more = positions.at(to).literals.size() + 1;
            if (to > from && (count + positions.at(to).count > most || values + more > PartValues))
                break;
            count += positions.at(to).count;
            values += more;
        }
        out << Batch{freezer + QStringLiteral(" and ") + groupsCondition(column, positions.mid(from, to - from)),
                     {count},
                     values,
                     true,
                     false};
        from = to;
    }
    return out;
}

void SampleWalkReader::holdWhole()
{
    QList<QStringList> rows;
    while (!m_reader.atEnd())
        rows << m_reader.next(SamplePageSize);
    rows = walkSorted(std::move(rows));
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
    rows = walkSorted(std::move(rows));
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
