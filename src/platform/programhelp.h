#pragma once

#include "platform/exitstatus.h"

#include <QCommandLineParser>
#include <QList>
#include <QString>

#include <initializer_list>
#include <optional>
#include <utility>

namespace zks {

/// What a program's --help says beside its options. The manual pages are made from that same text (help2man), so
/// the two never disagree.
struct ProgramHelp
{
    QString description;
    QList<std::pair<QString, QString>> environment; ///< variable, what it changes
    QList<std::pair<int, QString>> exitStatuses;    ///< status, when the program ends with it
    int usageStatus = exitstatus::Usage;            ///< the status of a wrong command line
};

/// The environment variables the programs read, each described once for every --help that names it.
enum class HelpVariable {
    Root,          ///< ZKS_ROOT
    HostName,      ///< ZKS_HOSTNAME
    RightsUser,    ///< ZKS_SYSRIGHT_USER
    PrintPdf,      ///< ZKS_PRINT_PDF
    DatabaseLogin, ///< PGUSER, PGPASSWORD where etc/zks_db.ini names no login
    QtPlatform,    ///< QT_QPA_PLATFORM, offscreen when unset
    RuntimeFolder, ///< XDG_RUNTIME_DIR, TMPDIR
};

/// The rows of ProgramHelp::environment for these variables, in this order.
QList<std::pair<QString, QString>> environmentHelp(std::initializer_list<HelpVariable> variables);

/// The project's version, as --version prints it.
QString programVersion();

/// The --help text: usage, description, options, then the environment and the exit statuses, each in a section of
/// its own.
QString programHelpText(const QCommandLineParser& parser, const ProgramHelp& help);

/// Adds -h/--help and --version to the parser's options and parses the arguments. After --help or --version, printed
/// on standard output, the status to end with is 0; after an unknown option or a missing value, printed as one line
/// on standard error, it is help.usageStatus. nullopt: the arguments are parsed and the program goes on.
std::optional<int> parseProgramArguments(QCommandLineParser& parser, const QStringList& arguments,
                                         const ProgramHelp& help);

/// True for -h, --help and --version.
bool isHelpOrVersion(const QString& argument);

/// Handles a --help, -h or --version that comes as the only argument of a program whose arguments are no options;
/// the status to end with, or nullopt when the arguments are something else.
std::optional<int> answerHelpOrVersion(QCommandLineParser& parser, const QStringList& arguments,
                                       const ProgramHelp& help);

} // namespace zks
