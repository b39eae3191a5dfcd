/*
 * Exercises SuiteLog through the files it leaves on disk. A test names a subfolder of one
 * temporary directory, configures a log on it, writes entries and reads the stored lines back to
 * compare them. Folder names must differ between tests and data rows, since leftover lines would
 * spoil the line counts. The last test gives the log no usable folder and checks that it refuses
 * entries.
 */
#include "platform/suitelog.h"
#include "platform/zkserror.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

using namespace zks;

class TestSuiteLog : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // Every line of every log file in the folder.
    QStringList lines(const QString& folder) const
    {
        // A folder that does not exist gives an empty list. Files are read in name order and lines
        // in file order, which is what lets tests use first() and last(). The split leaves an
        // empty piece after a closing line feed, so empty lines are dropped.
        QStringList out;
        const QDir dir(folder);
        for (const QString& name : dir.entryList({QStringLiteral("*.log")}, QDir::Files, QDir::Name)) {
            QFile f(dir.filePath(name));
            if (f.open(QIODevice::ReadOnly))
                for (const QByteArray& line : f.readAll().split('\n'))
                    if (!line.isEmpty())
                        out << QString::fromUtf8(line);
        }
        return out;
    }

    // Only builds the path; creating the folder is left to the log under test.
    QString freshFolder(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // An entry is one line of five tab-separated fields; line breaks, tabs and backslashes in the
    // source or message are escaped so that nothing splits it.
    void oneEntryOneLine_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("stored");
        QTest::newRow("line feed") << u"first\nsecond"_qs << u"first\\nsecond"_qs;
        QTest::newRow("carriage return and line feed")
            << u"SQL=select *\r\nfrom t"_qs << u"SQL=select *\\r\\nfrom t"_qs;
        QTest::newRow("tab") << u"a\tb"_qs << u"a\\tb"_qs;
        // The text holds a real backslash followed by n. Unless backslashes are doubled, it would
        // read the same as an escaped line feed.
        QTest::newRow("backslash stays readable") << u"C:\\etc\\n.ini"_qs << u"C:\\\\etc\\\\n.ini"_qs;
        QTest::newRow("chinese") << u"取得用户信息失败"_qs << u"取得用户信息失败"_qs;
    }

    void oneEntryOneLine()
    {
        QFETCH(QString, message);
        QFETCH(QString, stored);
        const QString folder = freshFolder(QTest::currentDataTag());
        SuiteLog log;
        log.configure(folder, 1);
        // The source holds a line feed too, so escaping is checked in the fourth field as well as
        // in the message.
        log.write(1, u"zk_function-Test\n()"_qs, message);
        const QStringList written = lines(folder);
        QCOMPARE(written.size(), 1);
        const QStringList fields = written.first().split(QLatin1Char('\t'));
        // A raw tab in the message would make six fields here.
        QCOMPARE(fields.size(), 5);
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3}$"))
                     .match(fields.at(0))
                     .hasMatch(),
                 qPrintable(fields.at(0)));
        QCOMPARE(fields.at(1), u"1"_qs);
        QCOMPARE(fields.at(2), QString::number(::getpid()));
        QCOMPARE(fields.at(3), u"zk_function-Test\\n()"_qs);
        QCOMPARE(fields.at(4), stored);
    }

    void dropsEntriesAboveTheLevel()
    {
        const QString folder = freshFolder("levels");
        SuiteLog log;
        log.configure(folder, 1);
        QVERIFY(!log.accepts(2));
        log.write(2, u"zk_function-TRIMCDATA"_qs, u"start"_qs);
        log.write(1, u"src"_qs, u"error"_qs);
        // Only the level 1 entry is stored: a higher number means more detail, and the configured
        // level is the highest one kept.
        QCOMPARE(lines(folder).size(), 1);
        QVERIFY(lines(folder).first().endsWith(u"\terror"_qs));

        // Configuring the same folder again must keep what is there: one old line plus the level 2
        // entry makes two, and level 3 is dropped.
        log.configure(folder, 2);
        log.write(2, u"zk_function-TRIMCDATA"_qs, u"start"_qs);
        log.write(3, u"src"_qs, u"deeper than trace"_qs);
        QCOMPARE(lines(folder).size(), 2);
        QVERIFY(lines(folder).last().endsWith(u"\tzk_function-TRIMCDATA\tstart"_qs));
    }

    // Secrets never reach the file, in the message or the source; a secret that holds another is masked whole.
    void masksSecrets()
    {
        const QString folder = freshFolder("secrets");
        SuiteLog log;
        log.configure(folder, 1);
        log.setSecrets({u"pw"_qs});
        // Replacing "pw" first would turn this secret into "***-Longer!" and leave its tail
        // readable, so the longer one has to be matched first.
        log.addSecret(u"pw-Longer!"_qs);
        // A null secret must mask nothing; the exact ending compared below would show stray
        // asterisks.
        log.addSecret(QString());
        log.write(1, u"src pw"_qs, u"login UID=zks;Password=pw-Longer! and pw"_qs);
        // value(0) gives an empty text if nothing was written, so the test fails on a comparison
        // instead of reading past the list.
        const QString line = lines(folder).value(0);
        QVERIFY2(!line.contains(u"pw"_qs), qPrintable(line));
        QVERIFY(line.endsWith(u"\tsrc ***\tlogin UID=zks;Password=*** and ***"_qs));
        QCOMPARE(log.mask(u"x pw-Longer! y"_qs), u"x *** y"_qs);
    }

    // A step of a shutdown that fails is logged with what it was and why, and the next step still runs.
    void aFailedStepIsLoggedAndTheNextRuns()
    {
        const QString folder = freshFolder("attempt");
        SuiteLog log;
        log.configure(folder, 1);
        bool nextRan = false;
        const ZksError refused(ErrorNumber::FileAccess, u"Path/File access error"_qs);
        attempt(log, u"zks-Shutdown"_qs, u"closing the language file"_qs, [&] { throw refused; });
        // An int is no exception class, so only a catch-all handler can stop it, and there is no
        // description to log.
        attempt(log, u"zks-Shutdown"_qs, u"an odd step"_qs, [] { throw 7; });
        attempt(log, u"zks-Shutdown"_qs, u"closing the environment"_qs, [&] { nextRan = true; });
        QVERIFY(nextRan);
        const QStringList entries = lines(folder);
        // Two entries for three steps: a step that succeeds logs nothing.
        QCOMPARE(entries.size(), 2);
        QVERIFY2(
            entries.at(0).endsWith(u"\tzks-Shutdown\tclosing the language file: "_qs + refused.numberAndDescription()),
            qPrintable(entries.at(0)));
        QVERIFY2(entries.at(1).endsWith(u"\tan odd step: an unknown failure"_qs), qPrintable(entries.at(1)));
    }

    void unconfiguredLogWritesNothing()
    {
        SuiteLog log;
        QVERIFY(!log.accepts(1));
        log.write(1, u"src"_qs, u"nowhere"_qs);
        // An empty folder name keeps the log off whatever the level.
        log.configure(QString(), 2);
        QVERIFY(!log.accepts(1));
    }
};

QTEST_GUILESS_MAIN(TestSuiteLog)
#include "tst_suitelog.moc"
