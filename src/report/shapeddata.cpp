/*
 * Holds rows whose columns are looked up by lower-cased name, and joins two flat row lists into
 * parents with their children through an index of the child keys.
 */
#include "report/shapeddata.h"

#include "platform/zkserror.h"

namespace zks {

void DataRow::set(const QString& column, const QVariant& value)
{
    // Setting a column again, even in other case, replaces its value but keeps its first spelling
    // and place.
    const QString key = column.toLower();
    if (!m_values.contains(key))
        m_columns.append(column);
    m_values.insert(key, value);
}

QVariant DataRow::value(const QString& column) const
{
    const auto it = m_values.constFind(column.toLower());
    if (it == m_values.cend())
        throw ZksError(ErrorNumber::NotFound, QStringLiteral("Column %1 is not in the record set.").arg(column));
    return *it;
}

QList<ParentRow> relateRows(const QList<DataRow>& parents, const QList<DataRow>& children, const QString& parentColumn,
                            const QString& childColumn)
{
    // Index the children once, so that many groups do not rescan the whole child list.
    QHash<QString, QList<qsizetype>> byKey;
    for (qsizetype i = 0; i < children.size(); ++i) {
        // Keys are compared as text and with regard to case: 5 matches "5", "a" does not match
        // "A". A NULL must be skipped, since its text is empty and would match an empty string.
        const QVariant key = children.at(i).value(childColumn);
        if (!key.isNull())
            byKey[key.toString()].append(i);
    }
    QList<ParentRow> rows;
    rows.reserve(parents.size());
    for (const DataRow& parent : parents) {
        ParentRow row;
        row.fields = parent;
        const QVariant key = parent.value(parentColumn);
        if (!key.isNull())
            for (qsizetype i : byKey.value(key.toString()))
                row.children.append(children.at(i));
        rows.append(row);
    }
    return rows;
}

} // namespace zks
