/*
 * Shows a laid-out report page by page in a modal window, with zooming, printing and export. The
 * layout is made once, in the constructor, and the page number and zoom are the state that the
 * controls change. showPage and setZoom clamp their value, store it and let refreshPage draw the
 * current page as a picture; the fit modes work out a zoom and go through setZoom too. A double
 * click takes the opposite path, from a point on the picture back to the data row of the line
 * under it. Printing and export start again from the report and its data, so page and zoom do not
 * affect them.
 */
#include "reportwindow/reportpreview.h"

#include "exports/exportformats.h"
#include "lang/exporttexts.h"
#include "lang/langmessages.h"
#include "platform/suitefonts.h"
#include "platform/suitelibs.h"
#include "platform/zkserror.h"
#include "report/reportexport.h"
#include "report/reportpainter.h"
#include "ui/accessibletexts.h"
#include "ui/widgettwips.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QPagedPaintDevice>
#include <QResizeEvent>
#include <QScrollArea>
#include <QSpinBox>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>

namespace zks {
namespace {

// showZoom compares the list's length with the number of steps to notice an extra entry, so the
// list must be filled from this array alone.
const int ZoomSteps[] = {50, 75, 100, 125, 150, 200, 300};

/// A text of the preview in the interface language; the English text when the language file lacks it.
QString previewText(SuiteLibs& libs, const char* item, const char* english)
{
    // The item completes the key: "Zoom" is looked up as zks_11004.rptStorage.Preview.Zoom.
    return GetLangMsg2(libs, QStringLiteral("zks_11004.rptStorage.Preview.") + QLatin1String(item),
                       QLatin1String(english));
}

// Only the icon shows, as is the default for a QToolButton; the text reaches the user as the tool
// tip.
QToolButton* toolButton(QWidget* parent, QStyle::StandardPixmap icon, const QString& text)
{
    auto* button = new QToolButton(parent);
    button->setIcon(parent->style()->standardIcon(icon));
    button->setText(text);
    button->setToolTip(text);
    button->setAutoRaise(true);
    return button;
}

/// A button that says what it does, with the desktop theme's icon where there is one.
QToolButton* textButton(QWidget* parent, const QString& themeIcon, const QString& text)
{
    auto* button = new QToolButton(parent);
    button->setIcon(QIcon::fromTheme(themeIcon));
    button->setText(text);
    button->setToolTip(text);
    // The text stands beside the icon, so the button stays readable when the theme has no such
    // icon.
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(true);
    return button;
}

} // namespace

// The pages are laid out here for A4 and kept. The file chooser captures its own copy of the base
// name, which is the caption when the report has no export name.
ReportPreview::ReportPreview(SuiteLibs& libs, const ReportDefinition& report, const ShapedRecordset& data,
                             UiServices services, QWidget* parent)
    : QDialog(parent), m_libs(libs), m_report(report), m_data(data), m_services(services),
      m_layout(layoutReport(report, data, PageGeometry::a4())),
      // The PDF is asked for as every export is: in the folder of the last export, which it then becomes.
      m_chooseFile([this,
                    baseName = report.exportName.isEmpty() ? report.caption : report.exportName](QWidget* parent) {
          const ExportFormats pdfOnly({*ExportFormats::standard().named(QStringLiteral("pdf"))});
          return chooseExport(m_libs, m_services.fileDialog, parent, previewText(m_libs, "ExportPdf", "Export to PDF"),
                              baseName, Exportable::Report, pdfOnly)
              .file;
      })
{
    installSuiteFonts();
    setObjectName(QStringLiteral("ReportPreview"));
    setWindowTitle(report.caption);
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    setModal(true);
    buildControls();
    // Connected after the controls are filled: adding the first zoom step already changes the
    // current index, which would otherwise switch the fit off and set that zoom.
    connectEvents();
    // Needs the object names that buildControls gives, so it has to come after it.
    relabelAccessibility(m_libs, this);
    const QRect& place = report.windowPlace;
    const QRect pixels =
        twips::toPixels(place.left(), place.top(), place.width(), place.height(), twips::logicalDpi(this));
    move(pixels.topLeft());
    resize(pixels.size());
    // Opened fitted to the width, so that a line of the report reads without scrolling sideways.
    QDialog::layout()->activate();
    // scrPage has its real size by now, because the layout was activated after the resize;
    // applyFit measures it before the window is shown.
    m_fit = Fit::Width;
    applyFit();
    // setZoom draws only when the zoom changes, so a fitted zoom equal to the initial one would
    // leave the window without a page.
    refreshPage();
}

ReportPreview::~ReportPreview() = default;

void ReportPreview::buildControls()
{
    cmdFirst = toolButton(this, QStyle::SP_MediaSkipBackward, previewText(m_libs, "First", "First page"));
    cmdPrevious = toolButton(this, QStyle::SP_MediaSeekBackward, previewText(m_libs, "Previous", "Previous page"));
    spnPage = new QSpinBox(this);
    // A report without pages still gets the range 1 to 1, matching the lower limit in showPage,
    // while the label beside it says "/ 0".
    spnPage->setRange(1, qMax(1, pageCount()));
    spnPage->setToolTip(previewText(m_libs, "Page", "Page"));
    lblPageCount = new QLabel(QStringLiteral("/ %1").arg(pageCount()), this);
    cmdNext = toolButton(this, QStyle::SP_MediaSeekForward, previewText(m_libs, "Next", "Next page"));
    cmdLast = toolButton(this, QStyle::SP_MediaSkipForward, previewText(m_libs, "Last", "Last page"));
    // The label names the zoom for screen readers too, which speak a drop-down list by its label.
    lblZoom = new QLabel(previewText(m_libs, "Zoom", "Zoom"), this);
    cmbZoom = new QComboBox(this);
    lblZoom->setBuddy(cmbZoom);
    for (int step : ZoomSteps)
        cmbZoom->addItem(QStringLiteral("%1%").arg(step), step);
    cmbZoom->setCurrentIndex(cmbZoom->findData(m_zoom));
    cmbZoom->setToolTip(previewText(m_libs, "Zoom", "Zoom"));
    cmdFitWidth = textButton(this, QStringLiteral("zoom-fit-width"), previewText(m_libs, "FitWidth", "Fit width"));
    cmdFitPage = textButton(this, QStringLiteral("zoom-fit-best"), previewText(m_libs, "FitPage", "Whole page"));
    // Checkable only to show the fit in force; showZoom sets both buttons from m_fit.
    cmdFitWidth->setCheckable(true);
    cmdFitPage->setCheckable(true);
    cmdPrint = textButton(this, QStringLiteral("document-print"), previewText(m_libs, "Print", "Print"));
    cmdExport = textButton(this, QStringLiteral("document-save-as"), previewText(m_libs, "ExportPdf", "Export to PDF"));
    cmdExportFile = textButton(this, QStringLiteral("document-export"), exportText(m_libs, "Export", "Export…"));
    cmdClose = toolButton(this, QStyle::SP_DialogCloseButton, previewText(m_libs, "Close", "Close"));

    // The names under which the language file gives the controls their accessible names.
    const std::pair<QWidget*, const char*> named[] = {{cmdFirst, "cmdFirst"},
                                                      {cmdPrevious, "cmdPrevious"},
                                                      {spnPage, "spnPage"},
                                                      {lblPageCount, "lblPageCount"},
                                                      {cmdNext, "cmdNext"},
                                                      {cmdLast, "cmdLast"},
                                                      {lblZoom, "lblZoom"},
                                                      {cmbZoom, "cmbZoom"},
                                                      {cmdFitWidth, "cmdFitWidth"},
                                                      {cmdFitPage, "cmdFitPage"},
                                                      {cmdPrint, "cmdPrint"},
                                                      {cmdExport, "cmdExport"},
                                                      {cmdExportFile, "cmdExportFile"},
                                                      {cmdClose, "cmdClose"}};
    for (const auto& [widget, name] : named)
        widget->setObjectName(QLatin1String(name));

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(4, 4, 4, 4);
    for (QWidget* w :
         std::initializer_list<QWidget*>{cmdFirst, cmdPrevious, spnPage, lblPageCount, cmdNext, cmdLast, lblZoom,
                                         cmbZoom, cmdFitWidth, cmdFitPage, cmdPrint, cmdExport, cmdExportFile})
        bar->addWidget(w);
    bar->addStretch();
    bar->addWidget(cmdClose);

    // Made without a parent, since the scroll area takes ownership in setWidget.
    picPage = new QLabel;
    picPage->setObjectName(QStringLiteral("picPage"));
    picPage->setAlignment(Qt::AlignCenter);
    picPage->setBackgroundRole(QPalette::Dark);
    picPage->setAutoFillBackground(true);
    scrPage = new QScrollArea(this);
    scrPage->setObjectName(QStringLiteral("scrPage"));
    scrPage->setWidget(picPage);
    picPage->installEventFilter(this);
    // picPage grows to fill the scroll area when the picture is smaller, so the picture may have a
    // border around it that pageTwipsAt has to subtract.
    scrPage->setWidgetResizable(true);
    scrPage->setAlignment(Qt::AlignCenter);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(bar);
    layout->addWidget(scrPage, 1);
}

void ReportPreview::connectEvents()
{
    connect(cmdFirst, &QToolButton::clicked, this, [this] { showPage(1); });
    connect(cmdPrevious, &QToolButton::clicked, this, [this] { showPage(m_page - 1); });
    connect(cmdNext, &QToolButton::clicked, this, [this] { showPage(m_page + 1); });
    connect(cmdLast, &QToolButton::clicked, this, [this] { showPage(pageCount()); });
    connect(spnPage, &QSpinBox::valueChanged, this, [this](int page) { showPage(page); });
    // Choosing a percentage ends the fit, or the next resize would replace the chosen zoom.
    // showZoom blocks the list's signals, so its own updates do not come through here.
    connect(cmbZoom, &QComboBox::currentIndexChanged, this, [this](int index) {
        m_fit = Fit::None;
        setZoom(cmbZoom->itemData(index).toInt());
    });
    connect(cmdFitWidth, &QToolButton::clicked, this, [this] { fitToWidth(); });
    connect(cmdFitPage, &QToolButton::clicked, this, [this] { fitToPage(); });
    connect(cmdPrint, &QToolButton::clicked, this, [this] { printReport(); });
    connect(cmdExport, &QToolButton::clicked, this, [this] { exportPdf(); });
    connect(cmdExportFile, &QToolButton::clicked, this, [this] { exportFile(); });
    connect(cmdClose, &QToolButton::clicked, this, &QDialog::accept);
}

// Accepts a page out of range, so the buttons can pass m_page - 1 or m_page + 1 unchecked. Nothing
// is drawn when the clamped page is the current one.
void ReportPreview::showPage(int page)
{
    const int wanted = qBound(1, page, qMax(1, pageCount()));
    if (wanted == m_page)
        return;
    m_page = wanted;
    refreshPage();
}

// Leaves m_fit alone: callers set the mode first. The zoom is kept within 10 and 400 percent.
void ReportPreview::setZoom(int percent)
{
    const int wanted = qBound(10, percent, 400);
    if (wanted != m_zoom) {
        m_zoom = wanted;
        refreshPage();
    }
    // Runs even when the zoom stays the same, because the mode may have changed: going from 100
    // percent to a fit that also gives 100 must still check its button.
    showZoom();
}

void ReportPreview::fitToWidth()
{
    m_fit = Fit::Width;
    applyFit();
}

void ReportPreview::fitToPage()
{
    m_fit = Fit::Page;
    applyFit();
}

// Recomputes the zoom from the current size of the scroll area; without a fit it only brings the
// controls up to date.
void ReportPreview::applyFit()
{
    if (m_fit == Fit::None) {
        showZoom();
        return;
    }
    // The page's size in pixels at 100 %, against the room the scroll area leaves it.
    const QSizeF page = QSizeF(m_layout.geometry.pageSize) * (logicalDpiX() / 1440.0);
    // The scroll area's own size, not its viewport's: that one follows only once the bars are settled.
    const int margin = 8;
    // Takes 8 pixels off the width and off the height, so that a fitted page does not touch the
    // frame.
    const QSize room = scrPage->contentsRect().size() - QSize(margin, margin);
    if (m_fit == Fit::Width) {
        // A page fitted to the width is taller than the room: leave space for the vertical bar.
        const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scrPage);
        // A page 12000 twips wide is 800 pixels at 96 dpi. With a room of 1016 and a bar of 16,
        // that gives 100 * 1000 / 800 = 125 percent. int() cuts the fraction off, so rounding
        // cannot make the page wider than the room.
        setZoom(int(100.0 * (room.width() - bar) / page.width()));
    } else {
        // The smaller ratio decides, so both sides fit and no space for a scroll bar is set aside.
        setZoom(int(100.0 * qMin(room.width() / page.width(), room.height() / page.height())));
    }
}

