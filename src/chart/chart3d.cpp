// The 3D kinds: an oblique view of a box with floor, back and left walls, and the series drawn
// back to front as blocks, ribbons, slabs and steps, each face shaded from the series colour.

#include "chart/chartfonts.h"
#include "chart/chartgrid.h"
#include "chart/chartparts.h"
#include "chart/chartrenderer.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <cmath>

namespace zks::chartparts {
namespace {

/// Maps (category position, value, depth) to the painter: categories run right along the front,
/// values up, depth back and to the upper right.
struct Projection
{
    QPointF origin;    ///< front bottom left: category 0, the axis' low value, depth 0
    qreal unitX = 1;   ///< pixels per category
    qreal height = 1;  ///< pixels from the axis' low to its high value
    QPointF depthStep; ///< offset of one depth row
    ValueAxis axis;

    QPointF at(qreal x, double value, qreal z) const
    {
        const qreal y = (value - axis.low) / (axis.high - axis.low) * height;
        return origin + QPointF(x * unitX + z * depthStep.x(), -y + z * depthStep.y());
    }
    double low() const { return axis.low; }
    double high() const { return axis.high; }
};

QColor topShade(const QColor& c)
{
    return c.lighter(135);
}
QColor sideShade(const QColor& c)
{
    return c.darker(135);
}
QPen edgePen(const QColor& c)
{
    QPen pen(c.darker(160), 0.8);
    pen.setJoinStyle(Qt::MiterJoin);
    return pen;
}

void face(QPainter& p, const QPolygonF& polygon, const QColor& fill, const QColor& edge)
{
    p.setPen(edgePen(edge));
    p.setBrush(fill);
    p.drawPolygon(polygon);
}

QPolygonF quad(QPointF a, QPointF b, QPointF c, QPointF d)
{
    return QPolygonF({a, b, c, d});
}

/// Whether a strip swept back along the depth faces the viewer. A strip that faces away lies
/// behind the slab's own front, and drawing it would let it show through the slab above.
bool facesViewer(const QPolygonF& strip)
{
    qreal area = 0;
    for (int i = 0; i < strip.size(); ++i) {
        const QPointF& a = strip.at(i);
        const QPointF& b = strip.at((i + 1) % strip.size());
        area += a.x() * b.y() - b.x() * a.y();
    }
    return area < 0;
}

/// A block from category position x0 to x1, value v0 to v1, depth z0 to z1: its three visible faces.
void block(QPainter& p, const Projection& pr, qreal x0, qreal x1, double v0, double v1, qreal z0, qreal z1,
           const QColor& color)
{
    if (v1 < v0)
        std::swap(v0, v1);
    face(p, quad(pr.at(x1, v0, z0), pr.at(x1, v0, z1), pr.at(x1, v1, z1), pr.at(x1, v1, z0)), sideShade(color), color);
    face(p, quad(pr.at(x0, v1, z0), pr.at(x1, v1, z0), pr.at(x1, v1, z1), pr.at(x0, v1, z1)), topShade(color), color);
    if (v1 > v0)
        face(p, quad(pr.at(x0, v0, z0), pr.at(x1, v0, z0), pr.at(x1, v1, z0), pr.at(x0, v1, z0)), color, color);
}

double clampValue(const Projection& pr, double v)
{
    return std::clamp(v, pr.low(), pr.high());
}

/// Category positions at which a series' points stand; a single category gets a short flat run.
QList<std::pair<qreal, double>> points(const Series& series, const Projection& pr)
{
    QList<std::pair<qreal, double>> result;
    for (int r = 0; r < series.values.size(); ++r)
        result.append({r + 0.5, clampValue(pr, series.values.at(r))});
    if (result.size() == 1)
        result = {{0.25, result.first().second}, {0.75, result.first().second}};
    return result;
}

/// A ribbon through the series' points in one depth row: its top surface and a thin front edge.
void ribbon(QPainter& p, const Projection& pr, const Series& series, qreal z0, qreal z1)
{
    const auto pts = points(series, pr);
    const double thickness = (pr.high() - pr.low()) * 0.022;
    for (int i = 0; i + 1 < pts.size(); ++i) {
        const auto [xa, va] = pts.at(i);
        const auto [xb, vb] = pts.at(i + 1);
        const QColor top = vb >= va ? topShade(series.color) : series.color.lighter(115);
        face(p, quad(pr.at(xa, va, z0), pr.at(xb, vb, z0), pr.at(xb, vb, z1), pr.at(xa, va, z1)), top, series.color);
        face(p,
             quad(pr.at(xa, va, z0), pr.at(xb, vb, z0), pr.at(xb, vb - thickness, z0), pr.at(xa, va - thickness, z0)),
             series.color, series.color);
    }
    const auto [xl, vl] = pts.last();
    face(p, quad(pr.at(xl, vl, z0), pr.at(xl, vl, z1), pr.at(xl, vl - thickness, z1), pr.at(xl, vl - thickness, z0)),
         sideShade(series.color), series.color);
}

/// The series stacked on one another as slabs through their points: series c lies between the sum
/// of the series before it and that sum plus its own values. Only the top of the whole stack is drawn
/// as a surface; the boundaries between the slabs are inside it and show only on the front.
void stackedSlabs(QPainter& p, const Projection& pr, const ChartData& data, qreal z0, qreal z1)
{
    const int n = int(data.categories.size());
    const int count = int(data.series.size());
    if (n == 0 || count == 0)
        return;
    // Category positions; a single category gets a short flat run.
    const QList<qreal> xs = n == 1 ? QList<qreal>{0.25, 0.75} : [n] {
        QList<qreal> result;
        for (int r = 0; r < n; ++r)
            result.append(r + 0.5);
        return result;
    }();
    const auto category = [n](int point) { return n == 1 ? 0 : point; };
    // levels[c][i]: the top of series c at point i; levels[0] is the floor.
    QList<QList<double>> levels(count + 1, QList<double>(xs.size(), 0.0));
    for (int c = 0; c < count; ++c)
        for (int i = 0; i < xs.size(); ++i)
            levels[c + 1][i] = levels[c][i] + data.series.at(c).values.value(category(i));
    const auto level = [&](int c, int i) { return clampValue(pr, levels.at(c).at(i)); };

    for (int i = 0; i + 1 < xs.size(); ++i) {
        // The top surface takes the colour of the highest series that is there at all.
        int top = count - 1;
        while (top > 0 && data.series.at(top).values.value(category(i)) <= 0.0 &&
               data.series.at(top).values.value(category(i + 1)) <= 0.0)
            --top;
        const QColor& color = data.series.at(top).color;
        const double va = level(count, i);
        const double vb = level(count, i + 1);
        const QPolygonF strip =
            quad(pr.at(xs[i], va, z0), pr.at(xs[i + 1], vb, z0), pr.at(xs[i + 1], vb, z1), pr.at(xs[i], va, z1));
        if (facesViewer(strip))
            face(p, strip, topShade(color), color);
    }
    const int last = int(xs.size()) - 1;
    for (int c = 0; c < count; ++c) {
        const QColor& color = data.series.at(c).color;
        const double below = level(c, last);
        const double above = level(c + 1, last);
        if (above > below)
            face(p,
                 quad(pr.at(xs[last], below, z0), pr.at(xs[last], below, z1), pr.at(xs[last], above, z1),
                      pr.at(xs[last], above, z0)),
                 sideShade(color), color);
    }
    for (int c = 0; c < count; ++c) {
        QPolygonF front;
        for (int i = 0; i < xs.size(); ++i)
            front << pr.at(xs[i], level(c + 1, i), z0);
        for (int i = last; i >= 0; --i)
            front << pr.at(xs[i], level(c, i), z0);
        face(p, front, data.series.at(c).color, data.series.at(c).color);
    }
}

/// The series stacked on one another, each category's sum held across the category's width: a
/// column of blocks per category, with no gap between categories.
void stackedSteps(QPainter& p, const Projection& pr, const ChartData& data, qreal z0, qreal z1)
{
    for (int r = 0; r < data.categories.size(); ++r) {
        double base = 0.0;
        for (const Series& series : data.series) {
            const double value = series.values.value(r);
            if (value > 0.0)
                block(p, pr, r, r + 1, clampValue(pr, base), clampValue(pr, base + value), z0, z1, series.color);
            base += value;
        }
    }
}

/// Bars of several series side by side in each category, in one depth row.
void clusteredBlocks(QPainter& p, const Projection& pr, const ChartData& data, int first, int count, qreal z0, qreal z1)
{
    if (count <= 0)
        return;
    const qreal groupWidth = count > 2 ? 0.8 : 0.6;
    const qreal width = groupWidth / count;
    for (int r = 0; r < data.categories.size(); ++r) {
        for (int i = 0; i < count; ++i) {
            const Series& series = data.series.at(first + i);
            const qreal x0 = r + (1.0 - groupWidth) / 2 + i * width;
            // A narrow gap between neighbours keeps their edges apart.
            block(p, pr, x0 + width * 0.06, x0 + width * 0.94, pr.low(), clampValue(pr, series.values.value(r)), z0, z1,
                  series.color);
        }
    }
}

void walls(QPainter& p, const Projection& pr, int categories, qreal depth, const QFont& font)
{
    const qreal n = qMax(categories, 1);
    p.setPen(QPen(axisColor(), 1));
    p.setBrush(QColor(0xF2, 0xF2, 0xF2));
    p.drawPolygon(quad(pr.at(0, pr.low(), depth), pr.at(n, pr.low(), depth), pr.at(n, pr.high(), depth),
                       pr.at(0, pr.high(), depth)));
    p.setBrush(QColor(0xE9, 0xE9, 0xE9));
    p.drawPolygon(
        quad(pr.at(0, pr.low(), 0), pr.at(0, pr.low(), depth), pr.at(0, pr.high(), depth), pr.at(0, pr.high(), 0)));
    p.setBrush(QColor(0xDD, 0xDD, 0xDD));
    p.drawPolygon(
        quad(pr.at(0, pr.low(), 0), pr.at(n, pr.low(), 0), pr.at(n, pr.low(), depth), pr.at(0, pr.low(), depth)));

    p.setFont(font);
    const QFontMetricsF metrics(font);
    for (int t = 0; t <= pr.axis.ticks; ++t) {
        const double v = pr.axis.at(t);
        if (t > 0) {
            p.setPen(QPen(gridColor().darker(108), 1));
            p.drawPolyline(QPolygonF({pr.at(0, v, 0), pr.at(0, v, depth), pr.at(n, v, depth)}));
        }
        const QPointF anchor = pr.at(0, v, 0);
        p.setPen(textColor());
        p.drawText(QRectF(anchor.x() - 60, anchor.y() - metrics.height() / 2, 54, metrics.height()),
                   Qt::AlignRight | Qt::AlignVCenter, pr.axis.label(t));
        p.setPen(QPen(axisColor(), 1));
        p.drawLine(anchor, anchor - QPointF(4, 0));
    }
}

void categoryLabels(QPainter& p, const Projection& pr, const QStringList& categories, const QFont& font)
{
    QList<qreal> centres;
    for (int r = 0; r < categories.size(); ++r)
        centres.append(pr.at(r + 0.5, pr.low(), 0).x());
    paintCategoryLabels(p, categories, centres, pr.unitX * 0.96, pr.origin.y() + 5, font);
}

/// The outline of a block as drawn: its front, top and side faces.
QPainterPath blockPath(const Projection& pr, qreal x0, qreal x1, double v0, double v1, qreal z0, qreal z1)
{
    if (v1 < v0)
        std::swap(v0, v1);
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    path.addPolygon(quad(pr.at(x0, v0, z0), pr.at(x1, v0, z0), pr.at(x1, v1, z0), pr.at(x0, v1, z0)));
    path.addPolygon(quad(pr.at(x0, v1, z0), pr.at(x1, v1, z0), pr.at(x1, v1, z1), pr.at(x0, v1, z1)));
    path.addPolygon(quad(pr.at(x1, v0, z0), pr.at(x1, v0, z1), pr.at(x1, v1, z1), pr.at(x1, v1, z0)));
    return path;
}

QPainterPath dotPath(const QPointF& centre)
{
    QPainterPath path;
    path.addEllipse(centre, 9, 9);
    return path;
}

/// Where each cell was drawn, by the same geometry as the painters above, in drawing order.
void cellAreas(const Projection& pr, const ChartData& data, QList<ChartCellArea>& areas)
{
    const int n = int(data.categories.size());
    const int count = int(data.series.size());
    const auto value = [&](int c, int r) { return clampValue(pr, data.series.at(c).values.value(r)); };
    const auto blocks = [&](int first, int bars, qreal z0, qreal z1) {
        if (bars <= 0)
            return;
        const qreal groupWidth = bars > 2 ? 0.8 : 0.6;
        const qreal width = groupWidth / bars;
        for (int r = 0; r < n; ++r)
            for (int i = 0; i < bars; ++i) {
                const qreal x0 = r + (1.0 - groupWidth) / 2 + i * width;
                const double top = std::max(value(first + i, r), pr.low() + (pr.high() - pr.low()) * 0.01);
                areas.append(
                    {blockPath(pr, x0 + width * 0.06, x0 + width * 0.94, pr.low(), top, z0, z1), r, first + i});
            }
    };
    const auto ribbonDots = [&](int c, qreal z0, qreal z1) {
        for (int r = 0; r < n; ++r)
            areas.append({dotPath(pr.at(r + 0.5, value(c, r), (z0 + z1) / 2)), r, c});
    };
    // Slabs and steps alike: a click within a category's width and a series' band is that cell.
    const auto stacked = [&](qreal z0, qreal z1) {
        for (int r = 0; r < n; ++r) {
            double base = 0.0;
            for (int c = 0; c < count; ++c) {
                const double v = data.series.at(c).values.value(r);
                if (v > 0.0)
                    areas.append(
                        {blockPath(pr, r, r + 1, clampValue(pr, base), clampValue(pr, base + v), z0, z1), r, c});
                base += v;
            }
        }
    };
    switch (data.kind) {
    case ChartKind::Bar3d:
        blocks(0, count, 0.18, 0.82);
        break;
    case ChartKind::Area3d:
        stacked(0.12, 0.88);
        break;
    case ChartKind::Step3d:
        stacked(0.12, 0.88);
        break;
    case ChartKind::Combination3d: {
        const int bars = combinationBarCount(count);
        blocks(0, bars, 0.34, 0.9);
        for (int c = count - 1; c >= bars; --c)
            ribbonDots(c, 0.04, 0.24);
        break;
    }
    default:
        for (int c = count - 1; c >= 0; --c)
            ribbonDots(c, c + 0.14, c + 0.86);
    }
}

qreal depthRows(const ChartData& data)
{
    const int count = int(data.series.size());
    return data.kind == ChartKind::Line3d ? qMax(count, 1) : 1;
}

} // namespace

void paint3d(QPainter& painter, const ChartData& data, const QRectF& plot, QList<ChartCellArea>* areas)
{
    const QFont font = chartFont();
    const QFontMetricsF metrics(font);
    const bool stacked = data.kind == ChartKind::Area3d || data.kind == ChartKind::Step3d;
    const auto [low, high] = valueBounds(data, stacked);

    Projection pr;
    pr.axis = valueAxisFor(low, high, data.shares);
    const qreal rows = depthRows(data);
    const qreal labelWidth = metrics.horizontalAdvance(pr.axis.label(pr.axis.ticks)) + 12;
    const int n = qMax(int(data.categories.size()), 1);
    const qreal captionHeight = categoryLabelHeight(data.categories, (plot.width() - labelWidth) * 0.8 / n, font) + 8;
    const QRectF frame = plot.adjusted(labelWidth, 4, -4, -captionHeight);
    // One depth row gets a fixed share of the frame; a row per series gets a slice each, within a cap.
    qreal depthLength = std::min({frame.width() * 0.25, frame.height() * 0.36,
                                  rows <= 1 ? std::min(frame.width(), frame.height()) * 0.15 : 20.0 * rows});
    if (data.kind == ChartKind::Bar3d || data.kind == ChartKind::Combination3d) {
        // Blocks about as deep as they are wide read as columns rather than walls.
        const int bars =
            data.kind == ChartKind::Bar3d ? int(data.series.size()) : combinationBarCount(int(data.series.size()));
        const qreal barWidth = frame.width() / n * (bars > 2 ? 0.8 : 0.6) / qMax(bars, 1);
        depthLength = std::clamp(barWidth * 2.2, 16.0, depthLength);
    }
    const qreal angle = qDegreesToRadians(38.0);
    const QPointF depthTotal(depthLength * std::cos(angle), -depthLength * std::sin(angle));
    pr.origin = frame.bottomLeft();
    pr.unitX = (frame.width() - depthTotal.x()) / n;
    pr.height = frame.height() + depthTotal.y();
    pr.depthStep = depthTotal / rows;

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    walls(painter, pr, int(data.categories.size()), rows, font);

    const int count = int(data.series.size());
    switch (data.kind) {
    case ChartKind::Bar3d:
        clusteredBlocks(painter, pr, data, 0, count, 0.18, 0.82);
        break;
    case ChartKind::Area3d:
        stackedSlabs(painter, pr, data, 0.12, 0.88);
        break;
    case ChartKind::Step3d:
        stackedSteps(painter, pr, data, 0.12, 0.88);
        break;
    case ChartKind::Combination3d: {
        // Bars stand behind; the line series run as thin ribbons along the front.
        const int bars = combinationBarCount(count);
        clusteredBlocks(painter, pr, data, 0, bars, 0.34, 0.9);
        for (int c = count - 1; c >= bars; --c)
            ribbon(painter, pr, data.series.at(c), 0.04, 0.24);
        break;
    }
    default:
        // A ribbon per series in its own depth row, the first in front; drawn from the back.
        for (int c = count - 1; c >= 0; --c)
            if (!data.series.at(c).values.isEmpty())
                ribbon(painter, pr, data.series.at(c), c + 0.14, c + 0.86);
    }
    categoryLabels(painter, pr, data.categories, font);
    painter.restore();
    if (areas)
        cellAreas(pr, data, *areas);
}

} // namespace zks::chartparts
