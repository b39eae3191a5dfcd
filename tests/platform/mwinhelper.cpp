// A second program for the window-registry test: it goes through the registry steps of a start
// (find the pair, bring the other window back and end, or register and run) and reports on stdout.
// Usage: tst_mwin_helper PROCESS_NO WINDOW_HANDLE
#include "platform/suitelibs.h"
#include "platform/suiteroot.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3)
        return 64;
    const qint32 processNo = QByteArray(argv[1]).toInt();
    const quintptr handle = QByteArray(argv[2]).toULongLong();
    constexpr qint32 Module = 11004;
    zks::SuiteLibs libs(zks::suite::rootPath(qEnvironmentVariable("ZKS_ROOT")));
    if (zks_mwin_open(libs) < 0)
        return 65;
    if (const qint32 other = zks_mwin_findproc(libs, processNo, Module); other > 0) {
        zks_mwin_restore(libs, other);
        std::printf("restored other\n");
        std::fflush(stdout);
        return 3;
    }
    zks_mwin_setrestorehandler(libs, [](quintptr window) {
        std::printf("restore %llu\n", static_cast<unsigned long long>(window));
        std::fflush(stdout);
    });
    if (zks_mwin_addwin(libs, processNo, handle, Module) < 0) {
        std::printf("addwin failed\n");
        std::fflush(stdout);
        return 2;
    }
    std::printf("registered\n");
    std::fflush(stdout);
    return app.exec();
}
