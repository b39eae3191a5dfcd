/*
 * Drives the chart window as a user would: it loads the window over a run, triggers menu items and
 * buttons, resizes it, and checks the controls, the clipboard, the printed PDF and the saved
 * files. Fake services answer the dialogs and record what was asked, and prints go to temporary
 * folders, where command-line PDF tools read them back. Most tests use one suite root set up in
 * initTestCase; those that need another language build their own root and open its language first.
 * A window refers to its state, so the state is declared before it.
 */
#include "backends.h"
#include "catalogue/fieldcatalogue.h"
#include "chart/chartcontrol.h"
#include "chart/chartdatatext.h"
#include "chart/chartdrawing.h"
#include "chart/chartpicture.h"
#include "chart/chartrenderer.h"
#include "chart/showchartwindow.h"
#include "chart/zk_statpic.h"
#include "chartfixture.h"
#include "exports/picturefile.h"
#include "fakes.h"
#include "lang/langmessages.h"
#include "platform/suitelibs.h"
#include "platform/twips.h"
#include "services/env.h"
#include "testroot.h"
#include "titleink.h"
#include "ui/qtuiservices.h"

#include <QApplication>
#include <QDate>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <QXmlStreamReader>

using namespace zks;

namespace {

// Gives an empty string when the program does not start, takes longer than 30 seconds or ends with
// an error code. Callers need no separate check where they look for content, because an empty text
// fails that search.
QString run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Sizes in the layout are twips, 1440 to the inch. At 96 dots per inch a pixel is 15 twips, so a
// designed 8000 is about 533 pixels.
int screenPixels(int designed)
{
    return twips::toPixels(designed, QGuiApplication::primaryScreen()->logicalDotsPerInchX());
}

// One pixel within 4 of the colour in each channel is enough, and the search stops there. An image
// that failed to load has no pixels and gives false, so a check for absence needs the image tested
// first.
bool hasColour(const QImage& image, const QColor& color)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (qAbs(c.red() - color.red()) <= 4 && qAbs(c.green() - color.green()) <= 4 &&
                qAbs(c.blue() - color.blue()) <= 4)
                return true;
        }
    return false;
}

} // namespace

class TestChartWindow : public QObject
{
    Q_OBJECT

private:
    // The slots share this root and with it the log. It is a pointer because it is created in
    // initTestCase and not together with the test object.
    std::unique_ptr<test::TestRoot> m_root;
    // Receives what the fake services print in tests that do not look at the files; tests that
    // read files back mostly use a folder of their own.
    QTemporaryDir m_prints;

    // The fixture knows nothing of the suite's folders, so the root's path is added here. Tests
    // with a root of their own have to replace it with theirs.
    SelectionState labRun(qint32 kind)
    {
        SelectionState state = test::labState();
        state.ChartType = kind;
        state.RootPath = m_root->path();
        return state;
    }

    // The environment is initialised before the language is opened on the same libraries; both
    // calls return 0 on success. A failed QCOMPARE leaves this helper only, and the calling slot
    // goes on, though the test is marked as failed.
    static void openLanguage(const test::TestRoot& root)
    {
        QCOMPARE(root.initEnv(), 0);
        char message[128] = {};
        QCOMPARE(zks_lang_open_proa(root.libs(), "zks_11004", message, 128), 0);
    }

private slots:
    void initTestCase()
    {
        m_root = std::make_unique<test::TestRoot>();
        QVERIFY2(m_root->isValid(), qPrintable(m_root->error()));
        openLanguage(*m_root);
    }

