// Every program refuses a wrong command line the same way: exit status 64 and one line on standard error that
// names what is wrong, before it touches a suite root. Its --help ends with the environment and the exit statuses.
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The outcome of one run. A program that did not start, ran past the time limit or crashed leaves
// status at -1 and both texts empty, so it matches neither of the statuses the tests expect, 64
// and 0.
struct Ran
{
    int status = -1;
    QString output;
    QString errors;
};

Ran runProgram(const QString& program, const QStringList& arguments)
{
    // Static, so one folder serves the runs of this process and stays until it ends. Without a
    // runtime folder a Qt program may add a warning to standard error, where the tests count
    // lines.
    static const QTemporaryDir runtime;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    // A root that does not exist: a command line that got past its check would fail on it instead.
    environment.insert(QStringLiteral("ZKS_ROOT"), runtime.filePath(QStringLiteral("no-root")));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(qEnvironmentVariable("ZKS_BIN_DIR") + QLatin1Char('/') + program, arguments);
    Ran ran;
    // waitForFinished() is also false for a program that could not be started, so a wrong
    // ZKS_BIN_DIR shows as status -1 here.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return ran;
    ran.status = process.exitCode();
    ran.output = QString::fromLocal8Bit(process.readAllStandardOutput());
    ran.errors = QString::fromLocal8Bit(process.readAllStandardError());
    return ran;
}

// Both data functions build rows from this list, so a program added here is checked for an unknown
// option and for its help text.
const QStringList Programs = {QStringLiteral("zks_11004"), QStringLiteral("zks_export"), QStringLiteral("zks_headless"),
                              QStringLiteral("zks_serve"), QStringLiteral("zks_mkroot"), QStringLiteral("zks_bench")};

} // namespace

class TestCommandLines : public QObject
{
    Q_OBJECT

private slots:
    void refusesWrongCommandLine_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("named");
        // addRow() formats its tag like printf, giving "zks_serve unknown option" and the like.
        // The expected text leaves out the leading dashes, so it does not depend on how a message
        // writes the option.
        for (const QString& program : Programs)
            QTest::addRow("%s unknown option", qPrintable(program))
                << program << QStringList{QStringLiteral("--no-such-option")} << QStringLiteral("no-such-option");
        QTest::newRow("zks_11004 unknown short option")
            << QStringLiteral("zks_11004") << QStringList{QStringLiteral("-x"), QStringLiteral("7")}
            << QStringLiteral("-x");
        for (const QString& program : {QStringLiteral("zks_export"), QStringLiteral("zks_headless"),
                                       QStringLiteral("zks_serve"), QStringLiteral("zks_bench")})
            QTest::addRow("%s stray argument", qPrintable(program))
                << program << QStringList{QStringLiteral("stray")} << QStringLiteral("stray");
        QTest::newRow("zks_serve --target-session of no kind")
            << QStringLiteral("zks_serve")
            << QStringList{QStringLiteral("--target-session"), QStringLiteral("standbye")}
            << QStringLiteral("standbye");
        QTest::newRow("zks_headless --repeat 0")
            << QStringLiteral("zks_headless") << QStringList{QStringLiteral("--repeat"), QStringLiteral("0")}
            << QStringLiteral("--repeat");
        QTest::newRow("zks_bench --rounds 2")
            << QStringLiteral("zks_bench") << QStringList{QStringLiteral("--rounds"), QStringLiteral("2")}
            << QStringLiteral("--rounds");
        // The list has to be checked part by part: one unknown name behind another entry is enough
        // for a refusal, and the message has to contain it.
        QTest::newRow("zks_bench unknown part")
            << QStringLiteral("zks_bench") << QStringList{QStringLiteral("--parts"), QStringLiteral("counting,speed")}
            << QStringLiteral("speed");
        QTest::newRow("zks_bench --rows 0")
            << QStringLiteral("zks_bench") << QStringList{QStringLiteral("--rows"), QStringLiteral("0")}
            << QStringLiteral("--rows");
    }

    void refusesWrongCommandLine()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        QFETCH(QString, named);
        const Ran ran = runProgram(program, arguments);
        QCOMPARE(ran.status, 64);
        QVERIFY2(ran.errors.startsWith(program + QStringLiteral(": ")), qPrintable(ran.errors));
        QVERIFY2(ran.errors.contains(named), qPrintable(ran.errors));
        // Together with the prefix checked above, a single line break means one line that is
        // complete; a usage text or a second warning would raise the count.
        QCOMPARE(ran.errors.count(QLatin1Char('\n')), 1);
        QVERIFY(ran.output.isEmpty());
    }

    void helpEndsWithEnvironmentAndStatuses_data()
    {
        QTest::addColumn<QString>("program");
        for (const QString& program : Programs)
            QTest::newRow(qPrintable(program)) << program;
    }

    void helpEndsWithEnvironmentAndStatuses()
    {
        QFETCH(QString, program);
        const Ran ran = runProgram(program, {QStringLiteral("--help")});
        QCOMPARE(ran.status, 0);
        QVERIFY(ran.errors.isEmpty());
        // The line break in front of each searched heading makes it match only at the start of a
        // line. The order asked for is Options, Environment, Exit status.
        const qsizetype environment = ran.output.indexOf(QStringLiteral("\nEnvironment:\n"));
        const qsizetype statuses = ran.output.indexOf(QStringLiteral("\nExit status:\n"));
        // indexOf() gives -1 for a missing heading: the first comparison rejects a missing
        // Environment, and the second then rejects a missing Exit status.
        QVERIFY2(environment > 0 && statuses > environment, qPrintable(ran.output));
        QVERIFY(ran.output.indexOf(QStringLiteral("\nOptions:\n")) < environment);
        // The search starts at the exit status heading, so a 64 elsewhere in the help cannot
        // satisfy it.
        QVERIFY2(ran.output.mid(statuses).contains(QStringLiteral("\n  64 ")), qPrintable(ran.output.mid(statuses)));
    }
};

QTEST_GUILESS_MAIN(TestCommandLines)
#include "tst_commandlines.moc"
