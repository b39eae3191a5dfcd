#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <utility>

/// Settings files with the semantics of the classic profile functions: sections and keys are
/// matched without regard to case, the first match wins, a missing file or key reads as the
/// default, and a write rewrites the file atomically, keeping every other line and comment.
/// Files are in the suite's code page; paths are local file paths.
namespace zks::profile {

/// The size of the text buffers the suite exchanges: a value holds at most BufferSize - 1 bytes.
constexpr int BufferSize = 128;

/// Reads a text key; the value is trimmed, one pair of enclosing double or single quotes removed, and cut to
/// bufferSize - 1 bytes in the code page on a character boundary.
QString readString(const QString& section, const QString& key, const QString& defaultValue, const QString& file,
                   int bufferSize = BufferSize);

/// Reads an integer key: an optional sign and the leading decimal digits of the value. A missing
/// or empty key gives the default; a value with no leading digits, or out of the 32-bit range, gives 0.
qint32 readInt(const QString& section, const QString& key, qint32 defaultValue, const QString& file);

/// Writes a text key, creating the file and the section when missing; every other line stays as it
/// was. A line break in the value is stored as a space, so that a value never adds lines of its own.
/// Returns false when the file cannot be written.
bool writeString(const QString& section, const QString& key, const QString& value, const QString& file);

/// Writes several keys of one section in a single rewrite, so that a concurrent reader sees all
/// of them or none. Returns false when the file cannot be written.
bool writeStrings(const QString& section, const QList<std::pair<QString, QString>>& values, const QString& file);

/// One state of a settings file, read once: every lookup answers from that state, however the
/// file changes meanwhile. Lookups behave as readString and readInt.
class Snapshot final
{
public:
    explicit Snapshot(const QString& file);

    QString readString(const QString& section, const QString& key, const QString& defaultValue,
                       int bufferSize = BufferSize) const;
    qint32 readInt(const QString& section, const QString& key, qint32 defaultValue) const;

private:
    QByteArray m_bytes;
    bool m_exists = false;
};

/// Parses the leading "[sign]digits" of a text as the profile functions do; ok is false when
/// there are no digits or the number does not fit in 32 bits.
qint32 parseLeadingInt(const QString& text, bool* ok = nullptr);

} // namespace zks::profile
