#pragma once

#include <QString>
#include <QStringList>

namespace zks {

/// One CSV record as RFC 4180 writes it: fields quoted only where they need it, CRLF at the end.
QString csvLine(const QStringList& fields);

} // namespace zks
