#include "platform/driverhandle.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlResult>
#include <QVariant>

namespace zks::driverhandle {
namespace {

// The Qt drivers wrap their handles in a QVariant of the C pointer type; SQLite and PostgreSQL
// name it by a type name of their own, ODBC by the registered SQLHANDLE type.
template <typename Handle> Handle namedHandle(const QVariant& handle, const char* typeName)
{
    if (!handle.isValid() || qstrcmp(handle.typeName(), typeName) != 0)
        return nullptr;
    return *static_cast<const Handle*>(handle.constData());
}

SQLHANDLE odbcHandle(const QVariant& handle)
{
    if (!handle.isValid() || handle.metaType() != QMetaType::fromType<SQLHANDLE>())
        return nullptr;
    return *static_cast<const SQLHANDLE*>(handle.constData());
}

QVariant driverHandle(const QSqlDatabase& db)
{
    return db.isValid() && db.driver() ? db.driver()->handle() : QVariant();
}

QVariant resultHandle(const QSqlQuery& query)
{
    return query.result() ? query.result()->handle() : QVariant();
}

} // namespace

sqlite3* sqlite(const QSqlDatabase& db)
{
    return namedHandle<sqlite3*>(driverHandle(db), "sqlite3*");
}

PGconn* postgres(const QSqlDatabase& db)
{
    return namedHandle<PGconn*>(driverHandle(db), "pg_conn*");
}

SQLHDBC odbc(const QSqlDatabase& db)
{
    return odbcHandle(driverHandle(db));
}

sqlite3_stmt* sqliteStatement(const QSqlQuery& query)
{
    return namedHandle<sqlite3_stmt*>(resultHandle(query), "sqlite3_stmt*");
}

SQLHSTMT odbcStatement(const QSqlQuery& query)
{
    return odbcHandle(resultHandle(query));
}

} // namespace zks::driverhandle
