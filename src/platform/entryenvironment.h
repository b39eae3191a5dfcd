#pragma once

#include <QString>

namespace zks {

/// What the process's environment tells the program. Only the entry points read it (fromProcess()); they
/// hand the values down through the suite context and the services they make, so that no layer reads an
/// environment variable of its own and a test sets the values without touching the process.
struct EntryEnvironment
{
    /// $ZKS_ROOT: the suite root; empty: the parent of the folder that holds the executable (suite::rootPath()).
    QString root;
    /// $ZKS_HOSTNAME: this computer's name, the key of its rows in the shared result table; empty: the machine's.
    QString hostName;
    /// $ZKS_SYSRIGHT_USER: the account the user-rights service checks; empty: the account that runs the program.
    QString rightsUser;
    /// $ZKS_PRINT_PDF: a PDF file the real printer writes instead of printing; empty: the default printer.
    QString printPdf;

    /// The variables of this process.
    static EntryEnvironment fromProcess();

    /// Qt wants $XDG_RUNTIME_DIR, a folder only this user may enter, and warns at every start without one (cron,
    /// su, a container), which a batch tool's caller would read as its own output. Without one the process gets a
    /// private folder: $TMPDIR/zks-runtime-UID when it is this user's own folder (no link, mode 0700), else a new
    /// one. Call first thing in main(), before the application object.
    static void provideRuntimeFolder();
};

} // namespace zks
