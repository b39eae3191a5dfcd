#pragma once

#include "platform/codepage.h"
#include "platform/regularfile.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <utility>

namespace zks {
class SuiteLibs;
}

/// Settings files with the semantics of the classic profile functions: sections and keys are
/// matched without regard to case, the first match wins, a missing file or key reads as the
/// default, and a write rewrites the file atomically, keeping every other line and comment.
/// Files are in the code page of the suite context given, which also logs the refusals; paths are
/// local file paths. A UTF-8 byte-order mark at the start is ignored (and kept by a write). Only
/// regular files of at most 4 MiB are read, and only as the suite's own files (ownedfile.h): a name
/// that is a symbolic link, a device, a FIFO or anything else reads as defaults, is never written
/// through or over, and leaves a log entry naming it. Writes take an advisory lock (FileLock), so that writers
/// in several programs never lose each other's keys.
namespace zks::profile {

/// The size of the text buffers the suite exchanges: a value holds at most BufferSize - 1 bytes.
constexpr int BufferSize = 128;

/// Reads a text key; the value is trimmed, one pair of enclosing double or single quotes removed, and cut to
/// bufferSize - 1 bytes in the code page on a character boundary.
QString readString(const SuiteLibs& libs, const QString& section, const QString& key, const QString& defaultValue,
                   const QString& file, int bufferSize = BufferSize);

/// Reads an integer key: an optional sign and the leading decimal digits of the value. A missing
/// or empty key gives the default; a value with no leading digits, or out of the 32-bit range, gives 0.
qint32 readInt(const SuiteLibs& libs, const QString& section, const QString& key, qint32 defaultValue,
               const QString& file);

/// Writes a text key, creating the file and the section when missing; every other line stays as it
/// was. A line break in the value is stored as a space, so that a value never adds lines of its own.
/// Returns false when the file cannot be written.
bool writeString(const SuiteLibs& libs, const QString& section, const QString& key, const QString& value,
                 const QString& file);

/// Writes several keys of one section in a single rewrite, so that a concurrent reader sees all
/// of them or none. Returns false when the file cannot be written. A file of more than maxBytes is
/// refused unread, and so never replaced.
bool writeStrings(const SuiteLibs& libs, const QString& section, const QList<std::pair<QString, QString>>& values,
                  const QString& file, qint64 maxBytes = RegularFile::DefaultMaxBytes);

/// The content of a settings file after writing the keys into it, every other line kept byte for
/// byte; nullopt when a section or key name is empty.
std::optional<QByteArray> rewrite(const SuiteLibs& libs, const QByteArray& content, const QString& section,
                                  const QList<std::pair<QString, QString>>& values);

/// An exclusive advisory lock (flock) on "<file>.lock" beside a settings file, a regular file that
/// is no link (made when missing), held for the object's life, for a read-modify-write of the file. Nested locks of one
/// thread on the same file share the outer one. Readers need none: a write replaces the file atomically.
class FileLock final
{
public:
    explicit FileLock(const QString& file);
    ~FileLock();
    Q_DISABLE_COPY_MOVE(FileLock)

    bool isLocked() const { return m_locked; }
    /// Why the lock could not be taken; names the lock file.
    QString error() const { return m_error; }

private:
    QString m_key;
    QString m_error;
    bool m_locked = false;
};

/// One state of a settings file, read once: every lookup answers from that state, however the
/// file changes meanwhile. Lookups behave as readString and readInt, in the code page of the
/// context it was read in, which must outlive it.
class Snapshot final
{
public:
    /// Reads and parses the file once; a refused file (also one of more than maxBytes) is logged and
    /// reads as missing.
    Snapshot(const SuiteLibs& libs, const QString& file, qint64 maxBytes = RegularFile::DefaultMaxBytes);
    /// The state that a file of this content has.
    static Snapshot fromBytes(const SuiteLibs& libs, const QByteArray& content);

    QString readString(const QString& section, const QString& key, const QString& defaultValue,
                       int bufferSize = BufferSize) const;
    qint32 readInt(const QString& section, const QString& key, qint32 defaultValue) const;

    /// The file was there, but not a regular file of a sane size; refusal() says why.
    bool refused() const { return !m_refusal.isEmpty(); }
    QString refusal() const { return m_refusal; }

    /// Whether the file holds a section of that name (matched without regard to case).
    bool hasSection(const QString& section) const;
    /// Whether the file holds anything but blank lines.
    bool hasContent() const;

    struct Parsed;

private:
    explicit Snapshot(const CodePage& codePage) : m_codePage(&codePage) {}
    const CodePage* m_codePage;
    std::shared_ptr<const Parsed> m_parsed;
    QString m_refusal;
};

/// Parses the leading "[sign]digits" of a text as the profile functions do; ok is false when
/// there are no digits or the number does not fit in 32 bits.
qint32 parseLeadingInt(const QString& text, bool* ok = nullptr);

} // namespace zks::profile
