#include "exports/picklist.h"

#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>

#include <algorithm>
#include <deque>

namespace zks {
namespace {

/// The width of each column: its widest text, the columns widened in proportion to fill the width. Columns wider
/// than the page together are narrowed in proportion, their texts cut short.
QList<qreal> columnWidths(const QStringList& headings, const QList<QStringList>& rows, const QFontMetricsF& body,
                          const QFontMetricsF& bold, qreal width)
{
    const qreal pad = body.averageCharWidth() * 2;
    QList<qreal> widths;
    for (const QString& h : headings)
        widths << bold.horizontalAdvance(h) + pad;
    for (const QStringList& row : rows)
        for (qsizetype c = 0; c < widths.size() && c < row.size(); ++c)
            widths[c] = std::max(widths.at(c), body.horizontalAdvance(row.at(c)) + pad);
    qreal sum = 0;
    for (qreal w : widths)
        sum += w;
    if (sum > 0 && width > 0)
        for (qreal& w : widths)
            w = w * width / sum;
    return widths;
}

/// The natural width of the texts in a font.
qreal naturalWidth(const QStringList& headings, const QList<QStringList>& rows, const QFont& font, QPaintDevice* device)
{
    QFont bold = font;
    bold.setBold(true);
    qreal sum = 0;
    for (qreal w : columnWidths(headings, rows, QFontMetricsF(font, device), QFontMetricsF(bold, device), -1))
        sum += w;
    return sum;
}

/// A few thousand rows show the widths well enough; a long list need not be measured whole.
constexpr qsizetype MeasuredRows = 2000;

/// The fonts, sizes and places of a pick list's pages.
struct PickLayout
{
    QFont body;
    QFont bold;
    QFont title;
    qreal rowHeight = 0;
    qreal tickWidth = 0;
    qreal footHeight = 0;
    qreal titleHeight = 0;
    QList<qreal> widths;
    int firstPage = 1; ///< lines of the first page, which also holds the title
    int perPage = 1;   ///< lines of every other page
};

PickLayout pickLayout(QPagedPaintDevice& device, const QString& title, const QStringList& headings,
                      const QList<QStringList>& measured, const PickListTexts& texts, const QFont& font)
{
    PickLayout layout;
    layout.body = font;
    // A smaller type, down to 6 points, before texts are cut short.
    for (qreal size = 9; size > 6; size -= 0.5) {
        layout.body.setPointSizeF(size);
        const qreal tick = QFontMetricsF(layout.body, &device).height() * 1.6 * 1.2;
        if (naturalWidth(headings, measured, layout.body, &device) <= device.width() - tick)
            break;
    }
    layout.bold = layout.body;
    layout.bold.setBold(true);
    layout.title = layout.body;
    layout.title.setPointSizeF(14);
    layout.title.setBold(true);
    const QFontMetricsF body(layout.body, &device);
    const QFontMetricsF titleMetrics(layout.title, &device);
    layout.rowHeight = body.height() * 1.6;
    layout.tickWidth = layout.rowHeight * 1.2;
    layout.footHeight = body.height() * 2;
    layout.widths =
        columnWidths(headings, measured, body, QFontMetricsF(layout.bold, &device), device.width() - layout.tickWidth);
    // A title wider than the page (a cell with its filters in words) goes on in further lines, never past the margin.
    layout.titleHeight =
        titleMetrics.boundingRect(QRectF(0, 0, device.width(), 1e6), Qt::AlignLeft | Qt::TextWordWrap, title).height() +
        titleMetrics.height() * 0.4;
    const qreal headTop = layout.titleHeight + (texts.subtitle.isEmpty() ? 0 : layout.rowHeight);
    layout.perPage = std::max(1, int((device.height() - layout.footHeight) / layout.rowHeight) - 1);
    layout.firstPage = std::max(1, int((device.height() - layout.footHeight - headTop) / layout.rowHeight) - 1);
    return layout;
}

/// Places the lines of the runs on pages as they are printed: a run's heading (with a group column) never stands
/// alone at the foot of a page. Calls newPage() before each page after the first, then heading(run) and
/// row(run, row) for each line; a call that returns false ends the placing. Returns the number of pages.
template <typename NewPage, typename Heading, typename Row>
int placeLines(const QList<qint64>& runLengths, const PickLayout& layout, bool headed, NewPage newPage, Heading heading,
               Row row)
{
    int pages = 1;
    int used = 0;
    for (qsizetype run = 0; run < runLengths.size(); ++run)
        for (qint64 r = 0; r < runLengths.at(run); ++r) {
            const bool heads = headed && r == 0;
            if ((pages == 1 ? layout.firstPage : layout.perPage) - used < (heads ? 2 : 1)) {
                if (!newPage())
                    return pages;
                ++pages;
                used = 0;
            }
            if (heads && !heading(run))
                return pages;
            if (!row(run, r))
                return pages;
            used += heads ? 2 : 1;
        }
    return pages;
}

/// Paints the pages of a pick list line by line, its runs taken as they come.
class PickPainter final
{
public:
    PickPainter(QPagedPaintDevice& device, QPainter& painter, const PickLayout& layout, const QStringList& headings,
                const PickListTexts& texts)
        : m_device(device), m_painter(painter), m_layout(layout), m_headings(headings), m_texts(texts),
          m_page(0, 0, device.width(), device.height())
    {
    }

