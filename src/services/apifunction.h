#pragma once

#include <QString>

namespace zks {

class Env;
class SuiteLibs;
class MessageBoxService;
class Recordset;
class ReportConnection;

// The shared routines of the suite's program modules (module ZK_APIFUNCTION), each on the suite
// context it logs to and reads from.

/// The database user name from the credential service; "" on failure.
QString GetDBUserName(SuiteLibs& libs);
/// The database password from the credential service; "" on failure. Never logged.
QString GetDBPWD(SuiteLibs& libs);
/// Sets "UID=<user>;Password=<password>" as the login of the report connection; 0, or -1 on failure.
qint32 SetReportLogin(SuiteLibs& libs, ReportConnection& connection);
/// Trims spaces (code 32 only) at both ends; tabs and line breaks are part of the text.
QString trimSpaces(const QString& text);
/// Cuts a text at its first NUL and trims spaces (code 32 only) at both ends.
QString TRIMCDATA(const SuiteLibs& libs, const QString& text);
/// Checks the user with the user-rights service; shows "取得用户信息失败" and returns -1 when unavailable.
qint32 GetUserInfo(const SuiteLibs& libs, MessageBoxService& messageBox);
/// Opens a query on the suite connection of env; 0, or -1 after logging the error and the statement.
qint32 RsOpen(Env& env, Recordset& recordset, const QString& sql);
/// Doubles every apostrophe and strips one pair of enclosing double quotes.
QString GetSQLStrJR(const SuiteLibs& libs, const QString& text);

} // namespace zks
