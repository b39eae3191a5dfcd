#pragma once
// zks_serve as a process of the web tests: started on a root, on a free loopback port, ended with SIGTERM.
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <utility>

namespace zks::test {

using namespace Qt::Literals::StringLiterals;

inline QString bin(const QString& program)
{
    return qEnvironmentVariable("ZKS_BIN_DIR") + u"/"_s + program;
}

/// A zks_serve process on a root, on a free loopback port.
class Server final
{
public:
    explicit Server(const QString& root, const QStringList& extra = {},
                    const QList<std::pair<QString, QString>>& environment = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"ZKS_ROOT"_s, root);
        for (const auto& [name, value] : environment)
            env.insert(name, value);
        m_process.setProcessEnvironment(env);
        m_process.start(bin(u"zks_serve"_s), QStringList{u"--listen"_s, u"127.0.0.1:0"_s} + extra);
        const QRegularExpression listening(u"listening on https?://127\\.0\\.0\\.1:(\\d+)/"_s);
        QElapsedTimer timer;
        timer.start();
        while (m_port == 0 && timer.elapsed() < 30000 && m_process.state() != QProcess::NotRunning) {
            m_process.waitForReadyRead(200);
            m_errors += QString::fromLocal8Bit(m_process.readAllStandardError());
            if (const QRegularExpressionMatch m = listening.match(m_errors); m.hasMatch())
                m_port = m.captured(1).toInt();
        }
    }
    ~Server()
    {
        m_process.terminate();
        m_process.waitForFinished(10000);
    }
    int port() const { return m_port; }
    QString errors() const { return m_errors; }
    /// Ends the server with SIGTERM; its exit status.
    int stop()
    {
        m_process.terminate();
        m_process.waitForFinished(10000);
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }

private:
    QProcess m_process;
    QString m_errors;
    int m_port = 0;
};

/// Adds a user to the root through zks_serve --add-user; its exit status.
inline int addUser(const QString& root, const QString& name = u"alice"_s,
                   const QByteArray& password = "alice's password")
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"ZKS_ROOT"_s, root);
    p.setProcessEnvironment(env);
    p.start(bin(u"zks_serve"_s), {u"--add-user"_s, name});
    p.write(password + "\n");
    p.closeWriteChannel();
    p.waitForFinished(30000);
    return p.exitCode();
}

} // namespace zks::test
