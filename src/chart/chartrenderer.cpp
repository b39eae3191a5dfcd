/*
 * Lays out a chart and paints the parts around its plot: background, axis titles and legend.
 * paintChart() reads the grid once into a ChartData, plans the legend to learn its width, gives
 * the remaining rectangle to paint2d() or paint3d(), and paints the legend last. The axis and
 * label helpers work out scales and text that fit the room. renderChart() runs the same painting
 * into an image, and cellAreaAt() finds the cell area under a point.
 */
#include "chart/chartrenderer.h"

#include "chart/chartfonts.h"
#include "chart/chartgrid.h"
#include "chart/chartparts.h"
#include "platform/suitefonts.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace zks {
namespace chartparts {

// The odd series becomes a bar: 5 series give 3 bars and 2 lines, a single one gives 1 bar and no
// line.
int combinationBarCount(int seriesCount)
{
    return (seriesCount + 1) / 2;
}

ChartData readChart(const ChartGrid& grid)
{
    ChartData data;
    data.kind = grid.chartType();
    data.backdrop = grid.backdrop();
    data.shares = grid.valuesAreShares();
    data.categoryTitle = grid.categoryTitle();
    data.valueTitle = grid.valueTitle();
    // The grid counts from 1 and the lists from 0: row r lands at index r - 1 in `categories` and
    // in each series' values, and the two must stay aligned.
    for (int r = 1; r <= grid.rowCount(); ++r)
        data.categories.append(grid.rowLabel(r));
    const int bars = combinationBarCount(grid.columnCount());
    for (int c = 1; c <= grid.columnCount(); ++c) {
        Series series;
        series.label = grid.columnLabel(c);
        series.color = grid.seriesColor(c);
        for (int r = 1; r <= grid.rowCount(); ++r)
            series.values.append(grid.value(r, c));
        switch (data.kind) {
        case ChartKind::Line2d:
            series.look = SeriesLook::Line;
            break;
        case ChartKind::Step2d:
            series.look = SeriesLook::Step;
            break;
        case ChartKind::XYScatter2d:
            series.look = SeriesLook::Marker;
            break;
        case ChartKind::Combination2d:
        case ChartKind::Combination3d:
            series.look = c <= bars ? SeriesLook::Box : SeriesLook::Line;
            break;
        default:
            series.look = SeriesLook::Box;
        }
        data.series.append(series);
    }
    return data;
}

std::pair<double, double> valueBounds(const ChartData& data, bool stacked)
{
    double low = 0.0;
    double high = 0.0;
    for (int r = 0; r < data.categories.size(); ++r) {
        // With values 2, -3 and 4 in one category, the stacked sums are 2, -1 and 3, so the bounds
        // are -1 and 3; unstacked they are -3 and 4. Every partial sum is checked because an inner
        // one can be the extreme.
        double sum = 0.0;
        for (const Series& series : data.series) {
            const double v = series.values.value(r);
            sum += v;
            low = std::min(low, stacked ? sum : v);
            high = std::max(high, stacked ? sum : v);
        }
    }
    return {low, high};
}

// Picks a round step near a fifth of the range, then moves the ends out to multiples of it. For
// shares up to 0.62 the rough step is 0.124, so the step is 0.2, the top 0.8, and 4 ticks are
// labelled without decimals. For counts up to 50 the step is 10; the top would be 50, touching the
// largest value, so it becomes 60 with 6 ticks.
ValueAxis valueAxisFor(double minValue, double maxValue, bool shares)
{
    ValueAxis axis;
    axis.percent = shares;
    // Shares that add up to 1 may come out a rounding step above it.
    constexpr double slack = 1e-5;
    const double low = minValue >= -slack ? 0.0 : minValue;
    // Without a value above zero the axis still needs a height: the range must be positive for
    // log10() below.
    double high = maxValue <= slack ? (shares ? 1.0 : 5.0) : maxValue;
    if (shares && high <= 1.0 + slack)
        high = std::min(high, 1.0);
    // About five round steps, the top one just above the largest value.
    const double rough = (high - low) / 5.0;
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    double step = power;
    // `power` is the power of ten at or below the rough step, so the factor 10 is large enough at
    // the latest. The small tolerance keeps a rounding error from choosing the next larger factor.
    for (double factor : {1.0, 2.0, 2.5, 5.0, 10.0}) {
        step = factor * power;
        if (step >= rough * (1.0 - 1e-9))
            break;
    }
    // Counts have no fractions: a step of 2.5 becomes 3, and one below 1 becomes 1.
    if (!shares)
        step = std::max(1.0, std::round(step));
    axis.low = low == 0.0 ? 0.0 : std::floor(low / step * (1 + 1e-12)) * step;
    // The factor just below 1 keeps a quotient such as 5.0000000001 from being rounded up to 6.
    axis.high = std::ceil(high / step * (1 - 1e-9)) * step;
    // A bar that reaches the top line reads as cut off: the top stays a little above the tallest one.
    if (high > axis.high - 0.15 * step)
        axis.high += step;
    // Undoes the extra step for shares near the whole: a largest share of 1.0 with step 0.2 was
    // raised to 1.2 and comes back to 1.0, with 5 ticks.
    if (shares && maxValue <= 1.0 + slack)
        axis.high = std::min(axis.high, 1.0);
    axis.ticks = qMax(1, int(std::lround((axis.high - axis.low) / step)));
    // Decimals the step needs, as a percentage for shares.
    const double shown = shares ? step * 100.0 : step;
    axis.decimals = 0;
    // A share step of 0.025 shows as 2.5, which is not whole, so one decimal is used; four is the
    // limit.
    while (axis.decimals < 4 &&
           std::abs(shown * std::pow(10.0, axis.decimals) - std::round(shown * std::pow(10.0, axis.decimals))) > 1e-6)
        ++axis.decimals;
    return axis;
}

QString ValueAxis::label(int tick) const
{
    const double v = at(tick);
    return percent ? QString::number(v * 100.0, 'f', decimals) + u'%' : QString::number(v, 'f', decimals);
}

QColor textColor()
{
    return QColor(0x33, 0x33, 0x33);
}
QColor gridColor()
{
    return QColor(0xD9, 0xD9, 0xD9);
}
QColor axisColor()
{
    return QColor(0x80, 0x80, 0x80);
}

// One label that is too wide gives the whole row two lines. Width and font must be those later
// passed to paintCategoryLabels(), which decides on wrapping by the same test.
qreal categoryLabelHeight(const QStringList& labels, qreal width, const QFont& font)
{
    const QFontMetricsF metrics(font);
    for (const QString& label : labels)
        if (metrics.horizontalAdvance(label) > width)
            return 2 * metrics.lineSpacing();
    return metrics.lineSpacing();
}

void paintCategoryLabels(QPainter& painter, const QStringList& labels, const QList<qreal>& centres, qreal width,
                         qreal top, const QFont& font)
{
    painter.save();
    painter.setFont(font);
    painter.setPen(textColor());
    const QFontMetricsF metrics(font);
    for (int i = 0; i < labels.size() && i < centres.size(); ++i) {
        QString first = labels.at(i);
        QString second;
        if (metrics.horizontalAdvance(first) > width) {
            // Break where the first line is full; Chinese text may break between any two characters.
            int fit = 1;
            // `fit` starts at 1, so the first line gets a character even when the width is too
            // small for one.
            while (fit < first.size() && metrics.horizontalAdvance(first.left(fit + 1)) <= width)
                ++fit;
            // The character after the break is searched too, so a space right there counts. "North
            // plant" with fit 7 breaks at the space at 5, into "North" and "plant". A space at
            // index 0 is ignored, as it would leave the first line empty.
            const int space = first.left(fit + 1).lastIndexOf(u' ');
            if (space > 0)
                fit = space;
            second = metrics.elidedText(first.mid(fit).trimmed(), Qt::ElideRight, width);
            first = first.left(fit);
        }
        const qreal x = centres.at(i) - width / 2;
        painter.drawText(QRectF(x, top, width, metrics.lineSpacing()), Qt::AlignHCenter | Qt::AlignTop, first);
        if (!second.isEmpty())
            painter.drawText(QRectF(x, top + metrics.lineSpacing(), width, metrics.lineSpacing()),
                             Qt::AlignHCenter | Qt::AlignTop, second);
    }
    painter.restore();
}

namespace {
// A label starts SampleWidth + SampleGap = 24 from its column's left edge; planLegend() reserves
// this and paintLegend() draws by it, so both depend on the same constants.
constexpr qreal SampleWidth = 18.0;
constexpr qreal SampleGap = 6.0;
constexpr qreal LegendPadding = 10.0;
constexpr qreal ColumnGap = 8.0;
// Share of the chart's width that the legend may take: more when its columns need it.
constexpr qreal OneColumnShare = 0.3;
constexpr qreal ManyColumnsShare = 0.45;
} // namespace

LegendPlan planLegend(const ChartData& data, const QFont& font, const QSizeF& chart)
{
    LegendPlan plan;
    const int n = int(data.series.size());
    if (n == 0)
        return plan;
    const QFontMetricsF metrics(font);
    qreal widest = 0.0;
    for (const Series& series : data.series)
        widest = qMax(widest, metrics.horizontalAdvance(series.label));
    // At least one text height, however low the chart is.
    const qreal room = qMax(metrics.height(), chart.height() - 2 * LegendPadding);
    // Roomy lines while they fit, then tighter ones, then more columns: every series keeps its line.
    plan.lineHeight = metrics.height() * 1.5;
    if (plan.lineHeight * n > room)
        plan.lineHeight = metrics.height() * 1.15;
    // As many rows as fit, then the columns needed, both rounded up where series are left over.
    // The rows are then evened out: 9 series with room for 7 rows need 2 columns, and these get 5
    // rows, so they hold 5 and 4 series instead of 7 and 2.
    plan.rows = qMax(1, qMin(n, int(room / plan.lineHeight)));
    plan.columns = (n + plan.rows - 1) / plan.rows;
    plan.rows = (n + plan.columns - 1) / plan.columns;
    const qreal wanted = SampleWidth + SampleGap + widest;
    const qreal cap = chart.width() * (plan.columns == 1 ? OneColumnShare : ManyColumnsShare);
    // The cap can cut below what the labels want: one column in a chart 300 wide gets at most 90,
    // which leaves a column of 70 and 46 for text. paintLegend() elides longer labels.
    plan.width = qMin(plan.columns * wanted + (plan.columns - 1) * ColumnGap + 2 * LegendPadding, cap);
    plan.columnWidth = (plan.width - 2 * LegendPadding - (plan.columns - 1) * ColumnGap) / plan.columns;
    return plan;
}

void paintLegend(QPainter& painter, const ChartData& data, const QFont& font, const QRectF& area,
                 const LegendPlan& plan)
{
    if (data.series.isEmpty() || plan.columns == 0)
        return;
    painter.save();
    painter.setFont(font);
    const QFontMetricsF metrics(font);
    const qreal lineHeight = plan.lineHeight;
    // Centres the rows in the area, but starts no higher than the padding.
    const qreal top = area.top() + qMax(LegendPadding, (area.height() - lineHeight * plan.rows) / 2.0);
    const qreal textWidth = qMax(0.0, plan.columnWidth - SampleWidth - SampleGap);
    // Down the first column, then the next, as a reader goes through a list.
    for (int i = 0; i < data.series.size(); ++i) {
        const Series& series = data.series.at(i);
        // Integer division gives the column and the remainder the row: with 5 rows, index 6 stands
        // in the second column, second row.
        const qreal x = area.left() + LegendPadding + (i / plan.rows) * (plan.columnWidth + ColumnGap);
        const qreal y = top + (i % plan.rows) * lineHeight;
        const qreal mid = y + lineHeight / 2.0;
        // Stays 3 below the line height, so samples in tight lines do not touch.
        const qreal box = qMin(12.0, lineHeight - 3.0);
        painter.setRenderHint(QPainter::Antialiasing, true);
        switch (series.look) {
        case SeriesLook::Box:
            painter.setPen(QPen(series.color.darker(140), 0.8));
            painter.setBrush(series.color);
            painter.drawRect(QRectF(x + 3, mid - box / 2, box, box));
            break;
        case SeriesLook::Line:
        case SeriesLook::Step:
            painter.setPen(QPen(series.color, 2.5));
            painter.drawLine(QPointF(x, mid), QPointF(x + SampleWidth, mid));
            // The dot in the middle tells a line series from a step series, which has the bare
            // stroke.
            if (series.look == SeriesLook::Line) {
                painter.setBrush(series.color);
                painter.drawEllipse(QPointF(x + SampleWidth / 2, mid), 3.0, 3.0);
            }
            break;
        case SeriesLook::Marker:
            painter.setPen(QPen(series.color.darker(140), 0.8));
            painter.setBrush(series.color);
            painter.drawEllipse(QPointF(x + SampleWidth / 2, mid), box / 2 - 1, box / 2 - 1);
            break;
        }
        painter.setPen(textColor());
        const QString text = metrics.elidedText(series.label, Qt::ElideRight, textWidth);
        painter.drawText(QRectF(x + SampleWidth + SampleGap, y, textWidth, lineHeight),
                         Qt::AlignLeft | Qt::AlignVCenter, text);
    }
    painter.restore();
}

} // namespace chartparts

