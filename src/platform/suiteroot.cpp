/*
 * Settles the suite's root folder and host name, preferring the value the caller names, and maps
 * suite-relative paths below a root.
 */
#include "platform/suiteroot.h"

#include <QDir>
#include <QFileInfo>
#include <QSysInfo>

namespace zks::suite {

QString rootPath(const QString& named)
{
    QString root = named;
    if (root.isEmpty()) {
        // The folder of the running program, with or without an application object.
        const QString exeDir = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
        // For /opt/zks/bin/app, exeDir is /opt/zks/bin and its parent /opt/zks becomes the root.
        root = QFileInfo(exeDir).dir().absolutePath();
    }
    return cleanRoot(root);
}

QString cleanRoot(const QString& root)
{
    QString clean = QDir::cleanPath(QDir(root).absolutePath());
    // The length check keeps the file system root "/" from becoming empty.
    while (clean.size() > 1 && clean.endsWith(QLatin1Char('/')))
        clean.chop(1);
    return clean;
}

QString localPath(const QString& root, const QString& relative)
{
    QString rel = relative;
    rel.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Leading separators go, since one is added when joining.
    while (rel.startsWith(QLatin1Char('/')))
        rel.remove(0, 1);
    return root + QLatin1Char('/') + rel;
}

QString hostName(const QString& named)
{
    return named.isEmpty() ? QSysInfo::machineHostName() : named;
}

} // namespace zks::suite
