#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace zks {

class DbConnection;

/// The indexes of one table as the database lists them: each index's columns in key order, in lower case.
/// Partial indexes and expression parts are left out, since a statement cannot count on them.
class TableIndexes final
{
public:
    /// Reads the indexes of the table on SQLite; on the other engines the list stays empty, as their
    /// planners weigh an index by its cost and need no hint. Throws ZksError when they cannot be read.
    static TableIndexes read(DbConnection& connection, const QString& table);

    /// True when some index holds every one of the columns, so that a statement reading only them can be
    /// answered from that index without the table.
    bool covers(const QStringList& columns) const;

    QList<QStringList> indexes;
};

} // namespace zks
