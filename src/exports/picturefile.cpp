#include "exports/picturefile.h"

#include "exports/wholefile.h"
#include "exports/xmltext.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QSvgGenerator>

namespace zks {
namespace {

/// The document with the title as the first child of its root element, escaped: QSvgGenerator::setTitle() and
/// setDescription() copy their texts into the document as they are, so they are never given one.
QByteArray withTitle(const QByteArray& svg, const QString& title)
{
    if (title.isEmpty())
        return svg;
    // The generator's root start tag holds numbers and fixed names only: its first ">" ends it.
    const qsizetype root = svg.indexOf("<svg");
    const qsizetype end = root < 0 ? -1 : svg.indexOf('>', root);
    if (end < 0)
        return svg;
    return svg.left(end + 1) + "\n<title>" + xmlEscaped(title).toUtf8() + "</title>" + svg.mid(end + 1);
}

} // namespace

QString pictureSizeProblem(const QSize& size, qreal scale)
{
    if (size.isEmpty())
        return QStringLiteral("the picture has no size");
    const QSize pixels = (QSizeF(size) * scale).toSize();
    // Both limits are needed: 16384 x 8192 is exactly 2^27 pixels and passes, while 16384 x 16384
    // keeps to the side limit but has 2^28. The product is taken in 64 bits so that it cannot
    // overflow an int before the sides are checked.
    if (qint64(pixels.width()) * pixels.height() > PictureMaxPixels || pixels.width() > PictureMaxSide ||
        pixels.height() > PictureMaxSide)
        return QStringLiteral("a picture of %1 x %2 pixels is too large: at most %3 pixels a side and %4 in all")
            .arg(pixels.width())
            .arg(pixels.height())
            .arg(PictureMaxSide)
            .arg(PictureMaxPixels);
    return {};
}

QByteArray svgPicture(const QSize& size, const PicturePainter& paint, const QString& title)
{
    const QRectF rect(QPointF(0, 0), QSizeF(size));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize(size);
    svg.setViewBox(rect);
    // Nor its own title ("Qt SVG Document"): withTitle() writes the picture's.
    svg.setTitle(QString());
    QPainter painter(&svg);
    painter.fillRect(rect, Qt::white);
    paint(painter, rect);
    painter.end();
    // The texts drawn are escaped by the generator but for the characters XML does not allow.
    return withTitle(xmlSafeDocument(bytes), title);
}

Result<ExportWarnings> writeSvg(const QString& path, const PictureDocument& picture)
{
    if (const QString problem = pictureSizeProblem(picture.size); !problem.isEmpty())
        return fail(path, problem);
    if (Result<void> written = writeWholeFile(path, svgPicture(picture.size, picture.paint, picture.title)); !written)
        return written.failure();
    return ExportWarnings{};
}

Result<ExportWarnings> writePng(const QString& path, const PictureDocument& picture)
{
    if (const QString problem = pictureSizeProblem(picture.size, picture.scale); !problem.isEmpty())
        return fail(path, problem);
    QImage image((QSizeF(picture.size) * picture.scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return fail(path, QStringLiteral("there is not enough memory for the picture"));
    image.setDevicePixelRatio(picture.scale);
    image.fill(Qt::white);
    QPainter painter(&image);
    picture.paint(painter, QRectF(QPointF(0, 0), QSizeF(picture.size)));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return fail(path, QStringLiteral("the picture cannot be encoded as PNG"));
    if (Result<void> written = writeWholeFile(path, bytes); !written)
        return written.failure();
    return ExportWarnings{};
}

} // namespace zks
