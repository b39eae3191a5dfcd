#include "platform/dbbackend.h"

#include <QSqlQuery>

namespace zks {

Result<void> DbBackend::refuseBeforeOpen(const DbSettings&) const
{
    return {};
}

BackslashInLiteral DbBackend::backslashInLiteral(QSqlDatabase& db) const
{
    // A server (or database, or user) set to standard_conforming_strings = off reads a backslash in
    // '...' as an escape: a value ending in a backslash would then end the literal early. The
    // session turns it on; where the server keeps it off, literals double their backslashes.
    // Through ODBC the source need not be PostgreSQL: a server that knows no such setting is taken
    // to read literals as standard SQL does.
    QSqlQuery setting(db);
    setting.exec(QStringLiteral("SET standard_conforming_strings = on"));
    setting.finish();
    QSqlQuery show(db);
    if (!show.exec(QStringLiteral("show standard_conforming_strings")) || !show.next())
        return BackslashInLiteral::Literal;
    if (show.value(0).toString().trimmed().compare(QLatin1String("on"), Qt::CaseInsensitive) != 0)
        return BackslashInLiteral::Escape;
    return BackslashInLiteral::Literal;
}

QString DbBackend::writesRefused(const QString&, const DbSettings&) const
{
    return {};
}

DbBackend::EachRun DbBackend::runEach(const QSqlDatabase&, const QStringList&, const StatementDone&,
                                      const std::function<void()>&, bool, StopSignal*)
{
    return EachRun::NotRun;
}

std::function<void()> DbBackend::interrupter(const QSqlDatabase&) const
{
    return {};
}

} // namespace zks
