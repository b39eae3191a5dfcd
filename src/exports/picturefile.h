#pragma once

#include "exports/exportwarnings.h"
#include "platform/result.h"

#include <QByteArray>
#include <QRectF>
#include <QSize>
#include <QString>

#include <functional>

class QPainter;

namespace zks {

/// Draws a picture into the rectangle given, on whatever painter the file format calls for.
using PicturePainter = std::function<void(QPainter& painter, const QRectF& rect)>;

/// A picture to be written: `size` logical pixels drawn by `paint` on white.
struct PictureDocument
{
    QSize size;
    PicturePainter paint;
    QString title;
    qreal scale = 1.0; ///< image pixels per logical pixel of a bitmap
};

/// The largest picture drawn: at most 16384 pixels a side and 2^27 pixels (512 MiB as a bitmap) in all; a larger
/// one is refused before drawing.
constexpr int PictureMaxSide = 16384;
constexpr qint64 PictureMaxPixels = qint64(1) << 27;

/// Why a picture of `size` logical pixels at `scale` cannot be drawn; empty when it can.
QString pictureSizeProblem(const QSize& size, qreal scale = 1.0);

/// The picture as an SVG document of `size` logical pixels, on white, with `title` as its <title> (escaped; none
/// when empty); characters that XML does not allow in its texts become U+FFFD, so that every text of the data
/// stands in the document as text.
QByteArray svgPicture(const QSize& size, const PicturePainter& paint, const QString& title);

/// Writes the picture as PNG or as SVG, whole or not at all.
Result<ExportWarnings> writePng(const QString& path, const PictureDocument& picture);
Result<ExportWarnings> writeSvg(const QString& path, const PictureDocument& picture);

} // namespace zks
