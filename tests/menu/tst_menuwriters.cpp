// Several programs writing the suite's settings files at once, and a writer killed in the middle
// of its writes: no program loses another's menu entries, and every file stays one whole write.
#include "menu/menuinfo110.h"
#include "menutestfiles.h"
#include "platform/profilefile.h"
#include "services/env.h"
#include "testroot.h"

#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QtTest>

#include <memory>
#include <vector>

using namespace zks;
using namespace zks::test;

namespace {

QString writerProgram()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/tst_settings_writer");
}

std::unique_ptr<QProcess> startWriter(const QString& root, const QStringList& arguments)
{
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ZKS_ROOT"), root);
    process->setProcessEnvironment(environment);
    process->start(writerProgram(), arguments);
    return process;
}

/// The files in the root's etc folder that the suite does not keep there.
QStringList strayFiles(const TestRoot& root)
{
    static const QRegularExpression kept(QStringLiteral("^(zksamples\\.ini|zks_db\\.ini|zks_11004\\.ini|zks_110\\.ini)"
                                                        "(\\.lock)?$"));
    QStringList stray;
    for (const QString& name :
         QDir(root.file(QStringLiteral("etc"))).entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (!kept.match(name).hasMatch())
            stray << name;
    return stray;
}

/// Why the files of a root are not each one whole write; empty when they are.
QString tornFiles(const TestRoot& root)
{
    QStringList problems;
    const profile::Snapshot module(root.libs(), root.file(QStringLiteral("etc/zks_11004.ini")));
    const QString first = module.readString(QStringLiteral("SYSTEM"), QStringLiteral("FIRST"), QString());
    const QString second = module.readString(QStringLiteral("SYSTEM"), QStringLiteral("SECOND"), QString());
    if (module.refused() || !first.startsWith(QLatin1String("first-")) ||
        second != QStringLiteral("second-") + first.mid(6))
        problems << QStringLiteral("zks_11004.ini holds FIRST=%1 SECOND=%2").arg(first, second);

    const profile::Snapshot menu(root.libs(), root.file(QStringLiteral("etc/zks_110.ini")));
    const qint32 num = menu.readInt(QStringLiteral("SYSTEM"), QStringLiteral("NUM"), -1);
    if (num < 1 || num > MenuInfo110::MaxEntries)
        problems << QStringLiteral("zks_110.ini holds NUM=%1").arg(num);
    const QString tag = menu.readString(QStringLiteral("SYSTEM"), QStringLiteral("V1_Parameter"), QString());
    for (qint32 n = 1; n <= num; ++n) {
        const QString parameter =
            menu.readString(QStringLiteral("SYSTEM"), QStringLiteral("V%1_Parameter").arg(n), QString());
        const QString name =
            menu.readString(QStringLiteral("SYSTEM"), QStringLiteral("V%1_MenuName").arg(n), QString());
        if (parameter != tag || name != QStringLiteral("entry %1").arg(n))
            problems << QStringLiteral("zks_110.ini entry %1 of %2: %3 / %4 after %5")
                            .arg(n)
                            .arg(num)
                            .arg(parameter, name, tag);
    }

    return problems.join(QStringLiteral("; "));
}

} // namespace

class TestMenuWriters : public QObject
{
    Q_OBJECT

private slots:
    // Four programs each add 100 entries, removing each one's previous entry as they go, next to
    // ten entries of other programs: every add lands and nothing removed comes back.
    void fourProgramsAddingLoseNoEntry()
    {
        TestRoot root(optionsFor(DbDriver::Sqlite, nullptr, 0));
        QVERIFY2(root.isValid(), qPrintable(root.error()));
        QCOMPARE(root.initEnv(), 0);
        QVERIFY(writeMenuFile(root.libs(), menuFileLines(QStringLiteral("NUM=10"), 10)));

        constexpr int Programs = 4;
        constexpr int Adds = 100;
        std::vector<std::unique_ptr<QProcess>> programs;
        for (int p = 0; p < Programs; ++p)
            programs.push_back(
                startWriter(root.path(), {QStringLiteral("add"), QStringLiteral("w%1").arg(p), QString::number(Adds)}));
        for (const auto& program : programs) {
            QVERIFY(program->waitForFinished(120000));
            QCOMPARE(program->exitCode(), 0);
            QCOMPARE(QString::fromLocal8Bit(program->readAllStandardOutput()).trimmed(),
                     QStringLiteral("lost 0 refused 0"));
        }

        MenuInfo110 info;
        Get110MenuInfo(root.libs(), info);
        QStringList expected =
            menuRows(menuOf({otherEntry(1), otherEntry(2), otherEntry(3), otherEntry(4), otherEntry(5), otherEntry(6),
                             otherEntry(7), otherEntry(8), otherEntry(9), otherEntry(10)}));
        for (int p = 0; p < Programs; ++p) {
            const QString key = QStringLiteral("w%1-%2").arg(p).arg(Adds - 1);
            expected << QStringLiteral("zks_11004.exe|%1|stat(%1)").arg(key);
        }
        QStringList rows = menuRows(info);
        QCOMPARE(rows.mid(0, 10), expected.mid(0, 10));
        QStringList added = rows.mid(10);
        added.sort();
        QCOMPARE(added, expected.mid(10));
    }

    // A writer killed at random moments, over and over, leaves each file as one of its whole
    // writes: the FIRST/SECOND pair of one write, a menu record of one write. A new file gets its
    // name only to be renamed over the old one at once: a kill between the two leaves it, and the
    // next write of the file removes it, so that none ever stays.
    void killedWriterLeavesWholeFiles()
    {
        TestRoot root(optionsFor(DbDriver::Sqlite, nullptr, 0));
        QVERIFY2(root.isValid(), qPrintable(root.error()));
        constexpr int Kills = 200;
        QRandomGenerator random(11004);
        QStringList strayBefore;
        int strayKills = 0;
        for (int kill = 1; kill <= Kills; ++kill) {
            const auto writer = startWriter(root.path(), {QStringLiteral("rewrite")});
            QVERIFY(writer->waitForStarted());
            QByteArray out;
            while (!out.contains("writing\n") && writer->waitForReadyRead(30000))
                out += writer->readAllStandardOutput();
            QVERIFY2(out.contains("writing\n"), qPrintable(QString::fromLocal8Bit(writer->readAllStandardError())));
            QTest::qSleep(static_cast<int>(random.bounded(20u)));
            writer->kill(); // SIGKILL
            QVERIFY(writer->waitForFinished());
            const QString torn = tornFiles(root);
            QVERIFY2(torn.isEmpty(), qPrintable(QStringLiteral("after kill %1: %2").arg(kill).arg(torn)));
            const QStringList stray = strayFiles(root);
            QVERIFY2(stray.size() <= 1, qPrintable(stray.join(QLatin1Char(' '))));
            for (const QString& name : stray)
                QVERIFY2(!strayBefore.contains(name), qPrintable(name + QStringLiteral(" outlived a write")));
            strayKills += stray.isEmpty() ? 0 : 1;
            strayBefore = stray;
        }
        const auto last = startWriter(root.path(), {QStringLiteral("rewrite"), QStringLiteral("1")});
        QVERIFY(last->waitForFinished(30000));
        QCOMPARE(last->exitCode(), 0);
        QCOMPARE(tornFiles(root), QString());
        QCOMPARE(strayFiles(root), QStringList());
        qInfo("%d of %d kills fell between naming a new file and renaming it", strayKills, Kills);
    }
};

QTEST_GUILESS_MAIN(TestMenuWriters)
#include "tst_menuwriters.moc"