void ReportPreview::showZoom()
{
    // Without the block, removing, inserting or selecting an entry would run the handler that sets
    // m_fit to None, and a fit would cancel itself.
    const QSignalBlocker block(cmbZoom);
    // A zoom between the steps shows in an entry of its own at the top of the list.
    if (cmbZoom->count() > int(std::size(ZoomSteps)))
        cmbZoom->removeItem(0);
    // At 137 percent nothing is found and "137%" is inserted at the top. At 150 percent
    // afterwards, the list is longer than the steps, so that entry has been removed and 150 is
    // found at index 4.
    int index = cmbZoom->findData(m_zoom);
    if (index < 0) {
        cmbZoom->insertItem(0, QStringLiteral("%1%").arg(m_zoom), m_zoom);
        index = 0;
    }
    cmbZoom->setCurrentIndex(index);
    // A click toggles a checkable button by itself; setting both again keeps the active fit
    // checked when its button is clicked twice. setChecked does not emit clicked, so no new fit
    // starts.
    cmdFitWidth->setChecked(m_fit == Fit::Width);
    cmdFitPage->setChecked(m_fit == Fit::Page);
}

void ReportPreview::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // A fit follows the window's size, while a percentage chosen from the list stays.
    if (m_fit != Fit::None)
        applyFit();
}

