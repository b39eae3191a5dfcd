#include "chart/chartpicture.h"

#include "chart/chartrenderer.h"

namespace zks {

PictureDocument chartPicture(const ChartGrid& grid, const QSize& size, const QString& title)
{
    PictureDocument picture;
    picture.size = size;
    picture.title = title;
    picture.paint = [&grid](QPainter& painter, const QRectF& rect) { paintChart(painter, grid, rect); };
    return picture;
}

} // namespace zks
