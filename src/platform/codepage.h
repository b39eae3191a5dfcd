#pragma once

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>

namespace zks {

/// The suite's ANSI code page: the byte encoding of settings files, language files and the text
/// buffers exchanged with the suite's libraries. One per suite context, GBK unless configured.
class CodePage final
{
public:
    CodePage() = default;
    Q_DISABLE_COPY_MOVE(CodePage)

    /// Selects the code page by its iconv name; returns false (keeping the old one) if unknown.
    bool setName(const QString& name);
    QString name() const;

    /// Converts to the code page; characters it cannot represent become '?'.
    QByteArray encode(const QString& text) const;
    /// Converts from the code page; invalid bytes become U+FFFD.
    QString decode(const QByteArray& bytes) const;
    /// Converts many texts from the code page with one converter, as decode() does each of them.
    QStringList decodeEach(const QList<QByteArray>& texts) const;

    /// The longest prefix of text whose encoding fits in maxBytes, never cut inside a character.
    QString truncateToBytes(const QString& text, int maxBytes) const;

    /// Copies text into a C buffer of the given size as code-page bytes with a terminating NUL,
    /// cut on a character boundary to at most size - 1 bytes.
    void copyToBuffer(const QString& text, char* buffer, int size) const;
    /// Reads a C buffer of the given size up to its first NUL.
    QString fromBuffer(const char* buffer, int size) const;

private:
    QByteArray nameBytes() const;

    mutable QMutex m_mutex;
    QString m_name = QStringLiteral("GBK");
};

} // namespace zks
