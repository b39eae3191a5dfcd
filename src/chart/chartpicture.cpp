#include "chart/chartpicture.h"

#include "chart/chartrenderer.h"
#include "exports/picturefile.h"

namespace zks {

bool writeChartPicture(const QString& path, const ChartGrid& grid, const QSize& size, const QString& title,
                       QString* error)
{
    return writePicture(
        path, size, [&](QPainter& painter, const QRectF& rect) { paintChart(painter, grid, rect); }, title, error);
}

} // namespace zks
