#include "exports/wholefile.h"

#include "platform/ownedfile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <atomic>
#include <cerrno>
#include <cstdio>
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

std::atomic<bool> g_standardOutputClosed{false};

QString notRegular(unsigned mode, bool throughLink)
{
    return (throughLink ? QStringLiteral("it is a symbolic link to %1, not a regular file")
                        : QStringLiteral("it is %1, not a regular file"))
        .arg(fileKindName(mode));
}

/// A link that anyone could have put there for someone else to follow: in a sticky world-writable folder, owned
/// neither by the user nor by the folder's owner (the rule of the kernel's fs.protected_symlinks, which a name
/// resolved by the program itself would pass by).
bool plantedLink(const QString& path, const struct stat& link)
{
    struct stat folder = {};
    if (::stat(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), &folder) != 0)
        return true;
    const bool open = (folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH);
    return open && link.st_uid != ::geteuid() && link.st_uid != folder.st_uid;
}

/// The file that a write of the path replaces: the path, or the regular file a link names; a refusal for what is
/// not a regular file. A name that cannot be looked at is left to the write, which then says why.
Result<QByteArray> targetOf(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st = {};
    if (::lstat(name.constData(), &st) != 0 || S_ISREG(st.st_mode))
        return name;
    if (!S_ISLNK(st.st_mode))
        return fail(path, notRegular(st.st_mode, false));
    struct stat named = {};
    if (::stat(name.constData(), &named) != 0)
        return name; // a link to nothing: the file takes the link's place
    if (!S_ISREG(named.st_mode))
        return fail(path, notRegular(named.st_mode, true));
    if (plantedLink(path, st))
        return fail(path, QStringLiteral("it is a symbolic link that someone else made in a folder open to all"));
    return QFile::encodeName(QFileInfo(path).canonicalFilePath());
}

} // namespace

bool isStandardOutput(const QString& path)
{
    return path == QLatin1String("-") ||
           (path.startsWith(QLatin1String("-.")) && path.size() > 2 && !path.contains(QLatin1Char('/')));
}

bool standardOutputClosed()
{
    return g_standardOutputClosed.load();
}

namespace {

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

WholeFile::WholeFile(const QString& path) : m_path(path), m_standardOutput(isStandardOutput(path)) {}

WholeFile::~WholeFile()
{
    if (!m_committed)
        discard();
}

Result<void> WholeFile::create()
{
    if (!m_temporary.isEmpty() || (m_standardOutput && m_fd >= 0))
        return fail(m_path, QStringLiteral("the file is already being written"));
    if (m_standardOutput) {
        // What the program printed before comes first.
        std::fflush(stdout);
        m_fd = STDOUT_FILENO;
        return {};
    }
    const Result<QByteArray> target = targetOf(m_path);
    if (!target)
        return target.failure();
    m_target = *target;
    const QByteArray folder = folderOf(m_target);
    // The temporary name stays within a file name's 255 bytes however long the target's is.
    const QByteArray name = m_target.mid(m_target.lastIndexOf('/') + 1).left(200);
    struct stat old = {};
    const bool exists = ::stat(m_target.constData(), &old) == 0 && S_ISREG(old.st_mode);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray candidate = folder + '/' + '.' + name + '.' +
                                     QByteArray::number(QRandomGenerator::global()->generate64(), 36) + ".part";
        // The mode new files get (0666 less the umask), or the old file's, which the new one replaces.
        const int fd = ::open(candidate.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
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
    if (m_standardOutput)
        return fail(m_path, QStringLiteral("this kind of file cannot be written to standard output"));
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
            if (m_standardOutput && m_writeError == EPIPE)
                g_standardOutputClosed = true;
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
    if (m_standardOutput) {
        if (m_fd < 0)
            return fail(m_path, QStringLiteral("the file was never opened"));
        // Standard output stays open for what the program writes after; it is not this file's to close.
        m_fd = -1;
        m_committed = true;
        return {};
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
    if (error != 0) {
        discard();
        return failure(error);
    }
    // A rename replaces whatever has the name: what was put there since the file was begun is looked at again.
    if (const Result<QByteArray> target = targetOf(m_path); !target || *target != m_target) {
        discard();
        return target ? fail(m_path, QStringLiteral("it was replaced while the file was written")) : target.failure();
    }
    if (::rename(m_temporary.constData(), m_target.constData()) != 0) {
        error = errno;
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
    if (m_fd >= 0 && !m_standardOutput)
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
