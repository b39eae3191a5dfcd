#pragma once

#include "platform/database.h"
#include "platform/profilefile.h"
#include "platform/suitelibs.h"

#include <QString>

namespace zks {

/// How a statistics run counts: "statements" (one count statement per group and per cell),
/// "grouped" (one GROUP BY statement per run, mapped onto the same groups and cells) or "auto"
/// (grouped, unless an index leads with the pair's two columns, which serves each statement).
enum class CountMethod { Statements, Grouped, Auto };

/// The method a value of [SYSTEM] CountMethod names; ok false (and Statements) when it names none.
CountMethod countMethodFromName(const QString& name, bool* ok = nullptr);
/// The name of the method in the settings file.
QString countMethodName(CountMethod method);

/// What a program does with the suite database: whether it writes its result rows (the window, zks_headless) or
/// only reads (zks_export, zks_serve), which decides the server it takes of several.
enum class DatabaseUse { Writes, Reads };

/// The suite environment: the root folder, this computer's name, the open database connection
/// and the suite log, on the libraries of one suite context. Owned by the suite context of an
/// entry point and handed down by reference.
class Env final
{
public:
    explicit Env(SuiteLibs& libs) : m_libs(libs) {}
    ~Env();
    Q_DISABLE_COPY_MOVE(Env)

    /// Which server of several this program's session takes, set before Init: one that writes the read-write
    /// server; one that only reads `targetSession` (a name as targetSessionFromName() reads it) when given, else
    /// [DATABASE] TargetSession (prefer-standby by default). Writes unless set.
    void setDatabaseUse(DatabaseUse use, const QString& targetSession = {});
    DatabaseUse databaseUse() const { return m_use; }

    /// Reads "\etc\zksamples.ini" of the context's root, configures the code page and the log, and opens the database.
    /// Negative when the root, the settings or the database cannot be used; lastError() says why.
    qint32 Init();
    /// The suite's libraries of this context: its log, its code page, its language file.
    SuiteLibs& libs() const { return m_libs; }
    /// The suite root without a trailing separator.
    QString AppPath() const;
    /// This computer's name, the key of its rows in the shared result table.
    QString HostName() const;
    /// The open connection to the suite database.
    DbConnection& Conn();
    /// [SYSTEM] CountMethod of the suite's settings, read at Init.
    CountMethod countMethod() const { return m_countMethod; }
    void setCountMethod(CountMethod method) { m_countMethod = method; }
    /// Makes the method this session's and writes it as [SYSTEM] CountMethod of "\etc\zksamples.ini"
    /// (under the settings lock, every other line kept); false, with a log entry, when the file
    /// cannot be written.
    bool storeCountMethod(CountMethod method);
    /// One entry of the suite log; entries above the configured level are dropped.
    void WriteLog(qint16 level, const QString& source, const QString& message);
    void Terminate();

    bool isInitialised() const { return m_initialised; }
    /// Why the last Init() failed: names the file or setting, never the password.
    QString lastError() const { return m_lastError; }
    /// The local path of a suite-relative path written with backslashes.
    QString localPath(const QString& relative) const;

private:
    qint32 fail(qint32 status, const QString& reason);
    Result<TargetSession> targetSessionOf(const profile::Snapshot& settingsFile, const DbSettings& db) const;

    SuiteLibs& m_libs;
    QString m_hostName;
    QString m_lastError;
    DbConnection m_conn;
    CountMethod m_countMethod = CountMethod::Statements;
    DatabaseUse m_use = DatabaseUse::Writes;
    QString m_targetSession;
    bool m_initialised = false;
};

} // namespace zks
