#pragma once

#include "catalogue/fieldcatalogue.h"
#include "headlessrun.h"
#include "suite/suite.h"

#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>

namespace zks::test {

class TestRoot;

/// This process as one workstation on a suite root: a suite context of its own, started and shut down by
/// the program's own start-up and shutdown.
class Workstation final
{
public:
    explicit Workstation(const QString& hostName);
    ~Workstation();
    Q_DISABLE_COPY_MOVE(Workstation)

    /// Starts on the root; false (with error()) when Env or the catalogue fail.
    bool start(const TestRoot& root);
    /// Starts on the root at a path.
    bool start(const QString& rootPath);
    QString error() const { return m_error; }
    /// The context of the root started on (start() makes it).
    const FieldCatalogue& catalogue() { return m_suite->catalogue(); }
    Suite& suite() { return *m_suite; }
    /// One report run of the pair, read back and compared.
    headless::RunOutcome run(const QString& first, const QString& second, const headless::RunHooks& hooks = {});
    /// This host's rows of temp_11004 (on the suite connection).
    QList<headless::ResultRow> rows(const QString& host);
    /// The language text of a message of the statistics window ("WriteDBError" ...), as a run shows it.
    QString message(const char* key);

private:
    QString m_hostName;
    std::unique_ptr<Suite> m_suite;
    QString m_error;
    bool m_started = false;
};

/// A zks_headless process on a root, for a host.
struct HeadlessProcess
{
    int exitCode = -1;
    bool finished = false;
    QString out;
    QString err;
    /// The --digest lines, each as its key=value fields; "message" and "mismatch" may repeat, joined by "\n".
    QList<QMap<QString, QString>> runs;
};

/// The path of a program built next to zks_headless.
QString builtProgram(const QString& name);
/// Starts zks_headless (the caller waits); prefix goes before it, as for a program that changes the user.
std::unique_ptr<QProcess> startHeadless(const QString& root, const QString& host, const QStringList& arguments,
                                        const QStringList& prefix = {});
/// Waits for a started process and parses what it printed.
HeadlessProcess finishHeadless(QProcess& process, int timeoutMs = 60000);
/// Runs zks_headless to its end.
HeadlessProcess runHeadless(const QString& root, const QString& host, const QStringList& arguments,
                            const QStringList& prefix = {});

} // namespace zks::test
