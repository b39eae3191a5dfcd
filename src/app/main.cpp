#include "platform/database.h"
#include "services/env.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("zks_11004"));
    zks::Env& env = zks::Env::instance();
    if (env.Init() < 0)
        return 1;
    std::printf("zks_11004: root %s, database %s (%s), host %s\n", env.AppPath().toLocal8Bit().constData(),
                env.Conn().settings().database.toLocal8Bit().constData(),
                zks::driverName(env.Conn().driver()).toLocal8Bit().constData(),
                env.HostName().toLocal8Bit().constData());
    env.Terminate();
    return 0;
}
