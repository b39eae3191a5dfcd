/*
 * Builds the chart window and turns each menu, button and mouse action into drawing, copying,
 * printing or exporting the run held in the selection state. Form_Load must follow the setters,
 * since it reads the export labels while drawing. Changes of kind or values store the choice and
 * go through Get_Picture1, which refills the control's grid from the state. Geometry lives in
 * m_layout in twips: Form_Resize updates it, applyLayout converts it to pixels, and printChart
 * reads it again for the page. Drawing, copying, printing and layout log their exceptions, while
 * exports report through a Result.
 */
#include "chart/zk_statpic.h"

#include "chart/chartcontrol.h"
#include "chart/chartdatatext.h"
#include "chart/chartdrawing.h"
#include "chart/chartfonts.h"
#include "chart/chartpicture.h"
#include "chart/chartrenderer.h"
#include "chart/statpicprint.h"
#include "engine/resultexport.h"
#include "exports/exportformats.h"
#include "exports/picturefile.h"
#include "lang/exporttexts.h"
#include "platform/suitefonts.h"
#include "platform/suitelibs.h"
#include "platform/zkserror.h"
#include "ui/accessibletexts.h"
#include "ui/relabel.h"
#include "ui/widgettwips.h"

#include <QActionGroup>
#include <QDate>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <exception>

namespace zks {
namespace {

// The number carried by the ZksError that printChart throws when no device opens or the page
// cannot be painted; its own catch logs it.
constexpr qint32 PrinterError = 482;

// Sizes the label to its text here, because applyLayout only moves labels and gives them no size.
QLabel* label(QWidget* parent, const QString& name, const QString& text, qreal pointSize)
{
    auto* result = new QLabel(text, parent);
    result->setObjectName(name);
    // The title holds the filters' values: a text that looks like markup shows as the text it is.
    result->setTextFormat(Qt::PlainText);
    // Set in points, not pixels, since printChart reads pointSizeF back and Qt returns -1 there
    // for a font sized in pixels.
    QFont font(QStringLiteral("宋体"));
    font.setPointSizeF(pointSize);
    result->setFont(font);
    result->adjustSize();
    return result;
}

} // namespace

// Both `libs` and `state` are kept by reference and must outlive the window. The menus come first
// because buildControls hands menuBar to the layout. At 96 dpi the design size of 10935 by 7215
// twips becomes 729 by 481 pixels, and the minimum width of 7290 twips becomes 486.
zk_statpic::zk_statpic(SuiteLibs& libs, SelectionState& state, UiServices services, QWidget* owner)
    : QDialog(owner), m_libs(libs), m_state(state), m_services(services)
{
    installSuiteFonts();
    setObjectName(QStringLiteral("zk_statpic"));
    setWindowTitle(QStringLiteral("统计图形"));
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    setModal(true);
    buildMenus();
    buildControls();
    setMinimumSize(toPixels(StatPicMinimumWidth), toPixels(StatPicMinimumHeight));
    resize(toPixels(StatPicDesignWidth), toPixels(StatPicDesignHeight));
}

zk_statpic::~zk_statpic() = default;

// The horizontal resolution serves both axes, so equal twips give equal pixels across and down.
qreal zk_statpic::dpi() const
{
    return twips::logicalDpi(this).x();
}

// An inch holds 1440 twips, so at 96 dpi a pixel is 15 twips and the strip's height of 900 becomes
// 60 pixels.
int zk_statpic::toPixels(int twipsValue) const
{
    return twips::toPixels(twipsValue, dpi());
}

// Goes back from whole pixels, so twips that fell between two pixels in toPixels do not return to
// their exact value.
int zk_statpic::toTwips(int pixels) const
{
    return twips::fromPixels(pixels, dpi());
}

void zk_statpic::buildMenus()
{
    menuBar = new QMenuBar(this);
    menuBar->setObjectName(QStringLiteral("menuBar"));
    mnuFile = menuBar->addMenu(QStringLiteral("文件(&F)"));
    mnuFile->setObjectName(QStringLiteral("mnuFile"));
    const auto item = [](QMenu* menu, const QString& name, const QString& caption) {
        QAction* action = menu->addAction(caption);
        action->setObjectName(name);
        return action;
    };
    mnuCopyPic = item(mnuFile, QStringLiteral("mnuCopyPic"), QStringLiteral("复制图形(&C)"));
    mnuCopyData = item(mnuFile, QStringLiteral("mnuCopyData"), QStringLiteral("复制数据(&A)"));
    mnuPrint = item(mnuFile, QStringLiteral("mnuPrint"), QStringLiteral("打印(&P)"));
    mnuPrintSetup = item(mnuFile, QStringLiteral("mnuPrintSetup"), QStringLiteral("打印…"));
    mnuClose = item(mnuFile, QStringLiteral("mnuClose"), QStringLiteral("关闭(&C)"));
    connect(mnuCopyPic, &QAction::triggered, this, &zk_statpic::mnuCopyPic_Click);
    connect(mnuCopyData, &QAction::triggered, this, &zk_statpic::mnuCopyData_Click);
    connect(mnuPrint, &QAction::triggered, this, &zk_statpic::mnuPrint_Click);
    connect(mnuPrintSetup, &QAction::triggered, this, &zk_statpic::mnuPrintSetup_Click);
    connect(mnuClose, &QAction::triggered, this, &zk_statpic::mnuClose_Click);

    mnuPic = menuBar->addMenu(QStringLiteral("图形类别(&P)"));
    mnuPic->setObjectName(QStringLiteral("mnuPic"));
    for (const ChartKindItem& kind : chartKindItems()) {
        QAction* action = item(mnuPic, kind.menuName, kind.caption);
        // Copied by value into the lambda, which runs long after the loop's reference `kind` has
        // gone.
        const qint32 code = kind.code;
        connect(action, &QAction::triggered, this, [this, code] { mnuPic_Click(code); });
        kindItems.append(action);
    }
}

// Creates all parts before the closing applyLayout, which dereferences each of them; a new part
// placed there must be created here first.
void zk_statpic::buildControls()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(menuBar);
    // The parts sit on this widget at fixed places with no layout of their own, so their twips
    // count from below the menu bar.
    m_client = new QWidget(this);
    layout->addWidget(m_client);

