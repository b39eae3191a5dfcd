// zks_11004: stock statistics of the sample repository.
#include "app/closerequest.h"
#include "app/zks_frmstat11004.h"
#include "suite/suite.h"
#include "ui/qtuiservices.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("zks_11004"));

    zks::Suite suite;
    zks::QtUiServices ui;
    zks::zks_frmstat11004 window(suite, ui.services());
    // A signal to end that comes during the start-up (the window is registered by then) closes the
    // window once it stands, so that the shutdown runs then as it does for the user's close.
    bool started = false;
    bool closeAsked = false;
    const zks::CloseRequest terminate([&] {
        if (started)
            window.close();
        else
            closeAsked = true;
    });
    // The argument text as one piece: a field name may hold a blank that the shell split off.
    window.Form_Load(QApplication::arguments().mid(1).join(QLatin1Char(' ')));
    if (window.hasEnded())
        return window.exitCode();
    ui.messageBox.setParent(&window);
    started = true;
    window.show();
    if (closeAsked)
        QTimer::singleShot(0, &window, [&window] { window.close(); });
    return app.exec();
}