    void titles(const QString& title)
    {
        m_painter.setFont(m_layout.title);
        m_painter.setPen(Qt::black);
        m_painter.drawText(QRectF(m_page.left(), m_top, m_page.width(), m_layout.titleHeight),
                           Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, title);
        m_top += m_layout.titleHeight;
        if (!m_texts.subtitle.isEmpty()) {
            m_painter.setFont(m_layout.body);
            m_painter.drawText(QRectF(m_page.left(), m_top, m_page.width(), m_layout.rowHeight),
                               Qt::AlignLeft | Qt::AlignVCenter, m_texts.subtitle);
            m_top += m_layout.rowHeight;
        }
    }

    /// The heading row, shaded, at the top of every page.
    void headingRow()
    {
        const QFontMetricsF bold(m_layout.bold, &m_device);
        const qreal indent = QFontMetricsF(m_layout.body, &m_device).averageCharWidth();
        m_painter.fillRect(QRectF(m_page.left(), m_top, m_page.width(), m_layout.rowHeight), QColor(0xE8, 0xE8, 0xE8));
        m_painter.setFont(m_layout.bold);
        m_painter.setPen(Qt::black);
        for (int c = 0; c < m_layout.widths.size(); ++c)
            m_painter.drawText(cell(c).adjusted(indent, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                               bold.elidedText(m_headings.value(c), Qt::ElideRight, m_layout.widths.at(c) - indent));
        rule(QColor(0x80, 0x80, 0x80));
    }

    /// The heading of a run: the group column's heading and the run's value in it.
    void runHeading(const QStringList& first)
    {
        m_painter.setFont(m_layout.bold);
        m_painter.setPen(Qt::black);
        m_painter.drawText(
            QRectF(m_page.left(), m_top, m_page.width(), m_layout.rowHeight), Qt::AlignLeft | Qt::AlignVCenter,
            m_texts.groupFormat.arg(m_headings.value(m_texts.groupColumn), first.value(m_texts.groupColumn)));
        rule(Qt::black);
    }

    void row(const QStringList& texts)
    {
        const QFontMetricsF body(m_layout.body, &m_device);
        const qreal indent = body.averageCharWidth();
        const qreal box = body.height() * 0.9;
        m_painter.setFont(m_layout.body);
        m_painter.setPen(QPen(Qt::black, 0));
        m_painter.drawRect(
            QRectF(m_page.left() + (m_layout.tickWidth - box) / 2, m_top + (m_layout.rowHeight - box) / 2, box, box));
        for (int c = 0; c < m_layout.widths.size() && c < texts.size(); ++c)
            m_painter.drawText(cell(c).adjusted(indent, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                               body.elidedText(texts.at(c), Qt::ElideRight, m_layout.widths.at(c) - indent));
        rule(QColor(0x80, 0x80, 0x80));
    }

    void footer(int page, int pages)
    {
        m_painter.setPen(Qt::black);
        m_painter.setFont(m_layout.body);
        m_painter.drawText(
            QRectF(m_page.left(), m_page.bottom() - m_layout.footHeight, m_page.width(), m_layout.footHeight),
            Qt::AlignRight | Qt::AlignVCenter, m_texts.pageFormat.arg(page).arg(pages));
    }

    void nextPage()
    {
        m_device.newPage();
        m_top = m_page.top();
    }

private:
    QPagedPaintDevice& m_device;
    QPainter& m_painter;
    const PickLayout& m_layout;
    const QStringList& m_headings;
    const PickListTexts& m_texts;
    const QRectF m_page;
    qreal m_top = 0;

    QRectF cell(int column) const
    {
        qreal left = m_page.left() + m_layout.tickWidth;
        for (int c = 0; c < column; ++c)
            left += m_layout.widths.at(c);
        return QRectF(left, m_top, m_layout.widths.at(column), m_layout.rowHeight);
    }

    void rule(const QColor& colour)
    {
        m_painter.setPen(QPen(colour, 0));
        m_painter.drawLine(QPointF(m_page.left(), m_top + m_layout.rowHeight),
                           QPointF(m_page.right(), m_top + m_layout.rowHeight));
        m_top += m_layout.rowHeight;
    }
};

} // namespace

Result<int> printPickRuns(QPagedPaintDevice& device, const PickList& list)
{
    QPainter painter(&device);
    if (!painter.isActive())
        return fail(list.table.title, QStringLiteral("the pick list cannot be painted"));
    // The first runs are read before the first page, enough of them to measure the columns by.
    std::deque<QList<QStringList>> ahead;
    QList<QStringList> measured;
    for (qsizetype run = 0; run < list.runLengths.size() && measured.size() < MeasuredRows; ++run) {
        ahead.push_back(list.runs());
        measured << ahead.back().mid(0, MeasuredRows - measured.size());
    }
    const PickLayout layout =
        pickLayout(device, list.table.title, list.table.headings, measured, list.texts, list.font);
    measured.clear();
    const bool headed = list.texts.groupColumn >= 0;
    const auto yes = [](auto&&...) { return true; };
    const int pages = placeLines(list.runLengths, layout, headed, yes, yes, yes);

    PickPainter pick(device, painter, layout, list.table.headings, list.texts);
    pick.titles(list.table.title);
    pick.headingRow();
    int page = 1;
    QList<QStringList> current;
    QString failure;
    const auto newPage = [&] {
        pick.footer(page++, pages);
        pick.nextPage();
        pick.headingRow();
        return true;
    };
    // A run is taken when its first line is placed, and must be as long as it was counted.
    const auto take = [&](qsizetype run) {
        if (ahead.empty()) {
            current = list.runs();
        } else {
            current = std::move(ahead.front());
            ahead.pop_front();
        }
        if (current.size() != list.runLengths.at(run))
            failure = QStringLiteral("the samples changed while the pick list was printed: %1 counted, %2 read")
                          .arg(list.runLengths.at(run))
                          .arg(current.size());
        return failure.isEmpty();
    };
    const auto heading = [&](qsizetype run) {
        if (!take(run))
            return false;
        pick.runHeading(current.first());
        return true;
    };
    const auto row = [&](qsizetype run, qint64 r) {
        if (r == 0 && !headed && !take(run))
            return false;
        pick.row(current.at(r));
        return true;
    };
    placeLines(list.runLengths, layout, headed, newPage, heading, row);
    if (!failure.isEmpty())
        return fail(list.table.title, failure);
    pick.footer(page, pages);
    return pages;
}

int printPickList(QPagedPaintDevice& device, const RowTable& table, const PickListTexts& texts, const QFont& font)
{
    // The runs of the same value in the group column one after the other, as they stand; the whole table as one
    // without a group column.
    PickList list{table, texts, font, {}, {}};
    list.table.rows.clear();
    for (qsizetype r = 0; r < table.rows.size(); ++r)
        if (list.runLengths.isEmpty() || (texts.groupColumn >= 0 && table.rows.at(r).value(texts.groupColumn) !=
                                                                        table.rows.at(r - 1).value(texts.groupColumn)))
            list.runLengths << 1;
        else
            ++list.runLengths.last();
    qsizetype from = 0;
    qsizetype run = 0;
    list.runs = [&] {
        const qint64 length = run < list.runLengths.size() ? list.runLengths.at(run++) : 0;
        const QList<QStringList> rows = table.rows.mid(from, length);
        from += length;
        return rows;
    };
    const Result<int> pages = printPickRuns(device, list);
    return pages ? *pages : 0;
}

PagedDocument pickListDocument(PickList list)
{
    PagedDocument document;
    document.title = list.table.title;
    document.pageLayout = QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10));
    // The document is painted when it is written, after the caller's table may be gone.
    document.paint = [list = std::move(list)](QPagedPaintDevice& device) -> Result<void> {
        if (!list.runs) {
            if (printPickList(device, list.table, list.texts, list.font) == 0)
                return fail(list.table.title, QStringLiteral("the pick list cannot be painted"));
            return {};
        }
        const Result<int> pages = printPickRuns(device, list);
        if (!pages)
            return pages.failure();
        return {};
    };
    return document;
}

PagedDocument pickListDocument(const RowTable& table, const PickListTexts& texts, const QFont& font)
{
    return pickListDocument(PickList{table, texts, font, {}, {}});
}

} // namespace zks
