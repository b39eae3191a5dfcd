#include "exports/picturefile.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QSaveFile>
#include <QSvgGenerator>

namespace zks {
namespace {

QString suffixOf(const QString& path)
{
    return QFileInfo(path).suffix().toLower();
}

bool save(const QString& path, const QByteArray& bytes, QString* error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) < 0 || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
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
    return save(path, bytes, error);
}

} // namespace zks
