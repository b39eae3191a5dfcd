/*
 * Renders charts to images and SVG and judges them by what can be seen: pixels in a series'
 * colour, or text read back from the drawing. Runs from the fixture go through drawStatisticsChart
 * into a ChartGrid and from there to the renderer; a few cases fill the grid by hand or call the
 * label, axis and legend parts directly. Image tests count coloured pixels against a small minimum
 * instead of comparing with stored pictures. Text tests use SVG because it keeps drawn text as
 * characters.
 */
#include "chart/chartdrawing.h"
#include "chart/chartfonts.h"
#include "chart/chartgrid.h"
#include "chart/chartparts.h"
#include "chart/chartrenderer.h"
#include "chartfixture.h"

#include "exports/picturefile.h"
#include "platform/suitefonts.h"

#include <QDir>
#include <QFontMetricsF>
#include <QPainter>
#include <QtTest>
#include <QXmlStreamReader>

using namespace zks;
using namespace Qt::StringLiterals;

namespace {

const QSize ChartSize(722, 377);

// Compares the three channels separately and ignores alpha. With the default tolerance a channel
// may be off by 3, so 252 still passes for 255 while 251 does not.
bool near(QRgb pixel, const QColor& color, int tolerance = 3)
{
    return qAbs(qRed(pixel) - color.red()) <= tolerance && qAbs(qGreen(pixel) - color.green()) <= tolerance &&
           qAbs(qBlue(pixel) - color.blue()) <= tolerance;
}

/// Pixels of the colour in the part of the image left of `right` (the legend sits at the right).
int pixelsOf(const QImage& image, const QColor& color, int right)
{
    // Scan lines are read as 32-bit pixels, so the image must be in a 32-bit format; the callers
    // convert to Format_RGB32 first. The limit on the right must not exceed the image's width, as
    // it is not checked.
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < right; ++x)
            count += near(line[x], color) ? 1 : 0;
    }
    return count;
}

// Runs both stages, state to grid and grid to image, with the default choice of values, and
// converts to the format that pixelsOf reads.
QImage chartOf(const SelectionState& state)
{
    ChartGrid grid;
    drawStatisticsChart(state, grid);
    return renderChart(grid, ChartSize).convertToFormat(QImage::Format_RGB32);
}

/// The texts the chart draws, read back from its SVG.
QStringList drawnTexts(const ChartGrid& grid, const QSize& size)
{
    // Text in an SVG ends up as character nodes, while the indentation between elements is
    // whitespace and is skipped. The generator's own description is in the result too, so callers
    // look for texts in the list and do not compare it whole.
    const QByteArray svg =
        svgPicture(size, [&](QPainter& painter, const QRectF& rect) { paintChart(painter, grid, rect); }, {});
    QStringList texts;
    QXmlStreamReader xml(svg);
    while (!xml.atEnd())
        if (xml.readNext() == QXmlStreamReader::Characters && !xml.isWhitespace())
            texts << xml.text().toString().trimmed();
    return texts;
}

} // namespace

class TestChartRendering : public QObject
{
    Q_OBJECT

private slots:
    // Freezer names and units carry signs that some CJK faces leave blank: each is drawn with ink in the
    // chart's font (titles, axes and legends of the window and of the exported picture).
    void theChartFontDrawsEverySign_data()
    {
        QTest::addColumn<QString>("sign");
        for (const char* sign : {"℃", "°", "µ", "±", "‰", "样", "é"})
            QTest::newRow(sign) << QString::fromUtf8(sign);
    }

    void theChartFontDrawsEverySign()
    {
        QFETCH(QString, sign);
        QImage image(60, 60, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            // The painter lives in its own block so that it has finished with the image before the
            // pixels are read.
            QPainter painter(&image);
            painter.setFont(chartFont(24.0));
            painter.setPen(Qt::black);
            painter.drawText(image.rect(), Qt::AlignCenter, sign);
        }
        // The comparison adds 1 for a pixel darker than mid-grey. A sign drawn as a blank leaves
        // the white image at 0, well under the 10 asked for.
        int ink = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                ink += qGray(image.pixel(x, y)) < 128;
        QVERIFY2(ink >= 10, qPrintable(QString::number(ink)));
    }