    void loadingShowsTitleDateAndTheChart()
    {
        test::FakeUiServices fakes(m_prints.path());
        SelectionState state = labRun(ChartKind::Bar3d);
        // The window works on this state object itself: choosing another kind later changes it.
        // The state therefore has to outlive the window, which the order of declaration ensures.
        zk_statpic window(m_root->libs(), state, fakes.services());
        // Loading is called by hand, and the window is not shown. Captions, grid and picture must
        // all be there after this call alone.
        window.Form_Load();
        QCOMPARE(window.windowTitle(), QStringLiteral("统计图形"));
        QCOMPARE(window.cmdPrint->text(), QStringLiteral("打印(&P)"));
        QVERIFY(!window.windowIcon().isNull());
        QCOMPARE(window.lblTitle->text(), state.ChartTitle);
        QCOMPARE(window.lblDate->text(), QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
        QCOMPARE(window.lblJYRQ->text(), QStringLiteral("统计日期："));
        const ChartGrid& grid = window.MSChart1->grid();
        QCOMPARE(grid.chartType(), ChartKind::Bar3d);
        // Six hospitals by five sample types, all of them counted.
        QCOMPARE(grid.rowCount(), 6);
        QCOMPARE(grid.columnCount(), 5);
        QCOMPARE(grid.backdrop(), QColor(Qt::white));
        QCOMPARE(window.menuBar->actions().size(), 2);
        QCOMPARE(window.mnuFile->title(), QStringLiteral("文件(&F)"));
        QCOMPARE(window.mnuPic->title(), QStringLiteral("图形类别(&P)"));
        QStringList captions;
        for (QAction* item : window.kindItems)
            captions << item->text();
        QCOMPARE(captions.size(), 12);
        QCOMPARE(captions.first(), QStringLiteral("2D柱状图"));
        QCOMPARE(captions.last(), QStringLiteral("2DXY散点图"));
        // Slots run in the order of their declaration. This check for a log without drawing errors
        // comes before the slot that makes a drawing fail on the same root.
        QVERIFY(m_root->logMessages(QStringLiteral("zk_statpic-Get_Picture1()")).isEmpty());
    }

    void aKindItemRedrawsTheSameData()
    {
        test::FakeUiServices fakes(m_prints.path());
        SelectionState state = labRun(ChartKind::Pie2d);
        zk_statpic window(m_root->libs(), state, fakes.services());
        window.Form_Load();
        const QImage pie = window.MSChart1->picture();
        // The items stand in menu order, so position 1 is the second kind; its object name is
        // checked to be sure.
        QAction* bar3d = window.kindItems.at(1);
        QCOMPARE(bar3d->objectName(), QStringLiteral("mnu3dtxt"));
        bar3d->trigger();
        // The choice is written back into the run's state and not only into the grid.
        QCOMPARE(state.ChartType, ChartKind::Bar3d);
        QCOMPARE(window.MSChart1->grid().chartType(), ChartKind::Bar3d);
        QCOMPARE(window.MSChart1->grid().rowLabel(2), QStringLiteral("上海瑞金医院"));
        const QImage bars = window.MSChart1->picture();
        QVERIFY(bars != pie);
        // Drawing the same kind again must give the same picture, pixel for pixel, so nothing may
        // pile up from one drawing to the next.
        bar3d->trigger();
        QCOMPARE(window.MSChart1->picture(), bars);
    }

    void aFailedDrawingIsLoggedAndTheWindowStays()
    {
        test::FakeUiServices fakes(m_prints.path());
        SelectionState state = labRun(ChartKind::Bar2d);
        // The fourth hospital is marked as counted but has no items, so the drawing breaks off
        // after three full rows.
        state.FirstItems[3].Items.clear();
        zk_statpic window(m_root->libs(), state, fakes.services());
        window.Form_Load();
        // The error is caught inside the window and logged under the method's name; Form_Load
        // returns normally.
        QCOMPARE(m_root->logMessages(QStringLiteral("zk_statpic-Get_Picture1()")).value(0),
                 QStringLiteral("9: Subscript out of range"));
        // The rows written before the error stay in the grid, and a picture is still available.
        QCOMPARE(window.MSChart1->grid().rowLabel(3), QStringLiteral("四川华西医院"));
        QVERIFY(!window.MSChart1->picture().isNull());
    }

    void copyCommandsFillTheClipboard()
    {
        test::FakeUiServices fakes(m_prints.path());
        SelectionState state = labRun(ChartKind::Bar2d);
        zk_statpic window(m_root->libs(), state, fakes.services());
        // The labels are given before loading. The second one becomes the heading of the item
        // column in the copied text, in place of the default.
        window.setExportLabels(QStringLiteral("来源医院"), QStringLiteral("容器"));
        window.Form_Load();
        window.mnuCopyData->trigger();
        // The items' heading names the second field, whose values stand under it.
        QVERIFY(fakes.clipboard.text().startsWith(state.FirstItems.at(0).Value.Text +
                                                  QStringLiteral("\r\n容器\t库存数量\t库存百分比\t\r\n")));
        QCOMPARE(fakes.clipboard.text(), chartDataText(state, QStringLiteral("容器")));
        // Each copy command clears the clipboard once, so the count goes from 1 to 2 with the
        // picture.
        QCOMPARE(fakes.clipboard.clears, 1);
        window.mnuCopyPic->trigger();
        // The picture replaces the text: after the second copy no text from the first may be left.
        QCOMPARE(fakes.clipboard.clears, 2);
        QVERIFY(fakes.clipboard.text().isEmpty());
        QCOMPARE(fakes.clipboard.image(), window.MSChart1->picture());
    }

    void resizingLaysThePartsOut_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("narrower") << 8000 << 6000;
        QTest::newRow("wider") << 15000 << 8000;
    }

