#pragma once

#include "platform/database.h"
#include "report/shapeddata.h"

#include <QString>

#include <memory>
#include <optional>

namespace zks {

class Env;
class ReportConnection;

/// The report's own connection (cnTjPrint). It reaches the suite database that Env has open and
/// logs in with the login text that SetReportLogin set; the designed connection string is kept
/// as its description.
class DataConnection final
{
public:
    DataConnection(Env& env, const ReportConnection& login) : m_env(env), m_login(login) {}
    Q_DISABLE_COPY_MOVE(DataConnection)

    QString name() const { return QStringLiteral("cnTjPrint"); }
    /// The designed connection string (data source "zksamples").
    QString description() const;
    /// The login text "UID=...;Password=..."; holds the password, so it is never logged or shown.
    QString connectionString() const;

    /// The settings of the connection: the suite database's place with this connection's login.
    /// SQLite files have no login.
    static DbSettings settingsFor(const DbSettings& suite, const QString& userName, const QString& password);

    /// Opens the connection; throws ZksError when the suite database is not open or refuses the login.
    void open();
    void close();
    bool isOpen() const { return m_connection && m_connection->isOpen(); }
    DbConnection& connection();

    /// How the server reads backslashes in literals: the report connection reaches the suite's server.
    BackslashInLiteral backslashInLiteral() const;

private:
    Env& m_env;
    const ReportConnection& m_login;
    std::unique_ptr<DbConnection> m_connection;
};

/// A two-level command (temp_tj). Its record set is opened, by running the command text, on the
/// first access after the record set was closed; it keeps its rows until closeRecordset().
class DataCommand final
{
public:
    DataCommand(QString name, DataConnection& connection) : m_name(std::move(name)), m_connection(connection) {}
    Q_DISABLE_COPY_MOVE(DataCommand)

    QString name() const { return m_name; }
    QString commandText() const { return m_commandText; }
    /// Replaces the command text; an open record set keeps the rows it has until it is closed.
    void setCommandText(const QString& text) { m_commandText = text; }

    bool isRecordsetOpen() const { return m_recordset.has_value(); }
    /// The record set of the command, opened on the connection when it is not open. Throws
    /// ZksError when the text does not parse or a statement fails.
    const ShapedRecordset& recordset();
    /// Closes the record set and the connection, so that the next access runs the current text again.
    void closeRecordset();

private:
    QString m_name;
    DataConnection& m_connection;
    QString m_commandText;
    std::optional<ShapedRecordset> m_recordset;
};

/// The report's data environment (deTjPrint): the connection cnTjPrint and the command temp_tj.
class DataEnvironment final
{
public:
    DataEnvironment(Env& env, const ReportConnection& login);
    Q_DISABLE_COPY_MOVE(DataEnvironment)

    DataConnection& cnTjPrint() { return m_connection; }
    /// The command of that name (matched without regard to case); throws ZksError when there is none.
    DataCommand& command(const QString& name);

private:
    DataConnection m_connection;
    DataCommand m_temp_tj;
};

/// Runs the two plain statements of a two-level command text on a connection and relates the
/// child rows to the parent rows. The parent level is addressed as parentMember.
ShapedRecordset runShapeCommand(const QString& text, DbConnection& connection, const QString& parentMember);

} // namespace zks
