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

    /// A text of up to 24 parts, most of them the characters that markup and its escapes are made of (controls,
    /// halves of surrogates, U+FFFE and U+FFFF among them) and the words of its attacks, a few any UTF-16 code unit.
    QString markup()
    {
        static const char16_t characters[] = {u'<',   u'>',   u'&',   u'"',   u'\'',  u'/',   u'=',   u'!',
                                              u'-',   u'[',   u']',   u'?',   u';',   u'#',   u' ',   u'x',
                                              u'\t',  u'\n',  u'\r',  0x01,   0x0B,   0x00,   0x7F,   0x85,
                                              0xD800, 0xDC00, 0xFFFE, 0xFFFF, 0xFEFF, 0x2028, 0xFF1C, 0x8840};
        static const char* const words[] = {"script",    "meta",        "http-equiv=refresh",
                                            "<![CDATA[", "]]>",         "<!--",
                                            "-->",       "svg",         "title",
                                            "onload=",   "&amp;",       "&#1;",
                                            "&lt;",      "javascript:", "style",
                                            "<?xml",     "xmlns:",      "\xE8\xA1\x80\xE6\xB8\x85"};
        const int length = byte() % 25;
        QString text;
        for (int i = 0; i < length; ++i) {
            const unsigned char b = byte();
            if (b < 0xC0)
                text += QChar(characters[b % (sizeof characters / sizeof *characters)]);
            else if (b < 0xF0)
                text += QString::fromUtf8(words[b % (sizeof words / sizeof *words)]);
            else
                text += QChar(char16_t(byte() << 8 | byte()));
        }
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
