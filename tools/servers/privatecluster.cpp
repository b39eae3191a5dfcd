/*
 * Finds an installed PostgreSQL server, builds a throwaway cluster in a temporary folder and
 * drives it through the command-line programs. Both constructors prepare the folder and the user
 * first, then fill the data folder, by initdb or by copying a primary, and then start the server.
 * Each of these programs goes through run(), which switches user when root and leaves the reason
 * for a failure in m_error. The port is settled by the first successful start, and connection
 * strings are only useful after that.
 */
#include "privatecluster.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>

#include <algorithm>

#include <pwd.h>
#include <unistd.h>

namespace zks::loopback {
namespace {

/// The bin folder of the newest installed PostgreSQL server, with a trailing slash; empty when none is.
QString newestServerBin()
{
    const QDir versions(QStringLiteral("/usr/lib/postgresql"));
    QStringList found = versions.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // Compares as numbers, since as text "9" would sort after "16". A name that is not a whole
    // number counts as 0 and so is tried last.
    std::sort(found.begin(), found.end(), [](const QString& a, const QString& b) { return a.toInt() < b.toInt(); });
    for (auto it = found.crbegin(); it != found.crend(); ++it) {
        // A version folder without an executable initdb is passed over for the next older one.
        const QString bin = versions.filePath(*it + QStringLiteral("/bin/"));
        if (QFileInfo(bin + QStringLiteral("initdb")).isExecutable())
            return bin;
    }
    return {};
}

const QString PgBin = newestServerBin();

int freeLoopbackPort()
{
    QTcpServer probe;
    // Port 0 lets the system choose. The probe closes on return, which frees the port for the
    // server; 0 means that listening failed.
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

} // namespace

bool PrivateCluster::makeFolder()
{
    if (PgBin.isEmpty()) {
        m_error = QStringLiteral("no PostgreSQL server in /usr/lib/postgresql");
        return false;
    }
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return false;
    }
    // initdb and the server refuse to run as root.
    if (::geteuid() == 0) {
        m_user = QStringLiteral("postgres");
        const passwd* pw = ::getpwnam("postgres");
        // QTemporaryDir opens its folder to the owner alone, so postgres must own it before initdb
        // can create anything inside.
        if (!pw || ::chown(QFile::encodeName(m_dir.path()).constData(), pw->pw_uid, pw->pw_gid) != 0) {
            m_error = QStringLiteral("cannot hand the cluster folder to the user postgres");
            return false;
        }
    } else {
        const passwd* pw = ::getpwuid(::geteuid());
        m_user = pw ? QString::fromLocal8Bit(pw->pw_name) : QStringLiteral("postgres");
    }
    return true;
}

PrivateCluster::PrivateCluster()
{
    if (!makeFolder())
        return;
    // The data goes in the subfolder "pg", leaving room beside it for the log and the socket. With
    // trust authentication, connInfo() needs no password.
    m_valid = run(PgBin + QStringLiteral("initdb"),
                  {QStringLiteral("-D"), m_dir.filePath(QStringLiteral("pg")), QStringLiteral("-A"),
                   QStringLiteral("trust"), QStringLiteral("-U"), m_user, QStringLiteral("-E"), QStringLiteral("UTF8"),
                   QStringLiteral("--locale=C.UTF-8")},
                  60000) &&
              start();
}

PrivateCluster::PrivateCluster(StandbyOf standby)
{
    if (!makeFolder())
        return;
    // -R leaves the settings that make the copy follow its primary; the log streams with the copy.
    m_valid = run(PgBin + QStringLiteral("pg_basebackup"),
                  {QStringLiteral("-h"), standby.primary.host(), QStringLiteral("-p"),
                   QString::number(standby.primary.port()), QStringLiteral("-U"), standby.primary.user(),
                   QStringLiteral("-D"), m_dir.filePath(QStringLiteral("pg")), QStringLiteral("-R"),
                   QStringLiteral("-X"), QStringLiteral("stream"), QStringLiteral("-c"), QStringLiteral("fast")},
                  60000) &&
              start();
}

bool PrivateCluster::promote()
{
    return run(PgBin + QStringLiteral("pg_ctl"), {QStringLiteral("-D"), m_dir.filePath(QStringLiteral("pg")),
                                                  QStringLiteral("-w"), QStringLiteral("promote")});
}

QByteArray PrivateCluster::serverLog() const
{
    QFile log(m_dir.filePath(QStringLiteral("pg.log")));
    return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
}

PrivateCluster::~PrivateCluster()
{
    // The server must stop here, because m_dir deletes the folder under it once this body ends.
    if (m_running)
        stop();
}

bool PrivateCluster::run(const QString& program, const QStringList& arguments, int timeoutMs)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    // The "--" ends runuser's own options, so that arguments such as -D reach the program.
    if (::geteuid() == 0)
        process.start(QStringLiteral("runuser"),
                      QStringList{QStringLiteral("-u"), m_user, QStringLiteral("--"), program} + arguments);
    else
        process.start(program, arguments);
    // This is also false when the program could not be started at all, so that case gets the same
    // message.
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        m_error = program + QStringLiteral(" did not finish");
        return false;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        m_error = program + QStringLiteral(": ") + QString::fromLocal8Bit(process.readAll()).trimmed();
        return false;
    }
    return true;
}

bool PrivateCluster::start()
{
    // A port can be taken between the probe and the start; try a few.
    for (int attempt = 0; attempt < 5 && !m_running; ++attempt) {
        // Until a start succeeds, m_port is 0 and each attempt probes a new port. Later starts
        // reuse the stored one, so a conninfo handed out earlier still fits after restart().
        const int port = m_port ? m_port : freeLoopbackPort();
        // With -w, success means the server already accepts connections. Doing without fsync gives
        // up surviving a system crash for speed.
        m_running = run(PgBin + QStringLiteral("pg_ctl"),
                        {QStringLiteral("-D"), m_dir.filePath(QStringLiteral("pg")), QStringLiteral("-w"),
                         QStringLiteral("-l"), m_dir.filePath(QStringLiteral("pg.log")), QStringLiteral("-o"),
                         QStringLiteral("-p %1 -k %2 -c listen_addresses=127.0.0.1 -c fsync=off -c shared_buffers=16MB")
                             .arg(port)
                             .arg(m_dir.path()),
                         QStringLiteral("start")});
        if (m_running)
            m_port = port;
    }
    return m_running;
}

bool PrivateCluster::stop()
{
    // On failure m_running stays true, so restart() does not go on to start() and the destructor
    // tries to stop again.
    if (!run(PgBin + QStringLiteral("pg_ctl"),
             {QStringLiteral("-D"), m_dir.filePath(QStringLiteral("pg")), QStringLiteral("-w"), QStringLiteral("-m"),
              QStringLiteral("fast"), QStringLiteral("stop")}))
        return false;
    m_running = false;
    return true;
}

QString PrivateCluster::connInfo() const
{
    return QStringLiteral("host=127.0.0.1 port=%1 dbname=postgres user=%2").arg(m_port).arg(m_user);
}

bool PrivateCluster::psql(const QString& sql)
{
    // -X keeps a personal psqlrc from changing the outcome, and ON_ERROR_STOP turns an SQL error
    // into the non-zero exit code that run() checks.
    return run(PgBin + QStringLiteral("psql"),
               {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"),
                QStringLiteral("-d"), connInfo(), QStringLiteral("-c"), sql});
}

} // namespace zks::loopback
