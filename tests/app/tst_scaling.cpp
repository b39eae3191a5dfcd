// The windows at a desktop's scale factor (QT_SCALE_FACTOR, 1.5 and 2 in CTest): no control overlaps another or
// sticks out of its container, every caption fits its control whole, and the report and the chart printout keep their
// sizes in millimetres. $ZKS_SCALE_SHOTS names a folder for pictures of the windows at that factor.
#include "backends.h"
#include "chart/statpicprint.h"
#include "platform/twips.h"
#include "report/reportlayout.h"
#include "ui/widgettwips.h"
#include "windowtour.h"

#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QGroupBox>
#include <QProcess>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStyle>

#include <cstring>

using namespace zks;

namespace {

bool isPartOfAControl(const QWidget* widget, const QWidget* window)
{
    for (const QWidget* w = widget; w && w != window; w = w->parentWidget()) {
        if (w->objectName().startsWith(u"qt_"))
            return true;
        // The contents of a scroll area may be larger than it: that is what it scrolls.
        if (w->parentWidget() && qobject_cast<const QAbstractScrollArea*>(w->parentWidget()->parentWidget()))
            return true;
    }
    return false;
}

QString pathOf(const QWidget* widget)
{
    const QString name =
        widget->objectName().isEmpty() ? QLatin1String(widget->metaObject()->className()) : widget->objectName();
    return widget->window()->objectName() + QLatin1Char('.') + name;
}

/// The room a control's caption needs, as Qt measures it, or -1 for a control without a caption. The blank a last
/// glyph leaves on its right ("：") may be cut; its ink may not.
int captionWidthNeeded(const QWidget* w)
{
    const QFontMetrics metrics(w->font());
    const auto width = [&](const QString& text) {
        const int advance = metrics.size(Qt::TextShowMnemonic, text).width();
        return text.isEmpty() ? advance : advance - qMax(0, metrics.rightBearing(text.back()));
    };
    if (const auto* label = qobject_cast<const QLabel*>(w)) {
        if (label->wordWrap() || label->text().isEmpty() || Qt::mightBeRichText(label->text()))
            return -1;
        return width(label->text()) + 2 * (label->margin() + label->frameWidth());
    }
    if (qobject_cast<const QCheckBox*>(w) || qobject_cast<const QRadioButton*>(w))
        return w->sizeHint().width();
    // A button's frame takes a pixel on either side.
    if (const auto* button = qobject_cast<const QPushButton*>(w))
        return button->text().isEmpty() ? -1 : width(button->text()) + 2;
    if (const auto* button = qobject_cast<const QToolButton*>(w))
        return button->toolButtonStyle() == Qt::ToolButtonIconOnly ? -1 : w->sizeHint().width();
    if (const auto* frame = qobject_cast<const QGroupBox*>(w))
        return width(frame->title()) + 8;
    return -1;
}

/// A control that shows something: not a bare container widget that only holds and paints behind others.
bool showsSomething(const QWidget* w)
{
    return std::strcmp(w->metaObject()->className(), "QWidget") != 0;
}

/// What does not fit in a window: controls that overlap another, are cut by a container they sit in, or cut their
/// caption.
QStringList misfits(QWidget& window)
{
    QList<QWidget*> controls;
    for (QWidget* w : window.findChildren<QWidget*>())
        if (w->window() == &window && w->isVisibleTo(&window) && !isPartOfAControl(w, &window) && showsSomething(w))
            controls << w;
    const auto placeIn = [](const QWidget* w, const QWidget* ancestor) {
        return QRect(w->mapTo(ancestor, QPoint(0, 0)), w->size());
    };
    QStringList found;
    for (qsizetype i = 0; i < controls.size(); ++i) {
        QWidget* control = controls.at(i);
        for (QWidget* holder = control->parentWidget(); holder; holder = holder->parentWidget()) {
            if (!holder->rect().contains(placeIn(control, holder)))
                found << pathOf(control) + QStringLiteral(" is cut by ") + pathOf(holder);
            if (holder == &window)
                break;
        }
        for (qsizetype j = i + 1; j < controls.size(); ++j) {
            QWidget* other = controls.at(j);
            if (!control->isAncestorOf(other) && !other->isAncestorOf(control) &&
                placeIn(control, &window).intersects(placeIn(other, &window)))
                found << pathOf(control) + QStringLiteral(" overlaps ") + pathOf(other);
        }
        const int needed = captionWidthNeeded(control);
        if (needed > control->width())
            found << pathOf(control) +
                         QStringLiteral(" cuts its caption: %1 of %2 pixels").arg(control->width()).arg(needed);
    }
    return found;
}

QString run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(20000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace

class TestScaling : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { qInfo("QT_SCALE_FACTOR=%s", qgetenv("QT_SCALE_FACTOR").constData()); }

    void everyControlFitsWhole_data()
    {
        QTest::addColumn<int>("langId");
        QTest::newRow("zh") << 0;
        QTest::newRow("en") << 1;
    }

    void everyControlFitsWhole()
    {
        QFETCH(int, langId);
        const QString shots = qEnvironmentVariable("ZKS_SCALE_SHOTS");
        QStringList found;
        test::WindowTour tour(langId);
        tour.run([&](QWidget& window) {
            // The parts of the chart window follow its size; they are laid out once it is shown.
            QCoreApplication::processEvents();
            found << misfits(window);
            if (!shots.isEmpty())
                window.grab().save(shots + QStringLiteral("/scale%1-%2-%3.png")
                                               .arg(QString::fromLatin1(qgetenv("QT_SCALE_FACTOR")),
                                                    window.objectName(), QLatin1String(QTest::currentDataTag())));
        });
        QVERIFY(!QTest::currentTestFailed());
        QCOMPARE(tour.seen.size(), 6);
        QVERIFY2(found.isEmpty(), qPrintable(found.join(u'\n')));
    }

    void pagesKeepTheirSizeInMillimetres()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            ZKS_SKIP_OR_FAIL("poppler-utils are not installed");
        test::WindowTour tour(0);
        QSizeF previewPage;
        qreal previewRatio = 0;
        qreal windowRatio = 0;
        // A text of each printout and where, in 1/1440 inch from the page's left edge, it is to be printed.
        std::pair<QString, int> reportText;
        std::pair<QString, int> chartText;
        tour.run([&](QWidget& window) {
            if (auto* preview = qobject_cast<ReportPreview*>(&window)) {
                preview->setZoom(100);
                previewPage = preview->picPage->pixmap().deviceIndependentSize();
                previewRatio = preview->picPage->pixmap().devicePixelRatio();
                windowRatio = preview->devicePixelRatioF();
                for (const PageText& text : preview->layout().pages.value(0).texts)
                    if (!text.centred && !text.text.trimmed().isEmpty() && reportText.first.isEmpty())
                        reportText = {text.text.trimmed(), text.box.left()};
                QVERIFY(preview->printReport());
            } else if (auto* chart = qobject_cast<zk_statpic*>(&window)) {
                chartText = {chart->lblTitle->text(),
                             StatPicPrintLeft + twips::fromPixels(chart->lblTitle->x(), twips::logicalDpi(chart).x())};
                chart->mnuPrint->trigger();
            }
        });
        QVERIFY(!QTest::currentTestFailed());
        // The preview at 100 % shows an A4 page as large as the paper, drawn for the screen's pixels.
        const qreal a4Width = 210.0 / 25.4 * 96.0;
        QVERIFY2(qAbs(previewPage.width() - a4Width) <= 2.0, qPrintable(QString::number(previewPage.width())));
        QCOMPARE(previewRatio, windowRatio);
        // The printouts: A4 pages with their texts where their twips put them, whatever the screen's scale.
        QCOMPARE(tour.ui.printer.files.size(), 2);
        const QList<std::pair<QString, std::pair<QString, int>>> printouts = {{tour.ui.printer.files.at(0), reportText},
                                                                              {tour.ui.printer.files.at(1), chartText}};
        for (const auto& [pdf, text] : printouts) {
            QVERIFY(!text.first.isEmpty());
            QVERIFY(run(QStringLiteral("pdfinfo"), {pdf}).contains(QStringLiteral("(A4)")));
            const QString boxes = run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-l"),
                                                                    QStringLiteral("1"), pdf, QStringLiteral("-")});
            const QString word = text.first.section(u' ', 0, 0);
            const QRegularExpressionMatch found =
                QRegularExpression(QStringLiteral("<word xMin=\"([0-9.]+)\"[^>]*>%1</word>")
                                       .arg(QRegularExpression::escape(word.toHtmlEscaped())))
                    .match(boxes);
            QVERIFY2(found.hasMatch(), qPrintable(word + u'\n' + boxes.left(600)));
            const qreal expected = text.second / 20.0;
            QVERIFY2(qAbs(found.captured(1).toDouble() - expected) <= 3.0,
                     qPrintable(QStringLiteral("%1: %2 pt, not %3").arg(word, found.captured(1)).arg(expected)));
        }
    }
};

QTEST_MAIN(TestScaling)
#include "tst_scaling.moc"
