/*
 * Finds out with a single query, before any row is written, whether the session can write
 * temp_11004. An empty text lets the writing go ahead, a non-empty one is the reason for a
 * refusal, and a failure means that the question itself got no answer.
 */
#include "engine/resultaccess.h"

#include "platform/database.h"
#include "platform/zkserror.h"

namespace zks {

QString resultRowsAccessSql()
{
    // The privileges are asked only where the session can write at all: a standby answers the first alone.
    return QStringLiteral("select current_setting('transaction_read_only') as ro, "
                          "has_table_privilege('temp_11004', 'INSERT') and has_table_privilege('temp_11004', "
                          "'DELETE') as may_write");
}

Result<QString> resultRowsRefusal(DbConnection& connection)
{
    if (connection.driver() == DbDriver::Sqlite)
        return QString();
    try {
        Recordset rs;
        rs.open(resultRowsAccessSql(), connection);
        if (rs.eof())
            return QString();
        // Checked before the privileges, so that a read-only session is reported as such whatever
        // the login may do.
        if (rs.value(0).toString().trimmed().compare(QLatin1String("on"), Qt::CaseInsensitive) == 0)
            return QStringLiteral("the database is read-only (a standby server, or a session that is read-only by "
                                  "default)");
        const QVariant mayWrite = rs.value(1);
        // Through ODBC a boolean may come as a number or a word.
        const QString text = mayWrite.toString().trimmed().toLower();
        // Only a clear no refuses: NULL or an unknown word counts as permission.
        if (!mayWrite.isNull() && (text == QLatin1String("false") || text == QLatin1String("0") ||
                                   text == QLatin1String("f") || text == QLatin1String("no")))
            return QStringLiteral("the login may not insert into and delete from temp_11004");
        return QString();
    } catch (const ZksError& e) {
        // The connection's own reason for refusing writes comes before the error just caught.
        if (const QString refused = connection.writesRefused(); !refused.isEmpty())
            return refused;
        // PostgreSQL knows both questions, so an error there is a real failure; another engine
        // that is still connected may just not know them.
        if (connection.isLost() || connection.driver() == DbDriver::PostgreSql)
            return fail(QStringLiteral("asking whether temp_11004 may be written"), e.numberAndDescription());
        return QString();
    }
}

} // namespace zks
