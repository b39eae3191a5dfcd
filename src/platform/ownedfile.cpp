#include "platform/ownedfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zks {
namespace {

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

Failure refused(const QString& path, unsigned mode)
{
    return fail(path, QStringLiteral("refused: it is %1, not a regular file").arg(fileKindName(mode)));
}

/// What lstat says of the name: nullopt when there is nothing of that name, or the failure to look.
Result<std::optional<struct stat>> lookAt(const QString& path)
{
    struct stat st
    {
    };
    if (::lstat(QFile::encodeName(path).constData(), &st) == 0)
        return std::optional<struct stat>(st);
    if (errno == ENOENT)
        return std::optional<struct stat>();
    return fail(path, systemError(errno));
}

/// Missing or regular: the kind of what is there, or the refusal.
Result<std::optional<struct stat>> ownedKind(const QString& path)
{
    Result<std::optional<struct stat>> found = lookAt(path);
    if (found && *found && !S_ISREG((*found)->st_mode))
        return refused(path, (*found)->st_mode);
    return found;
}

bool writeAll(int fd, QByteArrayView bytes)
{
    const char* data = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        data += n;
        left -= n;
    }
    return true;
}

const QLatin1String TemporaryInfix(".zkstmp.");

} // namespace

QString fileKindName(unsigned mode)
{
    if (S_ISLNK(mode))
        return QStringLiteral("a symbolic link");
    if (S_ISFIFO(mode))
        return QStringLiteral("a FIFO");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("a device");
    if (S_ISDIR(mode))
        return QStringLiteral("a directory");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    if (S_ISREG(mode))
        return QStringLiteral("a regular file");
    return QStringLiteral("a special file");
}

Result<void> checkOwnedFile(const QString& path)
{
    if (const Result<std::optional<struct stat>> kind = ownedKind(path); !kind)
        return kind.failure();
    return {};
}

Result<void> makeOwnedFolder(const QString& path)
{
    // Made, or found: a folder made by another program between the look and the mkdir is looked at again.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const Result<std::optional<struct stat>> found = lookAt(path);
        if (!found)
            return found.failure();
        if (*found)
            return S_ISDIR((*found)->st_mode)
                       ? Result<void>()
                       : fail(path,
                              QStringLiteral("refused: it is %1, not a folder").arg(fileKindName((*found)->st_mode)));
        if (::mkdir(QFile::encodeName(path).constData(), 0777) == 0)
            return {};
        if (errno != EEXIST)
            return fail(path, systemError(errno));
    }
    return fail(path, QStringLiteral("it keeps changing"));
}

Result<int> openOwnedFile(const QString& path, int flags, unsigned mode)
{
    // Looked at before the open: opening a device can do something by itself (a tape rewinds).
    if (const Result<void> checked = checkOwnedFile(path); !checked)
        return checked.failure();
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC,
                          static_cast<mode_t>(mode));
    if (fd < 0) {
        const int error = errno;
        // What appeared there since the look, a link above all (ELOOP), is named as it is.
        if (const Result<std::optional<struct stat>> kind = ownedKind(path); !kind)
            return kind.failure();
        return fail(path, systemError(error));
    }
    struct stat st
    {
    };
    if (::fstat(fd, &st) != 0) {
        const int error = errno;
        ::close(fd);
        return fail(path, systemError(error));
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return refused(path, st.st_mode);
    }
    return fd;
}

void removeLeftTemporaries(const QString& path)
{
    const QFileInfo info(path);
    QDir dir = info.absoluteDir();
    const QStringList stale =
        dir.entryList({info.fileName() + TemporaryInfix + QLatin1Char('*')}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : stale)
        dir.remove(name);
}

// The new file has no name until it is complete (O_TMPFILE), where the file system allows, so that a writer killed
// on the way leaves nothing behind; elsewhere it is made under a fresh name that no link can stand on (O_EXCL).
Result<void> replaceOwnedFile(const QString& path, QByteArrayView bytes, std::optional<unsigned> mode)
{
    const Result<std::optional<struct stat>> old = ownedKind(path);
    if (!old)
        return old.failure();
    if (!mode && *old)
        mode = (*old)->st_mode & 07777;
    const QFileInfo info(path);
    const QByteArray dir = QFile::encodeName(info.absolutePath());
    const QString temporary = path + TemporaryInfix + QString::number(QRandomGenerator::global()->generate64(), 36);
    const QByteArray temporaryName = QFile::encodeName(temporary);
    const mode_t createMode = mode ? static_cast<mode_t>(*mode) : 0666;

    bool named = false;
    int fd = ::open(dir.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, createMode);
    if (fd < 0) {
        fd = ::open(temporaryName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, createMode);
        named = true;
    }
    if (fd < 0)
        return fail(path, systemError(errno));
    int error = 0;
    // The umask applies at creation: the permissions asked for, or the old file's, are set here.
    if ((mode && ::fchmod(fd, static_cast<mode_t>(*mode)) != 0) || !writeAll(fd, bytes) || ::fdatasync(fd) != 0)
        error = errno;
    if (error == 0 && !named) {
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
        if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, temporaryName.constData(), AT_SYMLINK_FOLLOW) == 0)
            named = true;
        else
            error = errno;
    }
    ::close(fd);
    if (error != 0) {
        if (named)
            ::unlink(temporaryName.constData());
        return fail(path, systemError(error));
    }
    // A rename replaces whatever has the name: a link or a FIFO put there since the first look is refused here.
    if (const Result<std::optional<struct stat>> now = ownedKind(path); !now) {
        ::unlink(temporaryName.constData());
        return now.failure();
    }
    if (::rename(temporaryName.constData(), QFile::encodeName(path).constData()) != 0) {
        error = errno;
        ::unlink(temporaryName.constData());
        return fail(path, systemError(error));
    }
    return {};
}

Result<void> appendToOwnedFile(const QString& path, QByteArrayView bytes)
{
    const Result<int> fd = openOwnedFile(path, O_WRONLY | O_APPEND | O_CREAT);
    if (!fd)
        return fd.failure();
    const bool written = writeAll(*fd, bytes);
    const int error = errno;
    ::close(*fd);
    if (!written)
        return fail(path, systemError(error));
    return {};
}

} // namespace zks
