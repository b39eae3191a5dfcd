#include "platform/suiteroot.h"

#include <QDir>
#include <QFileInfo>
#include <QSysInfo>

namespace zks::suite {

QString rootPath()
{
    QString root = qEnvironmentVariable("ZKS_ROOT");
    if (root.isEmpty()) {
        // The folder of the running program, with or without an application object.
        const QString exeDir = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
        root = QFileInfo(exeDir).dir().absolutePath();
    }
    root = QDir::cleanPath(QDir(root).absolutePath());
    while (root.size() > 1 && root.endsWith(QLatin1Char('/')))
        root.chop(1);
    return root;
}

QString localPath(const QString& root, const QString& relative)
{
    QString rel = relative;
    rel.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (rel.startsWith(QLatin1Char('/')))
        rel.remove(0, 1);
    return root + QLatin1Char('/') + rel;
}

QString hostName()
{
    const QString overridden = qEnvironmentVariable("ZKS_HOSTNAME");
    return overridden.isEmpty() ? QSysInfo::machineHostName() : overridden;
}

} // namespace zks::suite
