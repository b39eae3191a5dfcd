/*
 * Exercises Get110MenuInfo and Set110MenuInfo against the file that menuInfo110Path names under
 * one test root. Most tests lay down raw lines or write a record, read it back and compare the row
 * lists that menuRows makes. The executable also has a second role: started with the rewrite
 * switch, it skips the tests and rewrites the menu file in a loop, which gives the concurrency
 * test a real second process. The tests share the root, so init removes the menu file before each
 * one.
 */
#include "menu/menuinfo110.h"
#include "menutestfiles.h"
#include "platform/suiteroot.h"
#include "services/env.h"
#include "testroot.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QtTest>

using namespace zks;
using test::menuOf;
using test::menuRows;
using test::otherEntry;

namespace {

// Two whole states of the menu file that the rewriting child alternates between. The short one
// leaves the long one's entries 4 and 5 in the file, so a read that mixed "NUM" of one state with
// entries of the other would show up as a record that is neither.
MenuInfo110 shortMenu()
{
    // Each program name here is a.exe and each one in the long state is b.exe, so a row from one
    // state cannot pass for a row of the other.
    return menuOf({{QStringLiteral("a.exe"), QStringLiteral("a1"), QStringLiteral("甲 1")},
                   {QStringLiteral("a.exe"), QStringLiteral("a2"), QStringLiteral("甲 2")},
                   {QStringLiteral("a.exe"), QStringLiteral("a3"), QStringLiteral("甲 3")}});
}

MenuInfo110 longMenu()
{
    QList<MenuEntry110> entries;
    // Counts from 1 as the V1_ keys do: n = 4 gives b.exe, b4 and 乙 4.
    for (int n = 1; n <= 5; ++n)
        entries.append({QStringLiteral("b.exe"), QStringLiteral("b%1").arg(n), QStringLiteral("乙 %1").arg(n)});
    return menuOf(entries);
}

// Used on both sides: the test passes it to the child as the first argument, and main compares
// argv[1] with it before any test starts.
const char* const RewriteMode = "--rewrite-menu";

/// The other program: rewrites the menu file of $ZKS_ROOT until the stop file exists, ending on the long state.
int rewriteMenuUntil(const QString& stopFile)
{
    // The root comes from the environment, which a QProcess without an environment of its own
    // hands down from the test process.
    SuiteLibs libs(suite::rootPath(qEnvironmentVariable("ZKS_ROOT")));
    Env env(libs);
    if (env.Init() < 0)
        return 2;
    // The stop file is looked for only after a short and a long write, so the loop cannot end
    // between the two. One full pair is written even when the stop file is already there.
    do {
        Set110MenuInfo(libs, shortMenu());
        Set110MenuInfo(libs, longMenu());
    } while (!QFile::exists(stopFile));
    return 0;
}

} // namespace

// Qt Test runs the private slots in the order they are declared; a slot ending in _data supplies
// the rows for the test of the same name.
class TestMenuInfo110 : public QObject
{
    Q_OBJECT

private slots:
    // A failure here makes Qt Test leave out the remaining tests, so none of them runs on a root
    // that was not set up.
    void initTestCase()
    {
        QVERIFY2(m_root.isValid(), qPrintable(m_root.error()));
        QCOMPARE(m_root.initEnv(), 0);
    }

    // Runs before each test and, for a test with data rows, before each row, so entries left by
    // one case cannot feed the next. An absent file is fine here, so the result is not checked.
    void init() { QFile::remove(menuInfo110Path(m_root.libs())); }

    void aMissingFileReadsAsEmpty()
    {
        MenuInfo110 info;
        // A stale count goes in so that the read has to reset it; starting from 0, the check would
        // pass even if the record were left untouched.
        info.Num = 5;
        Get110MenuInfo(m_root.libs(), info);
        QCOMPARE(info.Num, 0);
        // Reading must not create the file as a side effect.
        QVERIFY(!QFile::exists(menuInfo110Path(m_root.libs())));
    }

