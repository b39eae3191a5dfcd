#include "exports/picturefile.h"

#include "exports/wholefile.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QSvgGenerator>

namespace zks {
namespace {

QString suffixOf(const QString& path)
{
    return QFileInfo(path).suffix().toLower();
}

} // namespace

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
    painter.end();
    return bytes;
}

bool isPictureFile(const QString& path)
{
    const QString suffix = suffixOf(path);
    return suffix == QStringLiteral("png") || suffix == QStringLiteral("svg");
}

bool writePicture(const QString& path, const QSize& size, const PicturePainter& paint, const QString& title,
                  QString* error, qreal scale)
{
    if (size.isEmpty()) {
        if (error)
            *error = QStringLiteral("the picture has no size");
        return false;
    }
    const QRectF rect(QPointF(0, 0), QSizeF(size));
    QByteArray bytes;
    if (suffixOf(path) == QStringLiteral("svg")) {
        bytes = svgPicture(size, paint, title);
    } else if (suffixOf(path) == QStringLiteral("png")) {
        QImage image((QSizeF(size) * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(scale);
        image.fill(Qt::white);
        QPainter painter(&image);
        paint(painter, rect);
        painter.end();
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (!image.save(&buffer, "PNG")) {
            if (error)
                *error = QStringLiteral("the picture cannot be encoded as PNG");
            return false;
        }
    } else {
        if (error)
            *error = QStringLiteral("only .png and .svg pictures can be written");
        return false;
    }
    return writeWholeFile(path, bytes, error);
}

} // namespace zks
