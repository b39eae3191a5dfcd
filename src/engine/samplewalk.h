#pragma once

#include "engine/samplelist.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace zks {

class DbConnection;

/// Reads a sample list in walking order (SampleWalkOrder) freezer by freezer, so that its length costs no memory:
/// the list's freezers are counted first (they are few), put in walking order by the names they show, and each
/// freezer's samples are then read by the list's condition and that freezer, sorted and handed on before the next
/// is read. Memory is bounded by the largest freezer rather than by the list. A list without a freezer column, or
/// whose freezers cannot all be named in a statement (a fraction, a date) or are too many to read one by one, is read
/// whole and sorted, as before.
class SampleWalkReader final
{
public:
    SampleWalkReader(DbConnection& connection, SampleListQuery query);
    Q_DISABLE_COPY_MOVE(SampleWalkReader)

    /// The number of samples of each run in the order nextRun() gives them: a run is one freezer's samples (all of
    /// them when the list has no freezer column). Read with the first call; throws ZksError.
    const QList<qint64>& runLengths();
    /// The samples the list holds, as runLengths() counted them.
    qint64 total();
    /// The next run in walking order; empty at the end. Throws ZksError when the rows cannot be read, or when a
    /// freezer holds another number of samples than it was counted with (the list changed meanwhile), so that
    /// no sample is lost or listed twice without a word.
    QList<QStringList> nextRun();
    /// The rows from the `from`th on (from 0), at most `limit`, in walking order, as a page of the list: only the
    /// freezers the page lies in are read. It takes the place of nextRun(): the reader is at the end after it.
    QList<QStringList> slice(qint64 from, qint64 limit);
    const SampleListQuery& query() const { return m_query; }
    /// The column the runs are by (the freezer's); -1 for none.
    qsizetype runColumn() const { return m_walk.freezerColumn(); }

private:
    /// Freezers that are read by one statement: their condition, and the counts and shown names of each in order.
    struct Batch
    {
        QString condition;
        QList<qint64> counts;
        qsizetype values = 0; ///< the stored values its condition names
        bool part = false;    ///< a part of one big freezer, by its positions
        bool split = false;   ///< a big freezer whose parts are planned when it is reached
    };

    DbConnection& m_connection;
    SampleListQuery m_query;
    SampleWalkOrder m_walk;
    SamplePageReader m_reader;
    bool m_planned = false;
    QList<qint64> m_lengths;
    QList<Batch> m_batches;            ///< still to be read, in walking order
    QList<QList<QStringList>> m_ready; ///< runs read and not yet handed on

    void plan();
    /// The rows in walking order.
    QList<QStringList> walkSorted(QList<QStringList> rows) const;
    /// A value of a column as the list shows it, with the stored values that show as it and their samples.
    struct ShownGroup
    {
        QString name;
        QStringList literals;
        bool null = false;
        qint64 count = 0;
    };
    /// The values of the column under the condition, by what they show, in walking order; nullopt for a value
    /// no literal names, or more than `most` of them.
    std::optional<QList<ShownGroup>> shownGroups(qsizetype column, const QString& condition, qsizetype most);
    static QString groupsCondition(const QString& column, const QList<ShownGroup>& groups);
    /// Replaces the first batch, a big freezer, by its parts.
    void splitFirst();
    QList<Batch> parts(const QString& freezer, const QString& column, const QList<ShownGroup>& positions) const;
    void holdWhole();
    void readBatch(const Batch& batch);
};

} // namespace zks
