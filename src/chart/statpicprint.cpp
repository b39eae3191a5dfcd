/*
 * Prints the header strip and the chart on one page. It first finds a single scale for both, then
 * converts 1/1440 inch to device units separately for each axis, because horizontal and vertical
 * dpi may differ. The strip is drawn inside a saved painter state, and the chart follows below it
 * in page coordinates.
 */
#include "chart/statpicprint.h"

#include "chart/statpiclayout.h"
#include "platform/twips.h"

#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QSvgRenderer>

namespace zks {

bool paintStatPicPage(QPagedPaintDevice& device, const StatPicPrintout& page)
{
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    const qreal dpiX = device.logicalDpiX();
    const qreal dpiY = device.logicalDpiY();
    const qreal pageWidth = device.width() * qreal(twips::PerInch) / dpiX;
    const int widest = qMax(page.stripWidth, page.chartWidth);
    // A window wider than the page would print off its edge; the printout shrinks to fit instead.
    qreal fit =
        widest > 0 && StatPicPrintLeft + widest > pageWidth ? qMax(0.1, (pageWidth - StatPicPrintLeft) / widest) : 1.0;
    // Replaces the shrink-only scale and may enlarge. With widest 11000 and tallest 6500 on a page
    // of 16000 by 11000, the ratios are 14000/11000 and 9000/6500, and the smaller, about 1.27,
    // wins.
    if (page.fillPage && widest > 0) {
        const qreal pageHeight = device.height() * qreal(twips::PerInch) / dpiY;
        const qreal tallest = page.stripHeight + page.chartHeight;
        fit = qMax(0.1, qMin((pageWidth - 2 * StatPicPrintLeft) / widest,
                             tallest > 0 ? (pageHeight - 2 * StatPicPrintTop) / tallest : 1.0));
    }
    const auto x = [&](qreal twipsX) { return twipsX * fit * dpiX / twips::PerInch; };
    const auto y = [&](qreal twipsY) { return twipsY * fit * dpiY / twips::PerInch; };
    // The margins are converted without fit, so the printout starts at the same spot at any scale.
    const QPointF strip(StatPicPrintLeft * dpiX / twips::PerInch, StatPicPrintTop * dpiY / twips::PerInch);

    painter.save();
    painter.translate(strip);
    // Cuts off captions that run past the strip; restore() lifts the clip and the offset before
    // the chart is drawn.
    painter.setClipRect(QRectF(0, 0, x(page.stripWidth), y(page.stripHeight)));
    painter.setRenderHint(QPainter::Antialiasing, true);
    for (const StatPicPrintout::Caption& caption : page.captions) {
        QFont font(caption.fontFamily);
        font.setPointSizeF(caption.pointSize * fit);
        painter.setFont(font);
        painter.setPen(Qt::black);
        // Text is placed by its top, as the label shows it.
        const QFontMetricsF metrics(font, &device);
        painter.drawText(QPointF(x(caption.left), y(caption.top) + metrics.ascent()), caption.text);
    }
    painter.setPen(QPen(page.lineColor, qMax(1.0, y(page.lineWidth))));
    painter.drawLine(QPointF(x(page.lineX1), y(page.lineY1)), QPointF(x(page.lineX2), y(page.lineY2)));
    painter.restore();

    const QRectF target(strip.x(), strip.y() + y(page.stripHeight), x(page.chartWidth), y(page.chartHeight));
    QSvgRenderer vector(page.vectorChart);
    if (!page.vectorChart.isEmpty() && vector.isValid()) {
        // Lines and text stay vectors on the page, sharp at any zoom.
        painter.setRenderHint(QPainter::Antialiasing, true);
        vector.render(&painter, target);
    } else if (!page.chart.isNull()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter.drawImage(target, page.chart);
    }
    return painter.end();
}

} // namespace zks
