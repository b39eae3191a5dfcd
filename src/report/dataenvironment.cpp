/*
 * Runs the text of a two-level command and keeps the result as related rows, over a connection
 * made from the suite database's settings and the report's own login. The first access parses the
 * text, connects on demand, reads the parent and the child statement to their ends and joins the
 * rows in memory. Later accesses return the kept rows. Closing the record set, or a failed run,
 * also drops the connection, so the next run logs in again.
 */
#include "report/dataenvironment.h"

#include "platform/zkserror.h"
#include "report/shapecommand.h"
#include "services/env.h"
#include "services/reportconnection.h"

namespace zks {
namespace {

/// Reads a whole result into rows; the column list is returned even when there are no rows.
QList<DataRow> readAll(const QString& sql, DbConnection& connection, QStringList* columns)
{
    Recordset rs;
    rs.open(sql, connection);
    QStringList names;
    for (int i = 0; i < rs.fieldCount(); ++i)
        names.append(rs.fieldName(i));
    QList<DataRow> rows;
    while (!rs.eof()) {
        DataRow row;
        for (const QString& name : names)
            row.set(name, rs.field(name));
        rows.append(row);
        rs.moveNext();
    }
    rs.close();
    *columns = names;
    return rows;
}

// Throws when a relation column is missing, comparing names without regard to case. It looks at
// the columns, not the rows, so a wrong name is caught even when the statement returned nothing.
void requireColumn(const QStringList& columns, const QString& column, const QString& level)
{
    for (const QString& c : columns)
        if (c.compare(column, Qt::CaseInsensitive) == 0)
            return;
    throw ZksError(ErrorNumber::NotFound,
                   QStringLiteral("The relation column %1 is not in the %2 statement's columns.").arg(column, level));
}

} // namespace

QString DataConnection::description() const
{
    return ReportConnection::designedConnectionString();
}

QString DataConnection::connectionString() const
{
    return m_login.connectionString();
}

DbSettings DataConnection::settingsFor(const DbSettings& suite, const QString& userName, const QString& password)
{
    DbSettings settings = suite;
    if (settings.driver == DbDriver::Sqlite) {
        // Cleared, because the copy would otherwise carry the suite's login along.
        settings.user.clear();
        settings.password.clear();
    } else {
        settings.user = userName;
        settings.password = password;
    }
    return settings;
}

void DataConnection::open()
{
    DbConnection& suite = m_env.Conn();
    if (!suite.isOpen())
        throw ZksError(ErrorNumber::Unspecified,
                       QStringLiteral("The report connection cannot be opened: the suite database is not open."));
    const DbSettings settings = settingsFor(suite.settings(), m_login.userName(), m_login.password());
    // Built apart from m_connection, which is replaced only after the login succeeded; a failed
    // open() leaves the member as it was.
    auto connection = std::make_unique<DbConnection>();
    if (const Result<void> opened = connection->open(settings); !opened)
        throw ZksError(ErrorNumber::Unspecified,
                       QStringLiteral("The report connection cannot be opened: ") + opened.failure().text().trimmed());
    m_connection = std::move(connection);
}

void DataConnection::close()
{
    m_connection.reset();
}

BackslashInLiteral DataConnection::backslashInLiteral() const
{
    return m_env.Conn().backslashInLiteral();
}

// The reference holds until close() or the next open(), both of which destroy the object behind
// it.
DbConnection& DataConnection::connection()
{
    if (!isOpen())
        open();
    return *m_connection;
}

const ShapedRecordset& DataCommand::recordset()
{
    if (!m_recordset) {
        // Parse before connecting, so that a malformed text fails without touching the database.
        parseShapeCommand(m_commandText);
        // A failed connect, statement or relation closes the connection and leaves m_recordset
        // empty, so the next access starts from nothing.
        try {
            m_recordset = runShapeCommand(m_commandText, m_connection.connection(), m_name);
        } catch (...) {
            m_connection.close();
            throw;
        }
    }
    return *m_recordset;
}

// References that recordset() returned earlier are invalid after this.
void DataCommand::closeRecordset()
{
    m_recordset.reset();
    m_connection.close();
}

// m_temp_tj refers to m_connection, which is declared before it and therefore outlives it.
DataEnvironment::DataEnvironment(Env& env, const ReportConnection& login)
    : m_connection(env, login), m_temp_tj(QStringLiteral("temp_tj"), m_connection)
{
}

DataCommand& DataEnvironment::command(const QString& name)
{
    if (name.compare(m_temp_tj.name(), Qt::CaseInsensitive) == 0)
        return m_temp_tj;
    throw ZksError(ErrorNumber::NotFound, QStringLiteral("The data environment has no command %1.").arg(name));
}

ShapedRecordset runShapeCommand(const QString& text, DbConnection& connection, const QString& parentMember)
{
    const ShapeCommand command = parseShapeCommand(text);
    QStringList parentColumns;
    QStringList childColumns;
    const QList<DataRow> parents = readAll(command.parentSql, connection, &parentColumns);
    const QList<DataRow> children = readAll(command.childSql, connection, &childColumns);
    // Checked parent first, so when both columns are missing the error names the parent's.
    requireColumn(parentColumns, command.parentColumn, QStringLiteral("parent"));
    requireColumn(childColumns, command.childColumn, QStringLiteral("child"));

    ShapedRecordset recordset;
    // The layout matches a control's dataMember against these two names to choose between a
    // group's own fields and its child rows.
    recordset.parentMember = parentMember;
    recordset.childMember = command.chapterName;
    recordset.rows = relateRows(parents, children, command.parentColumn, command.childColumn);
    return recordset;
}

} // namespace zks
