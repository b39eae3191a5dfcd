#pragma once

#include "platform/database.h"

#include <QByteArrayView>
#include <QString>
#include <QVariant>

namespace zks {

/// The text a UTF-8 form stands for, character for character: unlike QString::fromUtf8, a leading
/// U+FEFF stays part of the text, so that the text gives the same bytes back.
QString exactTextOfUtf8(QByteArrayView utf8);

/// A stored text value as the engines' own readers give it: a QString when the bytes are UTF-8 with no
/// NUL (read by exactTextOfUtf8()), else an UndecodedText with the bytes as stored.
QVariant storedTextValue(QByteArrayView bytes);

} // namespace zks