    // The header strip and the chart are paper: black on white under any colour scheme, as they print.
    QPalette window = palette();
    window.setColor(QPalette::Window, Qt::white);
    window.setColor(QPalette::WindowText, Qt::black);
    picTj = new QWidget(m_client);
    picTj->setObjectName(QStringLiteral("picTj"));
    // A plain child widget paints no background unless told to, so without this the white of the
    // palette would not show.
    picTj->setAutoFillBackground(true);
    picTj->setPalette(window);
    // The title and date texts are placeholders until Form_Load replaces them.
    lblTitle = label(picTj, QStringLiteral("lblTitle"), QStringLiteral("样品库存数量按区域统计报表"), 15.75);
    lblJYRQ = label(picTj, QStringLiteral("lblJYRQ"), QStringLiteral("统计日期："), 10.5);
    lblDate = label(picTj, QStringLiteral("lblDate"), QStringLiteral("labDate"), 10.5);
    Line1 = new QFrame(picTj);
    Line1->setObjectName(QStringLiteral("Line1"));
    Line1->setFrameShape(QFrame::HLine);
    Line1->setFrameShadow(QFrame::Plain);
    Line1->setLineWidth(1);
    // A plain HLine frame is drawn in WindowText; printChart reads the same colour back for the
    // printed rule.
    QPalette ink = Line1->palette();
    ink.setColor(QPalette::WindowText, Qt::black);
    Line1->setPalette(ink);

    picMschart = new QWidget(m_client);
    picMschart->setObjectName(QStringLiteral("picMschart"));
    picMschart->setAutoFillBackground(true);
    picMschart->setPalette(window);
    MSChart1 = new ChartControl(picMschart);
    MSChart1->setObjectName(QStringLiteral("MSChart1"));
    // Reached by the Tab key, so that a screen reader reads out its description.
    MSChart1->setFocusPolicy(Qt::TabFocus);

