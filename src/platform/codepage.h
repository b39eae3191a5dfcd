#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

/// The suite's ANSI code page: the byte encoding of settings files, language files and the
/// text buffers exchanged with the suite's libraries. One per process, GBK unless configured.
namespace zks::codepage {

/// Selects the process-wide code page by its iconv name; returns false (keeping the old one) if unknown.
bool setActive(const QString& name);
QString active();

/// Converts to the code page; characters it cannot represent become '?'.
QByteArray encode(const QString& text);
/// Converts from the code page; invalid bytes become U+FFFD.
QString decode(const QByteArray& bytes);
/// Converts many texts from the code page with one converter, as decode() does each of them.
QStringList decodeEach(const QList<QByteArray>& texts);

/// The longest prefix of text whose encoding fits in maxBytes, never cut inside a character.
QString truncateToBytes(const QString& text, int maxBytes);

/// Copies text into a C buffer of the given size as code-page bytes with a terminating NUL,
/// cut on a character boundary to at most size - 1 bytes.
void copyToBuffer(const QString& text, char* buffer, int size);
/// Reads a C buffer of the given size up to its first NUL.
QString fromBuffer(const char* buffer, int size);

} // namespace zks::codepage
