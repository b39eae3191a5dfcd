#include "exports/wholefile.h"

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

QString reason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

/// A link is followed, so that the file it names is replaced and the link stays.
QByteArray targetOf(const QString& path)
{
    const QFileInfo info(path);
    if (info.isSymLink() && info.exists())
        return QFile::encodeName(info.canonicalFilePath());
    return QFile::encodeName(path);
}

QByteArray folderOf(const QByteArray& file)
{
    const qsizetype slash = file.lastIndexOf('/');
    return slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : file.left(slash);
}

/// The rename is only lasting once the folder's entry is on disk too; a file system that cannot sync a folder
/// has still renamed the file, so its refusal is no failure of the write.
void syncFolder(const QByteArray& folder)
{
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

WholeFile::WholeFile(const QString& path) : m_path(path), m_target(targetOf(path)) {}

WholeFile::~WholeFile()
{
    if (!m_committed)
        discard();
}

Result<void> WholeFile::create()
{
    if (!m_temporary.isEmpty())
        return fail(m_path, QStringLiteral("the file is already being written"));
    const QByteArray folder = folderOf(m_target);
    // The temporary name stays within a file name's 255 bytes however long the target's is.
    const QByteArray name = m_target.mid(m_target.lastIndexOf('/') + 1).left(200);
    struct stat old = {};
    const bool exists = ::stat(m_target.constData(), &old) == 0;
    if (exists && S_ISDIR(old.st_mode))
        return failure(EISDIR);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray candidate = folder + '/' + '.' + name + '.' +
                                     QByteArray::number(QRandomGenerator::global()->generate64(), 36) + ".part";
        // The mode new files get (0666 less the umask), or the old file's, which the new one replaces.
        const int fd = ::open(candidate.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0)
            return failure(errno);
        m_temporary = candidate;
        m_fd = fd;
        if (exists && ::fchmod(fd, old.st_mode & 07777) != 0) {
            const int error = errno;
            discard();
            return failure(error);
        }
        return {};
    }
    return failure(EEXIST);
}

Result<void> WholeFile::open()
{
    return create();
}

Result<QString> WholeFile::openForLibrary()
{
    if (Result<void> made = create(); !made)
        return made.failure();
    m_byLibrary = true;
    ::close(m_fd);
    m_fd = -1;
    return QFile::decodeName(m_temporary);
}

Result<void> WholeFile::write(QByteArrayView bytes)
{
    if (m_writeError != 0)
        return failure(m_writeError);
    if (m_fd < 0)
        return fail(m_path, QStringLiteral("the file is not open for writing"));
    const char* at = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(m_fd, at, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            m_writeError = n < 0 ? errno : ENOSPC;
            return failure(m_writeError);
        }
        at += n;
        left -= n;
    }
    return {};
}

Result<void> WholeFile::commit()
{
    if (m_writeError != 0) {
        discard();
        return failure(m_writeError);
    }
    if (m_temporary.isEmpty())
        return fail(m_path, QStringLiteral("the file was never opened"));
    if (m_byLibrary) {
        m_fd = ::open(m_temporary.constData(), O_RDONLY | O_CLOEXEC);
        if (m_fd < 0) {
            const int error = errno;
            discard();
            return failure(error);
        }
    }
    // A file system that allocates late reports a full disk only here.
    const bool synced = ::fsync(m_fd) == 0;
    int error = synced ? 0 : errno;
    const bool closed = ::close(m_fd) == 0;
    m_fd = -1;
    if (!closed && error == 0)
        error = errno;
    if (error == 0 && ::rename(m_temporary.constData(), m_target.constData()) != 0)
        error = errno;
    if (error != 0) {
        discard();
        return failure(error);
    }
    m_committed = true;
    syncFolder(folderOf(m_target));
    return {};
}

Failure WholeFile::failure(int error) const
{
    return fail(m_path, reason(error));
}

void WholeFile::discard()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    if (!m_temporary.isEmpty())
        ::unlink(m_temporary.constData());
    m_temporary.clear();
}

Result<void> writeWholeFile(const QString& path, QByteArrayView bytes)
{
    WholeFile file(path);
    if (Result<void> opened = file.open(); !opened)
        return opened;
    if (Result<void> written = file.write(bytes); !written)
        return written;
    return file.commit();
}

} // namespace zks