    mnuChart = new QMenu(this);
    mnuChart->setObjectName(QStringLiteral("mnuChart"));
    mnuSavePicture = mnuChart->addAction(exportText(m_libs, "SavePicture", "Save picture as…"));
    mnuSavePicture->setObjectName(QStringLiteral("mnuSavePicture"));
    mnuExportData = mnuChart->addAction(exportText(m_libs, "ExportData", "Export data…"));
    mnuExportData->setObjectName(QStringLiteral("mnuExportData"));
    mnuValues = mnuChart->addMenu(QStringLiteral("数量 / 百分比"));
    mnuValues->setObjectName(QStringLiteral("mnuValues"));
    // Exclusive by default, so checking one of the three entries unchecks the others.
    auto* valueChoice = new QActionGroup(mnuValues);
    const auto choice = [&](const QString& name, const QString& caption, ChartValues values) {
        QAction* action = mnuValues->addAction(caption);
        action->setObjectName(name);
        action->setCheckable(true);
        // Marks the entry for the initial m_values, Shares. This emits toggled but not triggered,
        // so nothing is drawn during construction.
        action->setChecked(values == m_values);
        valueChoice->addAction(action);
        connect(action, &QAction::triggered, this, [this, values] { mnuValues_Click(values); });
        return action;
    };
    mnuCounts = choice(QStringLiteral("mnuCounts"), QStringLiteral("数量"), ChartValues::Counts);
    mnuShares = choice(QStringLiteral("mnuShares"), QStringLiteral("百分比"), ChartValues::Shares);
    mnuCumulative = choice(QStringLiteral("mnuCumulative"), QStringLiteral("累计"), ChartValues::Cumulative);
    // Decided once, from the grain the state holds at construction; a later change of FirstGrain
    // does not show or hide the entry.
    mnuCumulative->setVisible(!m_state.FirstGrain.isValue());
    connect(mnuSavePicture, &QAction::triggered, this, [this] { mnuSavePicture_Click(); });
    connect(mnuExportData, &QAction::triggered, this, [this] { mnuExportData_Click(); });
    // This policy makes Qt emit customContextMenuRequested, with a point in the chart's own
    // coordinates, hence the mapToGlobal before the popup.
    MSChart1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(MSChart1, &ChartControl::cellClicked, this, &zk_statpic::openCell);
    connect(MSChart1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { mnuChart->popup(MSChart1->mapToGlobal(at)); });

    cmdPrint = new QPushButton(QStringLiteral("打印(&P)"), m_client);
    cmdPrint->setObjectName(QStringLiteral("cmdPrint"));
    cmdClose = new QPushButton(QStringLiteral("关闭(&C)"), m_client);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    // Push buttons in a QDialog are auto-default, so Enter could otherwise press print or close
    // unasked.
    cmdClose->setAutoDefault(false);
    cmdPrint->setAutoDefault(false);
    connect(cmdPrint, &QPushButton::clicked, this, &zk_statpic::cmdPrint_Click);
    connect(cmdClose, &QPushButton::clicked, this, &zk_statpic::cmdClose_Click);
    applyLayout();
}

// Calculates no places itself: it only carries m_layout over to the widgets, so a change to
// m_layout shows after the next call.
void zk_statpic::applyLayout()
{
    const auto place = [this](QWidget* widget, const TwipsRect& r) {
        widget->setGeometry(toPixels(r.left), toPixels(r.top), toPixels(r.width), toPixels(r.height));
    };
    const StatPicLayout& l = m_layout;
    place(picTj, l.picTj);
    lblTitle->move(toPixels(l.lblTitle.left), toPixels(l.lblTitle.top));
    lblJYRQ->move(toPixels(l.lblJYRQ.left), toPixels(l.lblJYRQ.top));
    lblDate->move(toPixels(l.lblDate.left), toPixels(l.lblDate.top));
    // The length is taken in twips before conversion: 10845 - 75 = 10770, or 718 pixels at 96 dpi.
    // It is kept to at least one pixel, and the rule is always one pixel high.
    Line1->setGeometry(toPixels(l.line1X1), toPixels(l.line1Y1), qMax(1, toPixels(l.line1X2 - l.line1X1)), 1);
    place(picMschart, l.picMschart);
    place(MSChart1, l.chart);
    place(cmdPrint, l.cmdPrint);
    place(cmdClose, l.cmdClose);
}

// Has to run after relabelling, as the keys come from the captions and setting a button's text
// sets its shortcut anew. With the built-in captions the kinds menu and cmdPrint share Alt+P, so
// cmdPrint gives it up, while cmdClose keeps Alt+C because the menu bar holds only F and P.
void zk_statpic::yieldMenuAccessKeys()
{
    // Two window shortcuts on one key make Qt cycle the focus between them instead of acting.
    // As on common desktops, a menu's access key wins: a button that shares it keeps its
    // caption (and the menu item runs the same command) but gives up the key.
    QList<QKeySequence> menuKeys;
    for (const QAction* menu : menuBar->actions())
        menuKeys << QKeySequence::mnemonic(menu->text());
    // A caption without an ampersand yields an empty sequence; the isEmpty test keeps two such
    // captions from counting as a clash.
    for (QPushButton* button : {cmdPrint, cmdClose})
        if (!button->shortcut().isEmpty() && menuKeys.contains(button->shortcut()))
            button->setShortcut(QKeySequence());
}

