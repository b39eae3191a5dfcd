#pragma once

#include "platform/result.h"

#include <QList>
#include <QString>

namespace zks {

struct DbSettings;

/// Which of the servers a PostgreSQL root lists a session takes (libpq's target_session_attrs): the first that
/// answers (Any), the first that takes writes, or a standby first and any server when none answers as one.
enum class TargetSession { Any, ReadWrite, ReadOnly, Primary, Standby, PreferStandby };

/// The choice a name of [DATABASE] TargetSession or of a command line stands for, in libpq's spelling
/// ("read-write", "prefer-standby", ...); any other name fails.
Result<TargetSession> targetSessionFromName(const QString& name);
QString targetSessionName(TargetSession target);

/// Sets the servers of [DATABASE] Host= and Port= on the settings: one host or several separated by commas, and
/// one port for all of them or one for each, in the same order. A list that libpq would read otherwise than
/// written (an empty entry, a blank inside a name, more or fewer ports than hosts, a port that is none) fails.
Result<void> setServers(DbSettings& settings, const QString& hosts, const QString& ports);

/// The connection options of a PostgreSQL session beyond host, database and login: the ports of several hosts,
/// the target session and the connect timeout (libpq's, per server), each value one the settings have checked.
QString postgresConnectOptions(const DbSettings& settings, int connectTimeoutSeconds = 5);

/// The servers of the settings as a message names them ("db1:5432, db2:5433").
QString serversText(const DbSettings& settings);

} // namespace zks
