#pragma once

#include "exports/exportwarnings.h"
#include "platform/result.h"

#include <QPageLayout>
#include <QString>

#include <functional>

class QPagedPaintDevice;

namespace zks {

/// A document of pages, such as the banded report: how its pages are laid out and how they are painted.
struct PagedDocument
{
    QString title;
    QPageLayout pageLayout;
    int resolution = 1440; ///< device units per inch the pages are painted in
    /// Paints every page on the device, which has the layout and resolution above; the failure ends the write.
    std::function<Result<void>(QPagedPaintDevice& device)> paint;
};

/// Writes the document as a PDF file, whole or not at all.
Result<ExportWarnings> writePdf(const QString& path, const PagedDocument& document);

} // namespace zks
