/*
 * Reads the program's variables into a struct and, where XDG_RUNTIME_DIR is unset or empty, points
 * it at a folder that only this user may enter.
 */
#include "platform/entryenvironment.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace zks {

EntryEnvironment EntryEnvironment::fromProcess()
{
    EntryEnvironment environment;
    environment.root = qEnvironmentVariable("ZKS_ROOT");
    environment.hostName = qEnvironmentVariable("ZKS_HOSTNAME");
    environment.rightsUser = qEnvironmentVariable("ZKS_SYSRIGHT_USER");
    environment.printPdf = qEnvironmentVariable("ZKS_PRINT_PDF");
    return environment;
}

namespace {

bool isOwnPrivateFolder(const QByteArray& path)
{
    struct stat st
    {
    };
    // lstat does not follow a link, so a link to a fitting folder is refused too.
    return ::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
           (st.st_mode & 0777) == 0700;
}

} // namespace

void EntryEnvironment::provideRuntimeFolder()
{
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        return;
    const QByteArray temporary = QFile::encodeName(QDir::tempPath());
    // mkdir may fail because an earlier start left the folder; the check below decides either way.
    QByteArray folder = temporary + "/zks-runtime-" + QByteArray::number(::getuid());
    ::mkdir(folder.constData(), 0700);
    if (!isOwnPrivateFolder(folder)) {
        // Someone else's, a link, or open to others: a new one of our own instead.
        folder = temporary + "/zks-runtime-XXXXXX";
        // mkdtemp writes the chosen name into folder; on failure the variable stays as it was.
        if (!::mkdtemp(folder.data()))
            return;
    }
    qputenv("XDG_RUNTIME_DIR", folder);
}

} // namespace zks
