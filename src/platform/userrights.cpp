// Stand-in for the suite's user-rights service: the user is the account that runs the program
// (the entry point's environment, $ZKS_SYSRIGHT_USER, names another account to check instead).
#include "platform/suitelibs.h"

#include <QByteArray>

#include <pwd.h>
#include <unistd.h>

qint32 zks_sysright_getuserinfo(const zks::SuiteLibs& libs, qint32& userId, qint32& groupId)
{
    const QByteArray account = libs.environment().rightsUser.toLocal8Bit();
    const passwd* pw = account.isEmpty() ? ::getpwuid(::getuid()) : ::getpwnam(account.constData());
    if (!pw)
        return -1;
    userId = static_cast<qint32>(pw->pw_uid);
    groupId = static_cast<qint32>(pw->pw_gid);
    return 0;
}
