// Where zks_export writes: a target that is no regular file is refused and left as it was, and "-" is standard
// output, which carries the very bytes of the file and ends quietly when its reader goes.
#include "testroot.h"

#include <QDir>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace zks;

namespace {

const QStringList Pair = {QStringLiteral("--pair"), QStringLiteral("样品类型,容器")};

struct Ran
{
    int status = -1;
    bool crashed = false;
    QByteArray output;
    QString errors;
};

/// Runs zks_export; `stdoutFd`, when given, becomes its standard output instead of a pipe of the test's.
Ran zksExport(const QStringList& arguments, int stdoutFd = -1)
{
    QProcess process;
    static const QTemporaryDir runtime;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!environment.contains(QStringLiteral("XDG_RUNTIME_DIR")))
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    process.setProcessEnvironment(environment);
    process.setChildProcessModifier([stdoutFd] {
        // A signal the test ignores would stay ignored across exec: the command must ignore SIGPIPE itself.
        ::signal(SIGPIPE, SIG_DFL);
        if (stdoutFd >= 0)
            ::dup2(stdoutFd, STDOUT_FILENO);
    });
    process.start(qEnvironmentVariable("ZKS_BIN_DIR") + QStringLiteral("/zks_export"), arguments);
    Ran ran;
    if (!process.waitForFinished(120000))
        return ran;
    ran.output = process.readAllStandardOutput();
    ran.errors = QString::fromLocal8Bit(process.readAllStandardError());
    ran.crashed = process.exitStatus() != QProcess::NormalExit;
    ran.status = ran.crashed ? -1 : process.exitCode();
    return ran;
}

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

/// What a write could change of a name: its kind, its device, the link's text, a folder's entries.
QString fingerprint(const QString& path)
{
    struct stat st = {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return QStringLiteral("missing");
    return QString::number(st.st_mode & S_IFMT, 8) + u' ' + QString::number(st.st_rdev) + u' ' +
           QFile::symLinkTarget(path) + u' ' + QDir(path).entryList(QDir::AllEntries | QDir::Hidden).join(u',');
}

} // namespace

class TestExportTargets : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_root = std::make_unique<test::TestRoot>();
        QVERIFY2(m_root->isValid(), qPrintable(m_root->error()));
    }

    // A device, a FIFO or a folder as the target of any single-file kind: exit status 4, one line naming it, and
    // the target as it was (root made /dev/null a regular file this way before).
    void aTargetThatIsNoRegularFileIsLeftAlone_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("arguments");
        const QStringList csv{QStringLiteral("--csv")};
        const QStringList svg{QStringLiteral("--chart")};
        const QStringList list{QStringLiteral("--cell"), QStringLiteral("血清"), QStringLiteral("--samples")};
        for (const QString& kind : {QStringLiteral("FIFO"), QStringLiteral("device"), QStringLiteral("directory")}) {
            QTest::addRow("%s, --csv", qPrintable(kind)) << kind << csv;
            QTest::addRow("%s, --chart", qPrintable(kind)) << kind << svg;
            QTest::addRow("%s, --samples", qPrintable(kind)) << kind << list;
        }
    }

    void aTargetThatIsNoRegularFileIsLeftAlone()
    {
        QFETCH(QString, kind);
        QFETCH(QStringList, arguments);
        QTemporaryDir dir;
        // Each kind under a name of the suffix its option asks for.
        const QString target = dir.filePath(arguments.contains(QStringLiteral("--chart")) ? QStringLiteral("out.svg")
                                                                                          : QStringLiteral("out.csv"));
        const QByteArray name = QFile::encodeName(target);
        if (kind == QStringLiteral("FIFO"))
            QCOMPARE(::mkfifo(name.constData(), 0600), 0);
        else if (kind == QStringLiteral("directory"))
            QVERIFY(QDir().mkpath(target + QStringLiteral("/inside")));
        else if (::mknod(name.constData(), S_IFCHR | 0666, makedev(1, 3)) != 0)
            QVERIFY(QFile::link(QStringLiteral("/dev/null"), target)); // not root: the device through a link
        const QString before = fingerprint(target);
        const Ran ran = zksExport(Pair + arguments + QStringList{target});
        QCOMPARE(ran.status, 4);
        const QStringList lines = ran.errors.split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().contains(target) && lines.first().contains(kind), qPrintable(lines.first()));
        QCOMPARE(fingerprint(target), before);
        QCOMPARE(
            QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).size(),
            1);
    }

    // "-" is standard output: the same bytes as the file, streamed, and nothing else on it.
    void standardOutputCarriesTheFilesBytes_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("standardOutput");
        QTest::addColumn<QString>("file");
        const QStringList list{QStringLiteral("--cell"), QStringLiteral("血清"), QStringLiteral("--samples")};
        QTest::newRow("--csv -") << QStringList{QStringLiteral("--csv")} << QStringLiteral("-")
                                 << QStringLiteral("out.csv");
        QTest::newRow("--chart -") << QStringList{QStringLiteral("--chart")} << QStringLiteral("-")
                                   << QStringLiteral("out.svg");
        QTest::newRow("--chart -.svg") << QStringList{QStringLiteral("--chart")} << QStringLiteral("-.svg")
                                       << QStringLiteral("out.svg");
        QTest::newRow("--chart -.png") << QStringList{QStringLiteral("--chart")} << QStringLiteral("-.png")
                                       << QStringLiteral("out.png");
        QTest::newRow("--samples -") << list << QStringLiteral("-") << QStringLiteral("list.csv");
    }

    void standardOutputCarriesTheFilesBytes()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, standardOutput);
        QFETCH(QString, file);
        QTemporaryDir dir;
        const QString kept = QDir::currentPath();
        const auto back = qScopeGuard([&] { QDir::setCurrent(kept); });
        QDir::setCurrent(dir.path());
        const Ran toFile = zksExport(Pair + arguments + QStringList{dir.filePath(file)});
        QVERIFY2(toFile.status == 0, qPrintable(toFile.errors));
        const Ran piped = zksExport(Pair + arguments + QStringList{standardOutput});
        QVERIFY2(piped.status == 0, qPrintable(piped.errors));
        QVERIFY(piped.output.size() > 100);
        QCOMPARE(piped.output, contents(dir.filePath(file)));
        // No file of that name, no temporary file: the bytes went out as they were made.
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{file});
    }

    // A reader that has gone (zks_export --csv - | head) ends the command with status 4 and not a word, instead of
    // SIGPIPE killing it.
    void aClosedPipeEndsQuietly_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("--csv -") << QStringList{QStringLiteral("--csv"), QStringLiteral("-")};
        QTest::newRow("--samples -") << QStringList{QStringLiteral("--cell"), QStringLiteral("血清"),
                                                    QStringLiteral("--samples"), QStringLiteral("-")};
    }

    void aClosedPipeEndsQuietly()
    {
        QFETCH(QStringList, arguments);
        int ends[2];
        QCOMPARE(::pipe2(ends, O_CLOEXEC), 0);
        ::close(ends[0]);
        const Ran ran = zksExport(Pair + arguments, ends[1]);
        ::close(ends[1]);
        QVERIFY2(!ran.crashed, "killed by a signal");
        QCOMPARE(ran.status, 4);
        QVERIFY2(!ran.errors.contains(QStringLiteral("zks_export:")), qPrintable(ran.errors));
    }

private:
    std::unique_ptr<test::TestRoot> m_root;
};

QTEST_GUILESS_MAIN(TestExportTargets)
#include "tst_exporttargets.moc"
