#include "fakes.h"

#include <QPdfWriter>

namespace zks::test {

std::unique_ptr<QPagedPaintDevice> PdfPrinter::open(QWidget* parent, bool withDialog, const QString& jobName)
{
    Q_UNUSED(parent);
    dialogs.append(withDialog);
    if (cancel)
        return nullptr;
    const QString file = m_folder + QStringLiteral("/print-%1.pdf").arg(files.size() + 1);
    files.append(file);
    auto writer = std::make_unique<QPdfWriter>(file);
    writer->setTitle(jobName);
    writer->setResolution(600);
    writer->setPageSize(QPageSize(QPageSize::A4));
    return writer;
}

} // namespace zks::test