    // The file has entries 1 to 25 in each case, so the NUM line alone decides how many come back.
    // 25 is cut to the limit of 20, and leading digits are enough ("12 entries" gives 12).
    // Whatever yields no usable positive number gives 0, such as 99999999999, which is above the
    // 32-bit maximum of 2147483647.
    void numIsReadFromItsLeadingDigits_data()
    {
        QTest::addColumn<QString>("numLine");
        QTest::addColumn<int>("expected");
        QTest::newRow("plain") << QStringLiteral("NUM=3") << 3;
        QTest::newRow("more than the limit") << QStringLiteral("NUM=25") << 20;
        QTest::newRow("trailing text") << QStringLiteral("NUM=12 entries") << 12;
        QTest::newRow("key in lower case") << QStringLiteral("num=4") << 4;
        QTest::newRow("negative") << QStringLiteral("NUM=-2") << 0;
        QTest::newRow("no digits") << QStringLiteral("NUM=abc") << 0;
        QTest::newRow("empty") << QStringLiteral("NUM=") << 0;
        QTest::newRow("missing") << QString() << 0;
        QTest::newRow("beyond 32 bits") << QStringLiteral("NUM=99999999999") << 0;
    }

    void numIsReadFromItsLeadingDigits()
    {
        QFETCH(QString, numLine);
        QFETCH(int, expected);
        QVERIFY(test::writeMenuFile(m_root.libs(), test::menuFileLines(numLine, 25)));
        MenuInfo110 info;
        Get110MenuInfo(m_root.libs(), info);
        // The first expected entries, as otherEntry builds them. With expected 0 the list stays
        // empty, which covers the cases that must read as no entries at all.
        QList<MenuEntry110> entries;
        for (int n = 1; n <= expected; ++n)
            entries.append(otherEntry(n));
        QCOMPARE(menuRows(info), menuRows(menuOf(entries)));
    }

    void valuesAreTrimmedAndCutOnACharacterBoundary_data()
    {
        const QString han64 = QString(64, QChar(u'样'));
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("expected");
        QTest::newRow("spaces around") << QStringLiteral("   样品类型,容器   ") << QStringLiteral("样品类型,容器");
        QTest::newRow("spaces inside") << QStringLiteral("a b  c") << QStringLiteral("a b  c");
        QTest::newRow("127 bytes") << QString(127, u'x') << QString(127, u'x');
        QTest::newRow("ascii beyond 127 bytes") << QString(130, u'x') << QString(127, u'x');
        // A Chinese character counts as two bytes against the limit of 127. 64 of them make 128
        // bytes, so 63 remain, 126 bytes, and the odd byte is not filled with half a character.
        QTest::newRow("chinese beyond 127 bytes") << han64 << han64.left(63);
        // One byte plus 63 characters is 1 + 126 = 127, which fits exactly.
        QTest::newRow("one byte before chinese") << (u'a' + han64) << (u'a' + han64.left(63));
        // Two bytes plus 63 characters would be 128, so only 62 characters stay: 2 + 124 = 126
        // bytes.
        QTest::newRow("cut would split a character")
            << (QStringLiteral("ab") + han64) << (QStringLiteral("ab") + han64.left(62));
        // The cut at 127 falls among the spaces, leaving 120 letters and 7 spaces. Trimming has to
        // happen after the cut as well, or those 7 would stay in the value.
        QTest::newRow("spaces at the cut are trimmed")
            << (QString(120, u'x') + QString(10, u' ') + QStringLiteral("yz")) << QString(120, u'x');
    }

    void valuesAreTrimmedAndCutOnACharacterBoundary()
    {
        QFETCH(QString, stored);
        QFETCH(QString, expected);
        // The same text goes into all three values of entry 1, so the rule is checked for each of
        // them.
        QVERIFY(test::writeMenuFile(
            m_root.libs(), {QStringLiteral("[SYSTEM]"), QStringLiteral("NUM=1"), QStringLiteral("V1_Exe=") + stored,
                            QStringLiteral("V1_Parameter=") + stored, QStringLiteral("V1_MenuName=") + stored}));
        MenuInfo110 info;
        Get110MenuInfo(m_root.libs(), info);
        QCOMPARE(info.Num, 1);
        QCOMPARE(info.entry(1).Exe, expected);
        QCOMPARE(info.entry(1).Parameter, expected);
        QCOMPARE(info.entry(1).MenuName, expected);
    }

