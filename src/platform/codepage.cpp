#include "platform/codepage.h"

#include <QMutex>

#include <cerrno>
#include <cstring>
#include <iconv.h>

namespace zks::codepage {
namespace {

QMutex g_mutex;
QString g_active = QStringLiteral("GBK");

bool isKnown(const QString& name)
{
    iconv_t cd = iconv_open(name.toLatin1().constData(), "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    iconv_close(cd);
    return true;
}

// Converts between UTF-8 and the code page; unconvertible input is replaced one unit at a time.
QByteArray convert(const QByteArray& input, const char* to, const char* from, const QByteArray& replacement)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return input;
    QByteArray out;
    out.reserve(input.size() * 2 + 4);
    char* in = const_cast<char*>(input.constData());
    size_t inLeft = static_cast<size_t>(input.size());
    char buffer[1024];
    while (inLeft > 0) {
        char* outPtr = buffer;
        size_t outLeft = sizeof buffer;
        size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        out.append(buffer, static_cast<qsizetype>(outPtr - buffer));
        if (rc == static_cast<size_t>(-1) && errno != E2BIG) {
            // Skip one invalid unit (a whole UTF-8 sequence when converting from UTF-8).
            size_t skip = 1;
            if (std::strcmp(from, "UTF-8") == 0) {
                const auto lead = static_cast<unsigned char>(*in);
                skip = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
                skip = std::min(skip, inLeft);
            }
            in += skip;
            inLeft -= skip;
            out.append(replacement);
        }
    }
    iconv_close(cd);
    return out;
}

QByteArray activeName()
{
    QMutexLocker lock(&g_mutex);
    return g_active.toLatin1();
}

} // namespace

bool setActive(const QString& name)
{
    if (name.isEmpty() || !isKnown(name))
        return false;
    QMutexLocker lock(&g_mutex);
    g_active = name;
    return true;
}

QString active()
{
    QMutexLocker lock(&g_mutex);
    return g_active;
}

QByteArray encode(const QString& text)
{
    return convert(text.toUtf8(), activeName().constData(), "UTF-8", QByteArrayLiteral("?"));
}

QString decode(const QByteArray& bytes)
{
    return QString::fromUtf8(convert(bytes, "UTF-8", activeName().constData(), QByteArrayLiteral("\xEF\xBF\xBD")));
}

QString truncateToBytes(const QString& text, int maxBytes)
{
    if (maxBytes <= 0)
        return {};
    if (text.size() * 4 <= maxBytes || encode(text).size() <= maxBytes)
        return text;
    int bytes = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype len = (text.at(i).isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
        const int charBytes = static_cast<int>(encode(text.mid(i, len)).size());
        if (bytes + charBytes > maxBytes)
            break;
        bytes += charBytes;
        i += len;
    }
    return text.left(i);
}

void copyToBuffer(const QString& text, char* buffer, int size)
{
    if (!buffer || size <= 0)
        return;
    const QByteArray bytes = encode(truncateToBytes(text, size - 1));
    std::memcpy(buffer, bytes.constData(), static_cast<size_t>(bytes.size()));
    buffer[bytes.size()] = '\0';
}

QString fromBuffer(const char* buffer, int size)
{
    if (!buffer || size <= 0)
        return {};
    const void* nul = std::memchr(buffer, '\0', static_cast<size_t>(size));
    const qsizetype len = nul ? static_cast<const char*>(nul) - buffer : size;
    return decode(QByteArray(buffer, len));
}

} // namespace zks::codepage
