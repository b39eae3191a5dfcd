#include "services/apifunction.h"

#include "platform/database.h"
#include "platform/profilefile.h"
#include "platform/suitelibs.h"
#include "platform/uiservices.h"
#include "platform/zkserror.h"
#include "services/env.h"
#include "services/reportconnection.h"

#include <exception>

namespace zks {
namespace {

QString readCredential(SuiteLibs& libs, qint32 (*service)(SuiteLibs&, char*, qint32), const QString& source)
{
    try {
        char buffer[profile::BufferSize] = {};
        service(libs, buffer, profile::BufferSize);
        return TRIMCDATA(libs, libs.codePage().fromBuffer(buffer, profile::BufferSize));
    } catch (const std::exception& e) {
        libs.log().write(1, source, QString::fromUtf8(e.what()));
        return {};
    }
}

} // namespace

QString GetDBUserName(SuiteLibs& libs)
{
    return readCredential(libs, zks_db_getuserA, QStringLiteral("zk_function-GetDBUserName"));
}

QString GetDBPWD(SuiteLibs& libs)
{
    return readCredential(libs, zks_db_getpwdA, QStringLiteral("zk_function-GetDBPWD"));
}

qint32 SetReportLogin(SuiteLibs& libs, ReportConnection& connection)
{
    try {
        connection.setConnectionString(QStringLiteral("UID=") + GetDBUserName(libs) + QStringLiteral(";") +
                                       QStringLiteral("Password=") + GetDBPWD(libs));
        return 0;
    } catch (const std::exception& e) {
        // The login itself stays out of the log.
        libs.log().write(1, QStringLiteral("zk_function-SetReportLogin"), asZksError(e).numberAndDescription());
    } catch (...) {
        libs.log().write(1, QStringLiteral("zk_function-SetReportLogin"), QStringLiteral("the report login failed"));
    }
    return -1;
}

QString trimSpaces(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    // For a text of spaces only, begin runs up to end, the second loop does nothing and the result
    // is empty.
    while (begin < end && text.at(begin) == QLatin1Char(' '))
        ++begin;
    while (end > begin && text.at(end - 1) == QLatin1Char(' '))
        --end;
    return text.mid(begin, end - begin);
}

QString TRIMCDATA(const SuiteLibs& libs, const QString& text)
{
    libs.log().write(2, QStringLiteral("zk_function-TRIMCDATA"), QStringLiteral("start"));
    // The cut comes before the trim, so that padding in front of the NUL goes too: "ab", two
    // spaces, NUL, "xy" becomes "ab".
    const qsizetype nul = text.indexOf(QChar(u'\0'));
    return trimSpaces(nul >= 0 ? text.left(nul) : text);
}

qint32 GetUserInfo(const SuiteLibs& libs, MessageBoxService& messageBox)
{
    const QString failed = QStringLiteral("取得用户信息失败");
    try {
        qint32 userId = 0;
        qint32 groupId = 0;
        // The ids only receive the service's answer; the caller learns no more than success or
        // failure.
        if (zks_sysright_getuserinfo(libs, userId, groupId) < 0) {
            messageBox.information(failed);
            return -1;
        }
        return 0;
    } catch (const ZksError& e) {
        libs.log().write(1, QStringLiteral("zk_function-GetUserInfo"), e.numberAndDescription());
        messageBox.information(e.numberAndDescription());
        return -1;
    }
}

qint32 RsOpen(Env& env, Recordset& recordset, const QString& sql)
{
    try {
        recordset.open(sql, env.Conn(), Recordset::adOpenStatic, Recordset::adLockReadOnly, -1);
        return 0;
    } catch (const ZksError& e) {
        const QString source = QStringLiteral("zk_profunction-RsOpen");
        env.WriteLog(1, source, e.description());
        env.WriteLog(1, source, QStringLiteral("SQL=") + sql);
        return -1;
    }
}

QString GetSQLStrJR(const SuiteLibs& libs, const QString& text)
{
    QString result = text;
    // Doubling leaves the outer characters alone, so the quote test below still works: "it's"
    // inside double quotes becomes it''s without them. A double quote at one end only is kept.
    result.replace(QLatin1Char('\''), QStringLiteral("''"));
    if (result.startsWith(QLatin1Char('"')) && result.endsWith(QLatin1Char('"'))) {
        if (result.size() < 2) {
            // One lone double quote: stripping a pair would remove more than the text holds.
            libs.log().write(1, QStringLiteral("zk_function-GetSQLStrJR"),
                             QStringLiteral("Invalid procedure call or argument"));
            return text;
        }
        result = result.mid(1, result.size() - 2);
    }
    return result;
}

} // namespace zks
