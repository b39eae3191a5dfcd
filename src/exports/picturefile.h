#pragma once

#include <QByteArray>
#include <QRectF>
#include <QSize>
#include <QString>

#include <functional>

class QPainter;

namespace zks {

/// Draws a picture into the rectangle given, on whatever painter the file format calls for.
using PicturePainter = std::function<void(QPainter& painter, const QRectF& rect)>;

/// True when the file's suffix names a picture format writePicture() knows (png, svg).
bool isPictureFile(const QString& path);

/// The picture as an SVG document of `size` logical pixels, on white.
QByteArray svgPicture(const QSize& size, const PicturePainter& paint, const QString& title);

/// Writes a picture of `size` logical pixels: PNG (on white, `scale` image pixels per logical pixel) or SVG (vector,
/// with a title) by the file's suffix. False with the reason in `error` when it cannot be written.
bool writePicture(const QString& path, const QSize& size, const PicturePainter& paint, const QString& title,
                  QString* error, qreal scale = 1.0);

} // namespace zks
