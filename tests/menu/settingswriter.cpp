// A second program for the tests of concurrent and killed writers, on the suite root $ZKS_ROOT.
//   tst_settings_writer add WORKER COUNT
//     adds COUNT menu entries of its own one after the other, each time removing its previous one,
//     and prints "lost N refused M": how often its new entry was missing right after the add, and
//     how often the menu was full.
//   tst_settings_writer rewrite [COUNT]
//     writes the FIRST/SECOND pair of etc/zks_11004.ini and a whole menu record, tagged with a
//     counter, COUNT times, or over and over until it is killed.
#include "menu/menucommands.h"
#include "menu/menuinfo110.h"
#include "platform/profilefile.h"
#include "platform/suiteroot.h"
#include "platform/uiservices.h"
#include "services/env.h"

#include <QCoreApplication>

#include <cstdio>

namespace {

class CountingMessageBox final : public zks::MessageBoxService
{
public:
    void information(const QString&) override { ++shown; }
    int shown = 0;
};

int addEntries(zks::SuiteLibs& libs, const QString& worker, int count)
{
    CountingMessageBox messageBox;
    int lost = 0;
    QString previous;
    for (int i = 0; i < count; ++i) {
        const QString key = QStringLiteral("%1-%2").arg(worker).arg(i);
        const std::optional<zks::MenuButtonState> state = zks::addToMenu(libs, key, QStringLiteral("stat"), messageBox);
        if (state && !state->inMenu)
            ++lost;
        if (!previous.isEmpty())
            zks::removeFromMenu(libs, previous);
        previous = key;
    }
    std::printf("lost %d refused %d\n", lost, messageBox.shown);
    return 0;
}

int rewrite(zks::Env& env, qint64 count)
{
    const QString module = env.localPath(QStringLiteral("\\etc\\zks_11004.ini"));
    for (qint64 i = 1; count == 0 || i <= count; ++i) {
        const QString tag = QString::number(i);
        zks::profile::writeStrings(env.libs(), QStringLiteral("SYSTEM"),
                                   {{QStringLiteral("FIRST"), QStringLiteral("first-") + tag},
                                    {QStringLiteral("SECOND"), QStringLiteral("second-") + tag}},
                                   module);
        zks::MenuInfo110 info;
        info.Num = 1 + static_cast<qint32>(i % zks::MenuInfo110::MaxEntries);
        for (qint32 n = 1; n <= info.Num; ++n)
            info.entry(n) = zks::MenuEntry110{QStringLiteral("prog.exe"), tag, QStringLiteral("entry %1").arg(n)};
        zks::Set110MenuInfo(env.libs(), info);
        if (i == 1) {
            std::printf("writing\n");
            std::fflush(stdout);
        }
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    zks::SuiteLibs libs(zks::suite::rootPath(qEnvironmentVariable("ZKS_ROOT")));
    zks::Env env(libs);
    if (env.Init() < 0)
        return 2;
    if (args.size() == 4 && args.at(1) == QLatin1String("add"))
        return addEntries(libs, args.at(2), args.at(3).toInt());
    if ((args.size() == 2 || args.size() == 3) && args.at(1) == QLatin1String("rewrite"))
        return rewrite(env, args.size() == 3 ? args.at(2).toLongLong() : 0);
    return 64;
}