    void resizingLaysThePartsOut()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        test::FakeUiServices fakes(m_prints.path());
        SelectionState state = labRun(ChartKind::Bar2d);
        zk_statpic window(m_root->libs(), state, fakes.services());
        window.Form_Load();
        window.show();
        // The window has to be on screen before the resize, so that the positions read next are
        // settled ones.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The places before the resize are the reference: the print button must keep its left
        // edge, while the close button moves with the right edge.
        const QPoint printAt = window.cmdPrint->pos();
        const int closeLeft = window.cmdClose->x();
        window.resize(screenPixels(width), screenPixels(height));
        // A resize may take effect only after events have been handled, so the width is polled.
        QTRY_COMPARE(window.width(), screenPixels(width));
        const StatPicLayout& layout = window.placement();
        // The expected values start from the real width, because whole pixels lose a few twips. At
        // 96 dots per inch 8000 becomes 533 pixels, which is 7995 twips and not 8000.
        const int w = twips::fromPixels(window.width(), window.logicalDpiX());
        QCOMPARE(layout.chart.width, w - 240);
        QCOMPARE(layout.cmdClose.left, w - 1110 - 2580);
        QCOMPARE(window.MSChart1->width(), screenPixels(layout.chart.width));
        QCOMPARE(window.cmdPrint->x(), printAt.x());
        QCOMPARE(window.cmdClose->y(), window.cmdPrint->y());
        // The close button follows the window's right edge, so the direction of its move depends
        // on whether the new width is below the designed one.
        if (width < StatPicDesignWidth)
            QVERIFY(window.cmdClose->x() < closeLeft);
        else
            QVERIFY(window.cmdClose->x() > closeLeft);
        // The title stays centred on the window.
        const int titleCentre = window.lblTitle->mapTo(&window, window.lblTitle->rect().center()).x();
        // The label's centre is mapped into the window first, since pos() would be relative to its
        // parent. Three pixels are allowed for rounding between twips and pixels.
        QVERIFY2(qAbs(titleCentre - window.width() / 2) <= 3, qPrintable(QString::number(titleCentre)));
        QVERIFY(m_root->logMessages(QStringLiteral("zk_statpic-Form_Resize()")).isEmpty());
    }

    void printingGivesOnePageWithHeaderAndChart()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            ZKS_SKIP_OR_FAIL("poppler-utils are not installed");
        QTemporaryDir prints;
        test::FakeUiServices fakes(prints.path());
        SelectionState state = labRun(ChartKind::Bar2d);
        zk_statpic window(m_root->libs(), state, fakes.services());
        window.Form_Load();
        // The button and the menu item have to do the same: one file each, no dialog, and the same
        // text on the page.
        window.cmdPrint->click();
        window.mnuPrint->trigger();
        // An entry is false when the print was made without asking for a dialog.
        QCOMPARE(fakes.printer.dialogs, QList<bool>({false, false}));
        QCOMPARE(fakes.printer.files.size(), 2);
        // The chart picture stays on the clipboard.
        QCOMPARE(fakes.clipboard.image(), window.MSChart1->picture());

        const QString pdf = fakes.printer.files.first();
        // Exactly one page: the pattern takes the whole number up to the line's end, so 10 pages
        // would not match.
        QVERIFY(run(QStringLiteral("pdfinfo"), {pdf}).contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n"))));
        const QString text = run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
        QVERIFY2(text.contains(state.ChartTitle), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("统计日期：")));
        QVERIFY(text.contains(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))));
        QCOMPARE(run(QStringLiteral("pdftotext"), {fakes.printer.files.at(1), QStringLiteral("-")}), text);

        // The chart stands under the header strip, in the series colours.
        const QString png = prints.filePath(QStringLiteral("page"));
        // Draws the page at 60 dots per inch. With -singlefile the tool adds .png to the name and
        // no page number. Its result is not checked here; a failure shows as a null image below.
        run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("60"), QStringLiteral("-png"),
                                         QStringLiteral("-singlefile"), pdf, png});
        const QImage page(png + QStringLiteral(".png"));
        QVERIFY(!page.isNull());
        if (qEnvironmentVariableIsSet("ZKS_CHART_SHOTS"))
            page.save(qEnvironmentVariable("ZKS_CHART_SHOTS") + QStringLiteral("/printout.png"));
        // The chart begins 1000 + 900 twips from the top of the page. At 60 dots per inch that is
        // 60 * 1900 / 1440 = 79 pixels after integer division.
        const int top = 60 * (1000 + 900) / 1440;
        const QImage chartPart = page.copy(0, top, page.width(), page.height() / 2);
        for (const ValueInfo& value : state.SecondItems) {
            // The page must show the same colours as the window, so each series is looked up by
            // its colour in the state.
            const SuiteRgb rgb = splitSuiteColor(value.Color);
            QVERIFY2(hasColour(chartPart, QColor(rgb.red, rgb.green, rgb.blue)), qPrintable(value.Text));
        }
        // This is the first of the five series colours: red 4 * 255 / 5 = 204, green 255 / 5 = 51,
        // blue 128 / 5 rounded to 26. Finding it above the line would mean that the chart runs
        // into the header strip.
        QVERIFY(!hasColour(page.copy(0, 0, page.width(), top), QColor(204, 51, 26)));
    }

    // "Print…" asks the dialog (landscape offered), fills the page with the same strip and chart; "Print" is unchanged.
    void printWithChoicesFillsALandscapePage()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty())
            ZKS_SKIP_OR_FAIL("poppler-utils are not installed");
        QTemporaryDir prints;
        test::FakeUiServices fakes(prints.path());
        SelectionState state = labRun(ChartKind::Bar2d);
        zk_statpic window(m_root->libs(), state, fakes.services());
        window.Form_Load();
        QVERIFY(window.mnuFile->actions().contains(window.mnuPrintSetup));
        QCOMPARE(window.mnuPrintSetup->text(), QStringLiteral("打印…"));
        window.mnuPrint->trigger();
        // The plain print comes first and the one with the dialog second, so file 0 is the
        // portrait page and file 1 the landscape one.
        window.mnuPrintSetup->trigger();
        QCOMPARE(fakes.printer.dialogs, QList<bool>({false, true}));
        // One orientation for two prints: just the print with the dialog makes an offer.
        QCOMPARE(fakes.printer.offeredOrientations, QList<QPageLayout::Orientation>{QPageLayout::Landscape});
        // Draws a PDF's page at 40 dots per inch and returns its size with the smallest rectangle
        // around all pixels darker than grey 200. The rectangle starts null, which a union
        // ignores, so a blank page gives a null rectangle with width 0.
        const auto inked = [&](const QString& pdf, const QString& name) {
            const QString png = prints.filePath(name);
            run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("40"), QStringLiteral("-png"),
                                             QStringLiteral("-singlefile"), pdf, png});
            const QImage page = QImage(png + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
            QRect ink;
            for (int y = 0; y < page.height(); ++y)
                for (int x = 0; x < page.width(); ++x)
                    if (qGray(page.pixel(x, y)) < 200)
                        ink |= QRect(x, y, 1, 1);
            return std::pair{page.size(), ink};
        };
        const auto [plainPage, plainInk] = inked(fakes.printer.files.at(0), QStringLiteral("plain"));
        const auto [fullPage, fullInk] = inked(fakes.printer.files.at(1), QStringLiteral("full"));
        if (qEnvironmentVariableIsSet("ZKS_CHART_SHOTS"))
            QImage(prints.filePath(QStringLiteral("full.png")))
                .save(qEnvironmentVariable("ZKS_CHART_SHOTS") + QStringLiteral("/chart-printout-landscape.png"));
        // The page's shape shows that the orientation reached the file: upright for the plain
        // print, lying for the one with choices.
        QVERIFY(plainPage.height() > plainPage.width());
        QVERIFY(fullPage.width() > fullPage.height());
        // Screen size on the plain page; most of the landscape page's width with choices.
        QVERIFY2(fullInk.width() > 0.75 * fullPage.width(), qPrintable(QString::number(fullInk.width())));
        QVERIFY(fullInk.width() > plainInk.width());

        // A cancelled dialog prints nothing and logs nothing.
        fakes.printer.cancel = true;
        // Cancelling here is the user's own choice and must stay silent. The plain print differs:
        // when its printer refuses, error 482 is logged.
        window.mnuPrintSetup->trigger();
        QCOMPARE(fakes.printer.files.size(), 2);
        QVERIFY(m_root->logMessages(QStringLiteral("zk_statpic-mnuPrintSetup_Click()")).isEmpty());
    }

    // At its smallest the window keeps every control apart and the chart keeps its axis labels, in both languages.
    void theSmallestWindowOverlapsNothing_data()
    {
        QTest::addColumn<int>("langId");
        QTest::newRow("zh") << 0;
        QTest::newRow("en") << 1;
    }

    void theSmallestWindowOverlapsNothing()
    {
        QFETCH(int, langId);
        // The language belongs to the root, so each row gets a root of its own instead of the
        // shared one.
        demo::RootOptions options = test::optionsFor(DbDriver::Sqlite, nullptr, 10);
        options.langId = langId;
        test::TestRoot root(options);
        QVERIFY2(root.isValid(), qPrintable(root.error()));
        openLanguage(root);
        test::FakeUiServices fakes(m_prints.path());
        SelectionState state = labRun(ChartKind::Bar2d);
        // The helper has entered the shared root's path; the state must name the root whose
        // language the window uses.
        state.RootPath = root.path();
        state.ChartTitle = GetLangMsg(root.libs(), QStringLiteral("zks_frmstat11004.SampleVSTitle"), {});
        zk_statpic window(root.libs(), state, fakes.services());
        window.setExportLabels(langId == 1 ? QStringLiteral("Hospital") : QStringLiteral("来源医院"),
                               langId == 1 ? QStringLiteral("Sample type") : QStringLiteral("样品类型"));
        window.Form_Load();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Qt does not let a window go below its minimum size, so asking for 1 by 1 ends at the
        // minimum.
        window.resize(1, 1);
        QTRY_COMPARE(window.size(), window.minimumSize());
        const QList<QWidget*> controls = {window.lblTitle, window.lblJYRQ,  window.lblDate,
                                          window.MSChart1, window.cmdPrint, window.cmdClose};
        // The controls may have different parents, so their places are mapped into the window
        // before they are compared.
        const auto placeOf = [&](QWidget* w) { return QRect(w->mapTo(&window, QPoint(0, 0)), w->size()); };
        for (qsizetype i = 0; i < controls.size(); ++i) {
            QVERIFY2(window.rect().contains(placeOf(controls.at(i))), qPrintable(controls.at(i)->objectName()));
            // Starting at i + 1 compares each pair once, 15 pairs for the six controls, and keeps
            // a control from being compared with itself.
            for (qsizetype j = i + 1; j < controls.size(); ++j)
                QVERIFY2(!placeOf(controls.at(i)).intersects(placeOf(controls.at(j))),
                         qPrintable(controls.at(i)->objectName() + u' ' + controls.at(j)->objectName()));
        }
        // The buttons' captions fit them.
        for (QPushButton* button : {window.cmdPrint, window.cmdClose})
            QVERIFY(button->fontMetrics().horizontalAdvance(button->text().remove(u'&')) < button->width());
        // The plot is drawn with its bars, and no category label is cut to "…".
        QList<ChartCellArea> areas;
        QImage image(window.MSChart1->size(), QImage::Format_RGB32);
        {
            // Painting also fills the list of cell areas. The grid is the window's own and the
            // size is that of its chart at the minimum.
            QPainter painter(&image);
            paintChart(painter, window.MSChart1->grid(), QRectF(image.rect()), &areas);
        }
        // One area for each group and item, 6 * 5 = 30: with fewer, some bars would have been left
        // out for lack of room.
        QCOMPARE(areas.size(), qsizetype(state.SelectedGroupCount * state.SecondItemCount()));
        // The same drawing as SVG keeps its labels as text, so a shortened label can be found by
        // its ellipsis character, U+2026.
        const QByteArray svg = svgPicture(
            window.MSChart1->size(),
            [&](QPainter& painter, const QRectF& rect) { paintChart(painter, window.MSChart1->grid(), rect); }, {});
        QVERIFY(!QString::fromUtf8(svg).contains(QChar(0x2026)));
        const QString shots = qEnvironmentVariable("ZKS_CHART_SHOTS");
        if (!shots.isEmpty()) {
            window.grab().save(
                shots + QStringLiteral("/chart-window-smallest-%1.png").arg(QLatin1String(QTest::currentDataTag())));
            // From here on the window changes for the pictures' sake. This stands after the
            // checks, which need the smallest size.
            window.resize(window.minimumSize() * 2);
            window.mnuValues_Click(ChartValues::Counts);
            QTRY_VERIFY(window.width() > window.minimumWidth());
            window.grab().save(
                shots + QStringLiteral("/chart-window-counts-%1.png").arg(QLatin1String(QTest::currentDataTag())));
            window.mnuValues_Click(ChartValues::Shares);
            window.grab().save(
                shots + QStringLiteral("/chart-window-shares-%1.png").arg(QLatin1String(QTest::currentDataTag())));
        }
    }

    void printoutHoldsNoRasterImage_data()
    {
        QTest::addColumn<qint32>("kind");
        QTest::newRow("2D bar") << ChartKind::Bar2d;
        QTest::newRow("3D bar") << ChartKind::Bar3d;
        QTest::newRow("pie") << ChartKind::Pie2d;
    }

    void printoutHoldsNoRasterImage()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("pdfimages")).isEmpty())
            ZKS_SKIP_OR_FAIL("poppler-utils are not installed");
        QFETCH(qint32, kind);
        QTemporaryDir prints;
        test::FakeUiServices fakes(prints.path());
        SelectionState state = labRun(kind);
        zk_statpic window(m_root->libs(), state, fakes.services());
        window.Form_Load();
        window.mnuPrint->trigger();
        QCOMPARE(fakes.printer.files.size(), 1);
        // The listing is two heading lines and one line per image.
        const QStringList lines =
            run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), fakes.printer.files.first()})
                .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // The two heading lines alone mean that the chart went to the printer as lines, areas and
        // text. A listing that failed gives no lines, so the test fails then too.
        QCOMPARE(lines.size(), 2);
    }

    void theContextMenuSavesThePictureAndExportsTheData()
    {
        QTemporaryDir out;
        test::FakeUiServices fakes(out.path());
        SelectionState state = labRun(ChartKind::Line2d);
        zk_statpic window(m_root->libs(), state, fakes.services());
        window.Form_Load();
        QCOMPARE(window.MSChart1->contextMenuPolicy(), Qt::CustomContextMenu);
        // The whole list is compared, so the order of the entries counts as well.
        QCOMPARE(window.mnuChart->actions(),
                 (QList<QAction*>{window.mnuSavePicture, window.mnuExportData, window.mnuValues->menuAction()}));
        QCOMPARE(window.mnuSavePicture->text(), QStringLiteral("图形另存为…"));
        QCOMPARE(window.mnuExportData->text(), QStringLiteral("导出数据…"));

        // Sizes and names are answered in turn. The first save has no size and must leave no file,
        // the second takes 1200 by 800, and for the later ones no size is queued: chart.png is
        // expected at the chart's size on screen.
        fakes.fileDialog.sizeAnswers << std::nullopt << QSize(1200, 800);
        fakes.fileDialog.answers << out.filePath(QStringLiteral("cancelled.png"))
                                 << out.filePath(QStringLiteral("big.png")) << out.filePath(QStringLiteral("chart.png"))
                                 << out.filePath(QStringLiteral("chart.svg"))
                                 << out.filePath(QStringLiteral("data.csv"))
                                 << out.filePath(QStringLiteral("data.xlsx"));
        // Four saves use up the first four names; the two exports that follow take the CSV and the
        // workbook.
        for (int i = 0; i < 4; ++i)
            window.mnuSavePicture->trigger();
        window.mnuExportData->trigger();
        window.mnuExportData->trigger();
        QVERIFY2(fakes.messageBox.messages.isEmpty(), qPrintable(fakes.messageBox.messages.join(u'\n')));
        QCOMPARE(fakes.fileDialog.filters.at(0).size(), 2);
        // Position 4 is the fifth file dialog, the first one for data, after the four for
        // pictures.
        QVERIFY(fakes.fileDialog.filters.at(4).at(0).contains(QStringLiteral("*.xlsx")));

        // The size offered is the chart's on screen; the one picked is the picture's.
        QCOMPARE(fakes.fileDialog.offeredSizes.first(), window.MSChart1->size());
        QVERIFY(!QFileInfo::exists(out.filePath(QStringLiteral("cancelled.png"))));
        QCOMPARE(QImage(out.filePath(QStringLiteral("big.png"))).size(), QSize(1200, 800));
        // The saved picture is the chart on screen under the window's title and date line.
        QImage headed(window.MSChart1->size(), QImage::Format_RGB32);
        // The expected picture is painted with the window's own grid and captions on white, in the
        // size of the chart, and must equal the saved one in every pixel.
        headed.fill(Qt::white);
        {
            QPainter painter(&headed);
            paintHeadedChart(painter, window.MSChart1->grid(), QRectF(headed.rect()),
                             {window.lblTitle->text(), chartDateLine(window.lblJYRQ->text(), window.lblDate->text())});
        }
        // The loaded file may have another pixel format, so it is converted to that of the
        // expected image before comparing.
        QCOMPARE(QImage(out.filePath(QStringLiteral("chart.png"))).convertToFormat(QImage::Format_RGB32), headed);
        QFile svg(out.filePath(QStringLiteral("chart.svg")));
        QVERIFY(svg.open(QIODevice::ReadOnly));
        QString svgText;
        QXmlStreamReader xml(&svg);
        while (!xml.atEnd())
            if (xml.readNext() == QXmlStreamReader::Characters)
                svgText += xml.text();
        // Reading stops at an error as well as at the end, so this check proves that the whole
        // file is well-formed XML.
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
        for (const QString& shown : {window.lblTitle->text(), window.lblDate->text()})
            QVERIFY2(svgText.contains(shown), qPrintable(shown));

        // The data: a row per cell of the run, in counting order.
        QFile csv(out.filePath(QStringLiteral("data.csv")));
        QVERIFY(csv.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(csv.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        qsizetype cells = 0;
        for (const GroupInfo& group : state.FirstItems)
            for (const GroupItem& item : group.Items) {
                ++cells;
                // For the first hospital and serum the line has to go on after the two names with
                // 412,1000, where 1000 is the group's total.
                const QString expected = QStringLiteral("%1,%2,%3,%4,")
                                             .arg(group.Value.Text, item.Value.Text)
                                             .arg(item.Count)
                                             .arg(group.Total);
                QVERIFY2(lines.value(cells).startsWith(expected), qPrintable(expected));
                // Fields are numbered from 0, so 4 is the fifth, the share, here 0.412. It is
                // compared with an allowance because the rate is a float and the file holds
                // decimal text.
                const double share = lines.value(cells).section(u',', 4, 4).toDouble();
                QVERIFY(qAbs(share - double(item.Rate)) < 1e-6);
            }
        // One line per cell and the heading line: 30 + 1 = 31.
        QCOMPARE(lines.size(), cells + 1);
        QVERIFY(QFileInfo(out.filePath(QStringLiteral("data.xlsx"))).size() > 0);

        // A file that cannot be written is said and logged.
        fakes.fileDialog.answers << QStringLiteral("/nonexistent/chart.png");
        // No message had been shown up to here, so the single one expected next belongs to this
        // save.
        window.mnuSavePicture->trigger();
        QCOMPARE(fakes.messageBox.messages.size(), 1);
        QVERIFY(fakes.messageBox.messages.first().contains(QStringLiteral("/nonexistent/chart.png")));
    }

    // A run with filters has a title wider than the window: at the window's default size the label stands
    // inside the window with all its ink, keeps the title's beginning and end and shows the whole title as its
    // tooltip; the saved picture breaks it onto a second line and loses none of it.
    void aLongTitleFitsTheDefaultWindow_data()
    {
        QTest::addColumn<QString>("title");
        QTest::newRow("short") << QStringLiteral("样品库存数量统计图");
        QTest::newRow("Chinese filters") << QStringLiteral(
            "样品库存数量统计图（冰箱：-80℃冰箱 1号、-80℃冰箱 2号、液氮罐 3号；登记日期：2024-01-01 至 2024-12-31）");
        QTest::newRow("English filters") << QStringLiteral(
            "Samples in Stock (Freezer: -80℃ freezer 1, -80℃ freezer 2, nitrogen tank 3; Registration date: "
            "2024-01-01 to 2024-12-31)");
    }

    void aLongTitleFitsTheDefaultWindow()
    {
        QFETCH(QString, title);
        QTemporaryDir out;
        test::FakeUiServices fakes(out.path());
        SelectionState state = labRun(ChartKind::Bar2d);
        state.ChartTitle = title;
        zk_statpic window(m_root->libs(), state, fakes.services());
        window.Form_Load();
        // The box is taken at the size the window has after loading, without a resize.
        const QRect box(window.lblTitle->mapTo(&window, QPoint(0, 0)), window.lblTitle->size());
        QVERIFY2(window.rect().contains(box), qPrintable(QStringLiteral("%1 %2").arg(box.left()).arg(box.right())));
        const QString shown = window.lblTitle->text();
        QVERIFY(window.lblTitle->fontMetrics().horizontalAdvance(shown) <= box.width());
        // A shortened title has to keep both ends, so the cut is in the middle. Six characters at
        // either end are checked.
        QVERIFY(shown.startsWith(title.left(6)));
        QVERIFY(shown.endsWith(title.right(6)));
        // The tooltip appears just when something was cut; a title shown whole has none.
        QCOMPARE(window.lblTitle->toolTip(), shown == title ? QString() : title);
        // The title as shown and every other caption of the window stand whole in their boxes, ink included.
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Hidden widgets are passed over, as are those whose names start with qt_, which Qt gives
        // to its own helper widgets.
        for (QWidget* control : window.findChildren<QWidget*>())
            if (control->isVisibleTo(&window) && !control->objectName().startsWith(u"qt_"))
                QVERIFY2(test::captionProblem(control).isEmpty(),
                         qPrintable(control->objectName() + u' ' + test::captionProblem(control)));

        fakes.fileDialog.sizeAnswers << window.MSChart1->size();
        fakes.fileDialog.answers << out.filePath(QStringLiteral("chart.svg"));
        window.mnuSavePicture->trigger();
        QFile svg(out.filePath(QStringLiteral("chart.svg")));
        QVERIFY(svg.open(QIODevice::ReadOnly));
        QString drawn;
        QXmlStreamReader xml(&svg);
        // The heading may be broken into several text elements. Their trimmed texts are joined in
        // the order of the file, so a title split over two lines becomes one string again.
        while (!xml.atEnd())
            if (xml.readNext() == QXmlStreamReader::Characters && !xml.isWhitespace())
                drawn += xml.text().trimmed();
        // The lines of the heading, wherever they were broken, hold the whole title.
        QVERIFY2(drawn.remove(u' ').contains(QString(title).remove(u' ')), qPrintable(drawn.left(300)));
    }

    void printingWithoutAPrinterIsLogged()
    {
        test::FakeUiServices fakes(m_prints.path());
        // The fake printer refuses. The plain print treats this as a printer error and logs number
        // 482 instead of raising it to the caller.
        fakes.printer.cancel = true;
        SelectionState state = labRun(ChartKind::Bar2d);
        zk_statpic window(m_root->libs(), state, fakes.services());
        window.Form_Load();
        window.mnuPrint->trigger();
        QCOMPARE(m_root->logMessages(QStringLiteral("zk_statpic-mnuPrint_Click()")).value(0),
                 QStringLiteral("482: Printer error"));
    }

    void theRealPrinterWritesThePdfNamedByTheEnvironment()
    {
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("chart.pdf"));
        test::FakeUiServices fakes(m_prints.path());
        // The real printer class gets the file's path, so it writes a PDF and needs no device. The
        // other services stay fake.
        QtPrinter printer(pdf);
        UiServices services{fakes.messageBox, fakes.colorDialog, fakes.clipboard, printer, fakes.fileDialog};
        SelectionState state = labRun(ChartKind::Pie2d);
        zk_statpic window(m_root->libs(), state, services);
        window.Form_Load();
        window.mnuPrint->trigger();
        // The content is not read here; the size just shows that more than an empty or broken file
        // was written.
        QVERIFY(QFileInfo(pdf).size() > 1000);
    }

    void theChartCommandOpensTheWindowModallyOnItsOwner()
    {
        test::FakeUiServices fakes(m_prints.path());
        UiServices services = fakes.services();
        SelectionState state = labRun(ChartKind::Pie2d);
        QWidget owner;
        owner.setGeometry(100, 80, 900, 700);
        owner.show();
        QVERIFY(QTest::qWaitForWindowExposed(&owner));
        QRect shown;
        bool modal = false;
        // The timer is set before the window opens because showChartWindow returns only after the
        // window is closed. The callback runs in the modal window's own event loop, reads what is
        // needed and clicks the close button, which lets the call return. The variables it writes
        // are declared outside and stay valid until then.
        QTimer::singleShot(0, &owner, [&] {
            auto* window = qobject_cast<zk_statpic*>(QApplication::activeModalWidget());
            if (!window)
                return;
            modal = window->isModal();
            shown = window->frameGeometry();
            window->cmdClose->click();
        });
        Env env(m_root->libs());
        const FieldCatalogue catalogue(env);
        showChartWindow(state, catalogue, services, &owner);
        QVERIFY(modal);
        // The window must open centred on its owner, within 2 pixels in both directions. Frame
        // rectangles are compared on both sides, so title bars count equally.
        QVERIFY2(qAbs(shown.center().x() - owner.frameGeometry().center().x()) <= 2,
                 qPrintable(QString::number(shown.x())));
        QVERIFY(qAbs(shown.center().y() - owner.frameGeometry().center().y()) <= 2);
        QVERIFY(fakes.messageBox.messages.isEmpty());
    }

    // The chart command's window offers its files under the run's report title and date, titled so in the workbook.
    void exportsAreNamedAfterTheReportTitleAndDate()
    {
        test::FakeUiServices fakes(m_prints.path());
        UiServices services = fakes.services();
        SelectionState state = labRun(ChartKind::Bar2d);
        FieldCatalogue catalogue(m_root->env());
        // The fields have to be loaded before they can be looked up by their shown names.
        QCOMPARE(catalogue.GetSampleInfoTableFields(), 0);
        state.FirstFieldIndex = catalogue.FindFieldByShowName(QStringLiteral("样品类型"));
        state.SecondFieldIndex = catalogue.FindFieldByShowName(QStringLiteral("容器"));
        // An index above 0 means that the name was found, so a renamed field fails here and not
        // later in a file name.
        QVERIFY(state.FirstFieldIndex > 0 && state.SecondFieldIndex > 0);
        fakes.fileDialog.answers << QString() << m_prints.filePath(QStringLiteral("named.xlsx"));
        // The last argument is called with the window before the call returns, which lets the test
        // trigger its menu without a timer.
        showChartWindow(state, catalogue, services, nullptr, [](zk_statpic& window) {
            window.mnuSavePicture->trigger();
            window.mnuExportData->trigger();
        });
        const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
        // The name offered is made of both field names, the report's suffix and today's date. For
        // the workbook just the beginning with the field names is checked.
        QCOMPARE(QFileInfo(fakes.fileDialog.startPaths.value(0)).fileName(),
                 QStringLiteral("样品类型-容器统计报表-") + today + QStringLiteral(".png"));
        QVERIFY(QFileInfo(fakes.fileDialog.startPaths.value(1)).fileName().startsWith(QStringLiteral("样品类型-容器")));
    }

    void anEnglishSuiteRelabelsTheWindow()
    {
        demo::RootOptions options = test::optionsFor(DbDriver::Sqlite, nullptr, 10);
        // Language 1 is the English one, as the captions below show.
        options.langId = 1;
        test::TestRoot english(options);
        QVERIFY2(english.isValid(), qPrintable(english.error()));
        openLanguage(english);
        test::FakeUiServices fakes(m_prints.path());
        SelectionState state = labRun(ChartKind::Bar2d);
        state.RootPath = english.path();
        state.ChartTitle = QStringLiteral("Samples in stock by hospital");
        zk_statpic window(english.libs(), state, fakes.services());
        window.Form_Load();
        QCOMPARE(window.windowTitle(), QStringLiteral("Statistics Chart"));
        QCOMPARE(window.cmdPrint->text(), QStringLiteral("&Print"));
        QCOMPARE(window.mnuPic->title(), QStringLiteral("Chart &Type"));
        QCOMPARE(window.kindItems.at(1)->text(), QStringLiteral("3D Bar"));
        QCOMPARE(window.mnuSavePicture->text(), QStringLiteral("Save picture as…"));
        // The value axis says what it plots, in the window's language.
        QCOMPARE(window.MSChart1->grid().valueTitle(), QStringLiteral("Share of group (%)"));
        // Switching from shares to counts must change the axis title along with the values.
        window.mnuValues_Click(ChartValues::Counts);
        QCOMPARE(window.MSChart1->grid().valueTitle(), QStringLiteral("Samples"));
        // The run's title and today's date replace the designed captions after relabelling.
        QCOMPARE(window.lblTitle->text(), state.ChartTitle);
        QCOMPARE(window.lblDate->text(), QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
    }

    void altKeysOpenTheMenuOrPrint_data()
    {
        QTest::addColumn<int>("langId");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("menuOpened");
        QTest::addColumn<int>("pagesPrinted");
        // The Chinese captions give the kind menu and the print button the same key: the menu wins.
        QTest::newRow("zh Alt+P") << 0 << int(Qt::Key_P) << QStringLiteral("mnuPic") << 0;
        // In English the print button has P and the kind menu has T, so the keys do not compete.
        // This row opens no menu and prints one page.
        QTest::newRow("en Alt+P") << 1 << int(Qt::Key_P) << QString() << 1;
        QTest::newRow("en Alt+T") << 1 << int(Qt::Key_T) << QStringLiteral("mnuPic") << 0;
    }

    void altKeysOpenTheMenuOrPrint()
    {
        QFETCH(int, langId);
        QFETCH(int, key);
        QFETCH(QString, menuOpened);
        QFETCH(int, pagesPrinted);
        demo::RootOptions options = test::optionsFor(DbDriver::Sqlite, nullptr, 10);
        options.langId = langId;
        test::TestRoot root(options);
        QVERIFY2(root.isValid(), qPrintable(root.error()));
        openLanguage(root);
        test::FakeUiServices fakes(m_prints.path());
        SelectionState state = labRun(ChartKind::Bar2d);
        state.RootPath = root.path();
        zk_statpic window(root.libs(), state, fakes.services());
        window.Form_Load();
        window.show();
        // Shortcuts reach the active window only, so it is activated and waited for before the key
        // is sent.
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTest::keyClick(&window, Qt::Key(key), Qt::AltModifier);
        if (!menuOpened.isEmpty()) {
            QMenu* menu = window.findChild<QMenu*>(menuOpened);
            // The menu opens through the event loop, so its visibility is polled. It is then
            // hidden, so that the open popup does not hold the input.
            QTRY_VERIFY(menu->isVisible());
            menu->hide();
        } else {
            QTRY_COMPARE(int(fakes.printer.files.size()), pagesPrinted);
            QVERIFY(!window.mnuPic->isVisible());
        }
        // Where a menu was opened this proves that the same key did not print as well.
        QCOMPARE(int(fakes.printer.files.size()), pagesPrinted);
    }

    void screenshotsOfTheContextMenu_data()
    {
        QTest::addColumn<int>("langId");
        QTest::newRow("zh") << 0;
        QTest::newRow("en") << 1;
    }

    void screenshotsOfTheContextMenu()
    {
        const QString shots = qEnvironmentVariable("ZKS_CHART_SHOTS");
        // These slots make pictures for viewing and check little, so they are skipped unless a
        // folder is named.
        if (shots.isEmpty())
            QSKIP("set ZKS_CHART_SHOTS to a folder to keep pictures of the chart's context menu");
        QFETCH(int, langId);
        demo::RootOptions options = test::optionsFor(DbDriver::Sqlite, nullptr, 10);
        options.langId = langId;
        test::TestRoot root(options);
        QVERIFY2(root.isValid(), qPrintable(root.error()));
        openLanguage(root);
        test::FakeUiServices fakes(shots);
        SelectionState state = labRun(ChartKind::Bar2d);
        state.RootPath = root.path();
        zk_statpic window(root.libs(), state, fakes.services());
        window.Form_Load();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QPoint at = window.MSChart1->mapTo(&window, window.MSChart1->rect().center());
        // popup() returns at once, unlike exec(), so the slot can go on while the menu is open.
        window.mnuChart->popup(window.mapToGlobal(at));
        QVERIFY(QTest::qWaitForWindowExposed(window.mnuChart));
        // The submenu is opened by hand at the right edge of its entry. Marking the entry as
        // active makes the picture look as it does under the mouse.
        window.mnuChart->setActiveAction(window.mnuValues->menuAction());
        const QRect item = window.mnuChart->actionGeometry(window.mnuValues->menuAction());
        window.mnuValues->popup(window.mnuChart->mapToGlobal(item.topRight()));
        QVERIFY(QTest::qWaitForWindowExposed(window.mnuValues));
        // The menus are windows of their own: draw them where they stand over the chart window.
        QPixmap picture = window.grab();
        // grab() takes the window's own widgets and leaves out popups, so each menu is grabbed
        // separately. Its screen position is converted to the window's coordinates to land where
        // it stood.
        QPainter painter(&picture);
        painter.drawPixmap(window.mapFromGlobal(window.mnuChart->pos()), window.mnuChart->grab());
        painter.drawPixmap(window.mapFromGlobal(window.mnuValues->pos()), window.mnuValues->grab());
        // Painting has to end before the picture is saved.
        painter.end();
        window.mnuValues->close();
        picture.save(shots + QStringLiteral("/chart-context-menu-%1.png").arg(QLatin1String(QTest::currentDataTag())));
        window.mnuChart->close();

        // The file menu with its two prints.
        window.mnuFile->popup(
            window.mapToGlobal(window.menuBar->actionGeometry(window.mnuFile->menuAction()).bottomLeft()));
        QVERIFY(QTest::qWaitForWindowExposed(window.mnuFile));
        // Highlights the print entry that opens the dialog.
        window.mnuFile->setActiveAction(window.mnuPrintSetup);
        QPixmap file = window.grab();
        QPainter filePainter(&file);
        filePainter.drawPixmap(window.mapFromGlobal(window.mnuFile->pos()), window.mnuFile->grab());
        filePainter.end();
        file.save(shots + QStringLiteral("/chart-file-menu-%1.png").arg(QLatin1String(QTest::currentDataTag())));
        window.mnuFile->close();
    }

    void screenshotOfTheWindow()
    {
        const QString shots = qEnvironmentVariable("ZKS_CHART_SHOTS");
        if (shots.isEmpty())
            QSKIP("set ZKS_CHART_SHOTS to a folder to keep a picture of the window");
        test::FakeUiServices fakes(shots);
        SelectionState state = labRun(ChartKind::Bar2d);
        // A title with filters is longer than the window is wide, so the pictures show how the
        // label and the heading deal with it.
        state.ChartTitle = QStringLiteral(
            "样品库存数量统计图（冰箱：-80℃冰箱 1号、-80℃冰箱 2号；登记日期：2024-01-01 至 2024-12-31）");
        zk_statpic window(m_root->libs(), state, fakes.services());
        window.Form_Load();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.grab().save(shots + QStringLiteral("/window.png"));
        // The window is loaded with shares and switched to counts afterwards, giving one picture
        // of each.
        window.mnuValues_Click(ChartValues::Counts);
        window.grab().save(shots + QStringLiteral("/window-counts.png"));
        QImage picture(640, 480, QImage::Format_RGB32);
        {
            QPainter painter(&picture);
            // Takes the full title from the state, not the label's text, which may be shortened.
            // The grid still holds the counts chosen above.
            paintHeadedChart(painter, window.MSChart1->grid(), QRectF(picture.rect()),
                             {state.ChartTitle, window.lblDate->text()});
        }
        picture.save(shots + QStringLiteral("/picture.png"));
        // The fake services were built on the same folder, so this adds a printout of the counts
        // to the pictures.
        window.mnuPrint->trigger();
    }
};

// Widgets need a QApplication, which this macro creates before the slots run.
QTEST_MAIN(TestChartWindow)
#include "tst_chartwindow.moc"