void ReportPreview::refreshPage()
{
    {
        // The box only follows m_page here; the block keeps the change from calling showPage
        // again.
        const QSignalBlocker block(spnPage);
        spnPage->setValue(m_page);
    }
    cmdFirst->setEnabled(m_page > 1);
    cmdPrevious->setEnabled(m_page > 1);
    cmdNext->setEnabled(m_page < pageCount());
    cmdLast->setEnabled(m_page < pageCount());
    // With no page there is nothing to render, and all four page buttons have been disabled above
    // if m_page is 1.
    if (pageCount() == 0)
        return;
    const qreal ratio = devicePixelRatioF();
    // Pages count from 1 on screen and from 0 in the layout. The resolution includes the screen's
    // pixel ratio: 96 dpi at 150 percent and ratio 2 renders at 288 dots per inch.
    QImage image =
        renderReportPage(m_layout, m_page - 1, logicalDpiX() * m_zoom / 100.0 * ratio, TextRendering::Screen);
    // Tells Qt that the extra pixels are for sharpness; without it the page would show twice as
    // large at ratio 2.
    image.setDevicePixelRatio(ratio);
    picPage->setPixmap(QPixmap::fromImage(image));
}

// Finds the data row of the detail line at a point of the page, given in twips. Only the height
// counts, so a point anywhere across the line will do. The pointer leads into m_data and holds
// only while those rows stay unchanged.
const DataRow* ReportPreview::detailAt(int page, const QPoint& twips) const
{
    if (page < 1 || page > pageCount())
        return nullptr;
    for (const PlacedSection& section : m_layout.pages.at(page - 1).sections) {
        if (section.kind != SectionKind::Detail || section.group < 0 || section.detail < 0)
            continue;
        // The top edge belongs to the line and the bottom edge does not, so a point between two
        // adjoining lines matches just the lower one.
        if (twips.y() < section.top || twips.y() >= section.top + section.height)
            continue;
        if (section.group >= m_data.rows.size() || section.detail >= m_data.rows.at(section.group).children.size())
            return nullptr;
        return &m_data.rows.at(section.group).children.at(section.detail);
    }
    return nullptr;
}

