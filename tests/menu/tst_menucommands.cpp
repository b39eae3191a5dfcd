/*
 * Tests adding and removing this program's entry in the shared menu file, and the button states
 * that follow from it. All tests use one suite root; before each of them init() removes the menu
 * file, opens the free menu service and forgets the recorded messages. A test first writes a menu
 * as other programs would leave it, then runs addToMenu(), removeFromMenu() or menuButtonsFor()
 * and compares the returned state with what the file now holds. Log entries and message boxes are
 * checked as well, since a failing service and a full menu show up there.
 */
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
// The sources under which the two commands log their errors; the tests filter the log by them.
const QString AddSource = QStringLiteral("zks_frmstat11004-cmdAdd_Click()");
const QString RemoveSource = QStringLiteral("zks_frmstat11004-cmdDeleteFromMenu_Click()");

QString key()
{
    return menuKey(QStringLiteral("样品类型"), QStringLiteral("容器"));
}

// The entry that addToMenu() has to write for key() and Caption. It is spelled out instead of
// being built from them, so that a change in how the pair is joined or put in brackets behind the
// caption fails a test.
MenuEntry110 ours()
{
    return MenuEntry110{QStringLiteral("zks_11004.exe"), QStringLiteral("样品类型,容器"),
                        QStringLiteral("选择项目库存统计(样品类型,容器)")};
}

// Reads the file anew on each call, so the result shows what was written and not what a command
// had in memory.
MenuInfo110 readMenu(SuiteLibs& libs)
{
    MenuInfo110 info;
    Get110MenuInfo(libs, info);
    return info;
}

/// A menu of other programs' entries 1 to count.
void writeOthers(SuiteLibs& libs, qint32 count)
{
    // Entry n carries n in all its parts, so a moved or lost entry shows in a comparison.
    QList<MenuEntry110> entries;
    for (qint32 n = 1; n <= count; ++n)
        entries.append(otherEntry(n));
    Set110MenuInfo(libs, menuOf(entries));
}

} // namespace