    void writingFewerEntriesLeavesTheHigherKeysAndTheRestOfTheFile()
    {
        // A comment line, a section with a NUM of its own and a foreign key in [SYSTEM] all have
        // to outlive the writes. NUM=9 under [OTHER] catches a write that matches a key without
        // regard to its section.
        QVERIFY(test::writeMenuFile(m_root.libs(), {QStringLiteral("; menu of the suite"), QStringLiteral("[OTHER]"),
                                                    QStringLiteral("NUM=9"), QStringLiteral("[SYSTEM]"),
                                                    QStringLiteral("Owner=lab 3")}));
        MenuInfo110 info = menuOf({otherEntry(1), otherEntry(2), otherEntry(3)});
        Set110MenuInfo(m_root.libs(), info);
        MenuInfo110 read;
        Get110MenuInfo(m_root.libs(), read);
        QCOMPARE(menuRows(read), menuRows(info));

        // Only the count shrinks. The write must store NUM=2 and neither delete nor blank the V3_
        // keys, which the raw key checks below find unchanged, while a read stops at entry 2.
        info.Num = 2;
        Set110MenuInfo(m_root.libs(), info);
        Get110MenuInfo(m_root.libs(), read);
        QCOMPARE(menuRows(read), menuRows(menuOf({otherEntry(1), otherEntry(2)})));
        QCOMPARE(test::menuFileKey(m_root.libs(), QStringLiteral("NUM")), QStringLiteral("2"));
        QCOMPARE(test::menuFileKey(m_root.libs(), QStringLiteral("V3_Exe")), QStringLiteral("prog3.exe"));
        QCOMPARE(test::menuFileKey(m_root.libs(), QStringLiteral("V3_Parameter")), QStringLiteral("p3"));
        QCOMPARE(test::menuFileKey(m_root.libs(), QStringLiteral("V3_MenuName")), QStringLiteral("menu 3"));
        QCOMPARE(test::menuFileKey(m_root.libs(), QStringLiteral("Owner")), QStringLiteral("lab 3"));
        QCOMPARE(profile::readString(m_root.libs(), QStringLiteral("OTHER"), QStringLiteral("NUM"), QString(),
                                     menuInfo110Path(m_root.libs())),
                 QStringLiteral("9"));
        QVERIFY(test::menuFileBytes(m_root.libs()).startsWith("; menu of the suite\r\n"));
    }

    // Twelve entries reach a two-digit number, so V1_ and V12_ also have to stay apart although
    // they begin alike.
    void entryTwelveUsesKeysWithoutLeadingZeros()
    {
        QList<MenuEntry110> entries;
        for (int n = 1; n <= 12; ++n)
            entries.append(otherEntry(n));
        Set110MenuInfo(m_root.libs(), menuOf(entries));
        QCOMPARE(test::menuFileKey(m_root.libs(), QStringLiteral("V12_Parameter")), QStringLiteral("p12"));
        QCOMPARE(test::menuFileKey(m_root.libs(), QStringLiteral("V1_Parameter")), QStringLiteral("p1"));
    }

    void aLineBreakInAValueCannotAddKeys()
    {
        // The parameter comes from field names in the database; a line break in it must not let
        // it write an entry of its own, such as another program for the menu to start.
        MenuInfo110 info = menuOf({otherEntry(1), otherEntry(2)});
        // Stored as it is, this value would put a second V2_Exe line into the file. The read shows
        // the carriage return and line feed turned into one space, and entry 2 still names
        // prog2.exe.
        info.entry(1).Parameter = QStringLiteral("x\r\nV2_Exe=evil.exe");
        Set110MenuInfo(m_root.libs(), info);
        MenuInfo110 read;
        Get110MenuInfo(m_root.libs(), read);
        QCOMPARE(read.Num, 2);
        QCOMPARE(read.entry(1).Parameter, QStringLiteral("x V2_Exe=evil.exe"));
        QCOMPARE(read.entry(2).Exe, QStringLiteral("prog2.exe"));
    }

    // Another program's entries survive this program rewriting the menu: what a read gives, a
    // write stores so that the next read gives it again (quotes, tabs, a carriage return).
    void rewritingTheMenuChangesNoEntry()
    {
        // One outer pair of quotes is removed on reading: "'p2'" keeps its single quotes, while
        // '样品' loses them. Bare tabs around q are trimmed; inside quotes the leading space goes
        // but the tab stays. The lone carriage return in x\ry reads as a space.
        QVERIFY(test::writeMenuFile(m_root.libs(),
                                    {u"[SYSTEM]"_qs, u"NUM=3"_qs, u"V1_Exe=a.exe"_qs, u"V1_Parameter=\"'p2'\""_qs,
                                     u"V1_MenuName=\" \tx\""_qs, u"V2_Exe=b.exe"_qs, u"V2_Parameter=\tq\t"_qs,
                                     u"V2_MenuName=\"\""_qs, u"V3_Exe=c.exe"_qs, u"V3_Parameter=x\ry"_qs,
                                     u"V3_MenuName='样品'"_qs}));
        MenuInfo110 first;
        Get110MenuInfo(m_root.libs(), first);
        QCOMPARE(test::menuRows(first), QStringList({u"a.exe|'p2'|\tx"_qs, u"b.exe|q|"_qs, u"c.exe|x y|样品"_qs}));
        // The write has to add the quoting these values need: 'p2' stored bare would lose its
        // single quotes on the next read.
        Set110MenuInfo(m_root.libs(), first);
        MenuInfo110 second;
        Get110MenuInfo(m_root.libs(), second);
        QCOMPARE(test::menuRows(second), test::menuRows(first));
    }

