/*
 * Draws laid-out report pages onto a paged device or into an image, with paintPage as the routine
 * both ways share. Printing lays the report out for the device's paper, then sets the painter to
 * 1/1440 inch before painting a page. A picture starts from a finished layout and scales the
 * painter itself; for screen text, paintPage draws the lines alone and the texts follow in
 * unscaled pixels. Exporting wraps the print path in a callback that turns ZksError into a failed
 * result, which the PDF writer turns back into a ZksError.
 */
#include "report/reportpainter.h"

#include "platform/suitefonts.h"
#include "platform/twips.h"
#include "platform/zkserror.h"

#include <QFont>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QRegularExpression>

namespace zks {
namespace {

constexpr int LineWidth = 10; // half a point
// Largest text, in pixels, that loses smoothing when it holds Chinese: 12 points at 96 dpi makes
// 16 and still counts.
constexpr int ScreenBitmapPixels = 16;

QFont reportFont(const PageText& text)
{
    QFont font(text.fontName);
    // Sizes in the painter's units (1/1440 inch), so that every device draws the same layout.
    font.setPixelSize(qRound(text.fontSize * twips::PerPoint));
    font.setBold(text.bold);
    // Hinting would fit glyphs to one device's pixel grid and shift text widths away from the
    // common layout.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

/// Moves the painter to page coordinates in 1/1440 inch, whatever the device's own origin.
void useTwips(QPainter& painter, QPagedPaintDevice& device)
{
    const int dpi = device.logicalDpiX();
    const QPoint origin = device.pageLayout().paintRectPixels(dpi).topLeft();
    // Runs again for each page, so the shift and scale of the page before must not add up.
    painter.resetTransform();
    // The origin is in device pixels, so the shift comes before the scale, which would otherwise
    // shrink or stretch it.
    painter.translate(-origin);
    painter.scale(qreal(dpi) / twips::PerInch, qreal(device.logicalDpiY()) / twips::PerInch);
}

/// The texts of a page drawn in device pixels: the painter is not scaled, `scale` maps 1/1440 inch to pixels.
void paintScreenTexts(QPainter& painter, const ReportPage& page, double scale)
{
    static const QRegularExpression han(QStringLiteral("\\p{Han}"));
    const double dotsPerInch = scale * twips::PerInch;
    const auto toPixels = [scale](const QRect& r) {
        return QRect(qRound(r.left() * scale), qRound(r.top() * scale), qRound(r.width() * scale),
                     qRound(r.height() * scale));
    };
    painter.save();
    painter.setPen(Qt::black);
    for (const PageText& text : page.texts) {
        QFont font(text.fontName);
        // At 96 dpi, 9 points become 12 pixels; the lower bound keeps tiny scales from asking for
        // size 0, which QFont rejects.
        const int pixels = qMax(1, qRound(text.fontSize * dotsPerInch / 72.0));
        font.setPixelSize(pixels);
        font.setBold(text.bold);
        font.setHintingPreference(QFont::PreferFullHinting);
        // The Song face's screen bitmaps, made for the small sizes, are drawn only without smoothing;
        // Latin text and larger sizes keep it.
        if (pixels <= ScreenBitmapPixels && text.text.contains(han))
            font.setStyleStrategy(QFont::NoAntialias);
        painter.setFont(font);
        // TextDontClip lets a text run past its box, so this rectangle alone limits it.
        painter.setClipRect(toPixels(text.clip));
        const int flags =
            (text.centred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip;
        painter.drawText(toPixels(text.box), flags, text.text);
    }
    painter.setClipping(false);
    painter.restore();
}

void paintPage(QPainter& painter, const ReportLayout& layout, int pageIndex, bool withTexts)
{
    // Also needed when no text is drawn here, because paintScreenTexts follows without a call of
    // its own.
    installSuiteFonts();
    const ReportPage& page = layout.pages.at(pageIndex);
    painter.save();
    QPen pen(Qt::black);
    pen.setWidth(LineWidth);
    painter.setPen(pen);
    // Lines go first, while no text's clip is set that could cut them off.
    for (const PageLine& line : page.lines)
        painter.drawLine(line.line);
    for (const PageText& text : page.texts) {
        if (!withTexts)
            break;
        painter.setFont(reportFont(text));
        painter.setClipRect(text.clip);
        const int flags =
            (text.centred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip;
        painter.drawText(text.box, flags, text.text);
    }
    painter.setClipping(false);
    painter.restore();
}

} // namespace

void paintReportPage(QPainter& painter, const ReportLayout& layout, int pageIndex)
{
    paintPage(painter, layout, pageIndex, true);
}

int printReport(QPagedPaintDevice& device, const ReportDefinition& report, const ShapedRecordset& data)
{
    // The layout comes before the job begins, so a wrongly bound control throws without starting a
    // print.
    const ReportLayout layout = layoutReport(report, data, PageGeometry::forPageLayout(device.pageLayout()));
    QPainter painter;
    if (!painter.begin(&device))
        throw ZksError(ErrorNumber::Unspecified, QStringLiteral("The report cannot be printed: the printer did not "
                                                                "accept the job."));
    for (int i = 0; i < layout.pages.size(); ++i) {
        // The device already has its first page after begin, so three pages need two calls.
        if (i > 0 && !device.newPage())
            throw ZksError(ErrorNumber::Unspecified, QStringLiteral("The report cannot be printed: page %1 was "
                                                                    "refused.")
                                                         .arg(i + 1));
        useTwips(painter, device);
        paintReportPage(painter, layout, i);
    }
    painter.end();
    return static_cast<int>(layout.pages.size());
}

QImage renderReportPage(const ReportLayout& layout, int pageIndex, double dotsPerInch, TextRendering text)
{
    const double scale = dotsPerInch / twips::PerInch;
    // Rounded up so that the page's edge is not lost: A4 at 96 dpi gives 794 by 1123 pixels.
    const QSize size(qCeil(layout.geometry.pageSize.width() * scale), qCeil(layout.geometry.pageSize.height() * scale));
    QImage image(size, QImage::Format_RGB32);
    const int dotsPerMeter = qRound(dotsPerInch / 0.0254);
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // The scale holds for paintPage alone; paintScreenTexts converts to pixels itself and would
    // otherwise scale twice.
    painter.save();
    painter.scale(scale, scale);
    paintPage(painter, layout, pageIndex, text == TextRendering::Paper);
    painter.restore();
    if (text == TextRendering::Screen)
        paintScreenTexts(painter, layout.pages.at(pageIndex), scale);
    return image;
}

PagedDocument reportDocument(const ReportDefinition& report, const ShapedRecordset& data)
{
    PagedDocument document;
    document.title = report.documentTitle.isEmpty() ? report.caption : report.documentTitle;
    document.resolution = twips::PerInch;
    // Zero margins here leave the report's own margins in force, since the wider of the two wins.
    document.pageLayout = QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF());
    document.paint = [&report, &data](QPagedPaintDevice& device) -> Result<void> {
        try {
            printReport(device, report, data);
        } catch (const ZksError& e) {
            // Only ZksError becomes a failed result; other exceptions pass through to the caller.
            return fail(report.caption, e.description());
        }
        return {};
    };
    return document;
}

void writeReportPdf(const QString& fileName, const ReportDefinition& report, const ShapedRecordset& data)
{
    const Result<ExportWarnings> written = writePdf(fileName, reportDocument(report, data));
    if (!written)
        throw ZksError(ErrorNumber::FileAccess,
                       QStringLiteral("The file %1 cannot be written: %2").arg(fileName, written.failure().why));
}

} // namespace zks