    void theValueAxisEndsJustAboveTheLargestValue_data()
    {
        QTest::addColumn<qint32>("kind");
        QTest::addColumn<bool>("counts");
        QTest::addColumn<QList<QList<int>>>("cells");
        QTest::addColumn<QStringList>("ticks");
        QTest::addColumn<QStringList>("absent");
        // Five even values: every share is 20 %.
        const QList<QList<int>> even = {{376, 376, 376, 376, 376}, {1634, 1634, 1634, 1634, 1634}};
        // The largest share is 10 of 10, or 100%, so the axis has to reach the whole but must not
        // go on to 120%.
        const QList<QList<int>> oneTakesAll = {{9, 1, 0, 0, 0}, {10, 0, 0, 0, 0}};
        for (const qint32 kind : {ChartKind::Bar2d, ChartKind::Bar3d}) {
            const QByteArray name = kind == ChartKind::Bar2d ? "2D " : "3D ";
            QTest::newRow(name + "small shares") << kind << false << even << QStringList{u"0%"_s, u"10%"_s, u"20%"_s}
                                                 << QStringList{u"100%"_s, u"30%"_s};
            QTest::newRow(name + "large shares")
                << kind << false << oneTakesAll << QStringList{u"0%"_s, u"20%"_s, u"100%"_s} << QStringList{u"120%"_s};
            // The largest count is 1634: an axis up to 2000 in steps of 500 holds it, and 2500
            // would be a step too many.
            QTest::newRow(name + "counts")
                << kind << true << even << QStringList{u"0"_s, u"500"_s, u"1000"_s, u"1500"_s, u"2000"_s}
                << QStringList{u"2500"_s, u"100%"_s};
        }
        // A pie has no axis, so its numbers are the slice labels. Both 376 and 1634 are expected,
        // one from each group, which shows that both groups are drawn.
        QTest::newRow("pie counts label slices with counts")
            << ChartKind::Pie2d << true << even << QStringList{u"1634"_s, u"376"_s} << QStringList{u"20%"_s};
        QTest::newRow("pie shares label slices with shares")
            << ChartKind::Pie2d << false << even << QStringList{u"20%"_s} << QStringList{u"1634"_s};
    }

    // The axis' top tick is a round value just above the largest bar, read back from the drawn picture.
    void theValueAxisEndsJustAboveTheLargestValue()
    {
        QFETCH(qint32, kind);
        QFETCH(bool, counts);
        QFETCH(QList<QList<int>>, cells);
        QFETCH(QStringList, ticks);
        QFETCH(QStringList, absent);
        SelectionState state = test::runState({u"Ruijin Hospital"_s, u"Union Hospital"_s},
                                              {u"A"_s, u"B"_s, u"C"_s, u"D"_s, u"E"_s}, cells);
        state.ChartType = kind;
        ChartGrid grid;
        drawStatisticsChart(state, grid, counts ? ChartValues::Counts : ChartValues::Shares);
        // Ticks are matched as whole texts, so "0%" is not found inside "20%". On failure the
        // message lists the texts that were drawn.
        const QStringList texts = drawnTexts(grid, QSize(900, 600));
        for (const QString& tick : ticks)
            QVERIFY2(texts.contains(tick), qPrintable(tick + u" not in: "_s + texts.join(u'|')));
        for (const QString& text : absent)
            QVERIFY2(!texts.contains(text), qPrintable(text + u" in: "_s + texts.join(u'|')));
    }

