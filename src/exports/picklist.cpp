#include "exports/picklist.h"

#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>

#include <algorithm>

namespace zks {
namespace {

/// The width of each column: its widest text, the columns widened in proportion to fill the width. Columns wider
/// than the page together are narrowed in proportion, their texts cut short.
QList<qreal> columnWidths(const RowTable& table, const QFontMetricsF& body, const QFontMetricsF& bold, qreal width)
{
    const qreal pad = body.averageCharWidth() * 2;
    QList<qreal> widths;
    for (const QString& h : table.headings)
        widths << bold.horizontalAdvance(h) + pad;
    // A few thousand rows show the widths well enough; a long list need not be measured whole.
    const qsizetype measured = std::min<qsizetype>(table.rows.size(), 2000);
    for (qsizetype r = 0; r < measured; ++r)
        for (qsizetype c = 0; c < widths.size() && c < table.rows.at(r).size(); ++c)
            widths[c] = std::max(widths.at(c), body.horizontalAdvance(table.rows.at(r).at(c)) + pad);
    qreal sum = 0;
    for (qreal w : widths)
        sum += w;
    if (sum > 0 && width > 0)
        for (qreal& w : widths)
            w = w * width / sum;
    return widths;
}

/// The natural width of the table's texts in a font.
qreal naturalWidth(const RowTable& table, const QFont& font, QPaintDevice* device)
{
    QFont bold = font;
    bold.setBold(true);
    qreal sum = 0;
    for (qreal w : columnWidths(table, QFontMetricsF(font, device), QFontMetricsF(bold, device), -1))
        sum += w;
    return sum;
}

} // namespace

int printPickList(QPagedPaintDevice& device, const RowTable& table, const PickListTexts& texts, const QFont& font)
{
    QPainter painter(&device);
    if (!painter.isActive())
        return 0;
    const QRectF page = QRectF(0, 0, device.width(), device.height());
    QFont bodyFont = font;
    bodyFont.setPointSizeF(9);
    // A smaller type, down to 6 points, before texts are cut short.
    const qreal room = device.width();
    for (qreal size = 9; size > 6; size -= 0.5) {
        bodyFont.setPointSizeF(size);
        const qreal tick = QFontMetricsF(bodyFont, &device).height() * 1.6 * 1.2;
        if (naturalWidth(table, bodyFont, &device) <= room - tick)
            break;
    }
    QFont boldFont = bodyFont;
    boldFont.setBold(true);
    QFont titleFont = bodyFont;
    titleFont.setPointSizeF(14);
    titleFont.setBold(true);
    const QFontMetricsF body(bodyFont, &device);
    const QFontMetricsF bold(boldFont, &device);
    const QFontMetricsF title(titleFont, &device);

    const qreal rowHeight = body.height() * 1.6;
    const qreal tickWidth = rowHeight * 1.2;
    const qreal footHeight = body.height() * 2;
    const qreal tableWidth = page.width() - tickWidth;
    const QList<qreal> widths = columnWidths(table, body, bold, tableWidth);
    // A title wider than the page (a cell with its filters in words) goes on in further lines, never past the margin.
    const qreal titleHeight =
        title.boundingRect(QRectF(0, 0, page.width(), 1e6), Qt::AlignLeft | Qt::TextWordWrap, table.title).height() +
        title.height() * 0.4;
    const qreal headTop = titleHeight + (texts.subtitle.isEmpty() ? 0 : body.height() * 1.6);

    // Rows per page: the first page also holds the title.
    const int perPage = std::max(1, int((page.height() - footHeight) / rowHeight) - 1);
    const int firstPage = std::max(1, int((page.height() - footHeight - headTop) / rowHeight) - 1);
    // The lines in order: a row's index, or -1 - the row's index for the heading of the group it starts.
    QList<QList<qsizetype>> pageLines(1);
    for (qsizetype r = 0; r < table.rows.size(); ++r) {
        const bool heads = texts.groupColumn >= 0 && (r == 0 || table.rows.at(r).value(texts.groupColumn) !=
                                                                    table.rows.at(r - 1).value(texts.groupColumn));
        const auto room = [&] { return (pageLines.size() == 1 ? firstPage : perPage) - pageLines.last().size(); };
        if (room() < (heads ? 2 : 1))
            pageLines.append(QList<qsizetype>());
        if (heads)
            pageLines.last() << -1 - r;
        pageLines.last() << r;
    }
    const int pages = int(pageLines.size());

    const auto cellRect = [&](qreal top, int column) {
        qreal left = page.left() + tickWidth;
        for (int c = 0; c < column; ++c)
            left += widths.at(c);
        return QRectF(left, top, widths.at(column), rowHeight);
    };
    const QPen rule(QColor(0x80, 0x80, 0x80), 0);
    for (int p = 1; p <= pages; ++p) {
        if (p > 1)
            device.newPage();
        qreal top = page.top();
        if (p == 1) {
            painter.setFont(titleFont);
            painter.setPen(Qt::black);
            painter.drawText(QRectF(page.left(), top, page.width(), titleHeight),
                             Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, table.title);
            top += titleHeight;
            if (!texts.subtitle.isEmpty()) {
                painter.setFont(bodyFont);
                painter.drawText(QRectF(page.left(), top, page.width(), body.height() * 1.6),
                                 Qt::AlignLeft | Qt::AlignVCenter, texts.subtitle);
                top += body.height() * 1.6;
            }
        }
        // The heading row, shaded, on every page.
        painter.fillRect(QRectF(page.left(), top, page.width(), rowHeight), QColor(0xE8, 0xE8, 0xE8));
        painter.setFont(boldFont);
        painter.setPen(Qt::black);
        for (int c = 0; c < widths.size(); ++c)
            painter.drawText(
                cellRect(top, c).adjusted(body.averageCharWidth(), 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                bold.elidedText(table.headings.at(c), Qt::ElideRight, widths.at(c) - body.averageCharWidth()));
        painter.setPen(rule);
        painter.drawLine(QPointF(page.left(), top + rowHeight), QPointF(page.right(), top + rowHeight));
        top += rowHeight;

        for (const qsizetype line : pageLines.at(p - 1)) {
            if (line < 0) {
                const QStringList& row = table.rows.at(-1 - line);
                painter.setFont(boldFont);
                painter.setPen(Qt::black);
                painter.drawText(
                    QRectF(page.left(), top, page.width(), rowHeight), Qt::AlignLeft | Qt::AlignVCenter,
                    texts.groupFormat.arg(table.headings.value(texts.groupColumn), row.value(texts.groupColumn)));
                painter.setPen(QPen(Qt::black, 0));
                painter.drawLine(QPointF(page.left(), top + rowHeight), QPointF(page.right(), top + rowHeight));
                top += rowHeight;
                continue;
            }
            painter.setFont(bodyFont);
            const qreal box = body.height() * 0.9;
            painter.setPen(QPen(Qt::black, 0));
            painter.drawRect(QRectF(page.left() + (tickWidth - box) / 2, top + (rowHeight - box) / 2, box, box));
            const QStringList& row = table.rows.at(line);
            for (int c = 0; c < widths.size() && c < row.size(); ++c)
                painter.drawText(cellRect(top, c).adjusted(body.averageCharWidth(), 0, 0, 0),
                                 Qt::AlignLeft | Qt::AlignVCenter,
                                 body.elidedText(row.at(c), Qt::ElideRight, widths.at(c) - body.averageCharWidth()));
            painter.setPen(rule);
            painter.drawLine(QPointF(page.left(), top + rowHeight), QPointF(page.right(), top + rowHeight));
            top += rowHeight;
        }
        painter.setPen(Qt::black);
        painter.drawText(QRectF(page.left(), page.bottom() - footHeight, page.width(), footHeight),
                         Qt::AlignRight | Qt::AlignVCenter, texts.pageFormat.arg(p).arg(pages));
    }
    return pages;
}

PagedDocument pickListDocument(const RowTable& table, const PickListTexts& texts, const QFont& font)
{
    PagedDocument document;
    document.title = table.title;
    document.pageLayout = QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10));
    // The document is painted when it is written, after the caller's table may be gone.
    document.paint = [table, texts, font](QPagedPaintDevice& device) -> Result<void> {
        if (printPickList(device, table, texts, font) == 0)
            return fail(table.title, QStringLiteral("the pick list cannot be painted"));
        return {};
    };
    return document;
}

} // namespace zks
