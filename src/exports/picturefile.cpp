/*
 * Writes one painted picture as SVG or PNG. Both writers refuse an unsuitable size before
 * painting, let the caller's function draw on white in logical pixels, build the file's bytes in
 * memory and hand them to writeWholeFile() last, so that a failure on the way does not touch the
 * target. The SVG text also passes through xmlSafeDocument(), since the title and the painted
 * texts may hold characters that XML forbids.
 */
#include "exports/picturefile.h"

#include "exports/wholefile.h"
#include "exports/xmlchars.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgGenerator>

namespace zks {
namespace {

/// The generator copies texts into the document as they are. A control character is one byte in UTF-8 and
/// never part of the generator's own markup, so each can be replaced where it stands, as can a character
/// reference to one.
QByteArray xmlSafeDocument(QByteArray svg)
{
    QByteArray out;
    out.reserve(svg.size());
    for (const char c : std::as_const(svg)) {
        // Bytes from 0x20 up pass unchanged, among them the parts of multi-byte UTF-8 characters,
        // which are 0x80 or more.
        const auto byte = uchar(c);
        if (byte < 0x20 && !xmlAllows(byte))
            out += "\xEF\xBF\xBD";
        else
            out += c;
    }
    static const QRegularExpression reference(QStringLiteral("&#(x[0-9A-Fa-f]+|[0-9]+);"));
    QString text = QString::fromUtf8(out);
    QString safe;
    qsizetype from = 0;
    for (auto it = reference.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString number = m.captured(1);
        bool ok = false;
        const uint c = number.startsWith(u'x') ? number.mid(1).toUInt(&ok, 16) : number.toUInt(&ok, 10);
        safe += QStringView(text).mid(from, m.capturedStart() - from);
        // A number too large for uint, such as &#99999999999;, leaves `ok` false and is replaced
        // as well.
        safe += ok && xmlAllows(c) ? m.captured(0) : QString(QChar(QChar::ReplacementCharacter));
        from = m.capturedEnd();
    }
    // A match ends past 0, so 0 means that no reference was found and the bytes need no second
    // conversion.
    if (from == 0)
        return out;
    safe += QStringView(text).mid(from);
    return safe.toUtf8();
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
    svg.setTitle(title);
    QPainter painter(&svg);
    painter.fillRect(rect, Qt::white);
    paint(painter, rect);
    // QSvgGenerator completes the document when painting ends, so `bytes` must not be read before
    // this.
    painter.end();
    return xmlSafeDocument(bytes);
}

Result<Written> writeSvg(const QString& path, const PictureDocument& picture)
{
    if (const QString problem = pictureSizeProblem(picture.size); !problem.isEmpty())
        return fail(path, problem);
    if (Result<void> written = writeWholeFile(path, svgPicture(picture.size, picture.paint, picture.title)); !written)
        return written.failure();
    return Written{};
}

Result<Written> writePng(const QString& path, const PictureDocument& picture)
{
    if (const QString problem = pictureSizeProblem(picture.size, picture.scale); !problem.isEmpty())
        return fail(path, problem);
    QImage image((QSizeF(picture.size) * picture.scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return fail(path, QStringLiteral("there is not enough memory for the picture"));
    // Set before the painter is made, the ratio lets the painting keep to logical coordinates: 400
    // x 300 at scale 2 fills an image of 800 x 600.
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
    return Written{};
}

} // namespace zks
