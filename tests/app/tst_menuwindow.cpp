// The statistics window's menu buttons on a real suite root, and the program started from the entry they add.
#include "app/commandline.h"
#include "app/zks_frmstat11004.h"
#include "fakes.h"
#include "menu/menucommands.h"
#include "platform/suitelibs.h"
#include "services/env.h"
#include "testroot.h"
#include "windowfixture.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QtTest>

using namespace zks;

namespace {

// QTRY_VERIFY_WITH_TIMEOUT polls and goes on as soon as its condition holds, so only a failing
// start takes the whole 15 seconds.
constexpr int StartTimeoutMs = 15000;

// Stands for an entry that is not this window's; it is compared whole after adding and after
// deleting, to show that neither touches it.
const MenuEntry110 OtherProgram{QStringLiteral("zks_20001.exe"), QStringLiteral("7"), QStringLiteral("样品入库")};

/// Makes a field the picker's current entry, adding it when start-up has not listed it.
void pick(QComboBox* picker, const QString& field)
{
    int index = picker->findText(field);
    // findText gives -1 for an unlisted field; addItem appends, so the new entry's index is
    // count() - 1.
    if (index < 0) {
        picker->addItem(field);
        index = picker->count() - 1;
    }
    // Qt does not emit activated for an index set by code; the tests call FlushMenuButtons after
    // picking to bring the buttons up to date.
    picker->setCurrentIndex(index);
}

// Reads the menu through the libs instead of asking the window, so the tests compare what was
// stored.
MenuInfo110 readMenu(SuiteLibs& libs)
{
    MenuInfo110 info;
    Get110MenuInfo(libs, info);
    return info;
}

/// "add enabled" or "delete enabled"; anything else means both or neither.
QString buttons(const zks_frmstat11004& window)
{
    const bool add = window.cmdAdd->isEnabled();
    const bool remove = window.cmdDeleteFromMenu->isEnabled();
    // When the two flags differ exactly one button is enabled, so add alone names it; when they
    // agree, add tells both from neither.
    if (add != remove)
        return add ? QStringLiteral("add enabled") : QStringLiteral("delete enabled");
    return add ? QStringLiteral("both enabled") : QStringLiteral("neither enabled");
}

struct Fixture : test::WindowFixture
{
    Fixture() : WindowFixture(test::optionsFor(DbDriver::Sqlite, nullptr, 20)) {}
};

} // namespace

// The tests share one pattern: put a menu in the root, act through the window or addToMenu, then
// compare the stored entries and the state of the two buttons.
class TestMenuWindow : public QObject
{
    Q_OBJECT

private slots:
    void addTheCurrentPairStartTheProgramOnItAndRemoveIt()
    {
        Fixture f;
        QVERIFY2(f.root.isValid(), qPrintable(f.root.error()));
        // This window is started with 0 and the program below with 1, so the later search for
        // process number 1 does not match this window.
        zks_frmstat11004& window = f.start(QStringLiteral("0"));
        QVERIFY(!window.hasEnded());
        Set110MenuInfo(f.root.libs(), [] {
            MenuInfo110 info;
            info.Num = 1;
            info.entry(1) = OtherProgram;
            return info;
        }());

        pick(window.cmbFirstGroup, QStringLiteral("样品类型"));
        pick(window.cmbSecondGroup, QStringLiteral("容器"));
        window.FlushMenuButtons();
        QCOMPARE(buttons(window), QStringLiteral("add enabled"));

        window.cmdAdd->click();
        QCOMPARE(buttons(window), QStringLiteral("delete enabled"));
        // The window says that the entry is on the menu, which is another program's window.
        QVERIFY(window.labProgress->isVisibleTo(&window));
        QCOMPARE(window.labProgress->text(), QStringLiteral("已添加到菜单：样品类型,容器"));
        const MenuInfo110 added = readMenu(f.root.libs());
        QCOMPARE(added.Num, 2);
        QCOMPARE(added.entry(1), OtherProgram);
        // The expected caption below is built from the same title, so an empty title would pass
        // that comparison unnoticed.
        QVERIFY(!window.windowTitle().isEmpty());
        QCOMPARE(added.entry(2), (MenuEntry110{QStringLiteral("zks_11004.exe"), QStringLiteral("样品类型,容器"),
                                               window.windowTitle() + QStringLiteral("(样品类型,容器)")}));

        // The suite menu starts the program with the process number and the entry's parameter.
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The child inherits the whole environment; ZKS_ROOT points it at this test's root, where
        // zks_mwin_findproc then looks for it.
        env.insert(QStringLiteral("ZKS_ROOT"), f.root.path());
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The list holds a single argument, "1,样品类型,容器"; QProcess uses no shell, so the commas
        // reach the program intact.
        program.start(qEnvironmentVariable("ZKS_BIN_DIR") + QStringLiteral("/zks_11004"),
                      {QStringLiteral("1,") + added.entry(2).Parameter});
        QTRY_VERIFY_WITH_TIMEOUT(zks_mwin_findproc(f.root.libs(), 1, 11004) > 0, StartTimeoutMs);
        // Having been found is not enough: the program must still be running afterwards, not have
        // registered and quit.
        QCOMPARE(program.state(), QProcess::Running);
        program.kill();
        // kill() does not wait for the end, so this blocks until the process is gone before the
        // test goes on.
        program.waitForFinished();

        // Another pair is not in the menu; back on ours, it is.
        pick(window.cmbSecondGroup, QStringLiteral("项目"));
        window.FlushMenuButtons();
        QCOMPARE(buttons(window), QStringLiteral("add enabled"));
        pick(window.cmbSecondGroup, QStringLiteral("容器"));
        window.FlushMenuButtons();
        QCOMPARE(buttons(window), QStringLiteral("delete enabled"));

        window.cmdDeleteFromMenu->click();
        QCOMPARE(buttons(window), QStringLiteral("add enabled"));
        const MenuInfo110 removed = readMenu(f.root.libs());
        // The count goes from 2 back to 1, and the entry left in slot 1 is the other program's.
        QCOMPARE(removed.Num, 1);
        QCOMPARE(removed.entry(1), OtherProgram);
        QCOMPARE(f.ui.messageBox.messages, QStringList());
    }

