// The windows under a dark colour scheme (the Fusion style with a dark palette): every text stays readable against
// what it is drawn on, and the chart and the colour grid keep the colours chosen for the values.
// $ZKS_DARK_SHOTS names a folder for pictures of the windows.
#include "chart/chartcontrol.h"
#include "windowtour.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QStyleFactory>
#include <QTableWidget>

#include <cmath>

using namespace zks;

namespace {

QPalette darkPalette()
{
    QPalette p;
    p.setColor(QPalette::Window, QColor(45, 45, 48));
    p.setColor(QPalette::WindowText, QColor(230, 230, 230));
    p.setColor(QPalette::Base, QColor(30, 30, 30));
    p.setColor(QPalette::AlternateBase, QColor(50, 50, 54));
    p.setColor(QPalette::Text, QColor(230, 230, 230));
    p.setColor(QPalette::Button, QColor(60, 60, 64));
    p.setColor(QPalette::ButtonText, QColor(230, 230, 230));
    p.setColor(QPalette::ToolTipBase, QColor(60, 60, 64));
    p.setColor(QPalette::ToolTipText, QColor(230, 230, 230));
    p.setColor(QPalette::PlaceholderText, QColor(160, 160, 160));
    p.setColor(QPalette::Highlight, QColor(42, 130, 218));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Dark, QColor(25, 25, 25));
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(120, 120, 120));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(120, 120, 120));
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(120, 120, 120));
    return p;
}

/// Relative luminance and contrast ratio as the web's accessibility guidelines define them.
qreal luminance(const QColor& c)
{
    const auto channel = [](qreal v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

qreal contrast(const QColor& a, const QColor& b)
{
    const qreal la = luminance(a);
    const qreal lb = luminance(b);
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

bool isPartOfAControl(const QWidget* widget, const QWidget* window)
{
    for (const QWidget* w = widget; w && w != window; w = w->parentWidget())
        if (w->objectName().startsWith(u"qt_"))
            return true;
    return false;
}

/// The colour a widget that paints no background of its own is drawn on: its nearest ancestor's that does.
QColor colourBehind(const QWidget* w)
{
    for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget())
        if (p->autoFillBackground() || p->isWindow())
            return p->palette().color(p->backgroundRole());
    return w->palette().color(QPalette::Window);
}

/// The text colour of a control with a text and what it is drawn on; false for a control that shows no text.
bool textColours(const QWidget* w, QColor* text, QColor* ground)
{
    const QPalette& p = w->palette();
    if (auto* label = qobject_cast<const QLabel*>(w)) {
        if (label->text().isEmpty())
            return false;
        *text = p.color(w->foregroundRole());
        *ground = w->autoFillBackground() ? p.color(w->backgroundRole()) : colourBehind(w);
        return true;
    }
    if (auto* frame = qobject_cast<const QGroupBox*>(w)) {
        *text = p.color(QPalette::WindowText);
        *ground = colourBehind(frame);
        return true;
    }
    if (qobject_cast<const QAbstractButton*>(w)) {
        *text = p.color(QPalette::ButtonText);
        *ground = p.color(QPalette::Button);
        return true;
    }
    if (qobject_cast<const QAbstractItemView*>(w) || qobject_cast<const QLineEdit*>(w) ||
        qobject_cast<const QComboBox*>(w)) {
        *text = p.color(QPalette::Text);
        *ground = p.color(QPalette::Base);
        return true;
    }
    return false;
}

bool holdsColour(const QImage& image, const QColor& colour)
{
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            if (image.pixelColor(x, y).rgb() == colour.rgb())
                return true;
    return false;
}

} // namespace

class TestDarkPalette : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        QApplication::setPalette(darkPalette());
    }

    void textsStayReadableAndColoursStay()
    {
        const QString shots = qEnvironmentVariable("ZKS_DARK_SHOTS");
        QStringList unreadable;
        QStringList lostColours;
        test::WindowTour tour(0);
        tour.run([&](QWidget& window) {
            QCoreApplication::processEvents();
            // Hidden controls too: the progress text shows only while a run counts.
            for (const QWidget* w : window.findChildren<QWidget*>()) {
                QColor text;
                QColor ground;
                if (w->window() != &window || !w->isEnabled() || isPartOfAControl(w, &window) ||
                    !textColours(w, &text, &ground))
                    continue;
                if (contrast(text, ground) < 4.5)
                    unreadable << window.objectName() + u'.' + w->objectName() +
                                      QStringLiteral(" (%1 on %2)").arg(text.name(), ground.name());
            }
            const SelectionState& state = tour.window->state();
            if (auto* statistics = qobject_cast<zks_frmstat11004*>(&window)) {
                // The swatches of the grid's colour column, drawn as the grid shows them.
                const QImage grid = statistics->MSHFlexGrid1->grab().toImage();
                for (const ValueInfo& value : state.SecondItems)
                    if (!holdsColour(grid, colorFromSuite(value.Color)))
                        lostColours << QStringLiteral("grid: ") + value.Text;
            } else if (auto* chart = qobject_cast<zk_statpic*>(&window)) {
                const QImage picture = chart->MSChart1->grab().toImage();
                for (const ValueInfo& value : state.SecondItems)
                    if (!holdsColour(picture, colorFromSuite(value.Color)))
                        lostColours << QStringLiteral("chart: ") + value.Text;
            }
            if (!shots.isEmpty())
                window.grab().save(shots + QStringLiteral("/dark-%1-zh.png").arg(window.objectName()));
        });
        QVERIFY(!QTest::currentTestFailed());
        QCOMPARE(tour.seen.size(), 6);
        QVERIFY2(unreadable.isEmpty(), qPrintable(unreadable.join(u'\n')));
        QVERIFY2(lostColours.isEmpty(), qPrintable(lostColours.join(u'\n')));
    }
};

QTEST_MAIN(TestDarkPalette)
#include "tst_darkpalette.moc"
