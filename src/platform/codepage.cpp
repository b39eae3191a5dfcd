/*
 * Converts text between Qt strings and the suite's code page through iconv, with UTF-8 as the form
 * in between. The code page name is shared state behind a mutex; a conversion first copies the
 * name and then works with its own converter, so the mutex is not held meanwhile. Fixed C buffers
 * are filled and read through the same conversions, and text too long for them is cut between
 * characters.
 */
#include "platform/codepage.h"

#include <QMutex>

#include <cerrno>
#include <cstring>
#include <iconv.h>

namespace zks {
namespace {

// iconv_open reports failure with this value, not with a null handle.
const iconv_t InvalidHandle = reinterpret_cast<iconv_t>(-1);

// One iconv conversion, closed on scope exit.
class Converter final
{
public:
    // Names that iconv does not support leave the handle invalid instead of throwing. The source
    // name is compared here because convert() must know how many bytes to skip at a bad unit.
    Converter(const char* to, const char* from)
        : m_handle(iconv_open(to, from)), m_fromUtf8(std::strcmp(from, "UTF-8") == 0)
    {
    }
    ~Converter()
    {
        if (valid())
            iconv_close(m_handle);
    }
    Q_DISABLE_COPY_MOVE(Converter)

    bool valid() const { return m_handle != InvalidHandle; }

    // Converts input; an invalid or unconvertible unit becomes the replacement (a whole UTF-8
    // sequence when converting from UTF-8, one byte otherwise).
    QByteArray convert(const QByteArray& input, const QByteArray& replacement)
    {
        if (!valid())
            return input;
        // decodeEach() and truncateToBytes() reuse one converter, so the state left by one text
        // must not carry over into the next.
        iconv(m_handle, nullptr, nullptr, nullptr, nullptr); // back to the initial shift state
        QByteArray out;
        out.reserve(input.size() * 2 + 4);
        // iconv's signature wants a non-const pointer, but it only advances the pointer and does
        // not write to the input.
        char* in = const_cast<char*>(input.constData());
        size_t inLeft = static_cast<size_t>(input.size());
        char buffer[1024];
        // Each pass yields at most 1024 bytes. iconv moves in and inLeft past what it converted,
        // so a full buffer (E2BIG) only means that another pass continues from there.
        while (inLeft > 0) {
            char* outPtr = buffer;
            size_t outLeft = sizeof buffer;
            const size_t rc = iconv(m_handle, &in, &inLeft, &outPtr, &outLeft);
            out.append(buffer, static_cast<qsizetype>(outPtr - buffer));
            // Other errors mean an invalid, unconvertible or cut-off unit. Skipping at least one
            // byte here also guarantees that the loop ends.
            if (rc == static_cast<size_t>(-1) && errno != E2BIG) {
                size_t skip = 1;
                if (m_fromUtf8) {
                    const auto lead = static_cast<unsigned char>(*in);
                    // The lead byte gives the length of the sequence: 0xE4 starts three bytes, so
                    // the whole character becomes one replacement instead of three.
                    skip = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
                    // A sequence cut off at the end of the input may be shorter than its lead byte
                    // says; without this limit the unsigned inLeft would wrap around.
                    skip = std::min(skip, inLeft);
                }
                in += skip;
                inLeft -= skip;
                out.append(replacement);
            }
        }
        char* outPtr = buffer;
        size_t outLeft = sizeof buffer;
        iconv(m_handle, nullptr, nullptr, &outPtr, &outLeft); // flush a stateful encoding
        out.append(buffer, static_cast<qsizetype>(outPtr - buffer));
        return out;
    }

private:
    iconv_t m_handle;
    bool m_fromUtf8;
};

const QByteArray EncodeReplacement = QByteArrayLiteral("?");
// Decoding produces UTF-8, so its replacement is given as UTF-8 bytes.
const QByteArray DecodeReplacement = QByteArrayLiteral("\xEF\xBF\xBD");

bool isKnown(const QString& name)
{
    // Opening a conversion is the test; the temporary closes it again at once.
    return Converter(name.toLatin1().constData(), "UTF-8").valid();
}

} // namespace

bool CodePage::setName(const QString& name)
{
    // A refused name leaves the current one in force.
    if (name.isEmpty() || !isKnown(name))
        return false;
    QMutexLocker lock(&m_mutex);
    m_name = name;
    return true;
}

QString CodePage::name() const
{
    QMutexLocker lock(&m_mutex);
    return m_name;
}

QByteArray CodePage::nameBytes() const
{
    QMutexLocker lock(&m_mutex);
    return m_name.toLatin1();
}

QByteArray CodePage::encode(const QString& text) const
{
    const QByteArray name = nameBytes();
    return Converter(name.constData(), "UTF-8").convert(text.toUtf8(), EncodeReplacement);
}

QString CodePage::decode(const QByteArray& bytes) const
{
    const QByteArray name = nameBytes();
    return QString::fromUtf8(Converter("UTF-8", name.constData()).convert(bytes, DecodeReplacement));
}

QStringList CodePage::decodeEach(const QList<QByteArray>& texts) const
{
    const QByteArray name = nameBytes();
    // One converter for the whole list saves an iconv_open per text and keeps all texts on the
    // same code page, even if the name is changed meanwhile.
    Converter converter("UTF-8", name.constData());
    QStringList out;
    out.reserve(texts.size());
    for (const QByteArray& text : texts)
        out << QString::fromUtf8(converter.convert(text, DecodeReplacement));
    return out;
}

QString CodePage::truncateToBytes(const QString& text, int maxBytes) const
{
    if (maxBytes <= 0)
        return {};
    // No character of any code page takes more than four bytes.
    if (text.size() * 4 <= maxBytes)
        return text;
    const QByteArray name = nameBytes();
    Converter converter(name.constData(), "UTF-8");
    // Measuring the whole text first avoids the slower conversion character by character when
    // everything fits.
    if (converter.convert(text.toUtf8(), EncodeReplacement).size() <= maxBytes)
        return text;
    // Add whole characters (a surrogate pair is one) while they fit.
    qsizetype bytes = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype len = (text.at(i).isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
        const qsizetype charBytes = converter.convert(text.mid(i, len).toUtf8(), EncodeReplacement).size();
        // Stops before the character that would pass the limit: with two-byte characters and
        // maxBytes 5, two are kept (4 bytes) and the third is left out.
        if (bytes + charBytes > maxBytes)
            break;
        bytes += charBytes;
        i += len;
    }
    return text.left(i);
}

void CodePage::copyToBuffer(const QString& text, char* buffer, int size) const
{
    if (!buffer || size <= 0)
        return;
    // One byte is kept for the NUL: a size of 128 leaves 127 for the text.
    const QByteArray bytes = encode(truncateToBytes(text, size - 1));
    // encode() reads the code page name anew, and it may have changed since the truncation, so the
    // length is limited once more before the copy.
    const size_t length = std::min(static_cast<size_t>(bytes.size()), static_cast<size_t>(size - 1));
    std::memcpy(buffer, bytes.constData(), length);
    buffer[length] = '\0';
}

QString CodePage::fromBuffer(const char* buffer, int size) const
{
    if (!buffer || size <= 0)
        return {};
    const void* nul = std::memchr(buffer, '\0', static_cast<size_t>(size));
    // Without a NUL the whole buffer counts as text, and nothing past size is read.
    const qsizetype len = nul ? static_cast<const char*>(nul) - buffer : size;
    return decode(QByteArray(buffer, len));
}

} // namespace zks