void paintChart(QPainter& painter, const ChartGrid& grid, const QRectF& rect, QList<ChartCellArea>* areas)
{
    using namespace chartparts;
    installSuiteFonts();
    const ChartData data = readChart(grid);
    painter.save();
    painter.fillRect(rect, data.backdrop);
    const QFont font = chartFont();
    // Planned before the plot, because the legend's width decides how much is left for it.
    const LegendPlan legendPlan = planLegend(data, font, rect.size());
    const qreal legend = legendPlan.width;
    const QRectF legendArea(rect.right() - legend, rect.top(), legend, rect.height());
    QRectF plot = rect.adjusted(8, 10, -legend - 6, -8);
    // The axis titles stand outside the plot: the categories' under it, the values' turned up at its left.
    const bool axes = data.kind != ChartKind::Pie2d;
    const QFontMetricsF metrics(font);
    const qreal titleHeight = metrics.lineSpacing() + 4;
    const bool categoryTitle = axes && !data.categoryTitle.isEmpty();
    const bool valueTitle = axes && !data.valueTitle.isEmpty();
    if (categoryTitle)
        plot.adjust(0, 0, 0, -titleHeight);
    if (valueTitle)
        plot.adjust(titleHeight, 0, 0, 0);
    // In a smaller rectangle the axis titles and the plot are left out, while the legend is still
    // painted.
    if (plot.width() > 40 && plot.height() > 40) {
        painter.save();
        painter.setFont(font);
        painter.setPen(textColor());
        if (categoryTitle)
            painter.drawText(QRectF(plot.left(), plot.bottom() + 2, plot.width(), titleHeight),
                             Qt::AlignHCenter | Qt::AlignTop,
                             metrics.elidedText(data.categoryTitle, Qt::ElideRight, plot.width()));
        if (valueTitle) {
            // The origin moves to the lower left corner of the title strip. After the turn by -90
            // degrees, x runs up the page and y to the right, so a rectangle as wide as the plot
            // is high fills the strip beside it. The restore() below takes the turn back before
            // the plot is painted.
            painter.translate(plot.left() - titleHeight, plot.bottom());
            painter.rotate(-90);
            painter.drawText(QRectF(0, 0, plot.height(), titleHeight), Qt::AlignHCenter | Qt::AlignVCenter,
                             metrics.elidedText(data.valueTitle, Qt::ElideRight, plot.height()));
        }
        painter.restore();
        if (ChartKind::isThreeD(data.kind))
            paint3d(painter, data, plot, areas);
        else
            paint2d(painter, data, plot, areas);
    }
    paintLegend(painter, data, font, legendArea, legendPlan);
    painter.restore();
}

std::optional<ChartCellArea> cellAreaAt(const QList<ChartCellArea>& areas, const QPointF& point)
{
    // Searched from the end, so where areas overlap the one added last wins.
    for (auto it = areas.crbegin(); it != areas.crend(); ++it)
        if (it->area.contains(point))
            return *it;
    return std::nullopt;
}

QImage renderChart(const ChartGrid& grid, const QSize& size, qreal scale)
{
    // Rounded up so that a fractional size loses no edge: 101 at scale 1.5 needs 152 pixels, not
    // 151.
    QImage image(QSize(qCeil(size.width() * scale), qCeil(size.height() * scale)), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, and the edge added by rounding up may not be fully
    // covered by the chart's own background.
    image.fill(grid.backdrop());
    {
        QPainter painter(&image);
        // Lets paintChart() work in logical units, so the layout is that of `size` and only the
        // resolution grows.
        painter.scale(scale, scale);
        painter.setRenderHint(QPainter::TextAntialiasing, true);
        paintChart(painter, grid, QRectF(QPointF(0, 0), QSizeF(size)));
    }
    return image;
}

} // namespace zks
