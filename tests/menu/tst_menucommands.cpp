#include "fakes.h"
#include "menu/menucommands.h"
#include "menutestfiles.h"
#include "platform/suitelibs.h"
#include "testroot.h"

#include <QFile>
#include <QtTest>

using namespace zks;
using test::menuOf;
using test::menuRows;
using test::otherEntry;

namespace {

const QString Caption = QStringLiteral("选择项目库存统计");
const QString AddSource = QStringLiteral("zks_frmstat11004-cmdAdd_Click()");
const QString RemoveSource = QStringLiteral("zks_frmstat11004-cmdDeleteFromMenu_Click()");

QString key()
{
    return menuKey(QStringLiteral("样品类型"), QStringLiteral("容器"));
}

MenuEntry110 ours()
{
    return MenuEntry110{QStringLiteral("zks_11004.exe"), QStringLiteral("样品类型,容器"),
                        QStringLiteral("选择项目库存统计(样品类型,容器)")};
}

MenuInfo110 readMenu()
{
    MenuInfo110 info;
    Get110MenuInfo(info);
    return info;
}

/// A menu of other programs' entries 1 to count.
void writeOthers(qint32 count)
{
    QList<MenuEntry110> entries;
    for (qint32 n = 1; n <= count; ++n)
        entries.append(otherEntry(n));
    Set110MenuInfo(menuOf(entries));
}

} // namespace

