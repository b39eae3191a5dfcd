#include "web/webusers.h"

#include "platform/ownedfile.h"
#include "platform/profilefile.h"
#include "platform/regularfile.h"
#include "platform/suitelibs.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zks::web {

namespace {

const QString Section = QStringLiteral("USERS");
// A hash string of crypto_pwhash_str is at most crypto_pwhash_STRBYTES - 1 bytes of ASCII.
constexpr int HashBuffer = crypto_pwhash_STRBYTES;

bool sodiumReady()
{
    static const bool ready = sodium_init() >= 0;
    return ready;
}

QByteArray hashOf(const QString& password)
{
    QByteArray utf8 = password.toUtf8();
    QByteArray out(crypto_pwhash_STRBYTES, '\0');
    const int rc = crypto_pwhash_str(out.data(), utf8.constData(), static_cast<unsigned long long>(utf8.size()),
                                     crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE);
    sodium_memzero(utf8.data(), static_cast<size_t>(utf8.size()));
    if (rc != 0)
        return {};
    out.truncate(static_cast<qsizetype>(qstrlen(out.constData())));
    return out;
}

// A hash of a password nobody has, verified against for an unknown name so that its answer takes as long.
const QByteArray& decoyHash()
{
    static const QByteArray decoy = hashOf(QStringLiteral("no such user, no such password"));
    return decoy;
}

} // namespace

WebUsers::WebUsers(SuiteLibs& libs) : m_libs(libs), m_file(libs.localPath(QStringLiteral("\\etc\\zks_web_users.ini")))
{
}

QString WebUsers::nameProblem(const QString& name)
{
    if (name.isEmpty() || name.size() > 64)
        return QStringLiteral("a user name has 1 to 64 characters");
    if (name.trimmed() != name)
        return QStringLiteral("a user name has no blanks at its ends");
    for (const QChar c : name)
        if (c.category() == QChar::Other_Control || QStringLiteral("=[];#").contains(c))
            return QStringLiteral("a user name has no control characters and none of = [ ] ; #");
    return {};
}

QString WebUsers::passwordProblem(const QString& password)
{
    if (password.size() < 8)
        return QStringLiteral("a password has at least 8 characters");
    return {};
}

Result<void> WebUsers::add(const QString& name, const QString& password)
{
    if (const QString problem = nameProblem(name); !problem.isEmpty())
        return fail(name, problem);
    if (const QString problem = passwordProblem(password); !problem.isEmpty())
        return fail(name, problem);
    if (!sodiumReady())
        return fail(m_file, QStringLiteral("the password library cannot be started"));
    // Made here with mode 0600 when missing: a replace through the settings layer keeps the mode it finds.
    // Never through a link, nor over a FIFO or a device (ownedfile.h).
    const Result<int> made = openOwnedFile(m_file, O_WRONLY | O_CREAT, 0600);
    if (!made)
        return made.failure();
    ::close(*made);
    if (const Result<void> ok = usable(); !ok)
        return ok;
    const QByteArray hash = hashOf(password);
    if (hash.isEmpty())
        return fail(name, QStringLiteral("the password could not be hashed (out of memory?)"));
    if (!profile::writeString(m_libs, Section, name, QString::fromLatin1(hash), m_file))
        return fail(m_file, QStringLiteral("cannot be written"));
    return {};
}

Result<void> WebUsers::remove(const QString& name)
{
    if (const Result<void> ok = usable(); !ok)
        return ok;
    if (storedHash(name).isEmpty())
        return fail(name, QStringLiteral("no such user"));
    if (!profile::writeString(m_libs, Section, name, QString(), m_file))
        return fail(m_file, QStringLiteral("cannot be written"));
    return {};
}

Result<void> WebUsers::usable() const
{
    const RegularFile file = RegularFile::read(m_file);
    if (file.status == RegularFile::Status::Missing)
        return fail(m_file, QStringLiteral("missing: add a user with zks_serve --add-user NAME"));
    if (!file.isRead())
        return fail(m_file, file.reason);
    if ((file.mode & (S_IRWXG | S_IRWXO)) != 0)
        return fail(m_file, QStringLiteral("is open to group or others (mode must be 0600)"));
    return {};
}

QString WebUsers::storedHash(const QString& name) const
{
    if (!nameProblem(name).isEmpty() || !usable())
        return {};
    return profile::Snapshot(m_libs, m_file).readString(Section, name, QString(), HashBuffer);
}

bool WebUsers::verify(const QString& name, const QString& password) const
{
    if (!sodiumReady())
        return false;
    const QString stored = storedHash(name);
    const QByteArray hash = stored.isEmpty() ? decoyHash() : stored.toLatin1();
    QByteArray utf8 = password.toUtf8();
    const bool match =
        crypto_pwhash_str_verify(hash.constData(), utf8.constData(), static_cast<unsigned long long>(utf8.size())) == 0;
    sodium_memzero(utf8.data(), static_cast<size_t>(utf8.size()));
    return match && !stored.isEmpty();
}

} // namespace zks::web
