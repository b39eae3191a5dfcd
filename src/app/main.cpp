// zks_11004: stock statistics of the sample repository.
#include "app/closerequest.h"
#include "app/zks_frmstat11004.h"
#include "platform/entryenvironment.h"
#include "platform/suiteroot.h"
#include "suite/suite.h"
#include "ui/qtuiservices.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("zks_11004"));

    const zks::EntryEnvironment environment = zks::EntryEnvironment::fromProcess();
    zks::Suite suite(zks::suite::rootPath(environment.root), environment);
    zks::QtUiServices ui(environment.printPdf);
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
