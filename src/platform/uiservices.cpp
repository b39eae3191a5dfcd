/*
 * Converts between packed colour numbers and QColor, red in the lowest byte: 0x000000FF is pure
 * red. The top byte and alpha are dropped.
 */
#include "platform/uiservices.h"

namespace zks {

QColor colorFromSuite(qint32 bgr)
{
    const auto v = static_cast<quint32>(bgr);
    return QColor(static_cast<int>(v & 0xFF), static_cast<int>((v >> 8) & 0xFF), static_cast<int>((v >> 16) & 0xFF));
}

qint32 colorToSuite(const QColor& color)
{
    return static_cast<qint32>(static_cast<quint32>(color.red()) | (static_cast<quint32>(color.green()) << 8) |
                               (static_cast<quint32>(color.blue()) << 16));
}

} // namespace zks