// Lets handlers end normally after a failure, since Qt does not support exceptions passing through
// its event loop. The user sees no message.
void zk_statpic::logFailure(const QString& source, const std::exception& e)
{
    m_libs.log().write(1, source, asZksError(e).numberAndDescription());
}

// Relabelling comes first so that the title and date set afterwards stand. The layout comes last
// because it needs the title's final size. An exception from relabelling skips everything after
// it, whereas a failed drawing is caught in Get_Picture1 and the layout still runs.
void zk_statpic::Form_Load()
{
    try {
        FlushWindow(m_libs, this, m_state.RootPath, m_state.LangType);
        relabelAccessibility(m_libs, this);
        yieldMenuAccessKeys();
        m_title = m_state.ChartTitle;
        fitTitle();
        // exportBaseName parses this text back into a date, so the two formats must stay the same.
        lblDate->setText(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
        lblDate->adjustSize();
        lblJYRQ->adjustSize();
        MSChart1->grid().setBackdrop(255, 255, 255);
        Get_Picture1();
        Form_Resize();
    } catch (const std::exception& e) {
        logFailure(QStringLiteral("zk_statpic-Form_Load()"), e);
    }
}

bool zk_statpic::openCell(qint16 row, qint16 column)
{
    // The chart's rows are the counted groups in list order, its columns the second-level values.
    qint32 seen = 0;
    for (qint32 i = 0; i < m_state.FirstItemCount(); ++i) {
        // The short circuit counts only selected groups. With Selected values 1, 0, 1, row 2
        // passes index 0 (seen 1), skips index 1 uncounted and stops at index 2 (seen 2).
        if (m_state.FirstItems.at(i).Selected != 1 || ++seen != row)
            continue;
        // Columns count from 1 and list indexes from 0, so column 3 is handed on as value index 2.
        if (column < 1 || column > m_state.SecondItemCount() || !m_onCell)
            return false;
        m_onCell(i, column - 1);
        return true;
    }
    return false;
}

// A failed drawing is logged here and goes no further, so the description, which comes from the
// state and not from the grid, is still set and a repaint requested.
void zk_statpic::Get_Picture1()
{
    MSChart1->grid().setAxisTitles(m_exportLabels.first, valueAxisTitle());
    try {
        drawStatisticsChart(m_state, MSChart1->grid(), m_values);
    } catch (const std::exception& e) {
        logFailure(QStringLiteral("zk_statpic-Get_Picture1()"), e);
    }
    // What the chart shows, for those who cannot see it.
    MSChart1->setAccessibleDescription(chartSpokenText(m_state));
    MSChart1->update();
}

void zk_statpic::mnuPic_Click(qint32 code)
{
    // Written to the shared state, so the export uses the new kind and the caller still finds it
    // there after the window closes.
    m_state.ChartType = code;
    Get_Picture1();
}

void zk_statpic::mnuValues_Click(ChartValues values)
{
    m_values = values;
    // Keeps the menu right when the method is called from code. The group unchecks the other
    // entries, and setChecked does not emit triggered, so this does not call itself again.
    valueAction(values)->setChecked(true);
    Get_Picture1();
}

QAction* zk_statpic::valueAction(ChartValues values) const
{
    // Whatever is neither Counts nor Cumulative falls through to mnuShares; a further kind of
    // values needs its own case here.
    return values == ChartValues::Counts ? mnuCounts : values == ChartValues::Cumulative ? mnuCumulative : mnuShares;
}

QString zk_statpic::valueAxisTitle() const
{
    return chartValueTitle(m_libs, m_values);
}

void zk_statpic::mnuCopyPic_Click()
{
    try {
        MSChart1->copyPicture(m_services.clipboard);
    } catch (const std::exception& e) {
        logFailure(QStringLiteral("zk_statpic-mnuCopyPic_Click()"), e);
    }
}

void zk_statpic::mnuCopyData_Click()
{
    try {
        // Built before the clipboard is cleared, so a failure here leaves the clipboard's old
        // content in place.
        const QString text = chartDataText(m_state, m_exportLabels.second, m_compared ? &*m_compared : nullptr);
        m_services.clipboard.clear();
        m_services.clipboard.setText(text);
    } catch (const std::exception& e) {
        logFailure(QStringLiteral("zk_statpic-mnuCopyData_Click()"), e);
    }
}

void zk_statpic::mnuPrint_Click()
{
    printChart(false);
}

void zk_statpic::mnuPrintSetup_Click()
{
    printChart(true);
}

// Collects the page in twips, puts the chart on the clipboard, then opens the device and paints.
// `withChoices` selects the print dialog, the filled page and the name used in the log. The
// clipboard is replaced before the dialog opens, so cancelling does not bring its former content
// back.
void zk_statpic::printChart(bool withChoices)
{
    try {
        StatPicPrintout page;
        page.fillPage = withChoices;
        page.stripWidth = m_layout.picTj.width;
        page.stripHeight = m_layout.picTj.height;
        // Labels know their place in pixels relative to picTj, so it is converted; the strip and
        // the rule come from m_layout, already in twips.
        for (QLabel* caption : {lblTitle, lblJYRQ, lblDate})
            page.captions.append({caption->text(), caption->font().family(), caption->font().pointSizeF(),
                                  toTwips(caption->x()), toTwips(caption->y())});
        page.lineX1 = m_layout.line1X1;
        page.lineY1 = m_layout.line1Y1;
        page.lineX2 = m_layout.line1X2;
        page.lineY2 = m_layout.line1Y2;
        page.lineWidth = toTwips(1);
        page.lineColor = Line1->palette().color(QPalette::WindowText);
        // The clipboard keeps the chart's picture, as a copy picture would leave it; the page gets
        // the same chart drawn with the printer's own painter, as vectors.
        MSChart1->copyPicture(m_services.clipboard);
        const ChartGrid& grid = MSChart1->grid();
        // Drawn at the control's size in pixels; chartWidth and chartHeight below give the same
        // size in twips for placing it on the page.
        page.vectorChart = svgPicture(
            MSChart1->size(), [&](QPainter& painter, const QRectF& rect) { paintChart(painter, grid, rect); },
            windowTitle());
        page.chartWidth = toTwips(MSChart1->width());
        page.chartHeight = toTwips(MSChart1->height());

        // Opened only once the page is complete, so a failure while drawing the chart starts no
        // print job. The device lives until the end of the try block.
        std::unique_ptr<QPagedPaintDevice> printer =
            withChoices ? m_services.printer.openWithChoices(this, windowTitle(), QPageLayout::Landscape)
                        : m_services.printer.open(this, false, windowTitle());
        // A dialog the user cancelled prints nothing and is no failure.
        if (!printer && withChoices)
            return;
        // Reached with a null device only in printing without the dialog, where it counts as a
        // failure.
        if (!printer)
            throw ZksError(PrinterError, QStringLiteral("Printer error"));
        if (!paintStatPicPage(*printer, page))
            throw ZksError(PrinterError, QStringLiteral("Printer error"));
    } catch (const std::exception& e) {
        logFailure(withChoices ? QStringLiteral("zk_statpic-mnuPrintSetup_Click()")
                               : QStringLiteral("zk_statpic-mnuPrint_Click()"),
                   e);
    }
}

QString zk_statpic::mnuSavePicture_Click()
{
    const ChosenExport chosen = chooseExport(m_libs, m_services.fileDialog, this, mnuSavePicture->text(),
                                             exportBaseName(), Exportable::Picture);
    // No format means there is nothing to write, so the size is not asked for; giving up the size
    // afterwards also ends with an empty name and no file.
    if (!chosen.format)
        return {};
    const std::optional<QSize> size = m_services.fileDialog.pictureSize(this, mnuSavePicture->text(), MSChart1->size());
    if (!size)
        return {};
    // Takes m_title rather than the label's text, which fitTitle may have shortened to the
    // window's width.
    const ChartHeading heading{m_title, chartDateLine(lblJYRQ->text(), lblDate->text())};
    return exported(chosen.file, chosen.format->picture(chosen.file, chartPicture(MSChart1->grid(), *size, heading)));
}

QString zk_statpic::mnuExportData_Click()
{
    const ChosenExport chosen = chooseExport(m_libs, m_services.fileDialog, this, mnuExportData->text(),
                                             exportBaseName(), Exportable::RunResults);
    if (!chosen.format)
        return {};
    ResultsDocument results{
        exportTableOf(m_state),
        exportTexts(m_libs, m_exportLabels.first, m_exportLabels.second, exportTitle(), m_exportFilters),
        m_state.ChartType, sheetChartStyle()};
    // The table with the earlier counts and the two headings for it belong together, so they are
    // set only when a comparison was given.
    if (m_compared) {
        results.table = withCountsThen(results.table, m_compared->countsThen);
        results.texts.countThen = m_compared->countThenHeading;
        results.texts.change = m_compared->changeHeading;
    }
    return exported(chosen.file, chosen.format->runResults(chosen.file, results));
}

QString zk_statpic::exportTitle() const
{
    return m_reportTitle.isEmpty() ? m_title : m_reportTitle;
}

QString zk_statpic::exportBaseName() const
{
    // The qualifier is needed because this member hides the free function of the same name. Before
    // Form_Load the label holds "labDate", which parses to an invalid date.
    return zks::exportBaseName(exportTitle(), QDate::fromString(lblDate->text(), QStringLiteral("yyyy-MM-dd")));
}

SheetChartStyle zk_statpic::sheetChartStyle() const
{
    SheetChartStyle style;
    style.shares = m_values == ChartValues::Shares;
    // One colour per entry of SecondItems in list order, the same order as the chart's columns.
    for (const ValueInfo& value : m_state.SecondItems)
        style.colours << colorFromSuite(value.Color);
    style.date = lblDate->text();
    style.valueTitle = valueAxisTitle();
    return style;
}

// The writing has already been tried when this is called. A failure is logged, shown and answered
// with an empty name; warnings are logged and shown too, but the file exists, so its name is
// returned.
QString zk_statpic::exported(const QString& file, const Result<ExportWarnings>& written)
{
    if (!written) {
        const QString text = exportFailureText(m_libs, written.failure());
        m_libs.log().write(1, QStringLiteral("zk_statpic-Export()"), text);
        m_services.messageBox.information(text);
        return {};
    }
    if (!written->warnings.isEmpty()) {
        const QString text = exportWarningsText(m_libs, file, *written);
        m_libs.log().write(1, QStringLiteral("zk_statpic-Export()"), text);
        m_services.messageBox.information(text);
    }
    return file;
}

void zk_statpic::cmdPrint_Click()
{
    mnuPrint_Click();
}

void zk_statpic::mnuClose_Click()
{
    // Closing ends the exec in showModal, which then returns to its caller.
    close();
}

void zk_statpic::fitTitle()
{
    // The title is one centred line over the chart; a run with filters can make it wider than the window, where
    // it keeps its beginning (what is counted) and its end (the last filter's limit) and shows the whole
    // text as its tooltip. Files and printouts of the picture carry the whole title.
    const int room = qMax(1, width() - 2 * toPixels(120));
    // Always shortens from the whole m_title, so widening the window brings text back. A title
    // that fits returns unchanged, which is how the next lines know to clear the tooltip. At 96
    // dpi a window 729 pixels wide leaves 729 - 2 * 8 = 713.
    const QString shown = lblTitle->fontMetrics().elidedText(m_title, Qt::ElideMiddle, room);
    lblTitle->setText(shown);
    lblTitle->setToolTip(shown == m_title ? QString() : m_title);
    lblTitle->adjustSize();
}

void zk_statpic::cmdClose_Click()
{
    close();
}

// Fits the title first, because its measured size goes into m_layout before the rules centre it.
// Only child widgets are moved or resized, so this does not set off another resize of the window.
void zk_statpic::Form_Resize()
{
    try {
        fitTitle();
        m_layout.lblTitle.width = toTwips(lblTitle->width());
        m_layout.lblTitle.height = toTwips(lblTitle->height());
        relayoutStatPic(m_layout, toTwips(width()), toTwips(height()));
    } catch (const std::exception& e) {
        logFailure(QStringLiteral("zk_statpic-Form_Resize()"), e);
    }
    // The rules that ran before a failure keep their effect.
    applyLayout();
}

// Qt also delivers this before the window is first shown, so the controls must exist by then; the
// constructor sees to that.
void zk_statpic::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    Form_Resize();
}

void zk_statpic::showModal()
{
    // Uses the owner's outer frame: for one at (100, 100) sized 1000 by 800 the centre is (599,
    // 499), and a window of 729 by 481 moves to (235, 259). Without an owner the position is left
    // to Qt.
    if (QWidget* owner = parentWidget()) {
        const QRect frame = owner->frameGeometry();
        move(frame.center() - QPoint(width() / 2, height() / 2));
    }
    exec();
}

} // namespace zks
