#pragma once

#include <QString>
#include <QTemporaryDir>

namespace zks::loopback {

class PrivateCluster;

/// A connection pooler of one program alone in front of a private cluster, on a loopback port: every database of
/// the cluster under its own name, the logins trusted, a pool of two server connections so that the sessions of
/// a program share them; both are open from the start and handed out in turn, so that in transaction pooling the
/// statements of one session run on either. As root it runs as the cluster's user. Ended at the end.
class PrivatePooler final
{
public:
    enum class Mode { Session, Transaction };
    PrivatePooler(const PrivateCluster& cluster, Mode mode);
    ~PrivatePooler();
    Q_DISABLE_COPY_MOVE(PrivatePooler)

    /// False when the pooler is not installed or did not start; error() says why.
    bool isValid() const { return m_pid > 0; }
    QString error() const { return m_error; }
    QString host() const { return QStringLiteral("127.0.0.1"); }
    int port() const { return m_port; }
    /// The program, when installed; empty otherwise.
    static QString program();

private:
    void openServerConnections(const QString& user) const;

    QTemporaryDir m_dir;
    int m_port = 0;
    qint64 m_pid = 0;
    QString m_error;
};

} // namespace zks::loopback
