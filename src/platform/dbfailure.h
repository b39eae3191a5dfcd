#pragma once

#include <QString>

class QSqlError;

namespace zks {

/// How the engines' failures read to the program: the error number the suite's routines compare
/// (table not found, syntax error, anything else) and the engine's own description.
namespace dbfailure {

/// The suite's error number for an engine's SQLSTATE (or native code) and message text.
qint32 errorNumber(const QString& native, const QString& text);
qint32 errorNumber(const QSqlError& error);
/// The engine's own words for the failure, without the Qt driver's prefix where it has them.
QString describe(const QSqlError& error);
/// True when the failure means that the server went away, not that the statement was wrong.
bool isConnectionLoss(const QSqlError& error);
/// True for a statement that leaves the data as it was when it runs a second time (a query, a deletion).
bool isSafeToRepeat(const QString& sql);

} // namespace dbfailure
} // namespace zks
