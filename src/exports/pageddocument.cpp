#include "exports/pageddocument.h"

#include "exports/wholefile.h"

#include <QIODevice>
#include <QPdfWriter>

#include <optional>

namespace zks {
namespace {

/// The device a PDF writer writes through into a WholeFile: the bytes go out as each page is done, so that a long
/// document costs no memory; the first failed write is kept and fails every later one.
class WholeFileDevice final : public QIODevice
{
public:
    explicit WholeFileDevice(WholeFile& file) : m_file(file) {}
    const std::optional<Failure>& failure() const { return m_failure; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 length) override
    {
        if (m_failure)
            return -1;
        if (Result<void> written = m_file.write(QByteArrayView(data, length)); !written) {
            m_failure = written.failure();
            return -1;
        }
        return length;
    }

private:
    WholeFile& m_file;
    std::optional<Failure> m_failure;
};

} // namespace

Result<ExportWarnings> writePdf(const QString& path, const PagedDocument& document)
{
    // Written page by page into a temporary file that replaces the target only when the document is whole.
    WholeFile file(path);
    if (Result<void> opened = file.open(); !opened)
        return opened.failure();
    WholeFileDevice device(file);
    device.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&device);
        writer.setTitle(document.title);
        writer.setCreator(QStringLiteral("zks_11004"));
        writer.setResolution(document.resolution);
        writer.setPageLayout(document.pageLayout);
        if (Result<void> painted = document.paint(writer); !painted)
            return fail(path, painted.failure().text());
    }
    if (device.failure())
        return *device.failure();
    if (Result<void> committed = file.commit(); !committed)
        return committed.failure();
    return ExportWarnings{};
}

} // namespace zks
