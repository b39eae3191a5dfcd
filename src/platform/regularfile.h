#pragma once

#include <QByteArray>
#include <QString>

namespace zks {

/// The whole content of a small regular file, read without ever blocking: a FIFO, a device, a
/// directory or a file larger than the limit is refused unread, with a reason that names it.
struct RegularFile
{
    /// The largest settings, language or credentials file the suite reads.
    static constexpr qint64 DefaultMaxBytes = 4 * 1024 * 1024;

    enum class Status { Read, Missing, Refused };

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

    static RegularFile read(const QString& path, qint64 maxBytes = DefaultMaxBytes);
};

/// The bytes of a UTF-8 byte-order mark.
inline QByteArray utf8ByteOrderMark()
{
    return QByteArrayLiteral("\xEF\xBB\xBF");
}

} // namespace zks