    void categoryLabelsWrapBetweenWords_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("widest"); ///< the part that sets the label's width
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("two words") << u"Zhongshan Hospital"_s << u"Zhongshan"_s
                                   << QStringList{u"Zhongshan"_s, u"Hospital"_s};
        // The first line holds two words, so a line has to be filled as far as it goes and not
        // broken at the first blank.
        QTest::newRow("three words") << u"St. Mary's Hospital"_s << u"St. Mary's"_s
                                     << QStringList{u"St. Mary's"_s, u"Hospital"_s};
        // There is no blank to break at; the label is split between characters after the fourth,
        // where the width runs out.
        QTest::newRow("Chinese between characters")
            << u"北京协和医院"_s << u"北京协和"_s << QStringList{u"北京协和"_s, u"医院"_s};
        QTest::newRow("fits on one line")
            << u"Union Hospital"_s << u"Union Hospital"_s << QStringList{u"Union Hospital"_s};
    }

    void categoryLabelsWrapBetweenWords()
    {
        QFETCH(QString, label);
        QFETCH(QString, widest);
        QFETCH(QStringList, lines);
        installSuiteFonts();
        const QFont font = chartFont();
        // The limit is measured from the expected widest line in the same font that paints, plus 2
        // for rounding. The cases thus hold for whatever face the machine supplies.
        const qreal width = QFontMetricsF(font).horizontalAdvance(widest) + 2;
        const QByteArray svg =
            svgPicture(QSize(400, 100),
                       [&](QPainter& painter, const QRectF&) {
                           chartparts::paintCategoryLabels(painter, {label}, {200.0}, width, 10, font);
                       },
                       {});
        QStringList drawn;
        QXmlStreamReader xml(svg);
        while (!xml.atEnd())
            if (xml.readNext() == QXmlStreamReader::Characters && !xml.isWhitespace())
                drawn << xml.text().toString().trimmed();
        // Qt's SVG generator writes this description into its files. It is not part of the label
        // and would upset the comparison of the whole list.
        drawn.removeAll(u"Generated with Qt"_s);
        QCOMPARE(drawn, lines);
    }

    // The demo's shares of about a fifth: the tallest bar reaches past half of the axis, and stays below its top
    // also where it is a round value itself (25 %, 10 samples); only a share near 100 % may reach the top.
    void theTallestBarFillsMostOfTheAxis_data()
    {
        QTest::addColumn<double>("largest");
        QTest::addColumn<bool>("shares");
        // The values sit on round numbers, just past them (0.1001) and near the whole, where the
        // choice of the top tick changes.
        for (const double v : {0.01, 0.1001, 0.2, 0.23, 0.25, 0.51, 0.99, 1.0})
            QTest::addRow("share %g", v) << v << true;
        for (const double v : {1.0, 7.0, 10.0, 11.0, 376.0, 1600.0, 1634.0, 20001.0})
            QTest::addRow("count %g", v) << v << false;
    }

    void theTallestBarFillsMostOfTheAxis()
    {
        QFETCH(double, largest);
        QFETCH(bool, shares);
        const chartparts::ValueAxis axis = chartparts::valueAxisFor(0.0, largest, shares);
        QCOMPARE(axis.low, 0.0);
        // The top may be at most twice the largest value: for a share of 0.2 it lies between 0.2
        // and 0.4.
        QVERIFY2(axis.high >= largest && largest / axis.high >= 0.5, qPrintable(QString::number(axis.high)));
        // Up to 0.85 there must be room above the bar: a share of 0.25 needs a top above 0.2577,
        // and 10 samples one above 10.3. Larger shares are exempt because the axis may not pass
        // 1.0.
        if (!shares || largest <= 0.85)
            QVERIFY2(largest / axis.high < 0.97, qPrintable(QString::number(axis.high)));
        QVERIFY(axis.ticks >= 1 && axis.ticks <= 10);
        // Samples are whole, so the first tick above zero has to be whole too; a step of 0.5 for a
        // largest count of 1 would fail here.
        if (shares)
            QVERIFY(axis.high <= 1.0);
        else
            QCOMPARE(axis.at(1), std::round(axis.at(1))); // whole samples
    }

    void everyKindDrawsItsSeriesInTheGridColours_data()
    {
        QTest::addColumn<qint32>("kind");
        // Rows come from the program's own list of kinds, so a kind added there is tested without
        // a change here.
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
        // Setting this variable to a folder keeps the pictures for viewing. The kind's number is
        // padded to two digits, so kind 1 becomes kind-01.png.
        const QString shots = qEnvironmentVariable("ZKS_CHART_SHOTS");
        if (!shots.isEmpty()) {
            QDir().mkpath(shots);
            image.save(shots + QStringLiteral("/kind-%1.png").arg(kind, 2, 10, QLatin1Char('0')));
        }
        // Only the plot counts: the legend alone would show every colour.
        const int plotRight = image.width() * 6 / 10;
        // With a width of 722 the plot part is 722 * 6 / 10 = 433 pixels, columns 0 to 432.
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
            // Each new picture is compared with all earlier ones, so every pair is covered once.
            // Exact equality is meant: one differing pixel is enough to pass.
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
        // The grid is filled by hand so that pen and fill can both be set, in different colours.
        // The kind alone then decides which of them shows.
        ChartGrid grid;
        grid.setChartType(kind);
        grid.setColumnCount(1);
        grid.setRowCount(3);
        // Labels and data go to the current column and row, so these have to be chosen before each
        // label or value is written. The three values are 0.2, 0.4 and 0.6.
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
        // The unused colour must be missing from the whole image, legend included, so a legend
        // sample in the wrong colour fails as well.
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
            // Counts run from 1 to 7 and repeat, so no series is empty.
            counts << 1 + s % 7;
        }
        SelectionState state =
            test::runState({QStringLiteral("血清"), QStringLiteral("血浆")}, items, {counts, counts});
        // Colours far apart, so that each legend sample is told from its neighbours.
        for (int s = 0; s < series; ++s)
            state.SecondItems[s].Color = (s % 5) * 60 | ((s / 5) % 5) * 60 << 8 | (s / 25) * 60 << 16;
        // The groups' items carry their own colour and are brought in line with the list. Series
        // 37 has red 2 * 60, green 2 * 60 and blue 1 * 60; two series differ by at least 60 in
        // some channel, far beyond the tolerance of 3.
        for (GroupInfo& group : state.FirstItems)
            for (int s = 0; s < series; ++s)
                group.Items[s].Value.Color = state.SecondItems.at(s).Color;
        state.ChartType = ChartKind::Bar2d;
        ChartGrid grid;
        drawStatisticsChart(state, grid);
        const QImage image = renderChart(grid, ChartSize).convertToFormat(QImage::Format_RGB32);
        // The plan is made from the same grid, font and size as the picture, so its width tells
        // where the legend stands in it.
        const chartparts::LegendPlan plan =
            chartparts::planLegend(chartparts::readChart(grid), chartFont(), QSizeF(ChartSize));
        // One column of 73 lines in a height of 377 would leave about 5 pixels a line.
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
        // The grid has a backdrop but is given no rows, columns or data, so the renderer must cope
        // with that for every kind in the list.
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

// Fonts and text painting need a GUI application object, which this macro creates.
QTEST_MAIN(TestChartRendering)
#include "tst_chartrendering.moc"
