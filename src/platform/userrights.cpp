// Stand-in for the suite's user-rights service: the user is the account that runs the program
// ($ZKS_SYSRIGHT_USER names another account to check instead).
#include "platform/suitelibs.h"

#include <QByteArray>

#include <pwd.h>
#include <unistd.h>

qint32 zks_sysright_getuserinfo(qint32& userId, qint32& groupId)
{
    const QByteArray account = qgetenv("ZKS_SYSRIGHT_USER");
    const passwd* pw = account.isEmpty() ? ::getpwuid(::getuid()) : ::getpwnam(account.constData());
    if (!pw)
        return -1;
    userId = static_cast<qint32>(pw->pw_uid);
    groupId = static_cast<qint32>(pw->pw_gid);
    return 0;
}
