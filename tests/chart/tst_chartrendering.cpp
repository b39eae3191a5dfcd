#include "chart/chartdrawing.h"
#include "chart/chartfonts.h"
#include "chart/chartgrid.h"
#include "chart/chartparts.h"
#include "chart/chartrenderer.h"
#include "chartfixture.h"

#include <QDir>
#include <QtTest>

using namespace zks;

namespace {

const QSize ChartSize(722, 377);

bool near(QRgb pixel, const QColor& color, int tolerance = 3)
{
    return qAbs(qRed(pixel) - color.red()) <= tolerance && qAbs(qGreen(pixel) - color.green()) <= tolerance &&
           qAbs(qBlue(pixel) - color.blue()) <= tolerance;
}

/// Pixels of the colour in the part of the image left of `right` (the legend sits at the right).
int pixelsOf(const QImage& image, const QColor& color, int right)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < right; ++x)
            count += near(line[x], color) ? 1 : 0;
    }
    return count;
}

QImage chartOf(const SelectionState& state)
{
    ChartGrid grid;
    drawStatisticsChart(state, grid);
    return renderChart(grid, ChartSize).convertToFormat(QImage::Format_RGB32);
}

} // namespace

class TestChartRendering : public QObject
{
    Q_OBJECT

private slots:
    void everyKindDrawsItsSeriesInTheGridColours_data()
    {
        QTest::addColumn<qint32>("kind");
        for (const ChartKindItem& item : chartKindItems())
            QTest::newRow(qPrintable(item.menuName)) << item.code;
    }

    void everyKindDrawsItsSeriesInTheGridColours()
    {
        QFETCH(qint32, kind);
        SelectionState state = test::labState();
        state.ChartType = kind;
        const QImage image = chartOf(state);
        QCOMPARE(image.size(), ChartSize);
        const QString shots = qEnvironmentVariable("ZKS_CHART_SHOTS");
        if (!shots.isEmpty()) {
            QDir().mkpath(shots);
            image.save(shots + QStringLiteral("/kind-%1.png").arg(kind, 2, 10, QLatin1Char('0')));
        }
        // Only the plot counts: the legend alone would show every colour.
        const int plotRight = image.width() * 6 / 10;
        for (const ValueInfo& value : state.SecondItems) {
            const SuiteRgb rgb = splitSuiteColor(value.Color);
            const int pixels = pixelsOf(image, QColor(rgb.red, rgb.green, rgb.blue), plotRight);
            QVERIFY2(pixels >= 40, qPrintable(QStringLiteral("%1: %2 pixels").arg(value.Text).arg(pixels)));
        }
    }

    void theTwelveKindsLookDifferent()
    {
        QList<QImage> images;
        for (const ChartKindItem& item : chartKindItems()) {
            SelectionState state = test::labState();
            state.ChartType = item.code;
            const QImage image = chartOf(state);
            for (int i = 0; i < images.size(); ++i)
                QVERIFY2(image != images.at(i), qPrintable(item.caption + QStringLiteral(" repeats another kind")));
            images.append(image);
        }
    }

    void theLineKindUsesThePenEveryOtherKindTheFill_data()
    {
        QTest::addColumn<qint32>("kind");
        QTest::addColumn<bool>("pen");
        QTest::newRow("2D line") << ChartKind::Line2d << true;
        QTest::newRow("3D line") << ChartKind::Line3d << false;
        QTest::newRow("2D bar") << ChartKind::Bar2d << false;
        QTest::newRow("scatter") << ChartKind::XYScatter2d << false;
    }

    void theLineKindUsesThePenEveryOtherKindTheFill()
    {
        QFETCH(qint32, kind);
        QFETCH(bool, pen);
        ChartGrid grid;
        grid.setChartType(kind);
        grid.setColumnCount(1);
        grid.setRowCount(3);
        grid.setColumn(1);
        grid.setColumnLabel(QStringLiteral("血清"));
        for (qint16 r = 1; r <= 3; ++r) {
            grid.setRow(r);
            grid.setRowLabel(QStringLiteral("组%1").arg(r));
            grid.setData(QString::number(0.2 * r));
        }
        const QColor penColor(255, 0, 0);
        const QColor fillColor(0, 0, 255);
        grid.setSeriesPen(1, penColor.red(), penColor.green(), penColor.blue());
        grid.setSeriesFill(1, fillColor.red(), fillColor.green(), fillColor.blue());
        const QImage image = renderChart(grid, ChartSize).convertToFormat(QImage::Format_RGB32);
        const int penPixels = pixelsOf(image, penColor, image.width());
        const int fillPixels = pixelsOf(image, fillColor, image.width());
        QVERIFY2(pen ? penPixels > 40 && fillPixels == 0 : fillPixels > 40 && penPixels == 0,
                 qPrintable(QStringLiteral("pen %1, fill %2").arg(penPixels).arg(fillPixels)));
    }

    void theLegendShowsEverySeries_data()
    {
        QTest::addColumn<int>("series");
        QTest::newRow("73 ages") << 73;
        QTest::newRow("100") << 100;
    }

    void theLegendShowsEverySeries()
    {
        QFETCH(int, series);
        QStringList items;
        QList<int> counts;
        for (int s = 0; s < series; ++s) {
            items << QString::number(18 + s);
            counts << 1 + s % 7;
        }
        SelectionState state =
            test::runState({QStringLiteral("血清"), QStringLiteral("血浆")}, items, {counts, counts});
        // Colours far apart, so that each legend sample is told from its neighbours.
        for (int s = 0; s < series; ++s)
            state.SecondItems[s].Color = (s % 5) * 60 | ((s / 5) % 5) * 60 << 8 | (s / 25) * 60 << 16;
        for (GroupInfo& group : state.FirstItems)
            for (int s = 0; s < series; ++s)
                group.Items[s].Value.Color = state.SecondItems.at(s).Color;
        state.ChartType = ChartKind::Bar2d;
        ChartGrid grid;
        drawStatisticsChart(state, grid);
        const QImage image = renderChart(grid, ChartSize).convertToFormat(QImage::Format_RGB32);
        const chartparts::LegendPlan plan =
            chartparts::planLegend(chartparts::readChart(grid), chartFont(), QSizeF(ChartSize));
        QVERIFY(plan.columns > 1);
        const QImage legend = image.copy(image.width() - int(plan.width), 0, int(plan.width), image.height());
        for (int s = 0; s < series; ++s) {
            const SuiteRgb rgb = splitSuiteColor(state.SecondItems.at(s).Color);
            const int pixels = pixelsOf(legend, QColor(rgb.red, rgb.green, rgb.blue), legend.width());
            QVERIFY2(pixels >= 40, qPrintable(QStringLiteral("%1: %2 pixels").arg(items.at(s)).arg(pixels)));
        }
    }

    void anEmptyGridDrawsTheBackdrop()
    {
        ChartGrid grid;
        grid.setBackdrop(255, 255, 255);
        for (const ChartKindItem& item : chartKindItems()) {
            grid.setChartType(item.code);
            const QImage image = renderChart(grid, ChartSize);
            QCOMPARE(image.size(), ChartSize);
            QCOMPARE(QColor(image.pixel(2, 2)), QColor(Qt::white));
        }
    }
};

QTEST_MAIN(TestChartRendering)
#include "tst_chartrendering.moc"
