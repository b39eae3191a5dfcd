/*
 * Stores the counted cells of a statistic in a single table, one row per cell, and reads them back
 * as a list of days, as one day's snapshot or as a trend that can be drawn. Rows are found by a
 * digest of the statistic's canonical text and by the day written as an integer, so writing and
 * reading must build both in the same way. Storing first makes sure that the table exists, then
 * replaces the day's rows in one transaction. The readers treat a missing table as "nothing
 * stored", and database exceptions leave the storing and reading functions as failed results.
 */
#include "engine/snapshots.h"

#include "catalogue/fieldcatalogue.h"
#include "engine/querytext.h"
#include "platform/database.h"
#include "platform/sqlliteral.h"
#include "platform/zkserror.h"
#include "selection/colourgrid.h"
#include "selection/selectionstate.h"

#include <QCryptographicHash>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

#include <set>
#include <utility>

namespace zks {
namespace {

/// The most cells one reading takes from the table; a statistic never has that many.
constexpr qint64 ReadRowLimit = 500000;
/// Cells per insert statement.
constexpr qsizetype InsertBatch = 200;

QString table()
{
    return QString::fromLatin1(SnapshotTable);
}

/// The key the rows of one statistic are found by: a digest of its canonical text, of a fixed length whatever the
/// text's (an index entry has a limit), the text itself stored beside it.
QString queryKey(const QString& queryText)
{
    // SHA-256 gives 32 bytes, so the hex text is 64 characters, exactly the width of chr_query.
    return QString::fromLatin1(QCryptographicHash::hash(queryText.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// The statements here are put together as text without bound values, so strings used as values
// must pass through this function to be quoted as the connection needs.
QString text(const QString& value, const DbConnection& connection)
{
    return sqlTextLiteral(value, connection.backslashInLiteral());
}

QString number(qint64 value)
{
    return sqlNumberLiteral(SqlNumber::whole(value));
}

// Writes a day as year, month and day digits: 7 March 2024 becomes 20240307. The order of these
// numbers is the order of the days, which max(num_day), the comparisons and the sorting in the
// queries rely on.
qint64 dayNumber(const QDate& day)
{
    return qint64(day.year()) * 10000 + day.month() * 100 + day.day();
}

// Reverses dayNumber(): 20240307 gives 2024, then 203 % 100... that is 202403 % 100 = 3, then 7. A
// number that names no day gives an invalid QDate, which the caller has to check for.
QDate dayOfNumber(qint64 n)
{
    return QDate(int(n / 10000), int(n / 100 % 100), int(n % 100));
}

// Compares the digest only; the full text in chr_querytext is stored with the rows but takes no
// part in the search.
QString keyCondition(const QString& queryText, const DbConnection& connection)
{
    return QStringLiteral("chr_query = ") + text(queryKey(queryText), connection);
}

// Both questions give a number instead of an error when the table is missing: to_regclass()
// returns null for an unknown name. Opening the recordset can throw, so callers keep this inside
// their try block.
bool tableExists(DbConnection& connection)
{
    Recordset rs;
    if (connection.driver() == DbDriver::Sqlite)
        rs.open(QStringLiteral("select count(*) from sqlite_master where type = 'table' and name = ") +
                    text(table(), connection),
                connection);
    else
        rs.open(QStringLiteral("select case when to_regclass(") + text(table(), connection) +
                    QStringLiteral(") is null then 0 else 1 end"),
                connection);
    return !rs.eof() && rs.value(0).toLongLong() > 0;
}

// The index serves the lookups here, which fix chr_query and then pick or sort by num_day. It is
// not unique, so keeping one copy of a day is the work of the lock and the delete in
// storeSnapshot().
QStringList createStatements()
{
    return {QStringLiteral("create table %1 (chr_query varchar(64) not null, num_day integer not null, "
                           "chr_takenat varchar(19) not null, chr_view text not null, chr_querytext text not null, "
                           "num_sid integer not null, chr_group text not null, chr_name text not null, "
                           "num_count bigint not null)")
                .arg(table()),
            QStringLiteral("create index %1_query on %1 (chr_query, num_day)").arg(table())};
}

QStringList insertStatements(const Snapshot& snapshot, const DbConnection& connection)
{
    const QString prefix = QStringLiteral("insert into %1 (chr_query, num_day, chr_takenat, chr_view, chr_querytext, "
                                          "num_sid, chr_group, chr_name, num_count) values ")
                               .arg(table());
    // These columns are the same in each row of the snapshot. They are joined with + and not
    // filled in with arg(), so a "%1" inside a view name or filter text stays as it is.
    const QString fixed = text(queryKey(snapshot.queryText), connection) + QStringLiteral(", ") +
                          number(dayNumber(snapshot.takenAt.date())) + QStringLiteral(", ") +
                          text(snapshot.takenAt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), connection) +
                          QStringLiteral(", ") + text(snapshot.viewName, connection) + QStringLiteral(", ") +
                          text(snapshot.queryText, connection);
    QStringList statements;
    QStringList rows;
    for (qsizetype i = 0; i < snapshot.cells.size(); ++i) {
        const SnapshotCell& cell = snapshot.cells.at(i);
        // The place num_sid counts from 1 in the order of the cells. Readers sort by it to get
        // that order back and use it to recognise a second copy of a cell.
        rows << QStringLiteral("(") + fixed + QStringLiteral(", ") + number(i + 1) + QStringLiteral(", ") +
                    text(cell.group, connection) + QStringLiteral(", ") + text(cell.value, connection) +
                    QStringLiteral(", ") + number(cell.count) + QStringLiteral(")");
        // Closes a statement when it is full or the cells run out: 450 cells make statements of
        // 200, 200 and 50 rows. Without cells the loop never runs and the list stays empty.
        if (rows.size() == InsertBatch || i + 1 == snapshot.cells.size()) {
            statements << prefix + rows.join(QStringLiteral(", "));
            rows.clear();
        }
    }
    return statements;
}

/// Runs the statements in one transaction on the session as it is: a connection lost midway is not opened again
/// for the rest (which would then run outside the transaction), and any failure rolls back what ran.
Result<void> inTransaction(DbConnection& connection, const QStringList& statements, const QString& what)
{
    // A handle to the same session, not a new connection, so the statements below run inside the
    // transaction begun here.
    QSqlDatabase db = connection.database();
    if (!db.transaction())
        return fail(what, QStringLiteral("no transaction can be begun: ") + db.lastError().text().trimmed());
    for (const QString& sql : statements) {
        QSqlQuery query(db);
        if (!query.exec(sql)) {
            // The error text is taken before finish() and rollback(), which can reset it. The
            // query is finished first because a statement still active can stand in the way of the
            // rollback.
            const QString why = query.lastError().text().trimmed();
            query.finish();
            db.rollback();
            return fail(what, why);
        }
    }
    if (!db.commit()) {
        // Read before the rollback, which can replace the connection's last error.
        const QString why = db.lastError().text().trimmed();
        db.rollback();
        return fail(what, why);
    }
    return {};
}

/// The rows of a reading, refused beyond the limit.
Result<QList<QVariantList>> readRows(DbConnection& connection, const QString& sql, int columns)
{
    QList<QVariantList> rows;
    Recordset rs;
    rs.open(sql, connection);
    for (; !rs.eof(); rs.moveNext()) {
        // Checked before a row is added, so exactly 500000 rows still pass and one more fails the
        // whole reading; a shortened list is never returned as if it were complete.
        if (rows.size() >= ReadRowLimit)
            return fail(table(), QStringLiteral("holds more than %1 cells of one statistic").arg(ReadRowLimit));
        QVariantList row;
        for (int c = 0; c < columns; ++c)
            row << rs.value(c);
        rows << row;
    }
    return rows;
}

} // namespace

qint64 Snapshot::count(const QString& group, const QString& value) const
{
    // The comparison is exact, including case, and the first match wins if a pair occurs twice.
    for (const SnapshotCell& cell : cells)
        if (cell.group == group && cell.value == value)
            return cell.count;
    return 0;
}

QHash<std::pair<QString, QString>, qint64> Snapshot::countsByCell() const
{
    // The inner value() returns the count already held for the pair, or this cell's when there is
    // none, so the first one is kept: 3 followed by 5 for the same pair stays 3, in agreement with
    // count().
    QHash<std::pair<QString, QString>, qint64> counts;
    for (const SnapshotCell& cell : cells)
        counts.insert({cell.group, cell.value}, counts.value({cell.group, cell.value}, cell.count));
    return counts;
}

QString snapshotQueryText(const SelectionState& state, const FieldCatalogue& catalogue)
{
    // Field indexes start at 1. One outside the catalogue, such as 0 for no field, gives an empty
    // column name and is never looked up.
    const auto column = [&](qint32 index) {
        return index >= 1 && index <= catalogue.TableFieldCount() ? catalogue.field(index).FieldName : QString();
    };
    return canonicalQueryText(column(state.FirstFieldIndex), state.FirstGrain, column(state.SecondFieldIndex),
                              state.SecondGrain, state.CountMeasure, state.Filters);
}

Result<void> storeSnapshot(DbConnection& connection, const Snapshot& snapshot)
{
    // Creating the table is a transaction of its own, committed before the replace begins. If the
    // replace then fails, the new table stays behind, empty.
    const QString what = QStringLiteral("the snapshot in %1").arg(table());
    try {
        if (!tableExists(connection))
            if (const Result<void> made = inTransaction(connection, createStatements(), what); !made)
                // Another snapshot may have made it meanwhile.
                if (!tableExists(connection))
                    return made;
    } catch (const ZksError& e) {
        return fail(what, e.numberAndDescription());
    }
    const QDate day = snapshot.takenAt.date();
    QStringList statements;
    // Two snapshots of one statistic at once would each delete the day's rows before the other had inserted its own,
    // and both copies would stay. A server lock that conflicts with itself and with any writer of the table makes the
    // second wait until the first has committed; its delete then sees the first's rows. SQLite takes the database's
    // write lock with the delete, the first statement, and the second waits there just the same.
    if (connection.driver() != DbDriver::Sqlite)
        statements << QStringLiteral("lock table %1 in share row exclusive mode").arg(table());
    // The delete must come before the inserts or it would remove the new rows too. It matches this
    // statistic and this day only, so other days stay. For a snapshot without cells nothing is
    // inserted, and the day ends up with no rows.
    statements << QStringLiteral("delete from %1 where ").arg(table()) + keyCondition(snapshot.queryText, connection) +
                      QStringLiteral(" and num_day = ") + number(dayNumber(day));
    statements << insertStatements(snapshot, connection);
    return inTransaction(connection, statements, what);
}

Result<QList<QDate>> snapshotDays(DbConnection& connection, const QString& queryText)
{
    try {
        QList<QDate> days;
        if (!tableExists(connection))
            return days;
        // With distinct, a day's many cells come back as one row, so the reading limit counts days
        // here.
        const Result<QList<QVariantList>> rows =
            readRows(connection,
                     QStringLiteral("select distinct num_day from %1 where ").arg(table()) +
                         keyCondition(queryText, connection) + QStringLiteral(" order by num_day"),
                     1);
        if (!rows)
            return rows.failure();
        // A stored number that is no calendar day is passed over and does not fail the list.
        for (const QVariantList& row : *rows)
            if (const QDate day = dayOfNumber(row.at(0).toLongLong()); day.isValid())
                days << day;
        return days;
    } catch (const ZksError& e) {
        return fail(table(), e.numberAndDescription());
    }
}

Result<std::optional<Snapshot>> snapshotOnOrBefore(DbConnection& connection, const QString& queryText, const QDate& day)
{
    try {
        if (!tableExists(connection))
            return std::optional<Snapshot>();
        // The search takes two steps, first the day and then its rows. With 20240301 and 20240310
        // stored, asking for 5 March 2024 finds 20240301.
        const QString key = keyCondition(queryText, connection);
        Recordset latest;
        latest.open(QStringLiteral("select max(num_day) from %1 where ").arg(table()) + key +
                        QStringLiteral(" and num_day <= ") + number(dayNumber(day)),
                    connection);
        // max() over no rows still returns one row, holding null, so the null test is what
        // recognises that nothing was stored by that day.
        if (latest.eof() || latest.value(0).isNull())
            return std::optional<Snapshot>();
        const qint64 found = latest.value(0).toLongLong();
        latest.close();
        const Result<QList<QVariantList>> rows = readRows(
            connection,
            QStringLiteral("select chr_takenat, chr_view, chr_group, chr_name, num_count, num_sid from %1 where ")
                    .arg(table()) +
                key + QStringLiteral(" and num_day = ") + number(found) + QStringLiteral(" order by num_sid"),
            6);
        if (!rows)
            return rows.failure();
        Snapshot snapshot;
        snapshot.queryText = queryText;
        QSet<qint64> places;
        for (const QVariantList& row : *rows) {
            // Two copies of one day, which two snapshots at once could leave before the table was locked for the
            // replace: the cells of one copy count, each place once.
            const qint64 place = row.at(5).toLongLong();
            // Rows come sorted by place, so copies of a place follow each other and the first one
            // read is kept.
            if (places.contains(place))
                continue;
            places.insert(place);
            snapshot.takenAt = QDateTime::fromString(row.at(0).toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            snapshot.viewName = row.at(1).toString();
            snapshot.cells << SnapshotCell{row.at(2).toString(), row.at(3).toString(), row.at(4).toLongLong()};
        }
        // If the stored time cannot be read, the snapshot is dated to the start of the day it was
        // found under, so takenAt still names the right day.
        if (!snapshot.takenAt.isValid())
            snapshot.takenAt = QDateTime(dayOfNumber(found), QTime());
        return std::optional<Snapshot>(snapshot);
    } catch (const ZksError& e) {
        return fail(table(), e.numberAndDescription());
    }
}

Result<Trend> snapshotTrend(DbConnection& connection, const QString& queryText)
{
    Trend trend;
    const Result<QList<QDate>> days = snapshotDays(connection, queryText);
    if (!days)
        return days.failure();
    // Keeps the end of the list, which is sorted oldest first: of 450 days the first 50 are
    // dropped, and with fewer than 400 the start is held at 0.
    trend.days = days->mid(qMax<qsizetype>(0, days->size() - TrendDayLimit));
    // Returned early because the query below needs a first day.
    if (trend.days.isEmpty())
        return trend;
    try {
        // One query reads the whole span, so the reading limit applies to all its days together:
        // 400 days leave room for 1250 cells a day on average.
        const Result<QList<QVariantList>> rows =
            readRows(connection,
                     QStringLiteral("select num_day, chr_name, num_count, num_sid from %1 where ").arg(table()) +
                         keyCondition(queryText, connection) + QStringLiteral(" and num_day >= ") +
                         number(dayNumber(trend.days.first())) + QStringLiteral(" order by num_day, num_sid"),
                     4);
        if (!rows)
            return rows.failure();
        QHash<QString, qsizetype> valueIndex;
        QHash<qint64, qsizetype> dayIndex;
        std::set<std::pair<qint64, qint64>> seen;
        // Maps each day number to its position in trend.days, which is also its position in
        // trend.counts.
        for (qsizetype d = 0; d < trend.days.size(); ++d)
            dayIndex.insert(dayNumber(trend.days.at(d)), d);
        trend.counts.resize(trend.days.size());
        for (const QVariantList& row : *rows) {
            // Rows can carry a day that is not in the list, for instance one stored after the days
            // were read; they are skipped.
            const auto d = dayIndex.constFind(row.at(0).toLongLong());
            if (d == dayIndex.constEnd())
                continue;
            // Each place of a day once, as snapshotOnOrBefore() reads it.
            if (!seen.insert({row.at(0).toLongLong(), row.at(3).toLongLong()}).second)
                continue;
            const QString value = row.at(1).toString();
            // A value gets its position when first met. As rows are sorted by day and place, the
            // oldest day's order comes first and values that appear later are added at the end.
            if (!valueIndex.contains(value)) {
                valueIndex.insert(value, trend.values.size());
                trend.values << value;
            }
            QList<qint64>& counts = trend.counts[*d];
            const qsizetype v = valueIndex.value(value);
            // A day's list grows only as far as the values it has met, so the lists may differ in
            // length until the loop ends.
            if (counts.size() <= v)
                counts.resize(v + 1, 0);
            // Adds instead of assigning, because one value can occur under several groups of a
            // day: 3 in one and 4 in another make 7.
            counts[v] += row.at(2).toLongLong();
        }
        // Brings the lists to the same length: a day holding only the first value, [5], becomes
        // [5, 0] once a later day has brought in a second.
        for (QList<qint64>& counts : trend.counts)
            counts.resize(trend.values.size(), 0);
        return trend;
    } catch (const ZksError& e) {
        return fail(table(), e.numberAndDescription());
    }
}

SelectionState trendState(const Trend& trend, const QList<ValueInfo>& colours)
{
    SelectionState state;
    // One default colour is asked for per value, since the loop takes them by the value's
    // position.
    const QList<qint32> defaults = defaultColours(qint32(trend.values.size()));
    for (qsizetype v = 0; v < trend.values.size(); ++v) {
        ValueInfo value;
        value.Text = trend.values.at(v);
        value.Id = qint32(v + 1);
        value.Color = defaults.at(v);
        // The search does not stop at a match, so if several known values share the text, the last
        // one's colour is used.
        for (const ValueInfo& known : colours)
            if (known.Text == value.Text)
                value.Color = known.Color;
        state.SecondItems << value;
    }
    for (qsizetype d = 0; d < trend.days.size(); ++d) {
        GroupInfo group;
        group.Value.Text = trend.days.at(d).toString(Qt::ISODate);
        group.Value.Id = qint32(d + 1);
        // Each day is marked as selected, in step with SelectedGroupCount, which is set to the
        // number of days at the end.
        group.Selected = 1;
        // Summed in 64 bits and limited to the 32-bit range only when stored, so large counts stop
        // at INT32_MAX and do not wrap round.
        qint64 total = 0;
        for (const qint64 n : trend.counts.value(d))
            total += n;
        for (qsizetype v = 0; v < trend.values.size(); ++v) {
            GroupItem item;
            item.Value = state.SecondItems.at(v);
            item.Count = qint32(qBound<qint64>(0, trend.counts.value(d).value(v), qint64(INT32_MAX)));
            // The share of the day's own total: counts of 30 and 10 give 0.75 and 0.25. A day
            // whose total is 0 gets 0, which avoids a division by zero.
            item.Rate = total > 0 ? float(double(item.Count) / double(total)) : 0.0f;
            group.Items << item;
        }
        group.ItemCount = qint32(group.Items.size());
        group.Total = qint32(qBound<qint64>(0, total, qint64(INT32_MAX)));
        state.GrandTotal += group.Total;
        state.FirstItems << group;
    }
    state.SelectedGroupCount = state.FirstItemCount();
    return state;
}

} // namespace zks