class TestMenuCommands : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(m_root.isValid(), qPrintable(m_root.error()));
        QCOMPARE(m_root.initEnv(), 0);
    }

    void init()
    {
        QFile::remove(menuInfo110Path());
        zks_gm_freem_open();
        m_messages.messages.clear();
    }

    void theButtonsFollowTheFile_data()
    {
        QTest::addColumn<QList<MenuEntry110>>("entries");
        QTest::addColumn<int>("num"); // "NUM" written over the entries' own count, unless negative
        QTest::addColumn<bool>("inMenu");
        const QList<MenuEntry110> oursThird{otherEntry(1), otherEntry(2), ours()};
        QTest::newRow("no file") << QList<MenuEntry110>{} << -1 << false;
        QTest::newRow("other entries") << QList<MenuEntry110>{otherEntry(1), otherEntry(2)} << -1 << false;
        QTest::newRow("ours last") << oursThird << -1 << true;
        QTest::newRow("ours above NUM") << oursThird << 2 << false;
        QTest::newRow("only the parameter counts")
            << QList<MenuEntry110>{{QStringLiteral("other.exe"), key(), QStringLiteral("menu")}} << -1 << true;
        QTest::newRow("the pair reversed")
            << QList<MenuEntry110>{{QStringLiteral("zks_11004.exe"), QStringLiteral("容器,样品类型"), QString()}} << -1
            << false;
    }

    void theButtonsFollowTheFile()
    {
        QFETCH(QList<MenuEntry110>, entries);
        QFETCH(int, num);
        QFETCH(bool, inMenu);
        if (!entries.isEmpty())
            Set110MenuInfo(menuOf(entries));
        if (num >= 0)
            profile::writeString(QStringLiteral("SYSTEM"), QStringLiteral("NUM"), QString::number(num),
                                 menuInfo110Path());
        const std::optional<MenuButtonState> state = menuButtonsFor(key());
        QVERIFY(state);
        QCOMPARE(state->inMenu, inMenu);
        QCOMPARE(state->addEnabled(), !inMenu);
        QCOMPARE(state->deleteEnabled(), inMenu);
    }

    void fieldTextsThatDifferOnlyInCaseAreAnotherPair()
    {
        const QString upper = menuKey(QStringLiteral("样品类型"), QStringLiteral("chr_Sex"));
        const QString lower = menuKey(QStringLiteral("样品类型"), QStringLiteral("chr_sex"));
        QVERIFY(addToMenu(upper, Caption, m_messages));
        QCOMPARE(menuButtonsFor(lower), MenuButtonState{false});

        QCOMPARE(addToMenu(lower, Caption, m_messages), MenuButtonState{true});
        QCOMPARE(removeFromMenu(upper), MenuButtonState{false});
        QCOMPARE(menuButtonsFor(lower), MenuButtonState{true});
        QCOMPARE(readMenu().Num, 1);
        QCOMPARE(readMenu().entry(1).Parameter, lower);
    }

    void addAppendsTheEntryAndSwapsTheButtons()
    {
        writeOthers(2);
        QCOMPARE(menuButtonsFor(key()), MenuButtonState{false});

        QCOMPARE(addToMenu(key(), Caption, m_messages), MenuButtonState{true});
        QCOMPARE(menuRows(readMenu()), menuRows(menuOf({otherEntry(1), otherEntry(2), ours()})));
        QCOMPARE(test::menuFileKey(QStringLiteral("V3_Exe")), QStringLiteral("zks_11004.exe"));
        QCOMPARE(m_messages.messages, QStringList());
        QCOMPARE(m_root.logMessages(AddSource), QStringList());
    }

    void addStopsAtTheLimit_data()
    {
        QTest::addColumn<int>("existing");
        QTest::addColumn<bool>("added");
        QTest::newRow("19 entries") << 19 << true;
        QTest::newRow("20 entries") << 20 << false;
    }

    void addStopsAtTheLimit()
    {
        QFETCH(int, existing);
        QFETCH(bool, added);
        writeOthers(existing);
        const QByteArray before = test::menuFileBytes();

        const std::optional<MenuButtonState> state = addToMenu(key(), Caption, m_messages);
        if (added) {
            QCOMPARE(state, MenuButtonState{true});
            QCOMPARE(readMenu().Num, 20);
            QCOMPARE(readMenu().entry(20), ours());
            QCOMPARE(m_messages.messages, QStringList());
        } else {
            QCOMPARE(state, std::nullopt); // the buttons keep their states: add stays enabled
            QCOMPARE(test::menuFileBytes(), before);
            QCOMPARE(m_messages.messages, QStringList{QStringLiteral("Menu exceeds limit!")});
            QCOMPARE(menuButtonsFor(key()), MenuButtonState{false});
        }
    }

    void removeMovesTheLaterEntriesDown()
    {
        Set110MenuInfo(menuOf({otherEntry(1), ours(), otherEntry(3), otherEntry(4)}));
        QCOMPARE(removeFromMenu(key()), MenuButtonState{false});
        QCOMPARE(menuRows(readMenu()), menuRows(menuOf({otherEntry(1), otherEntry(3), otherEntry(4)})));
        QCOMPARE(test::menuFileKey(QStringLiteral("NUM")), QStringLiteral("3"));
        QCOMPARE(test::menuFileKey(QStringLiteral("V4_Parameter")), QStringLiteral("p4"));
        QCOMPARE(m_root.logMessages(RemoveSource), QStringList());
    }

    void removeTakesOutOnlyTheFirstOfTwo()
    {
        Set110MenuInfo(menuOf({otherEntry(1), ours(), otherEntry(3), ours()}));
        QCOMPARE(removeFromMenu(key()), MenuButtonState{true});
        QCOMPARE(menuRows(readMenu()), menuRows(menuOf({otherEntry(1), otherEntry(3), ours()})));
        QCOMPARE(removeFromMenu(key()), MenuButtonState{false});
        QCOMPARE(menuRows(readMenu()), menuRows(menuOf({otherEntry(1), otherEntry(3)})));
    }

    void removeOfAnAbsentPairWritesTheMenuAsRead()
    {
        removeFromMenu(key());
        QCOMPARE(test::menuFileKey(QStringLiteral("NUM")), QStringLiteral("0"));

        writeOthers(2);
        QCOMPARE(removeFromMenu(key()), MenuButtonState{false});
        QCOMPARE(menuRows(readMenu()), menuRows(menuOf({otherEntry(1), otherEntry(2)})));
    }

    void eachCommandWorksOnTheFileAsItIsAtTheClick()
    {
        // The buttons were set from an empty menu; another program then wrote its own entries.
        QCOMPARE(menuButtonsFor(key()), MenuButtonState{false});
        QVERIFY(test::writeMenuFile({QStringLiteral("[system]"), QStringLiteral("num=1"),
                                     QStringLiteral("v1_exe=prog1.exe"), QStringLiteral("v1_parameter=p1"),
                                     QStringLiteral("v1_menuname=menu 1")}));
        QCOMPARE(addToMenu(key(), Caption, m_messages), MenuButtonState{true});
        QCOMPARE(menuRows(readMenu()), menuRows(menuOf({otherEntry(1), ours()})));

        // Another program took our entry out again before the remove: nothing left to remove.
        writeOthers(3);
        QCOMPARE(removeFromMenu(key()), MenuButtonState{false});
        QCOMPARE(menuRows(readMenu()), menuRows(menuOf({otherEntry(1), otherEntry(2), otherEntry(3)})));
    }

    void aFailingFreeMenuServiceIsLoggedAndTheFileStillWritten()
    {
        zks_gm_freem_close();
        QCOMPARE(addToMenu(key(), Caption, m_messages), MenuButtonState{true});
        QCOMPARE(m_root.logMessages(AddSource), QStringList{QStringLiteral("Zks_FreeM_Set error!")});
        QCOMPARE(removeFromMenu(key()), MenuButtonState{false});
        QCOMPARE(m_root.logMessages(RemoveSource), QStringList{QStringLiteral("Zks_FreeM_Set error!")});
        QCOMPARE(readMenu().Num, 0);
        QCOMPARE(m_messages.messages, QStringList());
    }

private:
    test::TestRoot m_root{test::optionsFor(DbDriver::Sqlite, nullptr, 20)};
    test::RecordingMessageBox m_messages;
};

QTEST_GUILESS_MAIN(TestMenuCommands)
#include "tst_menucommands.moc"
