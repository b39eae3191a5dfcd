#pragma once

#include <QByteArray>
#include <QString>

namespace zks {

/// The whole content of a small regular file, read without ever blocking: a FIFO, a device, a
/// directory or a file larger than the limit is refused unread, with a reason that names it.
/// A file the suite owns and writes (Links::Refuse) is refused when its name is a symbolic link.
struct RegularFile
{
    /// The largest settings, language or credentials file the suite reads.
    static constexpr qint64 DefaultMaxBytes = 4 * 1024 * 1024;

    enum class Status { Read, Missing, Refused };
    /// Whether a name that is a symbolic link is read through (a file the site may place anywhere) or refused
    /// (a file the suite writes itself, see ownedfile.h).
    enum class Links { Follow, Refuse };

    Status status = Status::Missing;
    /// The content, without a leading UTF-8 byte-order mark.
    QByteArray bytes;
    /// True when the file began with a UTF-8 byte-order mark (some editors write one).
    bool byteOrderMark = false;
    /// The permission bits of the file that was read.
    unsigned mode = 0;
    /// Why the file was refused or could not be read; names the file.
    QString reason;

    bool isRead() const { return status == Status::Read; }

    static RegularFile read(const QString& path, qint64 maxBytes = DefaultMaxBytes, Links links = Links::Follow);
    /// A file the suite owns: a link is refused.
    static RegularFile readOwned(const QString& path) { return read(path, DefaultMaxBytes, Links::Refuse); }
};

/// The bytes of a UTF-8 byte-order mark.
inline QByteArray utf8ByteOrderMark()
{
    return QByteArrayLiteral("\xEF\xBB\xBF");
}

} // namespace zks
