#include "services/reportconnection.h"

#include <QStringList>

namespace zks {

QString ReportConnection::value(const QString& key) const
{
    // The password is last and may itself hold ';', so it runs to the end of the text.
    const QString prefix = key + QLatin1Char('=');
    const qsizetype at = m_connectionString.indexOf(prefix, 0, Qt::CaseInsensitive);
    if (at < 0)
        return {};
    const qsizetype start = at + prefix.size();
    if (key.compare(QLatin1String("Password"), Qt::CaseInsensitive) == 0)
        return m_connectionString.mid(start);
    const qsizetype end = m_connectionString.indexOf(QLatin1Char(';'), start);
    return m_connectionString.mid(start, end < 0 ? -1 : end - start);
}

QString ReportConnection::userName() const
{
    return value(QStringLiteral("UID"));
}

QString ReportConnection::password() const
{
    return value(QStringLiteral("Password"));
}

} // namespace zks
