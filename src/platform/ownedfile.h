#pragma once

#include "platform/result.h"

#include <QByteArrayView>
#include <QString>

#include <optional>

/// The files the suite owns and writes itself (settings, views, users, the menu, their lock files, the log, the
/// files of a new root) are written only as regular files: never through a symbolic link, never over a device, a
/// FIFO, a socket or a folder. Only the last part of a name is looked at: the folders above it are the site's to
/// place. Every refusal is a failure that names the file and says what it is; the file stays as it was.
namespace zks {

/// What a file of this st_mode is, for a message: "a symbolic link", "a FIFO", "a device", "a directory", ...
QString fileKindName(unsigned mode);

/// Missing, or a regular file whose name is no link; otherwise the refusal.
Result<void> checkOwnedFile(const QString& path);

/// A folder the suite makes itself (the root's export folder): made with mode 0777 less the umask when missing; a
/// folder whose name is no link is taken as it is; anything else (a link, also to a folder, a file) is refused.
Result<void> makeOwnedFolder(const QString& path);

/// Opens an owned file with open(2)'s flags; O_NOFOLLOW, O_NONBLOCK (a FIFO never blocks the open), O_NOCTTY and
/// O_CLOEXEC are added, and with O_CREAT a missing file is made with mode less the umask. What is there and is not
/// a regular file is refused without being opened, or closed again when it appeared meanwhile. The caller closes
/// the descriptor.
Result<int> openOwnedFile(const QString& path, int flags, unsigned mode = 0666);

/// Replaces an owned file by the bytes in one rename: they go to a new file beside it, which is flushed to disk
/// first, so that a reader sees the old file or the new one, never a part. The target is looked at again right
/// before the rename, so that a link or a FIFO put there meanwhile is refused, not replaced. mode: the new file's
/// permission bits; without one, those of the file it replaces, or 0666 less the umask for a new file.
Result<void> replaceOwnedFile(const QString& path, QByteArrayView bytes, std::optional<unsigned> mode = std::nullopt);

/// Removes what writers of replaceOwnedFile() that were killed on the way left beside the file. Only under the
/// file's lock (profile::FileLock), where no other writer is under way.
void removeLeftTemporaries(const QString& path);

/// Appends the bytes to an owned file in one write, making the file when missing; O_APPEND keeps the lines of
/// several processes whole.
Result<void> appendToOwnedFile(const QString& path, QByteArrayView bytes);

} // namespace zks
