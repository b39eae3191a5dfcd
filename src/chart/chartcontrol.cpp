/*
 * Shows a ChartGrid on screen and maps clicks back to its cells. Painting, pictures and hit
 * testing all go through paintChart, so they share one layout. A left release is looked up by
 * drawing the chart again off screen and searching the recorded areas.
 */
#include "chart/chartcontrol.h"

#include "chart/chartrenderer.h"
#include "platform/uiservices.h"

#include <QMouseEvent>
#include <QPainter>

namespace zks {

ChartControl::ChartControl(QWidget* parent) : QWidget(parent)
{
    // Qt then skips erasing the background; this works because paintChart fills the whole rect
    // first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QImage ChartControl::picture(qreal scale) const
{
    return renderChart(m_grid, size(), scale);
}

void ChartControl::copyPicture(ClipboardService& clipboard) const
{
    const QImage image = picture();
    // Cleared only once the picture exists.
    clipboard.clear();
    clipboard.setImage(image);
}

QList<ChartCellArea> ChartControl::cellAreas() const
{
    // The areas come from drawing the chart as shown, so they follow every kind's own geometry.
    QImage scratch(size().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    QList<ChartCellArea> areas;
    // A painter cannot open on an empty image, hence the 1x1 minimum.
    QPainter painter(&scratch);
    paintChart(painter, m_grid, QRectF(rect()), &areas);
    return areas;
}

std::optional<std::pair<qint16, qint16>> ChartControl::cellAt(const QPoint& point) const
{
    const std::optional<ChartCellArea> hit = cellAreaAt(cellAreas(), QPointF(point));
    if (!hit)
        return std::nullopt;
    // Areas count from 0, the grid from 1.
    return std::pair{qint16(hit->category + 1), qint16(hit->series + 1)};
}

void ChartControl::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        if (const auto cell = cellAt(event->position().toPoint()))
            emit cellClicked(cell->first, cell->second);
    QWidget::mouseReleaseEvent(event);
}

void ChartControl::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    paintChart(painter, m_grid, QRectF(rect()));
}

} // namespace zks
