#pragma once

#include "platform/result.h"

#include <QDate>
#include <QString>
#include <QTimeZone>

#include <optional>

namespace zks {

class DbConnection;

/// How a date column holds its dates on a connection, which decides how its days are read.
enum class DateStorage {
    Text,        ///< whatever was stored (SQLite): ISO text is read, every other non-blank value is unreadable
    Date,        ///< a PostgreSQL date
    Timestamp,   ///< a PostgreSQL timestamp without zone: the day as stored
    Instant,     ///< a PostgreSQL timestamp with zone: the day at the workstation's time zone
    ServerTyped, ///< a typed date of another server behind ODBC, compared as that server compares dates
};

/// A date column of sample_info as the one reader of stored dates reads it.
struct DateColumn
{
    QString column;                               ///< a plain identifier of sample_info
    DateStorage storage = DateStorage::Text;      ///< how it holds its dates
    QTimeZone zone = QTimeZone::systemTimeZone(); ///< the workstation's zone, whose days an Instant falls on
};

/// How the column holds its dates on this connection: SQLite always as stored values, PostgreSQL (direct or
/// behind ODBC) by the column's type in the server's catalogue. A failure names the column.
Result<DateColumn> readDateColumn(DbConnection& connection, const QString& column,
                                  const QTimeZone& zone = QTimeZone::systemTimeZone());

/// The day a stored value falls on, as an SQL expression: 'yyyy-MM-dd' text for Text, a date otherwise (the
/// day at the workstation's zone for an Instant); NULL for a blank or unreadable value.
QString dayExpression(const DateColumn& date);

/// The condition that holds for a stored value that is neither blank (NULL, or text of spaces, tabs, CR and LF
/// only) nor readable as a day; "" where the storage cannot hold such a value.
QString unreadableCondition(const DateColumn& date);

/// The condition that holds for a blank stored value: NULL, or for Text text of spaces, tabs, CR and LF only.
QString blankDateCondition(const DateColumn& date);

/// The condition of the days from..to, each included and either left open (not both); it never holds for a
/// blank or an unreadable value. The bounds compare as days, so 9999-12-31 is an upper bound like any other;
/// written so that an index of the column can serve it.
QString dayRangeCondition(const DateColumn& date, std::optional<QDate> from, std::optional<QDate> to);

} // namespace zks
