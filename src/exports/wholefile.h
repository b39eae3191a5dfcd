#pragma once

#include "platform/result.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace zks {

/// True for the names that stand for standard output: "-", and "-." with a suffix that names the format ("-.svg").
bool isStandardOutput(const QString& path);

/// True once a write to standard output found no one reading it any more (a closed pipe, EPIPE): the failure of
/// that write is the reader's choice to stop and needs no message.
bool standardOutputClosed();

/// A file written whole or not at all. The bytes go to a temporary file beside the target, which replaces the
/// target in one rename only when every write, the flush to disk and the close have worked; until then, and after
/// any failure, the old file stays as it was. Dropped without a successful commit(), it removes its temporary file.
/// Two writers of one path end with one of their files, complete.
///
/// Only a regular file is replaced: a target that is a device, a FIFO, a socket or a folder is refused, and so is a
/// symbolic link to one of them. A link to a regular file is followed (the file it names is replaced, the link
/// stays), except where anyone may make links (a world-writable folder with the sticky bit, as /tmp) and the link
/// is neither the user's own nor the folder owner's: the kernel would not follow it either. A link to nothing is
/// replaced by the file.
///
/// The path "-" (isStandardOutput()) is standard output: the bytes go there as they are written, with no temporary
/// file, so that what failed part way has been sent already; a library cannot write there (openForLibrary()).
class WholeFile final
{
public:
    explicit WholeFile(const QString& path);
    ~WholeFile();
    Q_DISABLE_COPY_MOVE(WholeFile)

    /// Creates the temporary file for write().
    Result<void> open();
    /// Creates the temporary file and hands its path to a library that writes files by name; commit() then takes
    /// what the library left there.
    Result<QString> openForLibrary();
    /// Appends bytes to the temporary file; once a write has failed, every later one fails the same way.
    Result<void> write(QByteArrayView bytes);
    /// Flushes the temporary file to disk, closes it and renames it over the target.
    Result<void> commit();

    /// The target as the failures name it.
    const QString& path() const { return m_path; }

private:
    Result<void> create();
    Failure failure(int error) const;
    void discard();

    QString m_path;
    QByteArray m_target;
    bool m_standardOutput = false;
    QByteArray m_temporary;
    int m_fd = -1;
    bool m_byLibrary = false;
    bool m_committed = false;
    int m_writeError = 0;
};

/// Writes the bytes as a whole file, or keeps the old one and says why not.
Result<void> writeWholeFile(const QString& path, QByteArrayView bytes);

} // namespace zks
