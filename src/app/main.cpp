// zks_11004: stock statistics of the sample repository.
#include "app/closerequest.h"
#include "app/commandline.h"
#include "app/zks_frmstat11004.h"
#include "platform/entryenvironment.h"
#include "platform/exitstatus.h"
#include "platform/programhelp.h"
#include "platform/suiteroot.h"
#include "suite/suite.h"
#include "ui/qtuiservices.h"

#include <QApplication>
#include <QCommandLineParser>

namespace {

/// --help and --version; every other argument text is the window's command line.
std::optional<int> answerHelp()
{
    QCommandLineParser parser;
    parser.addPositionalArgument(
        QStringLiteral("PROCESS"),
        QStringLiteral("The process number of this start: a whole number that the suite's menu passes to each "
                       "program it starts (any number will do by hand; missing or no number: 0). The window "
                       "registers under it, so that a second start with the same number brings the running window "
                       "to the front instead of opening another, and keeps its last state as the view \"(last)\" "
                       "of that number. Optionally followed by the display names of the first-level and the "
                       "second-level field to open with: PROCESS,FIRST,SECOND (quoted when a name holds a blank)."),
        QStringLiteral("PROCESS[,FIRST,SECOND]"));
    zks::ProgramHelp help;
    help.description = QStringLiteral(
        "Counts the samples in stock of the suite's sample table by two fields: the values of the first-level field "
        "make the groups, the values of the second-level field are counted in every group. Shows the counts as a "
        "printable banded report or as a chart in twelve kinds, and adds the pair of fields to the suite's menu. A "
        "second start for the same process number brings the running window to the front.");
    using Variable = zks::HelpVariable;
    help.environment = zks::environmentHelp({Variable::Root, Variable::HostName, Variable::RightsUser,
                                             Variable::PrintPdf, Variable::DatabaseLogin, Variable::RuntimeFolder});
    using namespace zks::exitstatus;
    help.exitStatuses = {{Ok, QStringLiteral("The window was closed, or a running window was brought to the front.")},
                         {Failed, QStringLiteral("The environment cannot be initialised, or the user may not use the "
                                                 "program.")},
                         {Usage, QStringLiteral("An option the program does not know.")}};
    return zks::answerHelpOrVersion(parser, QCoreApplication::arguments(), help);
}

} // namespace

int main(int argc, char** argv)
{
    zks::EntryEnvironment::provideRuntimeFolder();
    // Answered without a display: a terminal without one must still show the help.
    if (argc == 2 && zks::isHelpOrVersion(QString::fromLocal8Bit(argv[1]))) {
        QCoreApplication helpApp(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("zks_11004"));
        return answerHelp().value_or(0);
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("zks_11004"));
    // Qt has taken its own options (-style, -platform, ...) out of the arguments by now.
    if (const QStringList arguments = QApplication::arguments();
        arguments.size() > 1 && zks::isOptionArgument(arguments.at(1)))
        return zks::exitstatus::fail(zks::exitstatus::Usage,
                                     QStringLiteral("unknown option %1 (see --help)").arg(arguments.at(1)));

    const zks::EntryEnvironment environment = zks::EntryEnvironment::fromProcess();
    zks::Suite suite(zks::suite::rootPath(environment.root), environment);
    zks::QtUiServices ui(environment.printPdf);
    ui.colorDialog.setLanguage(&suite.libs());
    ui.fileDialog.setLanguage(&suite.libs());
    zks::zks_frmstat11004 window(suite, ui.services());
    // Taken before the start registers the window: a SIGTERM from then on is a close, delivered once
    // the event loop runs, never the default end of the process.
    const zks::CloseRequest terminate([&window] { window.close(); });
    // The argument text as one piece: a field name may hold a blank that the shell split off.
    window.Form_Load(QApplication::arguments().mid(1).join(QLatin1Char(' ')));
    if (window.hasEnded())
        return window.exitCode();
    ui.messageBox.setParent(&window);
    window.show();
    return app.exec();
}
