#include "privatepooler.h"

#include "privatecluster.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <thread>

#include <libpq-fe.h>
#include <pwd.h>
#include <signal.h>
#include <unistd.h>

namespace zks::loopback {

QString PrivatePooler::program()
{
    for (const char* path : {"/usr/sbin/pgbouncer", "/usr/bin/pgbouncer"})
        if (QFileInfo(QLatin1String(path)).isExecutable())
            return QLatin1String(path);
    return {};
}

PrivatePooler::PrivatePooler(const PrivateCluster& cluster, Mode mode)
{
    if (program().isEmpty()) {
        m_error = QStringLiteral("no connection pooler installed (pgbouncer)");
        return;
    }
    QTcpServer probe;
    if (!m_dir.isValid() || !probe.listen(QHostAddress::LocalHost, 0)) {
        m_error = QStringLiteral("no temporary folder or free port");
        return;
    }
    m_port = probe.serverPort();
    probe.close();
    const QString user = cluster.user();
    QFile users(m_dir.filePath(QStringLiteral("users.txt")));
    QFile ini(m_dir.filePath(QStringLiteral("pooler.ini")));
    if (!users.open(QIODevice::WriteOnly) || !ini.open(QIODevice::WriteOnly)) {
        m_error = QStringLiteral("cannot write the pooler's files");
        return;
    }
    users.write(QStringLiteral("\"%1\" \"\"\n").arg(user).toUtf8());
    users.close();
    // A waiting query gives up after a few seconds when the server is gone, as a site would set it. Idle server
    // connections are handed out in turn, so that the transactions of one session meet several of them.
    ini.write(
        QStringLiteral("[databases]\n* = host=%1 port=%2\n[pgbouncer]\nlisten_addr = 127.0.0.1\n"
                       "listen_port = %3\nunix_socket_dir =\nauth_type = trust\nauth_file = %4\n"
                       "pool_mode = %5\ndefault_pool_size = 2\nserver_round_robin = 1\nmax_client_conn = 50\n"
                       "query_wait_timeout = 5\n"
                       "server_connect_timeout = 3\nserver_login_retry = 1\nlogfile = %6\npidfile = %7\n")
            .arg(cluster.host())
            .arg(cluster.port())
            .arg(m_port)
            .arg(users.fileName(), mode == Mode::Session ? QStringLiteral("session") : QStringLiteral("transaction"))
            .arg(m_dir.filePath(QStringLiteral("pooler.log")), m_dir.filePath(QStringLiteral("pooler.pid")))
            .toUtf8());
    ini.close();
    // The pooler will not run as root, and it goes to the background by itself (-d) once it listens.
    QStringList command{program(), QStringLiteral("-d"), ini.fileName()};
    if (::geteuid() == 0) {
        const passwd* pw = ::getpwnam(user.toLocal8Bit().constData());
        if (!pw || ::chown(QFile::encodeName(m_dir.path()).constData(), pw->pw_uid, pw->pw_gid) != 0) {
            m_error = QStringLiteral("cannot hand the pooler's folder to ") + user;
            return;
        }
        command = QStringList{QStringLiteral("-u"), user, QStringLiteral("--")} + command;
        command.prepend(QStringLiteral("runuser"));
    }
    QProcess starting;
    starting.setProcessChannelMode(QProcess::MergedChannels);
    starting.start(command.takeFirst(), command);
    if (!starting.waitForFinished(15000) || starting.exitCode() != 0) {
        m_error = QStringLiteral("the pooler did not start: ") + QString::fromLocal8Bit(starting.readAll());
        return;
    }
    const QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        QFile pid(m_dir.filePath(QStringLiteral("pooler.pid")));
        if (pid.open(QIODevice::ReadOnly))
            m_pid = pid.readAll().trimmed().toLongLong();
        QTcpSocket socket;
        socket.connectToHost(host(), quint16(m_port));
        if (m_pid > 0 && socket.waitForConnected(500)) {
            openServerConnections(user);
            return;
        }
        QThread::msleep(50);
    }
    m_error = QStringLiteral("the pooler does not listen on port %1").arg(m_port);
}

void PrivatePooler::openServerConnections(const QString& user) const
{
    // Two sessions in a statement at the same time make the pooler open both server connections of the pool.
    const QByteArray connInfo =
        QStringLiteral("host=%1 port=%2 dbname=postgres user=%3").arg(host()).arg(m_port).arg(user).toUtf8();
    std::thread sessions[2];
    for (std::thread& session : sessions)
        session = std::thread([&connInfo] {
            PGconn* conn = PQconnectdb(connInfo.constData());
            if (PQstatus(conn) == CONNECTION_OK)
                PQclear(PQexec(conn, "select pg_sleep(0.2)"));
            PQfinish(conn);
        });
    for (std::thread& session : sessions)
        session.join();
}

PrivatePooler::~PrivatePooler()
{
    if (m_pid <= 0)
        return;
    // The pooler this program started, by the process id it wrote itself; SIGINT ends it at once.
    ::kill(pid_t(m_pid), SIGINT);
    const QDeadlineTimer deadline(5000);
    while (!deadline.hasExpired() && ::kill(pid_t(m_pid), 0) == 0)
        QThread::msleep(20);
    if (::kill(pid_t(m_pid), 0) == 0)
        ::kill(pid_t(m_pid), SIGKILL);
}

} // namespace zks::loopback
