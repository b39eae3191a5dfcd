#include "engine/storeddates.h"

#include "platform/database.h"
#include "platform/sqlliteral.h"

#include <QRegularExpression>

namespace zks {
namespace {

const QString DayFormat = QStringLiteral("yyyy-MM-dd");

QString quoted(const QString& text)
{
    // Days and zone names are made here, but they go through the one literal builder all the same.
    return sqlTextLiteral(text, BackslashInLiteral::Literal);
}

QString dayLiteral(const QDate& day)
{
    return quoted(day.toString(DayFormat));
}

/// The first row's first value of one statement, or the statement's failure.
Result<QVariant> firstValue(DbConnection& connection, const QString& sql)
{
    StatementOutcome outcome;
    connection.runEach({sql}, [&](qsizetype, StatementOutcome& o) { outcome = o; });
    if (outcome.failed())
        return fail(sql, outcome.errorDescription);
    if (outcome.rows.isEmpty() || outcome.rows.first().isEmpty())
        return QVariant();
    return outcome.rows.first().first();
}

/// The type name of the column in a PostgreSQL catalogue ("date", "timestamptz"); a failure where the server
/// has no such catalogue.
Result<QVariant> postgresTypeName(DbConnection& connection, const QString& column)
{
    return firstValue(connection,
                      QStringLiteral("select t.typname from pg_catalog.pg_attribute a join pg_catalog.pg_type t on "
                                     "t.oid = a.atttypid where a.attrelid = to_regclass('sample_info') and a.attname "
                                     "= ") +
                          quoted(column.toLower()) + QStringLiteral(" and not a.attisdropped"));
}

DateStorage storageOfPostgresType(const QString& type)
{
    if (type == QLatin1String("date"))
        return DateStorage::Date;
    if (type == QLatin1String("timestamp"))
        return DateStorage::Timestamp;
    if (type == QLatin1String("timestamptz"))
        return DateStorage::Instant;
    return DateStorage::ServerTyped;
}

/// The workstation's zone as PostgreSQL names it: its IANA name, else its present offset from UTC (an
/// offset name such as "UTC+08:00" would be read the POSIX way round, as eight hours west).
QString postgresZone(const QTimeZone& zone)
{
    static const QRegularExpression iana(QStringLiteral("^(UTC|[A-Za-z_]+(/[A-Za-z0-9_+-]+)+)$"));
    const QString id = QString::fromUtf8(zone.id());
    if (iana.match(id).hasMatch())
        return quoted(id);
    const int seconds = zone.isValid() ? zone.offsetFromUtc(QDateTime::currentDateTimeUtc()) : 0;
    const int minutes = qAbs(seconds) / 60;
    return QStringLiteral("interval ") + quoted(QStringLiteral("%1%2:%3")
                                                    .arg(seconds < 0 ? u'-' : u'+')
                                                    .arg(minutes / 60, 2, 10, QLatin1Char('0'))
                                                    .arg(minutes % 60, 2, 10, QLatin1Char('0')));
}

/// A stored value that is ISO text: yyyy-MM-dd of a real day, alone or followed by "T" or a space and hh:mm.
/// Anything else (another separator, a day without its leading zero, a number, which SQLite's date() would
/// take for a Julian day, or a word such as 'now') is not read; nor is a day that the calendar lacks, which date()
/// gives back as written unless it is moved by a modifier ("+0 days" makes 2024-02-30 2024-03-01). Never NULL for
/// a value that is not NULL.
QString readableText(const QString& f)
{
    return QStringLiteral("(typeof(%1) = 'text' and %1 glob '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]*' and "
                          "(length(%1) = 10 or %1 glob '??????????[T ][0-9][0-9]:[0-9][0-9]*') and "
                          "coalesce(date(substr(%1, 1, 10), '+0 days'), '') = substr(%1, 1, 10))")
        .arg(f);
}

QString blankText(const QString& f)
{
    return QStringLiteral("(%1 is null or trim(%1, char(32, 9, 10, 13)) = '')").arg(f);
}

} // namespace

Result<DateColumn> readDateColumn(DbConnection& connection, const QString& column, const QTimeZone& zone)
{
    DateColumn date{column, DateStorage::Text, zone};
    if (connection.driver() == DbDriver::Sqlite)
        return date;
    const Result<QVariant> type = postgresTypeName(connection, column);
    if (type && !type->isNull()) {
        date.storage = storageOfPostgresType(type->toString());
        return date;
    }
    if (connection.driver() == DbDriver::PostgreSql)
        return fail(column, type ? QStringLiteral("the server's catalogue lists no such column of sample_info")
                                 : type.failure().why);
    // Behind ODBC another server: SQLite holds what was stored, others compare their own dates.
    date.storage = firstValue(connection, QStringLiteral("select sqlite_version()")) ? DateStorage::Text
                                                                                     : DateStorage::ServerTyped;
    return date;
}

QString dayExpression(const DateColumn& date)
{
    const QString& f = date.column;
    switch (date.storage) {
    case DateStorage::Text:
        return QStringLiteral("(case when %1 then substr(%2, 1, 10) end)").arg(readableText(f), f);
    case DateStorage::Date:
        return f;
    case DateStorage::Timestamp:
        return QStringLiteral("cast(%1 as date)").arg(f);
    case DateStorage::Instant:
        return QStringLiteral("cast(%1 at time zone %2 as date)").arg(f, postgresZone(date.zone));
    case DateStorage::ServerTyped:
        return QStringLiteral("cast(%1 as date)").arg(f);
    }
    return f;
}

QString unreadableCondition(const DateColumn& date)
{
    if (date.storage != DateStorage::Text)
        return {};
    return QStringLiteral("(not %1 and not %2)").arg(blankText(date.column), readableText(date.column));
}

QString blankDateCondition(const DateColumn& date)
{
    if (date.storage != DateStorage::Text)
        return QStringLiteral("(%1 is null)").arg(date.column);
    return blankText(date.column);
}

QString dayRangeCondition(const DateColumn& date, std::optional<QDate> from, std::optional<QDate> to)
{
    const QString& f = date.column;
    QStringList parts;
    switch (date.storage) {
    case DateStorage::Text:
        // A readable text starts with its day, and what may follow the day (a "T" or a space) sorts before
        // "~": as text, the value lies between the first day and the last day followed by "~" exactly when
        // its day lies in the range. The two comparisons are what an index of the column seeks.
        if (from)
            parts << f + QStringLiteral(" >= ") + dayLiteral(*from);
        if (to)
            parts << f + QStringLiteral(" < ") + quoted(to->toString(DayFormat) + QLatin1Char('~'));
        parts << readableText(f);
        break;
    case DateStorage::Date:
        if (from)
            parts << f + QStringLiteral(" >= date ") + dayLiteral(*from);
        if (to)
            parts << f + QStringLiteral(" <= date ") + dayLiteral(*to);
        break;
    case DateStorage::Timestamp:
        // The last day counts whole, up to the next midnight, which the server works out as a date.
        if (from)
            parts << f + QStringLiteral(" >= date ") + dayLiteral(*from);
        if (to)
            parts << f + QStringLiteral(" < date ") + dayLiteral(*to) + QStringLiteral(" + 1");
        break;
    case DateStorage::Instant: {
        // The midnights of the workstation's zone as instants, which the index of the column seeks.
        const QString zone = postgresZone(date.zone);
        if (from)
            parts
                << f + QStringLiteral(" >= (cast(date %1 as timestamp) at time zone %2)").arg(dayLiteral(*from), zone);
        if (to)
            parts
                << f + QStringLiteral(" < (cast(date %1 + 1 as timestamp) at time zone %2)").arg(dayLiteral(*to), zone);
        break;
    }
    case DateStorage::ServerTyped:
        // Such a server keeps no date past 9999-12-31, and might not read the day after it.
        if (from)
            parts << f + QStringLiteral(" >= ") + dayLiteral(*from);
        if (to && *to < QDate(9999, 12, 31))
            parts << f + QStringLiteral(" < ") + dayLiteral(to->addDays(1));
        else if (to)
            parts << f + QStringLiteral(" is not null");
        break;
    }
    return QLatin1Char('(') + parts.join(QStringLiteral(" and ")) + QLatin1Char(')');
}

} // namespace zks
