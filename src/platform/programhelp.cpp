/*
 * Turns a command line into either an exit status or leave to go on, and builds the help and
 * version texts on the way. The caller fills a ProgramHelp, adds its own options to the parser and
 * calls parseProgramArguments; answerHelpOrVersion sends a lone help or version request down the
 * same path. Nothing here ends the process, so the caller has to act on the status returned.
 */
#include "platform/programhelp.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>

namespace zks {
namespace {

void print(FILE* stream, const QString& text)
{
    // The temporary byte array lives until fputs returns. Flushing at once puts the text out
    // before whatever the caller does next.
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

/// Lines "  NAME  text" with the texts in one column, as the options are shown.
QString section(const QString& title, const QList<std::pair<QString, QString>>& rows)
{
    if (rows.isEmpty())
        return {};
    // The longest name sets the column: with ZKS_ROOT (8 characters) and ZKS_HOSTNAME (12), both
    // are padded to 14, and after the two-space indent each text starts at column 17.
    qsizetype width = 0;
    for (const auto& row : rows)
        width = qMax(width, row.first.size());
    QString text = QLatin1Char('\n') + title + QStringLiteral(":\n");
    for (const auto& [name, meaning] : rows)
        text += QStringLiteral("  ") + name.leftJustified(width + 2) + meaning + QLatin1Char('\n');
    return text;
}

QString programName()
{
    const QString name = QCoreApplication::applicationName();
    return name.isEmpty() ? QFileInfo(QCoreApplication::applicationFilePath()).fileName() : name;
}

const QCommandLineOption& helpOption()
{
    // One object serves both registration and the later isSet query, so the names cannot drift
    // apart.
    static const QCommandLineOption option({QStringLiteral("h"), QStringLiteral("help")},
                                           QStringLiteral("Show this help and end."));
    return option;
}

const QCommandLineOption& versionOption()
{
    static const QCommandLineOption option(QStringLiteral("version"), QStringLiteral("Show the version and end."));
    return option;
}

std::optional<int> answer(const QCommandLineParser& parser, const ProgramHelp& help)
{
    // Help is tested first: --version together with --help prints only the help.
    if (parser.isSet(helpOption())) {
        print(stdout, programHelpText(parser, help));
        return 0;
    }
    if (parser.isSet(versionOption())) {
        print(stdout, programName() + QLatin1Char(' ') + programVersion() + QLatin1Char('\n'));
        return 0;
    }
    return std::nullopt;
}

} // namespace

QList<std::pair<QString, QString>> environmentHelp(std::initializer_list<HelpVariable> variables)
{
    QList<std::pair<QString, QString>> rows;
    // A variable given twice gets two rows. Without a default label, a compiler can warn when a
    // new enumerator has no row.
    for (const HelpVariable variable : variables)
        switch (variable) {
        case HelpVariable::Root:
            rows.append({QStringLiteral("ZKS_ROOT"),
                         QStringLiteral("The suite root (default: the parent of the program's folder).")});
            break;
        case HelpVariable::HostName:
            rows.append({QStringLiteral("ZKS_HOSTNAME"),
                         QStringLiteral("This computer's name in temp_11004 (default: the host name).")});
            break;
        case HelpVariable::RightsUser:
            rows.append({QStringLiteral("ZKS_SYSRIGHT_USER"),
                         QStringLiteral("The account the user check looks up (default: the one running the "
                                        "program).")});
            break;
        case HelpVariable::PrintPdf:
            rows.append({QStringLiteral("ZKS_PRINT_PDF"),
                         QStringLiteral("Print into this PDF file instead of the default printer.")});
            break;
        case HelpVariable::DatabaseLogin:
            rows.append({QStringLiteral("PGUSER, PGPASSWORD"),
                         QStringLiteral("The PostgreSQL login when etc/zks_db.ini names none.")});
            break;
        case HelpVariable::QtPlatform:
            rows.append({QStringLiteral("QT_QPA_PLATFORM"),
                         QStringLiteral("Qt's platform plugin (default: offscreen, which needs no display).")});
            break;
        case HelpVariable::RuntimeFolder:
            rows.append({QStringLiteral("XDG_RUNTIME_DIR, TMPDIR"),
                         QStringLiteral("Qt's runtime folder; unset: a private one, $TMPDIR/zks-runtime-UID.")});
            break;
        }
    return rows;
}

QString programVersion()
{
    return QStringLiteral(ZKS_VERSION);
}

QString programHelpText(const QCommandLineParser& parser, const ProgramHelp& help)
{
    QString text = parser.helpText();
    // Qt names the program as it was called; the help names it as it is installed.
    const QString called = QStringLiteral("Usage: ") + QCoreApplication::arguments().value(0);
    // Started as ./bin/demo with the application name demo, "Usage: ./bin/demo" becomes "Usage:
    // demo". A text that begins otherwise, such as a translated one, stays as it is.
    if (text.startsWith(called))
        text.replace(0, called.size(), QStringLiteral("Usage: ") + programName());
    QList<std::pair<QString, QString>> statuses;
    for (const auto& [status, meaning] : help.exitStatuses)
        statuses.append({QString::number(status), meaning});
    return text + section(QStringLiteral("Environment"), help.environment) +
           section(QStringLiteral("Exit status"), statuses);
}

std::optional<int> parseProgramArguments(QCommandLineParser& parser, const QStringList& arguments,
                                         const ProgramHelp& help)
{
    parser.setApplicationDescription(help.description);
    parser.addOption(helpOption());
    parser.addOption(versionOption());
    // Options must be registered by now, or they count as unknown. parse() leaves the error to us,
    // where process() would end the program. An error wins over help: --help beside an unknown
    // option returns usageStatus.
    if (!parser.parse(arguments)) {
        print(stderr, programName() + QStringLiteral(": ") + parser.errorText() + QStringLiteral(" (see --help)\n"));
        return help.usageStatus;
    }
    return answer(parser, help);
}

bool isHelpOrVersion(const QString& argument)
{
    return argument == u"-h" || argument == u"--help" || argument == u"--version";
}

std::optional<int> answerHelpOrVersion(QCommandLineParser& parser, const QStringList& arguments,
                                       const ProgramHelp& help)
{
    // Size 2 means the program name and one argument. Anything else returns before the parser is
    // touched, so in "demo --help file" both words stay plain arguments.
    if (arguments.size() != 2 || !isHelpOrVersion(arguments.at(1)))
        return std::nullopt;
    return parseProgramArguments(parser, arguments, help);
}

} // namespace zks
