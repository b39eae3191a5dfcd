// ODBC under DbConnection: the data source named in the settings, column types by the data
// source's own type names.
#include "platform/dbbackend.h"
#include "platform/driverhandle.h"

#include <QSqlField>
#include <QSqlQuery>

#include <sqlext.h>

namespace zks {
namespace {

// The data source's own name of a result column's type ("varchar", "int4", "timestamp"); empty when
// the driver names none. Read from the described result, so it costs no round trip to the server.
QString odbcTypeName(SQLHSTMT stmt, int position)
{
    static_assert(sizeof(SQLWCHAR) == sizeof(char16_t));
    SQLWCHAR name[64] = {};
    SQLSMALLINT bytes = 0;
    const SQLRETURN r = SQLColAttributeW(stmt, static_cast<SQLUSMALLINT>(position + 1), SQL_DESC_TYPE_NAME, name,
                                         sizeof name, &bytes, nullptr);
    if (!SQL_SUCCEEDED(r) || bytes <= 0)
        return {};
    const qsizetype length = qMin<qsizetype>(bytes / qsizetype(sizeof(SQLWCHAR)), std::size(name) - 1);
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(name), length);
}

class OdbcBackend final : public DbBackend
{
public:
    QSqlDatabase addDatabase(const QString& name, const DbSettings& settings) const override
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), name);
        db.setDatabaseName(settings.dsn);
        db.setUserName(settings.user);
        db.setPassword(settings.password);
        return db;
    }

    QString prepareSession(QSqlDatabase&, const DbSettings&) override { return {}; }

    int columnType(const QSqlQuery& query, const QSqlField& field, int position) const override
    {
        // psqlODBC's Unicode driver reports every character column as a wide SQL type, varchar too;
        // the data source's own type name keeps varchar apart from text.
        int code = AdoType::Empty;
        if (SQLHSTMT stmt = driverhandle::odbcStatement(query))
            code = AdoType::fromDeclaredType(odbcTypeName(stmt, position));
        if (code == AdoType::Empty)
            code = AdoType::fromOdbcSqlType(field.typeID());
        return code;
    }
};

} // namespace

std::unique_ptr<DbBackend> makeOdbcBackend()
{
    return std::make_unique<OdbcBackend>();
}

} // namespace zks
