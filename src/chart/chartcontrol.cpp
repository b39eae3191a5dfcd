#include "chart/chartcontrol.h"

#include "chart/chartrenderer.h"
#include "platform/uiservices.h"

#include <QPainter>

namespace zks {

ChartControl::ChartControl(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QImage ChartControl::picture(qreal scale) const
{
    return renderChart(m_grid, size(), scale);
}

void ChartControl::copyPicture(ClipboardService& clipboard) const
{
    const QImage image = picture();
    clipboard.clear();
    clipboard.setImage(image);
}

void ChartControl::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    paintChart(painter, m_grid, QRectF(rect()));
}

} // namespace zks
