// Stand-in for the suite's credential service.
#include "platform/codepage.h"
#include "platform/processlog.h"
#include "platform/profilefile.h"
#include "platform/suitelibs.h"
#include "platform/suiteroot.h"

#include <QFileInfo>

#include <sys/stat.h>

namespace {

// Reads one key of the credentials file, refusing a file that others than its owner can read.
qint32 readCredential(const QString& key, char* buffer, qint32 size)
{
    using namespace zks;
    codepage::copyToBuffer(QString(), buffer, size);
    const QString path = suite::localPath(QStringLiteral("\\etc\\zks_db.ini"));
    struct stat st
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
        processLog().write(1, QStringLiteral("zks_db-getcredential"), QStringLiteral("cannot read ") + path);
        return -1;
    }
    if ((st.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        processLog().write(1, QStringLiteral("zks_db-getcredential"),
                           QStringLiteral("refused: ") + path +
                               QStringLiteral(" is open to group or others (mode must be 0600)"));
        return CredentialsRefused;
    }
    const QString value = profile::readString(QStringLiteral("DATABASE"), key, QString(), path, size);
    codepage::copyToBuffer(value, buffer, size);
    return 0;
}

} // namespace

qint32 zks_db_getuserA(char* buffer, qint32 size)
{
    return readCredential(QStringLiteral("User"), buffer, size);
}

qint32 zks_db_getpwdA(char* buffer, qint32 size)
{
    const qint32 status = readCredential(QStringLiteral("Password"), buffer, size);
    // Whoever asks for the password, it never reaches the suite log.
    if (status == 0 && buffer && size > 0)
        zks::processLog().addSecret(zks::codepage::fromBuffer(buffer, size).trimmed());
    return status;
}
