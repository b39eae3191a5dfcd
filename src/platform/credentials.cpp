// Stand-in for the suite's credential service.
#include "platform/codepage.h"
#include "platform/profilefile.h"
#include "platform/regularfile.h"
#include "platform/settingkeys.h"
#include "platform/suitelibs.h"

#include <sys/stat.h>

namespace {

const QString Source = QStringLiteral("zks_db-getcredential");

// Reads one key of the credentials file, refusing a file that others than its owner can read and
// a file that is not a regular file. A password is refused where the caller's buffer cannot hold
// it whole; a user name is cut to the buffer, as the suite's callers expect.
qint32 readCredential(zks::SuiteLibs& libs, const zks::settings::TextKey& credential, char* buffer, qint32 size,
                      bool whole)
{
    using namespace zks;
    const CodePage& codePage = libs.codePage();
    codePage.copyToBuffer(QString(), buffer, size);
    const QString key = credential.keyName();
    const QString path = libs.localPath(QString::fromLatin1(settings::CredentialsFile));
    const RegularFile file = RegularFile::read(path);
    if (file.status == RegularFile::Status::Missing) {
        libs.log().write(1, Source, QStringLiteral("cannot read ") + path);
        return -1;
    }
    if (file.status == RegularFile::Status::Refused) {
        libs.log().write(1, Source, file.reason);
        return CredentialsNotAFile;
    }
    if ((file.mode & (S_IRWXG | S_IRWXO)) != 0) {
        libs.log().write(1, Source,
                         QStringLiteral("refused: ") + path +
                             QStringLiteral(" is open to group or others (mode must be 0600)"));
        return CredentialsRefused;
    }
    // Read with room to spare, so that a value too long for the buffer is seen, not cut.
    const profile::Snapshot stored = profile::Snapshot::fromBytes(libs, file.bytes);
    settings::TextKey readKey = credential;
    readKey.bufferSize = whole ? 4 * profile::BufferSize : size;
    const QString value = settings::read(stored, readKey);
    if (whole && codePage.encode(value).size() > size - 1) {
        libs.log().write(1, Source,
                         QStringLiteral("refused: the %1 in %2 is longer than the %3 bytes the suite can pass on")
                             .arg(key, path)
                             .arg(size - 1));
        return CredentialsTooLong;
    }
    // The suite trims the texts it passes on: blanks at the ends would be lost on the way.
    if (whole && (value.startsWith(QLatin1Char(' ')) || value.endsWith(QLatin1Char(' ')))) {
        libs.log().write(1, Source,
                         QStringLiteral("refused: the %1 in %2 begins or ends with a blank, which the suite "
                                        "cannot pass on")
                             .arg(key, path));
        return CredentialsBlankEnds;
    }
    codePage.copyToBuffer(value, buffer, size);
    return 0;
}

} // namespace

qint32 zks_db_getuserA(zks::SuiteLibs& libs, char* buffer, qint32 size)
{
    return readCredential(libs, zks::settings::User, buffer, size, false);
}

qint32 zks_db_getpwdA(zks::SuiteLibs& libs, char* buffer, qint32 size)
{
    const qint32 status = readCredential(libs, zks::settings::Password, buffer, size, true);
    // Whoever asks for the password, it never reaches the suite log.
    if (status == 0 && buffer && size > 0)
        libs.log().addSecret(libs.codePage().fromBuffer(buffer, size).trimmed());
    return status;
}
