#include "platform/storedtext.h"

#include <QStringDecoder>

namespace zks {

QString exactTextOfUtf8(QByteArrayView utf8)
{
    if (!utf8.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(utf8);
    // The decoders drop a byte-order mark at the start unless told to keep it.
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    return decoder(utf8);
}

QVariant storedTextValue(QByteArrayView bytes)
{
    // An older program may have written its own code page, and a NUL cuts a statement's text:
    // such a value stays bytes, so that it can be counted as stored.
    if (!bytes.isValidUtf8() || bytes.contains('\0'))
        return QVariant::fromValue(UndecodedText{bytes.toByteArray()});
    return QVariant(exactTextOfUtf8(bytes));
}

} // namespace zks