// At 96 dpi and 150 percent an inch is 144 pixels. If a picture 1224 wide stands in a label 1400
// wide, its left edge is at 88, so a click at 232 is 144 pixels into the page, or 1440 twips.
QPoint ReportPreview::pageTwipsAt(const QPoint& picturePos) const
{
    // The picture is centred in picPage; it has logicalDpiX() * zoom pixels per inch.
    const QSizeF shown = picPage->pixmap().deviceIndependentSize();
    const QPointF onPage = QPointF(picturePos) - QPointF((picPage->width() - shown.width()) / 2.0,
                                                         (picPage->height() - shown.height()) / 2.0);
    const qreal perInch = logicalDpiX() * m_zoom / 100.0;
    return (onPage * 1440.0 / perInch).toPoint();
}

// Returns false when no detail line lies there or no handler is set; the handler gets the whole
// data row.
bool ReportPreview::activateDetailAt(const QPoint& picturePos)
{
    const DataRow* detail = detailAt(m_page, pageTwipsAt(picturePos));
    if (!detail || !m_onDetail)
        return false;
    m_onDetail(*detail);
    return true;
}

bool ReportPreview::eventFilter(QObject* watched, QEvent* event)
{
    // The position is relative to picPage, as pageTwipsAt expects. The double click is consumed
    // even when it hits no line.
    if (watched == picPage && event->type() == QEvent::MouseButtonDblClick) {
        activateDetailAt(static_cast<QMouseEvent*>(event)->position().toPoint());
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

bool ReportPreview::printReport()
{
    try {
        std::unique_ptr<QPagedPaintDevice> device = m_services.printer.open(this, true, m_report.caption);
        // No device means there is nothing to print on: the method returns false without a
        // message.
        if (!device)
            return false;
        // The qualifier is needed because the plain name would find this member function, not the
        // free one.
        zks::printReport(*device, m_report, m_data);
        device.reset(); // sends the job
        return true;
    } catch (const ZksError& e) {
        reportFailure(QStringLiteral("PrintReport()"), e.numberAndDescription());
    } catch (const std::exception& e) {
        reportFailure(QStringLiteral("PrintReport()"), QString::fromUtf8(e.what()));
    }
    return false;
}

// Returns the path of the written file, or an empty string when no file was chosen or writing
// failed.
QString ReportPreview::exportPdf()
{
    QString file = m_chooseFile ? m_chooseFile(this) : QString();
    if (file.isEmpty())
        return {};
    const ExportFormat* pdf = ExportFormats::standard().able(Exportable::Report).first();
    // A name typed without a fitting ending gets the format's first suffix.
    if (!pdf->isFormatOf(file))
        file += QStringLiteral(".") + pdf->suffixes.first();
    return exported(file, pdf->report(file, reportDocument(m_report, m_data)));
}

QString ReportPreview::exportFile()
{
    const ChosenExport chosen =
        chooseExport(m_libs, m_services.fileDialog, this, exportText(m_libs, "Export", "Export…"),
                     m_report.exportName.isEmpty() ? m_report.caption : m_report.exportName,
                     Exportable::Report | Exportable::RunResults);
    if (!chosen.format)
        return {};
    // A format that can write the report writes it; the others write the report's rows as a table.
    if (chosen.format->report)
        return exported(chosen.file, chosen.format->report(chosen.file, reportDocument(m_report, m_data)));
    // The table is built from the same rows as the preview, together with the total and texts held
    // for export.
    const ResultsDocument results{exportTableOf(m_data, m_exportGrandTotal), m_exportTexts, 1};
    return exported(chosen.file, chosen.format->runResults(chosen.file, results));
}

// Turns the outcome of a writer into the path to return. A failure is reported and gives an empty
// string; warnings are reported too, but the file exists and its path is still returned.
QString ReportPreview::exported(const QString& file, const Result<ExportWarnings>& written)
{
    if (!written) {
        reportFailure(QStringLiteral("ExportReport()"), exportFailureText(m_libs, written.failure()));
        return {};
    }
    if (!written->warnings.isEmpty())
        reportFailure(QStringLiteral("ExportReport()"), exportWarningsText(m_libs, file, *written));
    return file;
}

void ReportPreview::reportFailure(const QString& routine, const QString& text)
{
    // The log entry is written before the message box opens, and names the report together with
    // the routine.
    m_libs.log().write(1, m_report.name + QStringLiteral("-") + routine, text);
    m_services.messageBox.information(text);
}

} // namespace zks