    void aFullMenuKeepsAddEnabled()
    {
        Fixture f;
        QVERIFY2(f.root.isValid(), qPrintable(f.root.error()));
        zks_frmstat11004& window = f.start(QStringLiteral("0"));
        MenuInfo110 full;
        full.Num = MenuInfo110::MaxEntries;
        // Entries are numbered from 1, so the loop includes full.Num itself.
        for (qint32 n = 1; n <= full.Num; ++n)
            full.entry(n) = OtherProgram;
        Set110MenuInfo(f.root.libs(), full);
        pick(window.cmbFirstGroup, QStringLiteral("样品类型"));
        pick(window.cmbSecondGroup, QStringLiteral("容器"));
        window.FlushMenuButtons();

        window.cmdAdd->click();
        QCOMPARE(f.ui.messageBox.messages, QStringList{QStringLiteral("Menu exceeds limit!")});
        // The refused pair is still not on the menu, so Add stays the enabled button and the
        // stored count stays at its limit.
        QCOMPARE(buttons(window), QStringLiteral("add enabled"));
        QCOMPARE(readMenu(f.root.libs()).Num, MenuInfo110::MaxEntries);
    }

    void theEntrysParameterNamesThePairOnTheCommandLine()
    {
        Fixture f;
        QVERIFY2(f.root.isValid(), qPrintable(f.root.error()));
        // addToMenu runs here before any window is started, so the test initialises the
        // environment itself; 0 means success.
        QCOMPARE(f.root.initEnv(), 0);
        test::RecordingMessageBox messages;
        QVERIFY(addToMenu(f.root.libs(), menuKey(QStringLiteral("样品类型"), QStringLiteral("容器")),
                          QStringLiteral("统计"), messages));
        const QString argument = QStringLiteral("1,") + readMenu(f.root.libs()).entry(1).Parameter;

        // "1,样品类型,容器" splits at its commas into process number 1, the first name and the second
        // name.
        const CommandLine parsed = parseCommandLine(argument);
        QCOMPARE(parsed.processNo, 1);
        QCOMPARE(parsed.firstName, QStringLiteral("样品类型"));
        QCOMPARE(parsed.secondName, QStringLiteral("容器"));

        zks_frmstat11004& window = f.start(argument);
        QVERIFY(!window.hasEnded());
        QCOMPARE(window.cmbFirstGroup->currentText(), QStringLiteral("样品类型"));
        QCOMPARE(window.cmbSecondGroup->currentText(), QStringLiteral("容器"));
        // No pick or FlushMenuButtons call comes before this: starting with the argument alone
        // selects the pair and finds it on the menu.
        QCOMPARE(buttons(window), QStringLiteral("delete enabled"));
    }
};

QTEST_MAIN(TestMenuWindow)
#include "tst_menuwindow.moc"
