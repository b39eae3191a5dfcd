/*
 * Reads a file whole into memory and sorts the outcome into read, missing or refused. The name is
 * opened first, and the kind and size are then checked on the open descriptor, so that the checks
 * and the reading concern the same file. Content is handed over only after a complete read; a
 * refusal carries a reason instead.
 */
#include "platform/regularfile.h"

#include "platform/ownedfile.h"

#include <QFile>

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

} // namespace

RegularFile RegularFile::read(const QString& path, qint64 maxBytes, Links links)
{
    RegularFile file;
    // Non-blocking, so that opening a FIFO returns at once instead of waiting for a writer; the
    // kind of file is then taken from the descriptor itself, not from the name, which may change.
    const int noFollow = links == Links::Refuse ? O_NOFOLLOW : 0;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | noFollow);
    if (fd < 0) {
        // Saved at once, because the lstat below may overwrite errno.
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR)
            return file;
        file.status = Status::Refused;
        struct stat st
        {
        };
        // ELOOP also comes from a loop of links among the parent folders, so lstat confirms that
        // the last name itself is a link before the reason says so.
        if (error == ELOOP && noFollow != 0 && ::lstat(QFile::encodeName(path).constData(), &st) == 0 &&
            S_ISLNK(st.st_mode))
            file.reason = QStringLiteral("refused %1: it is a symbolic link, not a regular file").arg(path);
        else
            file.reason = QStringLiteral("cannot open %1: %2").arg(path, systemError(error));
        return file;
    }
    struct stat st
    {
    };
    // Every branch from here on runs down to the single close, so a return added in between would
    // leak the descriptor.
    if (::fstat(fd, &st) != 0) {
        file.status = Status::Refused;
        file.reason = QStringLiteral("cannot read %1: %2").arg(path, systemError(errno));
    } else if (!S_ISREG(st.st_mode)) {
        file.status = Status::Refused;
        file.reason = QStringLiteral("refused %1: it is %2, not a regular file").arg(path, fileKindName(st.st_mode));
    } else if (st.st_size > maxBytes) {
        // The limit is inclusive: a file of exactly maxBytes is still read.
        file.status = Status::Refused;
        file.reason = QStringLiteral("refused %1: %2 bytes, more than the %3 that the suite reads of such a file")
                          .arg(path)
                          .arg(st.st_size)
                          .arg(maxBytes);
    } else {
        // Drops the file type and keeps the permission, set-ID and sticky bits: 0100644 becomes
        // 0644.
        file.mode = st.st_mode & 07777;
        QByteArray bytes;
        bytes.reserve(static_cast<qsizetype>(st.st_size));
        char buffer[65536];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                file.status = Status::Refused;
                file.reason = QStringLiteral("cannot read %1: %2").arg(path, systemError(errno));
                break;
            }
            if (n == 0)
                break;
            // The total is checked after each block, so at most one buffer beyond maxBytes is held
            // before the loop gives up.
            bytes.append(buffer, n);
            // The file grew while it was read.
            if (bytes.size() > maxBytes) {
                file.status = Status::Refused;
                file.reason = QStringLiteral("refused %1: more than the %2 bytes that the suite reads of such a file")
                                  .arg(path)
                                  .arg(maxBytes);
                break;
            }
        }
        // Each failure in the loop sets a reason, so an empty one means the end of the file was
        // reached.
        if (file.reason.isEmpty()) {
            file.status = Status::Read;
            file.byteOrderMark = bytes.startsWith(utf8ByteOrderMark());
            if (file.byteOrderMark)
                bytes.remove(0, utf8ByteOrderMark().size());
            file.bytes = std::move(bytes);
        }
    }
    ::close(fd);
    return file;
}

} // namespace zks
