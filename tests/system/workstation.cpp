/*
 * Lets a test act as a suite host, either inside this process or through a separate zks_headless
 * process. A Workstation builds its own Suite in start(), and run(), rows() and message() work on
 * that suite, so start() has to come first. On the process side startHeadless() hands root and
 * host over in the environment, and finishHeadless() waits, collects both output streams and turns
 * the digest lines into field maps.
 */
#include "workstation.h"

#include "batch/batchstartup.h"
#include "lang/langmessages.h"
#include "platform/suitelibs.h"
#include "services/apifunction.h"
#include "services/env.h"
#include "testroot.h"

#include <QFile>
#include <QProcessEnvironment>

#include <algorithm>

namespace zks::test {

Workstation::Workstation(const QString& hostName) : m_hostName(hostName) {}

Workstation::~Workstation()
{
    // Follows m_started, not what start() returned: a start that failed after Env was initialised
    // still has to be shut down.
    if (m_started)
        batch::shutDown(*m_suite);
}

bool Workstation::start(const TestRoot& root)
{
    return start(root.path());
}

bool Workstation::start(const QString& rootPath)
{
    m_suite = std::make_unique<Suite>(rootPath);
    // Set before startUp(), so that the start-up already runs under this host name.
    m_suite->libs().environment().hostName = m_hostName;
    const Result<void> started = batch::startUp(*m_suite, -1);
    // Read apart from the result, because start-up can fail with Env already initialised. The
    // error text and the destructor both depend on this.
    m_started = m_suite->env().isInitialised();
    if (!started)
        m_error = m_started ? started.failure().text() : started.failure().why;
    return started.ok();
}

headless::RunOutcome Workstation::run(const QString& first, const QString& second, const headless::RunHooks& hooks)
{
    return headless::runStatistics(*m_suite, first, second, hooks);
}

QList<headless::ResultRow> Workstation::rows(const QString& host)
{
    return headless::storedRows(m_suite->env().Conn(), host);
}

QString Workstation::message(const char* key)
{
    return GetLangMsg2(m_suite->libs(), QStringLiteral("zks_11004.zks_frmstat11004.") + QLatin1String(key), QString());
}

QString builtProgram(const QString& name)
{
    return qEnvironmentVariable("ZKS_BIN_DIR") + QLatin1Char('/') + name;
}

std::unique_ptr<QProcess> startHeadless(const QString& root, const QString& host, const QStringList& arguments,
                                        const QStringList& prefix)
{
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ZKS_ROOT"), root);
    environment.insert(QStringLiteral("ZKS_HOSTNAME"), host);
    process->setProcessEnvironment(environment);
    // With prefix {a, b} the program started is a, with b, zks_headless and the arguments behind
    // it; without a prefix it is zks_headless itself.
    const QStringList command = prefix + QStringList{builtProgram(QStringLiteral("zks_headless"))} + arguments;
    process->start(command.first(), command.mid(1));
    return process;
}

HeadlessProcess finishHeadless(QProcess& process, int timeoutMs)
{
    HeadlessProcess result;
    result.finished = process.waitForFinished(timeoutMs);
    if (!result.finished) {
        process.kill();
        // The second wait lets the killed process end, so that its remaining output can be read
        // below.
        process.waitForFinished();
    }
    // An exit code means something after a normal exit alone; a crash or the kill above gives -1.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    result.err = QString::fromLocal8Bit(process.readAllStandardError());
    if (process.error() == QProcess::FailedToStart)
        result.err += process.program() + QStringLiteral(": ") + process.errorString();
    for (const QString& text : {result.out, result.err}) {
        for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            if (!line.startsWith(QStringLiteral("run=")))
                continue;
            QMap<QString, QString> fields;
            for (const QString& field : line.split(QLatin1Char('\t'))) {
                const qsizetype eq = field.indexOf(QLatin1Char('='));
                const QString key = field.left(eq);
                const QString value = field.mid(eq + 1);
                // A repeated key gathers its values: message=a and message=b become "a\nb".
                fields[key] = fields.contains(key) ? fields[key] + QLatin1Char('\n') + value : value;
            }
            result.runs << fields;
        }
    }
    // Failed runs go to standard error: put the runs back in their order.
    std::stable_sort(result.runs.begin(), result.runs.end(), [](const auto& a, const auto& b) {
        return a.value(QStringLiteral("run")).toInt() < b.value(QStringLiteral("run")).toInt();
    });
    return result;
}

HeadlessProcess runHeadless(const QString& root, const QString& host, const QStringList& arguments,
                            const QStringList& prefix)
{
    const std::unique_ptr<QProcess> process = startHeadless(root, host, arguments, prefix);
    return finishHeadless(*process);
}

} // namespace zks::test
