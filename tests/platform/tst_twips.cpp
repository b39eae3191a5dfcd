/*
 * Checks the conversion from twips to whole pixels, twips * dpi / 1440 rounded to the nearest,
 * first for single lengths from a table and then for a whole rectangle.
 */
#include "platform/twips.h"

#include <QtTest>

using namespace zks;

// Places designed in 1/1440 inch, in pixels of screens of a few densities, worked out by hand.
class TestTwips : public QObject
{
    Q_OBJECT

private slots:
    void toPixels_data()
    {
        QTest::addColumn<int>("twips");
        QTest::addColumn<qreal>("dpi");
        QTest::addColumn<int>("pixels");
        QTest::newRow("an inch at 96 dpi") << 1440 << qreal(96) << 96;
        // 9720 * 96 / 1440 = 648 exactly.
        QTest::newRow("the window's width at 96 dpi") << 9720 << qreal(96) << 648;
        QTest::newRow("the window's height at 96 dpi") << 6105 << qreal(96) << 407;
        // 8 * 90 / 1440 = 0.5, the tie that must go up to 1.
        QTest::newRow("half a pixel rounds up") << 8 << qreal(90) << 1;     // 0.5
        QTest::newRow("less than half rounds down") << 7 << qreal(96) << 0; // 0.47
        QTest::newRow("an inch at 144 dpi") << 1440 << qreal(144) << 144;
        QTest::newRow("a negative offset") << -720 << qreal(96) << -48;
    }

    void toPixels()
    {
        QFETCH(int, twips);
        QFETCH(qreal, dpi);
        QFETCH(int, pixels);
        QCOMPARE(twips::toPixels(twips, dpi), pixels);
    }

    void aPlaceTakesEachAxisAtItsOwnDensity()
    {
        // Left and width use 96 dpi, 2880 * 96 / 1440 = 192; top and height use 120, 360 * 120 /
        // 1440 = 30. Swapped axes would change all four numbers.
        QCOMPARE(twips::toPixels(1440, 720, 2880, 360, QPointF(96, 120)), QRect(96, 60, 192, 30));
    }
};

QTEST_GUILESS_MAIN(TestTwips)
#include "tst_twips.moc"
