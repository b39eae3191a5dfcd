#pragma once

#include "platform/result.h"

#include <QString>

namespace zks {

class DbConnection;

/// Whether this session may write the result rows of temp_11004, asked of the server once: a hot standby or a
/// session of default_transaction_read_only takes no write at all, and a login may lack INSERT or DELETE on the
/// table; of several servers none may take writes, so that no session that writes opens at all. Empty when it may;
/// else why not, in a few words for a message.
/// The answer fails when the question cannot be asked (a server gone away); an engine that knows neither
/// question (SQLite, an ODBC source of another kind) is taken to allow the writes, which then say themselves
/// what keeps them from the database.
Result<QString> resultRowsRefusal(DbConnection& connection);

/// The statement of that question on PostgreSQL, direct or through ODBC.
QString resultRowsAccessSql();

} // namespace zks
