#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace zks {

/// One row of a result: its column values by name, names matched without regard to case.
class DataRow final
{
public:
    void set(const QString& column, const QVariant& value);
    bool contains(const QString& column) const { return m_values.contains(column.toLower()); }
    /// The column's value (a null QVariant for NULL); throws ZksError when the row has no such column.
    QVariant value(const QString& column) const;
    QStringList columns() const { return m_columns; }

private:
    QHash<QString, QVariant> m_values;
    QStringList m_columns;
};

/// A parent row with the child rows that belong to it, both in the order the queries returned them.
struct ParentRow
{
    DataRow fields;
    QList<DataRow> children;
};

/// A two-level record set: the parent level is addressed as parentMember, its children as childMember.
struct ShapedRecordset
{
    QString parentMember;
    QString childMember;
    QList<ParentRow> rows;
};

/// Gives every parent row the child rows whose childColumn equals its parentColumn, keeping the
/// order of both lists. NULL relates to nothing, as in SQL. Throws ZksError when a row lacks its column.
QList<ParentRow> relateRows(const QList<DataRow>& parents, const QList<DataRow>& children, const QString& parentColumn,
                            const QString& childColumn);

} // namespace zks
