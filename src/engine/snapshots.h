#pragma once

#include "platform/result.h"
#include "selection/valueinfo.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace zks {

class DbConnection;
class FieldCatalogue;
struct SelectionState;

/// The table of the stored counts, made on the first snapshot.
inline constexpr const char* SnapshotTable = "zks_11004_snapshot";

/// One counted cell as a snapshot keeps it.
struct SnapshotCell
{
    QString group;
    QString value;
    qint64 count = 0;
};

/// The cells of one statistic as they were counted at one moment.
struct Snapshot
{
    QString queryText; ///< canonicalQueryText() of what was counted: what the snapshots of one statistic share
    QString viewName;  ///< the saved view that was run, "" for a pair of the command line
    QDateTime takenAt; ///< local time of the machine that took it
    QList<SnapshotCell> cells;

    /// The count of a cell; 0 for a cell the snapshot does not hold.
    qint64 count(const QString& group, const QString& value) const;
    /// Every cell's count by group and value, as count() finds it.
    QHash<std::pair<QString, QString>, qint64> countsByCell() const;
};

/// The canonical text of the statistic a state counts: its fields by column with their grains, its measure and its
/// filters.
QString snapshotQueryText(const SelectionState& state, const FieldCatalogue& catalogue);

/// Stores the snapshot: the table and its index are made when the database has none yet, and a snapshot of the same
/// statistic taken earlier on the same day is replaced in one transaction, so that a failure leaves the earlier one
/// whole. A failure says why (a read-only database, a login without the right to create or write the table).
Result<void> storeSnapshot(DbConnection& connection, const Snapshot& snapshot);

/// The days on which the statistic was snapshotted, oldest first; empty when it never was (or there is no table).
Result<QList<QDate>> snapshotDays(DbConnection& connection, const QString& queryText);

/// The latest snapshot of the statistic taken on or before `day`; nullopt when there is none.
Result<std::optional<Snapshot>> snapshotOnOrBefore(DbConnection& connection, const QString& queryText,
                                                   const QDate& day);

/// The most days a trend reads: the latest ones.
inline constexpr int TrendDayLimit = 400;

/// The statistic's counts over its snapshot days, summed over the groups: one point per day and second-level value.
struct Trend
{
    QList<QDate> days;           ///< oldest first, at most TrendDayLimit of the latest
    QStringList values;          ///< in the order they were first met
    QList<QList<qint64>> counts; ///< counts[day][value]; 0 where a day's snapshot had none of the value
};

/// The trend of the statistic; no days when it was never snapshotted.
Result<Trend> snapshotTrend(DbConnection& connection, const QString& queryText);

/// The trend as results the chart draws: a group per day (its label yyyy-MM-dd), a series per value in the colour
/// `colours` gives the value of that text (the default colours for the others), the counts as the cells.
SelectionState trendState(const Trend& trend, const QList<ValueInfo>& colours);

} // namespace zks
