#pragma once

#include <libpq-fe.h>
#include <sql.h>
#include <sqlite3.h>

class QSqlDatabase;
class QSqlQuery;

namespace zks {

/// The engines' own handles under Qt SQL's connections and queries, for what Qt SQL does not offer
/// (SQLite's declared types and progress calls, libpq's pipeline and cancel, the ODBC statement's
/// type names and cancel). Every reach under the Qt drivers goes through here: each answers null
/// when the driver hands out no handle of the expected type, so that a change of Qt's drivers shows
/// as a missing handle (a test asks for each), never as a wrong one.
namespace driverhandle {

sqlite3* sqlite(const QSqlDatabase& db);
PGconn* postgres(const QSqlDatabase& db);
SQLHDBC odbc(const QSqlDatabase& db);
/// The statement of an active query.
sqlite3_stmt* sqliteStatement(const QSqlQuery& query);
SQLHSTMT odbcStatement(const QSqlQuery& query);

} // namespace driverhandle
} // namespace zks
