#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace zks::fuzz {

/// Takes the parts of one fuzz input in turn: short texts from its front, the rest as a whole.
class FuzzInput final
{
public:
    FuzzInput(const uint8_t* data, size_t size) : m_bytes(reinterpret_cast<const char*>(data), qsizetype(size)) {}

    /// A name of 1 to 8 characters [A-Za-z0-9_], never empty.
    QString name()
    {
        static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_";
        const int length = 1 + byte() % 8;
        QString text;
        for (int i = 0; i < length; ++i)
            text += QLatin1Char(alphabet[byte() % (sizeof alphabet - 1)]);
        return text;
    }

    /// A text of printable ASCII (quotes and blanks included) of up to 40 characters.
    QString printable()
    {
        const int length = byte() % 41;
        QString text;
        for (int i = 0; i < length; ++i)
            text += QLatin1Char(char(0x20 + byte() % 95));
        return text;
    }

    /// Whatever is left.
    QByteArray rest()
    {
        const QByteArray out = m_bytes.mid(m_pos);
        m_pos = m_bytes.size();
        return out;
    }

    unsigned char byte() { return m_pos < m_bytes.size() ? static_cast<unsigned char>(m_bytes.at(m_pos++)) : 0; }

private:
    QByteArray m_bytes;
    qsizetype m_pos = 0;
};

} // namespace zks::fuzz

/// Stops the run with a finding when a property does not hold.
#define FUZZ_CHECK(condition)                                                                                          \
    do {                                                                                                               \
        if (!(condition)) {                                                                                            \
            std::fprintf(stderr, "check failed: %s (%s:%d)\n", #condition, __FILE__, __LINE__);                        \
            std::abort();                                                                                              \
        }                                                                                                              \
    } while (false)
