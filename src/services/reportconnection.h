#pragma once

#include <QString>

namespace zks {

/// The report's own connection (cnTjPrint of the data environment deTjPrint). Its designed
/// description names the ODBC data source; the login comes from SetReportLogin().
class ReportConnection final
{
public:
    ReportConnection() = default;
    Q_DISABLE_COPY_MOVE(ReportConnection)

    /// The designed connection settings, kept as the connection's description.
    static QString designedConnectionString()
    {
        return QStringLiteral("PROVIDER=MSDataShape;DATA PROVIDER=MSDASQL.1;Persist Security Info=False;Data "
                              "Source=zksamples;");
    }

    /// The login text set by SetReportLogin ("UID=...;Password=..."). Holds the password: never log it.
    QString connectionString() const { return m_connectionString; }
    void setConnectionString(const QString& text) { m_connectionString = text; }

    /// The user name and password parsed from connectionString().
    QString userName() const;
    QString password() const;

private:
    QString value(const QString& key) const;
    QString m_connectionString;
};

} // namespace zks
