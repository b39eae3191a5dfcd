/*
 * Checks the Host= and Port= lists and the target session name, and turns the settings into
 * libpq's connection options and into a text for messages. setServers fills host, port and ports;
 * postgresConnectOptions and serversText read them back without checking again, so they rely on
 * its rules. An empty ports list means that the one number in settings.port serves every host.
 */
#include "platform/dbservers.h"

#include "platform/database.h"

#include <array>
#include <utility>

namespace zks {
namespace {

constexpr std::array<std::pair<TargetSession, const char*>, 6> TargetNames{{
    {TargetSession::Any, "any"},
    {TargetSession::ReadWrite, "read-write"},
    {TargetSession::ReadOnly, "read-only"},
    {TargetSession::Primary, "primary"},
    {TargetSession::Standby, "standby"},
    {TargetSession::PreferStandby, "prefer-standby"},
}};

bool isPortNumber(const QString& text, int* port)
{
    // Digits alone: the value goes into the connection string as written.
    if (text.isEmpty() || text.size() > 5)
        return false;
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    *port = text.toInt();
    // Five digits at most cannot overflow an int, but 0 and 65536 to 99999 still get this far.
    return *port > 0 && *port <= 65535;
}

} // namespace

Result<TargetSession> targetSessionFromName(const QString& name)
{
    const QString n = name.trimmed().toLower();
    for (const auto& [target, text] : TargetNames)
        if (n == QLatin1String(text))
            return target;
    return fail(name, QStringLiteral("is no target session (any, read-write, read-only, primary, standby or "
                                     "prefer-standby)"));
}

QString targetSessionName(TargetSession target)
{
    for (const auto& [t, text] : TargetNames)
        if (t == target)
            return QLatin1String(text);
    return QStringLiteral("any");
}

Result<void> setServers(DbSettings& settings, const QString& hosts, const QString& ports)
{
    QStringList hostList;
    for (const QString& part : hosts.split(QLatin1Char(','))) {
        const QString host = part.trimmed();
        bool blank = host.isEmpty();
        for (const QChar c : host)
            blank = blank || c.isSpace() || c.category() == QChar::Other_Control;
        // A Host= that is blank as a whole passes as one empty host. Any other empty entry fails,
        // as the second of "db1,,db2" does.
        if (blank && !(hosts.trimmed().isEmpty() && hostList.isEmpty()))
            return fail(QStringLiteral("Host '%1'").arg(hosts), QStringLiteral("lists an empty or blank host name"));
        hostList << host;
    }
    QList<int> portList;
    for (const QString& part : ports.split(QLatin1Char(','))) {
        int port = 0;
        if (!isPortNumber(part.trimmed(), &port))
            return fail(QStringLiteral("Port '%1'").arg(ports), QStringLiteral("is not a port number"));
        portList << port;
    }
    // With three hosts, "5432" passes and serves all of them, while "5432,5433" fails because the
    // third host would have no port.
    if (portList.size() > 1 && portList.size() != hostList.size())
        return fail(QStringLiteral("Port '%1'").arg(ports),
                    QStringLiteral("names %1 ports for %2 hosts: give one port for all or one for each")
                        .arg(portList.size())
                        .arg(hostList.size()));
    // Written only after both lists have passed, so a failure leaves the settings as they were.
    settings.host = hostList.join(QLatin1Char(','));
    settings.port = portList.first();
    settings.ports = portList.size() > 1 ? portList : QList<int>();
    return {};
}

QString postgresConnectOptions(const DbSettings& settings, int connectTimeoutSeconds)
{
    QStringList options{QStringLiteral("connect_timeout=%1").arg(connectTimeoutSeconds)};
    // Nothing is added for a single port: ports is then empty and the number stands in
    // settings.port alone.
    if (!settings.ports.isEmpty()) {
        QStringList ports;
        for (const int port : settings.ports)
            ports << QString::number(port);
        options << QStringLiteral("port=") + ports.join(QLatin1Char(','));
    }
    // Any is libpq's own default, so it is left out.
    if (settings.targetSession != TargetSession::Any)
        options << QStringLiteral("target_session_attrs=") + targetSessionName(settings.targetSession);
    return options.join(QLatin1Char(' '));
}

QString serversText(const DbSettings& settings)
{
    const QStringList hosts = settings.host.split(QLatin1Char(','));
    QStringList servers;
    // With "db1,db2", no ports list and port 5432 this gives "db1:5432, db2:5432".
    for (qsizetype i = 0; i < hosts.size(); ++i)
        servers << QStringLiteral("%1:%2")
                       .arg(hosts.at(i))
                       .arg(i < settings.ports.size() ? settings.ports.at(i) : settings.port);
    return servers.join(QStringLiteral(", "));
}

} // namespace zks
