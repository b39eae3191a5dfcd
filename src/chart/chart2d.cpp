// The 2D kinds, drawn by QtCharts into the painter; the legend and the pies' captions are ours.

#include "chart/chartfonts.h"
#include "chart/chartgrid.h"
#include "chart/chartparts.h"
#include "chart/chartrenderer.h"

#include <QAreaSeries>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QCoreApplication>
#include <QFontMetricsF>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QLineSeries>
#include <QPainter>
#include <QPieSeries>
#include <QPieSlice>
#include <QScatterSeries>
#include <QtMath>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <functional>

namespace zks::chartparts {
namespace {

/// QtCharts' category axes drop repeated labels; invisible marks keep every category its own.
QStringList distinctLabels(const QStringList& labels)
{
    QStringList result;
    for (const QString& label : labels) {
        QString unique = label;
        // Tested again after each added mark, so the third "A" of a list ends up with two marks.
        while (result.contains(unique))
            unique += QChar(0x200B);
        result.append(unique);
    }
    return result;
}

void styleAxis(QAbstractAxis* axis)
{
    axis->setLabelsFont(chartFont());
    axis->setLabelsColor(textColor());
    axis->setLinePen(QPen(axisColor(), 1));
    axis->setGridLinePen(QPen(gridColor(), 1));
    axis->setShadesVisible(false);
}

/// The value axis: its ticks and grid lines; the labels are ours (valueLabels()), worded as ValueAxis words them.
QValueAxis* valueAxis(const ValueAxis& range)
{
    // Created without a parent; the chart takes ownership when the caller adds the axis.
    auto* axis = new QValueAxis;
    axis->setRange(range.low, range.high);
    // ticks counts the intervals while QtCharts counts the marks at both ends, so 5 intervals need
    // 6 marks.
    axis->setTickCount(range.ticks + 1);
    axis->setMinorTickCount(0);
    styleAxis(axis);
    axis->setLabelsVisible(false);
    return axis;
}

/// The axis a chart of the category kinds or the scatter draws its values on.
ValueAxis valueAxisOf(const ChartData& data)
{
    // The area kind is the one that stacks its values, so its bounds must be asked for
    // differently. The chart builders and paint2d both get their axis here, which keeps grid lines
    // and painted labels in step.
    const auto [low, high] = valueBounds(data, data.kind == ChartKind::Area2d);
    return valueAxisFor(low, high, data.shares);
}

qreal valueLabelWidth(const ValueAxis& axis, const QFont& font)
{
    const QFontMetricsF metrics(font);
    qreal widest = 0;
    for (int t = 0; t <= axis.ticks; ++t)
        widest = qMax(widest, metrics.horizontalAdvance(axis.label(t)));
    // The 8 extra units leave room for the gap of 5 that paintValueLabels keeps between text and
    // plot area.
    return widest + 8;
}

/// The tick labels, right-aligned left of the plot area at their values' heights.
void paintValueLabels(QPainter& painter, const ValueAxis& axis, const QRectF& area, const QFont& font)
{
    painter.save();
    painter.setFont(font);
    painter.setPen(textColor());
    const QFontMetricsF metrics(font);
    const qreal width = valueLabelWidth(axis, font);
    for (int t = 0; t <= axis.ticks; ++t) {
        // Painter heights grow downwards, so low lies at the bottom. On an axis from 0 to 50 over
        // an area 200 high, the value 10 lands 40 above the bottom. high must differ from low.
        const qreal y = area.bottom() - (axis.at(t) - axis.low) / (axis.high - axis.low) * area.height();
        painter.drawText(QRectF(area.left() - width, y - metrics.height() / 2, width - 5, metrics.height()),
                         Qt::AlignRight | Qt::AlignVCenter, axis.label(t));
    }
    painter.restore();
}

QBarCategoryAxis* categoryAxis(const ChartData& data)
{
    auto* axis = new QBarCategoryAxis;
    axis->append(distinctLabels(data.categories));
    styleAxis(axis);
    axis->setGridLineVisible(false);
    // Our own category labels wrap where QtCharts would cut them short.
    axis->setLabelsVisible(false);
    return axis;
}

QPen linePen(const QColor& color)
{
    QPen pen(color, 2.5);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

QLineSeries* lineSeries(const Series& series, bool withPoints)
{
    auto* line = new QLineSeries;
    line->setName(series.label);
    line->setPen(linePen(series.color));
    line->setColor(series.color);
    line->setPointsVisible(withPoints);
    line->setMarkerSize(6.0);
    // The category axis centres category r on x = r, so the index serves as the x value.
    for (int r = 0; r < series.values.size(); ++r)
        line->append(r, series.values.at(r));
    return line;
}

QBarSeries* barSeries(const ChartData& data, int first, int count)
{
    auto* bars = new QBarSeries;
    // categoryAreas() works out the clickable bars from the same 0.82 and 0.6; change both places
    // together.
    bars->setBarWidth(count > 3 ? 0.82 : 0.6);
    // first and count pick a run of the series, so a combination chart can draw its leading ones
    // as bars and leave the rest to lines.
    for (int c = first; c < first + count; ++c) {
        const Series& series = data.series.at(c);
        auto* set = new QBarSet(series.label);
        set->setColor(series.color);
        set->setBorderColor(series.color.darker(130));
        for (double v : series.values)
            set->append(v);
        bars->append(set);
    }
    return bars;
}

void attach(QChart& chart, QAbstractSeries* series, QAbstractAxis* x, QAbstractAxis* y)
{
    // The series has to be in the chart, and the axes added to it, before they can be attached.
    // From here the chart owns the series.
    chart.addSeries(series);
    series->attachAxis(x);
    series->attachAxis(y);
}

/// Bars, lines, stacked areas, steps and combinations over the category axis.
void buildCategoryChart(QChart& chart, const ChartData& data)
{
    QBarCategoryAxis* x = categoryAxis(data);
    QValueAxis* y = valueAxis(valueAxisOf(data));
    chart.addAxis(x, Qt::AlignBottom);
    chart.addAxis(y, Qt::AlignLeft);
    const int n = int(data.categories.size());
    switch (data.kind) {
    case ChartKind::Bar2d:
        // All series go into one QBarSeries, which is what sets a category's bars side by side.
        attach(chart, barSeries(data, 0, int(data.series.size())), x, y);
        break;
    case ChartKind::Line2d:
        for (const Series& series : data.series)
            attach(chart, lineSeries(series, true), x, y);
        break;
    case ChartKind::Area2d: {
        // Each share stacked on the ones before it, so a group's shares fill it from 0 to its sum.
        QList<double> base(n, 0.0);
        for (const Series& series : data.series) {
            auto* lower = new QLineSeries;
            auto* upper = new QLineSeries;
            for (int r = 0; r < n; ++r) {
                // Read before base grows: shares of 20 and 30 give the bands 0 to 20 and 20 to 50.
                const double below = base.at(r);
                // value(r) gives 0 for a series shorter than the category list, where at(r) would
                // be out of range.
                base[r] += series.values.value(r);
                // A single category gets a band of some width, not a line.
                for (double x : n == 1 ? QList<double>{-0.3, 0.3} : QList<double>{double(r)}) {
                    lower->append(x, below);
                    upper->append(x, base.at(r));
                }
            }
            auto* area = new QAreaSeries(upper, lower);
            // The area series only points at its two bounds: it must own them, or they outlive the chart.
            upper->setParent(area);
            lower->setParent(area);
            area->setName(series.label);
            area->setColor(series.color);
            area->setBorderColor(series.color.darker(130));
            area->setPen(QPen(series.color.darker(130), 1));
            attach(chart, area, x, y);
        }
        break;
    }
    case ChartKind::Step2d:
        // A step holds each category's value across the category's whole width.
        for (const Series& series : data.series) {
            auto* line = new QLineSeries;
            line->setName(series.label);
            line->setPen(linePen(series.color));
            for (int r = 0; r < n; ++r) {
                // Category 2 runs from 1.5 to 2.5. The next one starts at the same x, which makes
                // the line between them vertical.
                line->append(r - 0.5, series.values.value(r));
                line->append(r + 0.5, series.values.value(r));
            }
            attach(chart, line, x, y);
        }
        break;
    case ChartKind::Combination2d: {
        // The first bars series are drawn as bars, the rest as lines; categoryAreas() makes the
        // same split.
        const int bars = combinationBarCount(int(data.series.size()));
        if (bars > 0)
            attach(chart, barSeries(data, 0, bars), x, y);
        for (int c = bars; c < data.series.size(); ++c)
            attach(chart, lineSeries(data.series.at(c), true), x, y);
        break;
    }
    default:
        break;
    }
}

/// Markers at each category, the series side by side so that equal shares stay apart.
void buildScatterChart(QChart& chart, const ChartData& data)
{
    const int n = int(data.categories.size());
    auto* x = new QCategoryAxis;
    // Each append below gives only a category's upper end, its lower end being the one before.
    // Starting at -0.5 therefore centres category r on x = r.
    x->setStartValue(-0.5);
    const QStringList labels = distinctLabels(data.categories);
    for (int r = 0; r < n; ++r)
        x->append(labels.at(r), r + 0.5);
    // qMax keeps the range from collapsing to nothing when there are no categories.
    x->setRange(-0.5, qMax(0.5, n - 0.5));
    x->setLabelsPosition(QCategoryAxis::AxisLabelsPositionCenter);
    styleAxis(x);
    x->setLabelsVisible(false);
    x->setGridLinePen(QPen(gridColor(), 1, Qt::DashLine));
    QValueAxis* y = valueAxis(valueAxisOf(data));
    chart.addAxis(x, Qt::AlignBottom);
    chart.addAxis(y, Qt::AlignLeft);
    const int count = int(data.series.size());
    // Spreads the markers over half a category: three series get a spread of 0.25 and the offsets
    // -0.25, 0 and 0.25. categoryAreas() repeats this sum for the clickable dots.
    const double spread = count > 1 ? 0.5 / (count - 1) : 0.0;
    for (int c = 0; c < count; ++c) {
        const Series& series = data.series.at(c);
        auto* scatter = new QScatterSeries;
        scatter->setName(series.label);
        scatter->setMarkerShape(QScatterSeries::MarkerShapeCircle);
        scatter->setMarkerSize(11.0);
        scatter->setColor(series.color);
        scatter->setBorderColor(series.color.darker(150));
        const double offset = count > 1 ? -0.25 + c * spread : 0.0;
        for (int r = 0; r < n; ++r)
            scatter->append(r + offset, series.values.value(r));
        attach(chart, scatter, x, y);
    }
}

// The place of one pie in chart coordinates: a caption strip across the top of its cell and the
// pie centred in the rest.
struct PieCell
{
    QPointF centre;
    qreal diameter = 0;
    QRectF caption;
};

/// One pie per category, laid out in the grid of columns that gives the largest pies.
QList<PieCell> pieCells(int count, const QRectF& area, qreal captionHeight)
{
    QList<PieCell> best;
    qreal bestDiameter = -1;
    // For 3 pies in 600 by 300 with captions of 20, one column allows a diameter of 72, two allow
    // 117 and three allow 172, so three columns win.
    for (int columns = 1; columns <= count; ++columns) {
        // Rounds up: 5 pies in 2 columns need 3 rows.
        const int rows = (count + columns - 1) / columns;
        const qreal cellWidth = area.width() / columns;
        const qreal cellHeight = area.height() / rows;
        const qreal diameter = std::min(cellWidth * 0.86, (cellHeight - captionHeight) * 0.9);
        // A tie keeps the layout with fewer columns. The diameter turns negative when the captions
        // fill the cells; if no layout gets above -1 the list stays empty and no pie is drawn.
        if (diameter <= bestDiameter)
            continue;
        bestDiameter = diameter;
        best.clear();
        for (int i = 0; i < count; ++i) {
            const int row = i / columns;
            const int column = i % columns;
            // The last row's pies are centred when it is not full.
            const int inRow = row == rows - 1 ? count - row * columns : columns;
            // With 5 pies in 3 columns the last row holds 2 and is moved right by half a cell.
            const qreal left = area.left() + (columns - inRow) * cellWidth / 2 + column * cellWidth;
            const qreal top = area.top() + row * cellHeight;
            PieCell cell;
            cell.diameter = diameter;
            cell.caption = QRectF(left, top, cellWidth, captionHeight);
            cell.centre = QPointF(left + cellWidth / 2, top + captionHeight + (cellHeight - captionHeight) / 2);
            best.append(cell);
        }
    }
    return best;
}

QColor labelColorOn(const QColor& fill)
{
    // Dark text on light fills, white on dark ones: pure yellow has a grey value of 215 and gets
    // dark text, pure blue has 39 and gets white.
    return qGray(fill.rgb()) > 120 ? QColor(0x22, 0x22, 0x22) : QColor(Qt::white);
}

/// One pie per cell, each in a chart of its own made by newChart(). In one chart the legend would
/// hold a marker per slice of every pie, and QtCharts takes time in the square of their number to
/// remove them when the chart goes (seconds for 100 pies of 20 slices).
void buildPieCharts(const std::function<QChart*()>& newChart, const ChartData& data, const QList<PieCell>& cells,
                    const QRectF& plotArea)
{
    // A QPieSeries takes its size as a part of the plot area's shorter side, and its position as
    // parts of the width and height. A centre 150 from the left of a plot area 600 wide becomes
    // 0.25.
    const qreal base = std::min(plotArea.width(), plotArea.height());
    for (int r = 0; r < cells.size(); ++r) {
        const PieCell& cell = cells.at(r);
        double total = 0.0;
        // Negative values count as nothing, here and in pieAreas(), so that the drawn slices and
        // the clickable ones have the same angles.
        for (const Series& series : data.series)
            total += std::max(0.0, series.values.value(r));
        auto* pie = new QPieSeries;
        pie->setName(data.categories.at(r));
        pie->setHorizontalPosition((cell.centre.x() - plotArea.left()) / plotArea.width());
        pie->setVerticalPosition((cell.centre.y() - plotArea.top()) / plotArea.height());
        pie->setPieSize(base > 0 ? cell.diameter / base : 0.0);
        QFont labelFont = chartFont(8.0);
        for (const Series& series : data.series) {
            const double v = std::max(0.0, series.values.value(r));
            auto* slice = pie->append(series.label, v);
            slice->setColor(series.color);
            slice->setBorderColor(Qt::white);
            slice->setBorderWidth(1);
            const double share = total > 0 ? v / total : 0.0;
            // Only slices wide enough for their text are labelled; the legend names them all.
            if (share >= 0.07 && cell.diameter >= 90) {
                // The percentage is of the pie's own total: values of 30 and 10 read 75% and 25%,
                // even though they do not add up to 100.
                slice->setLabel(data.shares ? QString::number(share * 100.0, 'f', 0) + u'%'
                                            : QString::number(v, 'f', 0));
                slice->setLabelVisible(true);
                slice->setLabelPosition(QPieSlice::LabelInsideHorizontal);
                slice->setLabelFont(labelFont);
                slice->setLabelColor(labelColorOn(series.color));
            }
        }
        // The positions above are relative to plotArea, measured on another chart. They hold
        // because newChart() gives the charts equal margins and paint2d settles them at one size.
        newChart()->addSeries(pie);
    }
}

/// QtCharts lays out lazily; this settles the chart's geometry before it is drawn.
void settle(QChart& chart, const QSizeF& size)
{
    chart.resize(size);
    chart.layout()->activate();
    // Delivers the layout events that the first activation posted, and the second activation then
    // applies them. It sends what is posted for other objects of this thread as well.
    QCoreApplication::sendPostedEvents();
    chart.layout()->activate();
}

/// Where the cells of a chart on the category axis (or the scatter's) were drawn, in chart coordinates.
void categoryAreas(QChart& chart, const ChartData& data, QList<ChartCellArea>& areas)
{
    const QList<QAbstractSeries*> all = chart.series();
    const int n = int(data.categories.size());
    if (all.isEmpty() || n == 0)
        return;
    // Valid only after settle(); before that the plot area and the mapping below have no final
    // geometry.
    const QRectF plot = chart.plotArea();
    const qreal step = plot.width() / n;
    // The series share one pair of axes, so mapping through the first one is right for the others
    // too.
    const auto at = [&](qreal x, double v) { return chart.mapToPosition(QPointF(x, v), all.first()); };
    const auto add = [&](const QPainterPath& path, int r, int c) { areas.append({path, r, c}); };
    const auto rect = [](const QRectF& r) {
        QPainterPath path;
        // normalized() turns a rectangle of negative width or height, as a negative value can
        // give, into a proper one.
        path.addRect(r.normalized());
        return path;
    };
    const auto dot = [](const QPointF& centre) {
        QPainterPath path;
        // A radius of 8 makes the clickable dot wider than the drawn markers, whose sizes are 6
        // and 11.
        path.addEllipse(centre, 8, 8);
        return path;
    };
    const auto bars = [&](int count) {
        // With 4 series and a step of 100 the group is 82 wide and each bar 20.5, so the first bar
        // of the first category runs from 9 to 29.5 right of the plot's left edge.
        const qreal group = step * (count > 3 ? 0.82 : 0.6);
        for (int r = 0; r < n; ++r)
            for (int c = 0; c < count; ++c) {
                const qreal left = plot.left() + (r + 0.5) * step - group / 2 + c * group / count;
                const qreal top = at(r, data.series.at(c).values.value(r)).y();
                const qreal bottom = at(r, 0.0).y();
                // A bar of nothing still takes a click just above its axis.
                add(rect(QRectF(left, std::min(top, bottom - 4), group / count, std::abs(bottom - top) + 4)), r, c);
            }
    };
    // from skips the series drawn as bars. A spread of 0 puts the dots on the category's centre,
    // which is right for lines and for a scatter of one series.
    const auto points = [&](int from, double spread) {
        const int count = int(data.series.size());
        for (int c = from; c < count; ++c)
            for (int r = 0; r < n; ++r) {
                const double offset = spread > 0 ? -0.25 + c * spread : 0.0;
                add(dot(at(r + offset, data.series.at(c).values.value(r))), r, c);
            }
    };
    switch (data.kind) {
    case ChartKind::Bar2d:
        bars(int(data.series.size()));
        break;
    case ChartKind::Line2d:
        points(0, 0.0);
        break;
    case ChartKind::Combination2d: {
        const int count = combinationBarCount(int(data.series.size()));
        bars(count);
        points(count, 0.0);
        break;
    }
    case ChartKind::XYScatter2d: {
        const int count = int(data.series.size());
        points(0, count > 1 ? 0.5 / (count - 1) : 0.0);
        break;
    }
    case ChartKind::Area2d:
        for (int r = 0; r < n; ++r) {
            // Stacks the values as the drawing does. The area is a rectangle as wide as the
            // category, although the drawn band slopes from one category to the next.
            double base = 0.0;
            for (int c = 0; c < data.series.size(); ++c) {
                const double value = data.series.at(c).values.value(r);
                const QPointF low = at(r, base);
                const QPointF high = at(r, base + value);
                add(rect(QRectF(low.x() - step / 2, high.y(), step, low.y() - high.y())), r, c);
                base += value;
            }
        }
        break;
    case ChartKind::Step2d:
        for (int c = 0; c < data.series.size(); ++c)
            for (int r = 0; r < n; ++r) {
                const QPointF p = at(r, data.series.at(c).values.value(r));
                // The line itself is thin, so a strip reaching 5 above and 5 below it takes the
                // click.
                add(rect(QRectF(p.x() - step / 2, p.y() - 5, step, 10)), r, c);
            }
        break;
    default:
        break;
    }
}

/// Where the slices of the pies were drawn: each pie starts at twelve o'clock and runs clockwise.
void pieAreas(const ChartData& data, const QList<PieCell>& cells, QList<ChartCellArea>& areas)
{
    for (int r = 0; r < cells.size(); ++r) {
        const PieCell& cell = cells.at(r);
        double total = 0.0;
        for (const Series& series : data.series)
            total += std::max(0.0, series.values.value(r));
        // An empty pie has no slices to click and total could not be divided by; paint2d draws a
        // ring in its place.
        if (total <= 0)
            continue;
        const QRectF box(cell.centre - QPointF(cell.diameter / 2, cell.diameter / 2),
                         QSizeF(cell.diameter, cell.diameter));
        double angle = 0.0;
        for (int c = 0; c < data.series.size(); ++c) {
            const double span = std::max(0.0, data.series.at(c).values.value(r)) / total * 360.0;
            if (span > 0) {
                QPainterPath path(cell.centre);
                // Qt counts angles anticlockwise from three o'clock, so 90 is twelve o'clock and a
                // negative sweep runs clockwise. A first slice of 25% goes from 90 down to 0, from
                // twelve to three o'clock.
                path.arcTo(box, 90.0 - angle, -span);
                path.closeSubpath();
                areas.append({path, r, c});
            }
            angle += span;
        }
    }
}

} // namespace

// Builds the chart in a scene of plot's size with its origin at 0,0, renders that into plot, and
// then paints value labels, category labels or pie captions over it by hand. Cell areas, if
// wanted, are appended in the painter's coordinates; what the list already holds stays.
void paint2d(QPainter& painter, const ChartData& data, const QRectF& plot, QList<ChartCellArea>* areas)
{
    // Drawn once and thrown away: keeping the scene's item index up to date would cost more than
    // it saves, most of all with a chart per pie.
    QGraphicsScene scene;
    scene.setItemIndexMethod(QGraphicsScene::NoIndex);
    const QFont font = chartFont();
    const int categories = int(data.categories.size());
    // Room under the plot for the category labels, judged from the width each will have.
    const qreal labelWidth = (plot.width() - 50) / qMax(categories, 1) * 0.96;
    // Has to be known before any chart exists, as it sets their bottom margin; the width is
    // therefore an estimate that takes 50 off for the value labels and margins. Pies carry
    // captions instead.
    const qreal labelHeight =
        data.kind == ChartKind::Pie2d ? 0 : categoryLabelHeight(data.categories, labelWidth, font);
    const bool pie = data.kind == ChartKind::Pie2d;
    const ValueAxis values = valueAxisOf(data);
    const qreal valueWidth = pie ? 0.0 : valueLabelWidth(values, font);
    QList<QChart*> charts;
    const auto newChart = [&] {
        auto* c = new QChart;
        // The scene owns the chart from here and deletes it when paint2d returns; the charts list
        // only borrows the pointers.
        scene.addItem(c);
        c->setAnimationOptions(QChart::NoAnimation);
        c->setBackgroundVisible(false);
        c->setPlotAreaBackgroundVisible(false);
        c->setDropShadowEnabled(false);
        c->legend()->setVisible(false);
        c->layout()->setContentsMargins(0, 0, 0, 0);
        c->setFont(chartFont());
        // The left margin holds the value labels and the bottom one the category labels, both
        // painted later outside the plot area.
        c->setMargins(QMargins(2 + qCeil(valueWidth), 2, 8, 2 + qCeil(labelHeight)));
        charts.append(c);
        return c;
    };
    // For pies this chart stays without series and only serves to measure the plot area that the
    // cells divide.
    QChart* chart = newChart();

    const QFont captionFont = chartFont(9.5);
    const qreal captionHeight = QFontMetricsF(captionFont).height() + 6;
    QList<PieCell> cells;
    if (data.kind == ChartKind::Pie2d) {
        // Settled early because the cells are computed from the plot area, which has no final size
        // before this.
        settle(*chart, plot.size());
        const QRectF area = chart->plotArea();
        cells = pieCells(int(data.categories.size()), area, captionHeight);
        buildPieCharts(newChart, data, cells, area);
    } else if (data.kind == ChartKind::XYScatter2d) {
        buildScatterChart(*chart, data);
    } else {
        buildCategoryChart(*chart, data);
    }
    // Must follow the adding of the series and precede the reads of plotArea() below, which place
    // the areas and labels.
    for (QChart* c : std::as_const(charts))
        settle(*c, plot.size());
    // Fixed to the size of plot so that the scene is rendered at its own scale; otherwise the
    // items' extent would decide it.
    scene.setSceneRect(QRectF(QPointF(0, 0), plot.size()));
    if (areas) {
        QList<ChartCellArea> found;
        if (data.kind == ChartKind::Pie2d)
            pieAreas(data, cells, found);
        else
            categoryAreas(*chart, data, found);
        // The areas were found in chart coordinates, which start at 0,0, and are moved to where
        // plot lies.
        for (ChartCellArea& a : found)
            areas->append({a.area.translated(plot.topLeft()), a.category, a.series});
    }

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    scene.render(&painter, plot, scene.sceneRect());
    // Only after render(), whose target is already given in the painter's coordinates. From here
    // chart coordinates can be used directly.
    painter.translate(plot.topLeft());
    if (!pie)
        paintValueLabels(painter, values, chart->plotArea(), font);
    if (!pie && categories > 0) {
        const QRectF area = chart->plotArea();
        const qreal step = area.width() / categories;
        QList<qreal> centres;
        // Four categories on a width of 400 are centred 50, 150, 250 and 350 from the left of the
        // plot area.
        for (int r = 0; r < categories; ++r)
            centres.append(area.left() + (r + 0.5) * step);
        // The same 0.96 of a category's width was used to judge the label height above; a narrower
        // width here could wrap onto more lines than the margin holds.
        paintCategoryLabels(painter, data.categories, centres, step * 0.96, area.bottom() + 5, font);
    }
    painter.setFont(captionFont);
    painter.setPen(textColor());
    const QFontMetricsF metrics(captionFont);
    // cells is empty for the other kinds, so this loop concerns pies alone.
    for (int r = 0; r < cells.size(); ++r) {
        const PieCell& cell = cells.at(r);
        const QString caption = metrics.elidedText(data.categories.at(r), Qt::ElideRight, cell.caption.width() - 4);
        painter.drawText(cell.caption, Qt::AlignHCenter | Qt::AlignBottom, caption);
        bool empty = true;
        for (const Series& series : data.series)
            empty = empty && series.values.value(r) <= 0.0;
        // Without a positive value there is no slice to see, so a plain ring keeps the category's
        // place.
        if (empty) {
            painter.setPen(QPen(gridColor(), 1.5));
            painter.drawEllipse(cell.centre, cell.diameter / 2, cell.diameter / 2);
            // Back to the text colour for the next pie's caption.
            painter.setPen(textColor());
        }
    }
    painter.restore();
}

} // namespace zks::chartparts
