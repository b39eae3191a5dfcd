/*
 * Loads the indexes of one SQLite table as lists of column names, then answers from memory whether
 * a single index holds a wanted set of columns. On any other engine the list stays empty, so
 * covers() answers false there, whatever it is asked.
 */
#include "engine/tableindexes.h"

#include "platform/database.h"

#include <QMap>

namespace zks {

TableIndexes TableIndexes::read(DbConnection& connection, const QString& table)
{
    TableIndexes result;
    if (connection.driver() != DbDriver::Sqlite)
        return result;
    // The table name is the program's own: no outside text reaches this statement.
    Recordset rs;
    rs.open(QStringLiteral("select il.name as chr_index, ii.seqno as num_seq, ii.name as chr_column from "
                           "pragma_index_list('") +
                table +
                QStringLiteral("') as il, pragma_index_info(il.name) as ii where il.partial = 0 "
                               "order by il.name, ii.seqno"),
            connection);
    QMap<QString, QStringList> columns;
    for (; !rs.eof(); rs.moveNext()) {
        const QVariant column = rs.field(QStringLiteral("chr_column"));
        // An expression part has no column name and is skipped, so an index on (a, lower(b)) is
        // kept as just a.
        if (!column.isNull())
            columns[rs.field(QStringLiteral("chr_index")).toString()] << column.toString().toLower();
    }
    rs.close();
    for (const QStringList& c : std::as_const(columns))
        result.indexes << c;
    return result;
}

bool TableIndexes::covers(const QStringList& columns) const
{
    for (const QStringList& index : indexes) {
        // Position plays no part: b, a is covered by an index on a, b, c.
        bool all = true;
        for (const QString& column : columns)
            all = all && index.contains(column.toLower());
        if (all)
            return true;
    }
    return false;
}

} // namespace zks
