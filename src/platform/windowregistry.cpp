// Stand-in for the suite's window registry. A registration is a local socket named after the
// user, the suite root, the process number and the module; a live server answers, a dead process leaves at most
// a socket file that nobody listens on, which the next registration replaces.
#include "platform/libstate.h"
#include "platform/suitelibs.h"

#include <QCryptographicHash>

#include <QLocalSocket>

#include <unistd.h>

namespace {

constexpr int ConnectTimeoutMs = 1000;

using zks::WindowRegistryState;

QString serverName(const zks::SuiteLibs& libs, qint32 processNo, qint32 module)
{
    // Two suite roots on one machine are two suites: their windows never meet.
    const QByteArray root = QCryptographicHash::hash(libs.root().toUtf8(), QCryptographicHash::Sha1).toHex().left(12);
    return QStringLiteral("zks_mwin-%1-%2-%3-%4")
        .arg(::getuid())
        .arg(QString::fromLatin1(root))
        .arg(processNo)
        .arg(module);
}

/// True when a live window listens on the name.
bool answers(const QString& name)
{
    QLocalSocket socket;
    socket.connectToServer(name);
    const bool connected = socket.waitForConnected(ConnectTimeoutMs);
    socket.abort();
    return connected;
}

} // namespace

qint32 zks_mwin_open(zks::SuiteLibs& libs)
{
    libs.state().windows.open = true;
    return 0;
}

void zks_mwin_setrestorehandler(zks::SuiteLibs& libs, std::function<void(quintptr)> handler)
{
    libs.state().windows.restoreHandler = std::move(handler);
}

qint32 zks_mwin_findproc(zks::SuiteLibs& libs, qint32 processNo, qint32 module)
{
    WindowRegistryState& r = libs.state().windows;
    if (!r.open)
        return -1;
    const QString name = serverName(libs, processNo, module);
    if (!answers(name))
        return 0;
    const qint32 id = r.nextId++;
    r.found.insert(id, name);
    return id;
}

qint32 zks_mwin_restore(zks::SuiteLibs& libs, qint32 window)
{
    WindowRegistryState& r = libs.state().windows;
    const QString name = r.found.value(window);
    if (name.isEmpty())
        return -1;
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(ConnectTimeoutMs))
        return -1;
    socket.write("restore\n");
    socket.waitForBytesWritten(ConnectTimeoutMs);
    // Wait for the answer so that the other window is up before this process ends.
    socket.waitForReadyRead(ConnectTimeoutMs);
    socket.disconnectFromServer();
    return 0;
}

qint32 zks_mwin_addwin(zks::SuiteLibs& libs, qint32 processNo, quintptr windowHandle, qint32 module)
{
    WindowRegistryState& r = libs.state().windows;
    if (!r.open)
        return -1;
    const QString name = serverName(libs, processNo, module);
    // A window that is alive answers on the name: its pair is taken. Anything else under the name
    // is a socket file left by a process that died, which is replaced. (Listening alone would not
    // tell: with access options Qt renames its socket over whatever file holds the name.)
    if (answers(name))
        return -1;
    QLocalServer::removeServer(name);
    auto server = std::make_shared<QLocalServer>();
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(name))
        return -1;
    QLocalServer* raw = server.get();
    QObject::connect(raw, &QLocalServer::newConnection, raw, [raw, &r, windowHandle] {
        while (QLocalSocket* client = raw->nextPendingConnection()) {
            QObject::connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
            QObject::connect(client, &QLocalSocket::readyRead, client, [client, &r, windowHandle] {
                if (!client->readAll().contains("restore"))
                    return;
                if (r.restoreHandler)
                    r.restoreHandler(windowHandle);
                client->write("ok\n");
                client->flush();
            });
        }
    });
    r.servers.insert(windowHandle, std::move(server));
    return 0;
}

qint32 zks_mwin_delwin(zks::SuiteLibs& libs, quintptr windowHandle)
{
    WindowRegistryState& r = libs.state().windows;
    const auto server = r.servers.take(windowHandle);
    if (!server)
        return -1;
    server->close();
    return 0;
}

qint32 zks_mwin_close(zks::SuiteLibs& libs)
{
    WindowRegistryState& r = libs.state().windows;
    const bool wasOpen = r.open;
    for (const auto& server : std::as_const(r.servers))
        server->close();
    r.servers.clear();
    r.found.clear();
    r.open = false;
    return wasOpen ? 0 : -1;
}
