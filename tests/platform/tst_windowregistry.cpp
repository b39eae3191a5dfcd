#include "platform/suitelibs.h"
#include "platform/suiteroot.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QtTest>

#include <memory>
#include <unistd.h>

namespace {

constexpr qint32 Module = 11004;

// Process numbers of this test run only, so that parallel runs never meet.
qint32 processNumber(int offset)
{
    return 700000 + (::getpid() % 100000) * 10 + offset;
}

// One helper program, registered (or not) for a process number.
class Helper final
{
public:
    Helper(qint32 processNo, quintptr handle)
    {
        m_process.setProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/tst_mwin_helper"));
        m_process.setArguments({QString::number(processNo), QString::number(handle)});
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start();
    }
    ~Helper()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    Q_DISABLE_COPY_MOVE(Helper)

    // The next line the helper prints, or an empty text after the timeout.
    QString nextLine(int timeoutMs = 5000)
    {
        QDeadlineTimer deadline(timeoutMs);
        while (!m_process.canReadLine() && !deadline.hasExpired())
            if (!m_process.waitForReadyRead(static_cast<int>(std::max<qint64>(1, deadline.remainingTime()))))
                break;
        return QString::fromUtf8(m_process.readLine()).trimmed();
    }
    QProcess& process() { return m_process; }

private:
    QProcess m_process;
};

} // namespace

class TestWindowRegistry : public QObject
{
    Q_OBJECT

    // The root the helper program finds for itself.
    zks::SuiteLibs m_libs{zks::suite::rootPath(qEnvironmentVariable("ZKS_ROOT"))};

private slots:
    void init() { QCOMPARE(zks_mwin_open(m_libs), 0); }
    void cleanup() { zks_mwin_close(m_libs); }

    // Helpers that were killed leave socket files in the temporary folder.
    void cleanupTestCase()
    {
        for (int offset = 1; offset <= 4; ++offset)
            for (const QString& file : QDir::temp().entryList(
                     {QStringLiteral("*-%1-%2").arg(processNumber(offset)).arg(Module)}, QDir::System))
                QFile::remove(QDir::temp().filePath(file));
    }

    // Another process finds the registered pair, and restore reaches the registered window.
    void findsAndRestoresAcrossProcesses()
    {
        const qint32 p = processNumber(1);
        QCOMPARE(zks_mwin_findproc(m_libs, p, Module), 0);
        Helper first(p, 4711);
        QCOMPARE(first.nextLine(), u"registered"_qs);

        const qint32 found = zks_mwin_findproc(m_libs, p, Module);
        QVERIFY(found > 0);
        QCOMPARE(zks_mwin_findproc(m_libs, p, Module + 1), 0);
        QCOMPARE(zks_mwin_findproc(m_libs, p + 1, Module), 0);
        QCOMPARE(zks_mwin_restore(m_libs, found), 0);
        QCOMPARE(first.nextLine(), u"restore 4711"_qs);
        QCOMPARE(zks_mwin_restore(m_libs, found + 1000), -1);

        // A second start for the same process number brings the first window back and ends.
        Helper second(p, 4712);
        QCOMPARE(second.nextLine(), u"restored other"_qs);
        QVERIFY(second.process().waitForFinished(5000));
        QCOMPARE(second.process().exitCode(), 3);
        QCOMPARE(first.nextLine(), u"restore 4711"_qs);

        // While the first window lives, nobody else can take its pair.
        QCOMPARE(zks_mwin_addwin(m_libs, p, 99, Module), -1);
        QCOMPARE(first.nextLine(300), QString()); // the probe did not ask for a restore
    }

    // A process killed while registered leaves its registration behind; it blocks nothing.
    void staleRegistrationDoesNotBlockANewStart()
    {
        const qint32 p = processNumber(2);
        auto killed = std::make_unique<Helper>(p, 5001);
        QCOMPARE(killed->nextLine(), u"registered"_qs);
        killed->process().kill(); // SIGKILL: no chance to deregister
        QVERIFY(killed->process().waitForFinished(5000));
        killed.reset();
        // Its socket file is still there; it just has nobody listening.
        const QStringList left = QDir::temp().entryList({QStringLiteral("*-%1-%2").arg(p).arg(Module)}, QDir::System);
        QCOMPARE(left.size(), 1);

        QCOMPARE(zks_mwin_findproc(m_libs, p, Module), 0);
        Helper next(p, 5002);
        QCOMPARE(next.nextLine(), u"registered"_qs);
        const qint32 found = zks_mwin_findproc(m_libs, p, Module);
        QVERIFY(found > 0);
        QCOMPARE(zks_mwin_restore(m_libs, found), 0);
        QCOMPARE(next.nextLine(), u"restore 5002"_qs);
    }

    void deregisteredWindowIsGone()
    {
        const qint32 p = processNumber(3);
        QCOMPARE(zks_mwin_addwin(m_libs, p, 77, Module), 0);
        QVERIFY(zks_mwin_findproc(m_libs, p, Module) > 0);
        QCOMPARE(zks_mwin_delwin(m_libs, 77), 0);
        QCOMPARE(zks_mwin_delwin(m_libs, 77), -1);
        QCOMPARE(zks_mwin_findproc(m_libs, p, Module), 0);

        // After close every registration of this process is gone and the registry refuses work.
        QCOMPARE(zks_mwin_addwin(m_libs, p, 78, Module), 0);
        QCOMPARE(zks_mwin_close(m_libs), 0);
        QCOMPARE(zks_mwin_findproc(m_libs, p, Module), -1);
        QCOMPARE(zks_mwin_addwin(m_libs, p, 79, Module), -1);
        QCOMPARE(zks_mwin_open(m_libs), 0);
        QCOMPARE(zks_mwin_findproc(m_libs, p, Module), 0);
    }

    // Two suite contexts in one process are two suites: each has its own registrations and its
    // own open state, and a window of one root is never found from the other.
    void contextsOfTwoRootsStayApart()
    {
        const qint32 p = processNumber(4);
        QTemporaryDir otherRoot;
        zks::SuiteLibs other(otherRoot.path());
        QCOMPARE(zks_mwin_findproc(other, p, Module), -1); // not opened in that context
        QCOMPARE(zks_mwin_open(other), 0);
        QCOMPARE(zks_mwin_addwin(m_libs, p, 80, Module), 0);
        QCOMPARE(zks_mwin_findproc(other, p, Module), 0);
        QCOMPARE(zks_mwin_delwin(other, 80), -1);
        QCOMPARE(zks_mwin_addwin(other, p, 81, Module), 0);
        QVERIFY(zks_mwin_findproc(m_libs, p, Module) > 0);
        QCOMPARE(zks_mwin_close(other), 0);
        QVERIFY(zks_mwin_findproc(m_libs, p, Module) > 0);
        QCOMPARE(zks_mwin_delwin(m_libs, 80), 0);
    }
};

QTEST_GUILESS_MAIN(TestWindowRegistry)
#include "tst_windowregistry.moc"
