#include "exports/pageddocument.h"

#include "exports/wholefile.h"

#include <QBuffer>
#include <QPdfWriter>

namespace zks {

Result<ExportWarnings> writePdf(const QString& path, const PagedDocument& document)
{
    // Laid out in memory first: the file is written in one go, or not at all.
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setTitle(document.title);
        writer.setCreator(QStringLiteral("zks_11004"));
        writer.setResolution(document.resolution);
        writer.setPageLayout(document.pageLayout);
        if (Result<void> painted = document.paint(writer); !painted)
            return fail(path, painted.failure().text());
    }
    if (Result<void> written = writeWholeFile(path, bytes); !written)
        return written.failure();
    return ExportWarnings{};
}

} // namespace zks
