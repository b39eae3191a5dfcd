/*
 * Classifies Qt SQL errors for the connection code: which suite error number they get, what text
 * describes them, whether the server was lost and whether a statement may run twice. It goes by
 * the driver's native code and by the message text, since engines differ in which of them is
 * telling. DbConnection::runQuery combines the last two answers to decide on a retry.
 */
#include "platform/dbfailure.h"

#include "platform/zkserror.h"

#include <QRegularExpression>
#include <QSqlError>

namespace zks::dbfailure {

qint32 errorNumber(const QString& native, const QString& text)
{
    // Tested before the general "42" prefix, which would also catch these codes. SQLite is
    // recognised by its message.
    if (native == QLatin1String("42P01") || native == QLatin1String("42S02") ||
        text.contains(QLatin1String("no such table"), Qt::CaseInsensitive) ||
        (text.contains(QLatin1String("relation"), Qt::CaseInsensitive) &&
         text.contains(QLatin1String("does not exist"), Qt::CaseInsensitive)))
        return ErrorNumber::TableNotFound;
    // The prefix takes in more than syntax: 42703, an unknown column, also ends up here.
    if (native.startsWith(QLatin1String("42")) || text.contains(QLatin1String("syntax error"), Qt::CaseInsensitive))
        return ErrorNumber::SyntaxError;
    return ErrorNumber::Unspecified;
}

qint32 errorNumber(const QSqlError& error)
{
    return errorNumber(error.nativeErrorCode(), error.text());
}

QString describe(const QSqlError& error)
{
    QString text = error.databaseText().trimmed();
    if (text.isEmpty())
        text = error.text().trimmed();
    return text;
}

bool isConnectionLoss(const QSqlError& error)
{
    if (error.type() == QSqlError::ConnectionError)
        return true;
    // A loss noticed during a statement may be reported as a statement error, so the wording and
    // code are examined too.
    const QString text = error.text();
    return text.contains(QLatin1String("server closed the connection"), Qt::CaseInsensitive) ||
           text.contains(QLatin1String("no connection to the server"), Qt::CaseInsensitive) ||
           text.contains(QLatin1String("terminating connection"), Qt::CaseInsensitive) ||
           text.contains(QLatin1String("connection not open"), Qt::CaseInsensitive) ||
           text.contains(QLatin1String("could not send data"), Qt::CaseInsensitive) ||
           error.nativeErrorCode().startsWith(QLatin1String("08"));
}

// Anything but a query or a deletion (an insert above all) may already have been carried out by a
// server that died before it answered.
bool isSafeToRepeat(const QString& sql)
{
    // A text opening with a comment or a parenthesis yields no word and counts as not repeatable,
    // as does one starting with "with".
    static const QRegularExpression firstWord(QStringLiteral("^\\s*([A-Za-z]+)"));
    const QString word = firstWord.match(sql).captured(1);
    return word.compare(QLatin1String("select"), Qt::CaseInsensitive) == 0 ||
           word.compare(QLatin1String("delete"), Qt::CaseInsensitive) == 0;
}

} // namespace zks::dbfailure
