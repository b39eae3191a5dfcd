#pragma once

// Pieces shared by the two chart painters; not part of the chart layer's interface.

#include <QColor>
#include <QFont>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <utility>

class QPainter;

namespace zks {

class ChartGrid;
struct ChartCellArea;

namespace chartparts {

/// How a series is drawn, which decides its legend sample.
enum class SeriesLook { Box, Line, Step, Marker };

struct Series
{
    QString label;
    QColor color;
    QList<double> values; ///< one per category
    SeriesLook look = SeriesLook::Box;
};

/// The grid read out once for drawing.
struct ChartData
{
    qint32 kind = 0;
    QStringList categories;
    QList<Series> series;
    QColor backdrop;
    bool shares = true; ///< the cells are shares (fractions) rather than counts
    QString categoryTitle;
    QString valueTitle;
};

ChartData readChart(const ChartGrid& grid);

/// Series drawn as bars in the combination kinds: the first half (rounded up); the rest are lines.
int combinationBarCount(int seriesCount);

/// A value axis: from `low` to `high` in `ticks` equal steps, labelled as percentages for shares.
struct ValueAxis
{
    double low = 0.0;
    double high = 1.0;
    int ticks = 5;
    int decimals = 1;
    bool percent = false;
    double at(int tick) const { return low + (high - low) * tick / ticks; }
    /// The label of a tick: "25%" or "1,250" style plain numbers ("1250").
    QString label(int tick) const;
};

/// The lowest and highest value drawn, 0 always among them; `stacked` takes each category's running
/// sums over the series instead of the single values.
std::pair<double, double> valueBounds(const ChartData& data, bool stacked);

/// From 0 (or a round value below a negative minimum) to a round value above the maximum (by at least a sixth of a
/// step, so that the tallest bar never touches the top), in round steps
/// (1, 2, 2.5 or 5 times a power of ten; whole numbers for counts); shares are labelled as percentages and never
/// run past 100 %.
ValueAxis valueAxisFor(double minValue, double maxValue, bool shares);

/// Text colour and line colours of the frame, shared by both painters.
QColor textColor();
QColor gridColor();
QColor axisColor();

/// Height that category labels need when each has `width` pixels: one line, or two when any must wrap.
qreal categoryLabelHeight(const QStringList& labels, qreal width, const QFont& font);
/// Category labels centred on `centres`, their tops at `top`, wrapped to two lines and elided past that.
void paintCategoryLabels(QPainter& painter, const QStringList& labels, const QList<qreal>& centres, qreal width,
                         qreal top, const QFont& font);

/// Where the legend puts its series: in as many columns as the chart's height asks for, so that every
/// series has a line; its width (0 when there are none) is capped at a share of the chart.
struct LegendPlan
{
    int columns = 0;
    int rows = 0;
    qreal lineHeight = 0.0;
    qreal columnWidth = 0.0;
    qreal width = 0.0;
};
LegendPlan planLegend(const ChartData& data, const QFont& font, const QSizeF& chart);
void paintLegend(QPainter& painter, const ChartData& data, const QFont& font, const QRectF& area,
                 const LegendPlan& plan);

void paint2d(QPainter& painter, const ChartData& data, const QRectF& plot, QList<ChartCellArea>* areas);
void paint3d(QPainter& painter, const ChartData& data, const QRectF& plot, QList<ChartCellArea>* areas);

} // namespace chartparts
} // namespace zks