    void aWriteThatFailsIsLogged()
    {
        const QString path = menuInfo110Path(m_root.libs());
        QVERIFY(QDir().mkpath(path)); // a folder where the file should be cannot be replaced
        Set110MenuInfo(m_root.libs(), menuOf({otherEntry(1)}));
        MenuInfo110 read;
        Get110MenuInfo(m_root.libs(), read);
        // The folder goes before the checks, because a failing check returns at once and init
        // removes only files; a folder left here would block the menu file of later tests.
        QVERIFY(QDir().rmdir(path));
        QCOMPARE(read.Num, 0);
        const QStringList logged = m_root.logMessages(QStringLiteral("ZK_Function-Get110MenuInfo"));
        QVERIFY2(!logged.isEmpty() && logged.last().contains(path), qPrintable(logged.join(u'\n')));
    }

    void readsSeeWholeStatesWhileAnotherProgramRewrites()
    {
        const QString stopFile = m_root.file(QStringLiteral("stop-rewriting"));
        QFile::remove(stopFile);
        // init has removed the file, and a read before the child's first write would give no rows,
        // which the loop below treats as a mixed state.
        Set110MenuInfo(m_root.libs(), longMenu());
        QProcess other;
        other.setProcessChannelMode(QProcess::ForwardedChannels);
        other.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(RewriteMode), stopFile});
        QVERIFY(other.waitForStarted());
        // Creating the stop file lets the child finish its current pair of writes and exit. The
        // result is false if the file cannot be made or the child does not end within ten seconds.
        const auto stopOther = [&] {
            QFile stop(stopFile);
            return stop.open(QIODevice::WriteOnly) && other.waitForFinished(10000);
        };
        // QVERIFY and QFAIL return from the test at once; the guard then still stops the child.
        auto stopOnFailure = qScopeGuard(stopOther);

        const QStringList shortRows = menuRows(shortMenu());
        const QStringList longRows = menuRows(longMenu());
        int seenShort = 0;
        int seenLong = 0;
        int reads = 0;
        const QDeadlineTimer deadline(20000);
        // Aims at 20 sightings of each state but gives up after 20 seconds or when the child ends.
        // The check after the loop asks for only one of each, so a slow machine does not fail it.
        while ((seenShort < 20 || seenLong < 20) && !deadline.hasExpired() && other.state() == QProcess::Running) {
            MenuInfo110 info;
            Get110MenuInfo(m_root.libs(), info);
            const QStringList rows = menuRows(info);
            ++reads;
            if (rows == shortRows)
                ++seenShort;
            else if (rows == longRows)
                ++seenLong;
            else
                QFAIL(qPrintable(QStringLiteral("read %1 saw a mixed file:\n").arg(reads) + rows.join(u'\n')));
            // No event loop runs here, so QProcess needs this zero wait to notice that the child
            // has ended; without it state() would stay at Running.
            other.waitForFinished(0);
        }
        stopOnFailure.dismiss();
        QVERIFY(stopOther());
        QCOMPARE(other.exitCode(), 0);
        QVERIFY2(
            seenShort > 0 && seenLong > 0,
            qPrintable(QStringLiteral("%1 short, %2 long states in %3 reads").arg(seenShort).arg(seenLong).arg(reads)));

        // The last writer wins: its whole state, nothing of the states before.
        MenuInfo110 last;
        Get110MenuInfo(m_root.libs(), last);
        QCOMPARE(menuRows(last), longRows);
    }

private:
    test::TestRoot m_root{test::optionsFor(DbDriver::Sqlite, nullptr, 20)};
};

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Rewrite mode needs exactly the switch and the stop file's path. Any other command line goes
    // on to Qt Test, so its own options keep working.
    if (argc == 3 && qstrcmp(argv[1], RewriteMode) == 0)
        return rewriteMenuUntil(QString::fromLocal8Bit(argv[2]));
    TestMenuInfo110 test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_menuinfo110.moc"