class TestMenuCommands : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // When a check fails here, QtTest runs none of the tests.
        QVERIFY2(m_root.isValid(), qPrintable(m_root.error()));
        QCOMPARE(m_root.initEnv(), 0);
    }

    // Runs before each test and each data row. The service is opened again because one test closes
    // it.
    void init()
    {
        QFile::remove(menuInfo110Path(m_root.libs()));
        zks_gm_freem_open(m_root.libs());
        m_messages.messages.clear();
    }

    void theButtonsFollowTheFile_data()
    {
        QTest::addColumn<QList<MenuEntry110>>("entries");
        QTest::addColumn<int>("num"); // "NUM" written over the entries' own count, unless negative
        QTest::addColumn<bool>("inMenu");
        // Used twice: with its own count of 3 the last entry is seen, with "NUM" set to 2 the same
        // entry lies beyond the end and does not count.
        const QList<MenuEntry110> oursThird{otherEntry(1), otherEntry(2), ours()};
        QTest::newRow("no file") << QList<MenuEntry110>{} << -1 << false;
        QTest::newRow("other entries") << QList<MenuEntry110>{otherEntry(1), otherEntry(2)} << -1 << false;
        QTest::newRow("ours last") << oursThird << -1 << true;
        QTest::newRow("ours above NUM") << oursThird << 2 << false;
        // The program name plays no part in the comparison: the same pair under another program
        // counts as in the menu.
        QTest::newRow("only the parameter counts")
            << QList<MenuEntry110>{{QStringLiteral("other.exe"), key(), QStringLiteral("menu")}} << -1 << true;
        // The order of the two fields matters, so the swapped pair is a different one.
        QTest::newRow("the pair reversed")
            << QList<MenuEntry110>{{QStringLiteral("zks_11004.exe"), QStringLiteral("容器,样品类型"), QString()}} << -1
            << false;
    }

    void theButtonsFollowTheFile()
    {
        QFETCH(QList<MenuEntry110>, entries);
        QFETCH(int, num);
        QFETCH(bool, inMenu);
        // With no entries nothing is written, so that row really runs without a menu file.
        if (!entries.isEmpty())
            Set110MenuInfo(m_root.libs(), menuOf(entries));
        // Has to follow the writing of the record, which sets "NUM" itself. The keys of the
        // entries above the new number stay in the file.
        if (num >= 0)
            profile::writeString(m_root.libs(), QStringLiteral("SYSTEM"), QStringLiteral("NUM"), QString::number(num),
                                 menuInfo110Path(m_root.libs()));
        const std::optional<MenuButtonState> state = menuButtonsFor(m_root.libs(), key());
        QVERIFY(state);
        QCOMPARE(state->inMenu, inMenu);
        QCOMPARE(state->addEnabled(), !inMenu);
        QCOMPARE(state->deleteEnabled(), inMenu);
    }

    // Section and key names in the file match in any case, but the field texts in an entry do not:
    // "chr_Sex" and "chr_sex" are two entries that are added and removed separately.
    void fieldTextsThatDifferOnlyInCaseAreAnotherPair()
    {
        const QString upper = menuKey(QStringLiteral("样品类型"), QStringLiteral("chr_Sex"));
        const QString lower = menuKey(QStringLiteral("样品类型"), QStringLiteral("chr_sex"));
        QVERIFY(addToMenu(m_root.libs(), upper, Caption, m_messages));
        QCOMPARE(menuButtonsFor(m_root.libs(), lower), MenuButtonState{false});

        QCOMPARE(addToMenu(m_root.libs(), lower, Caption, m_messages), MenuButtonState{true});
        // Takes out entry 1, so the pair in lower case moves from place 2 to place 1.
        QCOMPARE(removeFromMenu(m_root.libs(), upper), MenuButtonState{false});
        QCOMPARE(menuButtonsFor(m_root.libs(), lower), MenuButtonState{true});
        QCOMPARE(readMenu(m_root.libs()).Num, 1);
        QCOMPARE(readMenu(m_root.libs()).entry(1).Parameter, lower);
    }

    void addAppendsTheEntryAndSwapsTheButtons()
    {
        writeOthers(m_root.libs(), 2);
        QCOMPARE(menuButtonsFor(m_root.libs(), key()), MenuButtonState{false});

        QCOMPARE(addToMenu(m_root.libs(), key(), Caption, m_messages), MenuButtonState{true});
        QCOMPARE(menuRows(readMenu(m_root.libs())), menuRows(menuOf({otherEntry(1), otherEntry(2), ours()})));
        // Read by its key from the file, so the numbering is checked without the help of the menu
        // reader.
        QCOMPARE(test::menuFileKey(m_root.libs(), QStringLiteral("V3_Exe")), QStringLiteral("zks_11004.exe"));
        QCOMPARE(m_messages.messages, QStringList());
        QCOMPARE(m_root.logMessages(AddSource), QStringList());
    }

    // The menu holds 20 entries: with 19 there is room for one more, with 20 the add is refused.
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
        writeOthers(m_root.libs(), existing);
        // Kept to show that a refused add leaves the file the same byte for byte.
        const QByteArray before = test::menuFileBytes(m_root.libs());

        const std::optional<MenuButtonState> state = addToMenu(m_root.libs(), key(), Caption, m_messages);
        if (added) {
            QCOMPARE(state, MenuButtonState{true});
            QCOMPARE(readMenu(m_root.libs()).Num, 20);
            QCOMPARE(readMenu(m_root.libs()).entry(20), ours());
            QCOMPARE(m_messages.messages, QStringList());
        } else {
            QCOMPARE(state, std::nullopt); // the buttons keep their states: add stays enabled
            QCOMPARE(test::menuFileBytes(m_root.libs()), before);
            QCOMPARE(m_messages.messages, QStringList{QStringLiteral("Menu exceeds limit!")});
            // Asked afresh, the file still lacks the pair, which agrees with the add button
            // staying enabled.
            QCOMPARE(menuButtonsFor(m_root.libs(), key()), MenuButtonState{false});
        }
    }

    void removeMovesTheLaterEntriesDown()
    {
        Set110MenuInfo(m_root.libs(), menuOf({otherEntry(1), ours(), otherEntry(3), otherEntry(4)}));
        QCOMPARE(removeFromMenu(m_root.libs(), key()), MenuButtonState{false});
        QCOMPARE(menuRows(readMenu(m_root.libs())), menuRows(menuOf({otherEntry(1), otherEntry(3), otherEntry(4)})));
        QCOMPARE(test::menuFileKey(m_root.libs(), QStringLiteral("NUM")), QStringLiteral("3"));
        // The former last entry was copied to place 3 and its old keys remain at place 4. Readers
        // stop at "NUM", which is now 3, so they never see them.
        QCOMPARE(test::menuFileKey(m_root.libs(), QStringLiteral("V4_Parameter")), QStringLiteral("p4"));
        QCOMPARE(m_root.logMessages(RemoveSource), QStringList());
    }

    // The pair stands at places 2 and 4. The first remove takes place 2 and still reports the pair
    // as in the menu, because the other one has moved to place 3; the second remove takes that
    // one.
    void removeTakesOutOnlyTheFirstOfTwo()
    {
        Set110MenuInfo(m_root.libs(), menuOf({otherEntry(1), ours(), otherEntry(3), ours()}));
        QCOMPARE(removeFromMenu(m_root.libs(), key()), MenuButtonState{true});
        QCOMPARE(menuRows(readMenu(m_root.libs())), menuRows(menuOf({otherEntry(1), otherEntry(3), ours()})));
        QCOMPARE(removeFromMenu(m_root.libs(), key()), MenuButtonState{false});
        QCOMPARE(menuRows(readMenu(m_root.libs())), menuRows(menuOf({otherEntry(1), otherEntry(3)})));
    }

    // A remove writes the file even when it finds nothing. Without a menu file this creates one
    // with "NUM" 0, and existing entries come back unchanged.
    void removeOfAnAbsentPairWritesTheMenuAsRead()
    {
        removeFromMenu(m_root.libs(), key());
        QCOMPARE(test::menuFileKey(m_root.libs(), QStringLiteral("NUM")), QStringLiteral("0"));

        writeOthers(m_root.libs(), 2);
        QCOMPARE(removeFromMenu(m_root.libs(), key()), MenuButtonState{false});
        QCOMPARE(menuRows(readMenu(m_root.libs())), menuRows(menuOf({otherEntry(1), otherEntry(2)})));
    }

    void eachCommandWorksOnTheFileAsItIsAtTheClick()
    {
        // The buttons were set from an empty menu; another program then wrote its own entries.
        QCOMPARE(menuButtonsFor(m_root.libs(), key()), MenuButtonState{false});
        // Section and keys are in lower case, as another program may write them, and must be found
        // all the same.
        QVERIFY(test::writeMenuFile(
            m_root.libs(), {QStringLiteral("[system]"), QStringLiteral("num=1"), QStringLiteral("v1_exe=prog1.exe"),
                            QStringLiteral("v1_parameter=p1"), QStringLiteral("v1_menuname=menu 1")}));
        QCOMPARE(addToMenu(m_root.libs(), key(), Caption, m_messages), MenuButtonState{true});
        // The entry of the other program survives because the add reads the file again and does
        // not rely on the empty menu seen before.
        QCOMPARE(menuRows(readMenu(m_root.libs())), menuRows(menuOf({otherEntry(1), ours()})));

        // Another program took our entry out again before the remove: nothing left to remove.
        writeOthers(m_root.libs(), 3);
        QCOMPARE(removeFromMenu(m_root.libs(), key()), MenuButtonState{false});
        QCOMPARE(menuRows(readMenu(m_root.libs())), menuRows(menuOf({otherEntry(1), otherEntry(2), otherEntry(3)})));
    }

    // The service's error is only logged, once per command and under that command's own source,
    // and no message box appears. init() does not clear the log of the shared root, and QtTest
    // runs tests in the order of their declaration, so the tests that expect no log entries stand
    // before this one.
    void aFailingFreeMenuServiceIsLoggedAndTheFileStillWritten()
    {
        zks_gm_freem_close(m_root.libs());
        QCOMPARE(addToMenu(m_root.libs(), key(), Caption, m_messages), MenuButtonState{true});
        QCOMPARE(m_root.logMessages(AddSource), QStringList{QStringLiteral("Zks_FreeM_Set error!")});
        QCOMPARE(removeFromMenu(m_root.libs(), key()), MenuButtonState{false});
        QCOMPARE(m_root.logMessages(RemoveSource), QStringList{QStringLiteral("Zks_FreeM_Set error!")});
        QCOMPARE(readMenu(m_root.libs()).Num, 0);
        QCOMPARE(m_messages.messages, QStringList());
    }

private:
    // Built once with the test object and shared by all tests; what must not carry over between
    // them is reset in init().
    test::TestRoot m_root{test::optionsFor(DbDriver::Sqlite, nullptr, 20)};
    // Collects the texts of the message boxes so that the tests can compare them.
    test::RecordingMessageBox m_messages;
};

QTEST_GUILESS_MAIN(TestMenuCommands)
#include "tst_menucommands.moc"
