#pragma once

#include <QStringList>

namespace zks {

/// What a writer has to say about a file it wrote whole: where it had to cut or spread the data to fit the format.
struct ExportWarnings
{
    QStringList warnings;
};

} // namespace zks
