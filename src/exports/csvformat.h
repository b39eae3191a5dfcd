#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace zks {

/// One CSV record as RFC 4180 writes it: fields quoted only where they need it, CRLF at the end.
QString csvLine(const QStringList& fields);

/// A CSV document of records as spreadsheets open it: UTF-8 behind a byte-order mark.
QByteArray csvDocument(const QString& records);

} // namespace zks
