#pragma once

#include <QString>
#include <QTemporaryDir>

namespace zks::loopback {

/// A PostgreSQL cluster of one program alone (a test, the benchmark), on a loopback port, so that it can stop and
/// restart its server without disturbing others. Made with initdb and stopped at the end; as
/// root the server runs as the user postgres.
class PrivateCluster final
{
public:
    PrivateCluster();
    /// A streaming hot standby of a running primary, copied by pg_basebackup -R over loopback and started.
    struct StandbyOf
    {
        const PrivateCluster& primary;
    };
    explicit PrivateCluster(StandbyOf standby);
    ~PrivateCluster();
    Q_DISABLE_COPY_MOVE(PrivateCluster)

    /// False when the PostgreSQL programs are missing or the cluster could not be made; error() says why.
    bool isValid() const { return m_valid; }
    QString error() const { return m_error; }

    bool start();
    /// Stops the server at once, cutting every connection.
    bool stop();
    bool restart() { return stop() && start(); }
    /// Makes a standby the primary (pg_ctl promote), waiting until it takes writes.
    bool promote();
    /// The server's log so far.
    QByteArray serverLog() const;

    /// The libpq conninfo of the cluster's database "postgres".
    QString connInfo() const;
    QString host() const { return QStringLiteral("127.0.0.1"); }
    int port() const { return m_port; }
    QString user() const { return m_user; }
    /// Runs SQL with psql on the database "postgres"; false (with the output in error()) on failure.
    bool psql(const QString& sql);

private:
    bool makeFolder();
    bool run(const QString& program, const QStringList& arguments, int timeoutMs = 30000);

    QTemporaryDir m_dir;
    QString m_user;
    int m_port = 0;
    bool m_running = false;
    bool m_valid = false;
    QString m_error;
};

} // namespace zks::loopback
