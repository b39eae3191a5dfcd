/*
 * Places a report's sections on pages, in 1/1440 inch, and returns the texts and lines with their
 * boxes. A position moves down the page with each section placed; before a body section goes in,
 * the space left decides whether the page is closed with its footer and a new one begun. Field
 * values and sums become text on the way. Captions with page figures are only noted, and filled in
 * at the end when the number of pages is known.
 */
#include "report/reportlayout.h"

#include "platform/suitefonts.h"
#include "platform/twips.h"
#include "platform/zkserror.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QRegularExpression>
#include <QTextLayout>

#include <cmath>
#include <limits>
#include <optional>

namespace zks {
namespace {

// Values of these types can be summed and printed as 64-bit integers, without passing through
// double, which is exact only up to 2^53. A bool counts as 0 or 1.
bool isIntegral(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

/// The value as a number, when it is one (numeric type or numeric text).
std::optional<double> asNumber(const QVariant& value)
{
    if (value.isNull())
        return std::nullopt;
    bool ok = false;
    const double number =
        value.typeId() == QMetaType::QString ? value.toString().trimmed().toDouble(&ok) : value.toDouble(&ok);
    if (!ok || !std::isfinite(number))
        return std::nullopt;
    return number;
}

QString naturalText(const QVariant& value)
{
    if (value.isNull())
        return {};
    if (isIntegral(value))
        return QString::number(value.toLongLong());
    // Fifteen significant digits hide the noise of binary fractions: 0.1 + 0.2 shows as 0.3.
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float)
        return QString::number(value.toDouble(), 'g', 15);
    return value.toString();
}

/// A line control's line from its place's top-left to its bottom-right corner. A rise or run
/// below one screen pixel (15/1440 inch at 96 dpi) cannot have been designed on purpose, so
/// such a line is drawn straight.
QLine lineOf(const QRect& place)
{
    // A place 5000 wide and 10 high gives dx 5000 and dy 0, a level line.
    constexpr int OnePixel = 15;
    const int dx = place.width() < OnePixel ? 0 : place.width();
    const int dy = place.height() < OnePixel ? 0 : place.height();
    return QLine(place.topLeft(), place.topLeft() + QPoint(dx, dy));
}

/// Builds the texts and lines of the sections it is given, page by page.
class Layouter
{
public:
    // Sections are kept as pointers into the report and the data as a reference, so both must
    // outlive run(). A kind the report lacks is nullptr, and its step is skipped.
    Layouter(const ReportDefinition& report, const ShapedRecordset& data, const PageGeometry& geometry)
        : m_data(data), m_out{geometry, {}}, m_geometry(geometry), m_continuedMark(report.continuedMark),
          m_reportHeader(report.sectionOfKind(SectionKind::ReportHeader)),
          m_pageHeader(report.sectionOfKind(SectionKind::PageHeader)),
          m_groupHeader(report.sectionOfKind(SectionKind::GroupHeader)),
          m_detail(report.sectionOfKind(SectionKind::Detail)),
          m_groupFooter(report.sectionOfKind(SectionKind::GroupFooter)),
          m_pageFooter(report.sectionOfKind(SectionKind::PageFooter)),
          m_reportFooter(report.sectionOfKind(SectionKind::ReportFooter))
    {
        // The band spans the controls of all sections. QRect::right() is left + width - 1, hence
        // the + 1 below: a control at 100 with width 50 ends the band at 150.
        m_bandLeft = std::numeric_limits<int>::max();
        for (const ReportSection& s : report.sections)
            for (const ReportControl& c : s.controls) {
                m_bandRight = qMax(m_bandRight, c.place.right() + 1);
                m_bandLeft = qMin(m_bandLeft, c.place.left());
            }
    }

    ReportLayout run()
    {
        // Comes before the rows, so a report without rows still has one page with its headers and
        // footers.
        startPage();
        for (int g = 0; g < m_data.rows.size(); ++g) {
            const ParentRow& row = m_data.rows.at(g);
            if (m_groupHeader) {
                // Keep the header with what follows it: its first line, or its footer when it has none.
                const ReportSection* next = row.children.isEmpty() ? m_groupFooter : m_detail;
                // Room is asked for both but only the header is placed: a header of 400 and a line
                // of 300 ask for 700. The result is not needed, as the group's header follows in
                // either case.
                makeRoom(m_groupHeader->height + (next ? next->height : 0));
                place(*m_groupHeader, g, -1);
            }
            if (m_detail) {
                for (int d = 0; d < row.children.size(); ++d) {
                    if (makeRoom(m_detail->height))
                        repeatGroupHeader(g);
                    place(*m_detail, g, d);
                }
            }
            if (m_groupFooter) {
                if (makeRoom(m_groupFooter->height))
                    repeatGroupHeader(g);
                place(*m_groupFooter, g, -1);
            }
        }
        if (m_reportFooter) {
            // This section belongs to no group, so no group header is repeated when it opens a
            // page.
            makeRoom(m_reportFooter->height);
            place(*m_reportFooter, -1, -1);
        }
        // Closes the last page; the ones before it were closed by makeRoom().
        finishPage();
        fillPageFigures();
        return m_out;
    }

private:
    // The foot of the page is kept free for the page footer, whose top is this position.
    int bodyBottom() const { return m_geometry.pageBottom() - (m_pageFooter ? m_pageFooter->height : 0); }

    void startPage()
    {
        // The page has to exist before place() is called, which writes to the last one.
        m_out.pages.append(ReportPage());
        m_y = m_geometry.bodyTop();
        if (m_out.pages.size() == 1 && m_reportHeader)
            place(*m_reportHeader, -1, -1);
        if (m_pageHeader)
            place(*m_pageHeader, -1, -1);
        // While m_y still equals this value, the page has no body content, which is what
        // makeRoom() tests.
        m_bodyStart = m_y;
    }

    void finishPage()
    {
        if (m_pageFooter) {
            m_y = bodyBottom();
            place(*m_pageFooter, -1, -1);
        }
    }

    /// Starts a new page unless `height` fits below what this page holds; true when it did. On a
    /// page that holds nothing but its headers the block goes here anyway: no page could take it whole.
    bool makeRoom(int height)
    {
        // Filling the page exactly still fits: at 9000 with the bottom at 10000, a height of 1000
        // stays and 1001 breaks. Without the second test, a block taller than the body would leave
        // a page of headers alone before it.
        if (m_y + height <= bodyBottom() || m_y == m_bodyStart)
            return false;
        finishPage();
        startPage();
        return true;
    }

    /// A group that goes on over a page break names itself again at the top of the new page, so
    /// that no line there stands without its group.
    void repeatGroupHeader(int group)
    {
        if (!m_groupHeader)
            return;
        // The page already holds the texts of its page header; counting them first keeps the mark
        // off them.
        const qsizetype first = m_out.pages.last().texts.size();
        place(*m_groupHeader, group, -1);
        QList<PageText>& texts = m_out.pages.last().texts;
        for (qsizetype i = first; i < texts.size(); ++i) {
            // A placed text carries only its control's name, so the kind is looked up again.
            // Labels stay unmarked, only bound values get the mark.
            const ReportControl* c = controlNamed(*m_groupHeader, texts.at(i).control);
            if (c && c->kind == ControlKind::TextBox && !m_continuedMark.isEmpty())
                texts[i].text += m_continuedMark;
        }
    }

    // Compares names exactly, which suffices because place() copied them from the same section. It
    // returns nullptr for an unknown name, where ReportSection::control() throws.
    static const ReportControl* controlNamed(const ReportSection& section, const QString& name)
    {
        for (const ReportControl& c : section.controls)
            if (c.name == name)
                return &c;
        return nullptr;
    }

    // Puts a section at m_y on the last page and moves m_y below it. The two indexes choose the
    // current parent and child row; -1 means there is none, and a text box that needs one then
    // throws.
    void place(const ReportSection& section, int group, int detail)
    {
        // The reference stays good because no page is added while a section is being placed.
        ReportPage& page = m_out.pages.last();
        page.sections.append(PlacedSection{section.name, section.kind, m_y, section.height, group, detail});
        const int left = m_geometry.margins.left();
        int grown = 0; // the height the lines of wrapped labels add below the section's own
        for (const ReportControl& c : section.controls) {
            const QRect box = widenedToFit(c).translated(left, m_y);
            if (c.kind == ControlKind::Line) {
                page.lines.append(PageLine{section.name, c.name, lineOf(box)});
                continue;
            }
            PageText text;
            text.section = section.name;
            text.control = c.name;
            text.box = box;
            const bool spreads = c.kind == ControlKind::Label && !c.centred;
            // A left-aligned label may run past its place up to the band's edge: at 200 in a band
            // ending at 9000 its clip is 8800 wide. Centred labels and values are cut at their own
            // width.
            const int clipWidth = spreads ? qMax(c.place.width(), m_bandRight - c.place.left()) : c.place.width();
            // A widened label's box can exceed its place, so the larger width counts.
            text.clip = QRect(box.left(), m_y, qMax(clipWidth, box.width()), section.height);
            text.fontName = c.fontName;
            text.fontSize = c.fontSize;
            text.bold = c.bold;
            text.centred = c.centred;
            switch (c.kind) {
            case ControlKind::Label:
                text.text = c.caption;
                // Noted by page and text index, not by pointer, because the lists still grow and
                // may move their items. The text is appended below, so the current size is the
                // index it will get.
                if (c.caption.contains(QLatin1Char('%')))
                    m_captionsWithFigures.append(
                        {static_cast<int>(m_out.pages.size() - 1), static_cast<int>(page.texts.size())});
                break;
            case ControlKind::TextBox:
                text.text = formatFieldValue(fieldValue(section, c, group, detail), c.dataFormat);
                break;
            case ControlKind::Function:
                text.text = formatFieldValue(sum(section, c, group), c.dataFormat);
                break;
            case ControlKind::Line:
                break;
            }
            if (!c.wrapsInBand || c.kind != ControlKind::Label) {
                page.texts.append(text);
                continue;
            }
            const QStringList lines = wrappedLines(c, m_bandRight - c.place.left());
            for (qsizetype i = 0; i < lines.size(); ++i) {
                PageText line = text;
                line.text = lines.at(i);
                // With a place 240 high, the third line stands 480 below the first.
                const int down = int(i) * c.place.height();
                line.box.translate(0, down);
                // The section's clip ends at its designed height and would cut the lines below it,
                // so each further line gets a clip of its own.
                if (i > 0)
                    line.clip = QRect(line.clip.left(), line.box.top(), line.clip.width(), c.place.height());
                page.texts.append(line);
            }
            // Wrapped labels can stand side by side, so the tallest one decides and they do not
            // add up. Three lines of 240 add 480.
            grown = qMax(grown, int(lines.size() - 1) * c.place.height());
        }
        // The entry was made with the designed height; now that the growth is known, it and the
        // start of the next section follow.
        page.sections.last().height += grown;
        m_y += section.height + grown;
    }

    /// A label's caption in lines of at most `width`, broken between words where the text allows.
    static QStringList wrappedLines(const ReportControl& c, int width)
    {
        installSuiteFonts();
        QFont font(c.fontName);
        // A size of 10.5 points becomes 210 pixels, so widths come out in the layout's own unit,
        // whatever the screen's DPI.
        font.setPixelSize(qMax(1, qRound(c.fontSize * double(twips::PerPoint)))); // a pixel per 1/1440 inch
        font.setBold(c.bold);
        QTextLayout layout(c.caption, font);
        layout.beginLayout();
        QStringList lines;
        // A line's width decides how much text it takes, so it must be set before the next line is
        // created. An invalid line means the text is used up.
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(qMax(1, width - 2 * twips::PerPoint));
            lines << c.caption.mid(line.textStart(), line.textLength()).trimmed();
        }
        layout.endLayout();
        // place() counts on at least one line, as it adds size() - 1 heights to the section.
        if (lines.isEmpty())
            lines << c.caption;
        return lines;
    }

    /// The place of a label that widens to fit: wide enough for its caption, about the same centre, inside the band.
    QRect widenedToFit(const ReportControl& c) const
    {
        if (!c.widensToFit || c.kind != ControlKind::Label)
            return c.place;
        installSuiteFonts();
        QFont font(c.fontName);
        font.setPixelSize(qMax(1, qRound(c.fontSize * double(twips::PerPoint)))); // a pixel per 1/1440 inch
        font.setBold(c.bold);
        const int needed = qCeil(QFontMetricsF(font).horizontalAdvance(c.caption)) + 2 * twips::PerPoint;
        if (needed <= c.place.width())
            return c.place;
        // Limited to the band, which also keeps the upper bound of qBound() below from falling
        // under the lower one.
        const int width = qMin(needed, m_bandRight - m_bandLeft);
        const int centre = c.place.center().x();
        // In a band from 0 to 9000, a place at 8000 with width 1000 has its centre at 8499.
        // Widened to 3000 it would start at 6999 and leave the band, so it starts at 6000.
        const int leftEdge = qBound(m_bandLeft, centre - width / 2, m_bandRight - width);
        return QRect(leftEdge, c.place.top(), width, c.place.height());
    }

    // Marked noreturn so that fieldValue() can end in this call without returning a value.
    [[noreturn]] void unbound(const ReportSection& section, const ReportControl& c, const QString& why) const
    {
        throw ZksError(ErrorNumber::NotFound,
                       QStringLiteral("%1 of section %2 cannot be shown: %3").arg(c.name, section.name, why));
    }

    QVariant fieldValue(const ReportSection& section, const ReportControl& c, int group, int detail) const
    {
        // A parent field can be read in the group's header, lines and footer, a child field only
        // where a line is current. Page and report sections are placed with group -1 and can show
        // neither.
        if (c.dataMember.compare(m_data.parentMember, Qt::CaseInsensitive) == 0 && group >= 0)
            return m_data.rows.at(group).fields.value(c.dataField);
        if (c.dataMember.compare(m_data.childMember, Qt::CaseInsensitive) == 0 && group >= 0 && detail >= 0)
            return m_data.rows.at(group).children.at(detail).value(c.dataField);
        unbound(section, c, QStringLiteral("no current row of member %1 here.").arg(c.dataMember));
    }

    /// The sum over the child rows of the group, or of the whole report outside a group.
    QVariant sum(const ReportSection& section, const ReportControl& c, int group) const
    {
        if (c.dataMember.compare(m_data.childMember, Qt::CaseInsensitive) != 0)
            unbound(section, c, QStringLiteral("member %1 is not the child level of the data.").arg(c.dataMember));
        // Whole numbers are added apart from the rest, so counts stay exact and a column of
        // integers gives an integer. One fractional or textual number makes the result a double: 2
        // and "3" give 5.0. Nulls are skipped.
        qint64 whole = 0;
        double fraction = 0;
        bool integral = true;
        auto add = [&](const DataRow& row) {
            const QVariant v = row.value(c.dataField);
            if (v.isNull())
                return;
            if (isIntegral(v)) {
                whole += v.toLongLong();
                return;
            }
            const std::optional<double> number = asNumber(v);
            if (!number)
                throw ZksError(
                    ErrorNumber::TypeMismatch,
                    QStringLiteral("%1 cannot sum %2: \"%3\" is not a number.").arg(c.name, c.dataField, v.toString()));
            integral = false;
            fraction += *number;
        };
        // Group -1 takes all groups: three groups run from 0 to 2. Without groups the last index
        // is -1, the loop does not run and the sum is 0.
        const int first = group >= 0 ? group : 0;
        const int last = group >= 0 ? group : static_cast<int>(m_data.rows.size()) - 1;
        for (int g = first; g <= last; ++g)
            for (const DataRow& row : m_data.rows.at(g).children)
                add(row);
        if (integral)
            return QVariant::fromValue(whole);
        return QVariant(static_cast<double>(whole) + fraction);
    }

    void fillPageFigures()
    {
        const QString count = QString::number(m_out.pages.size());
        for (const auto& [page, index] : m_captionsWithFigures) {
            QString& text = m_out.pages[page].texts[index].text;
            // The replacement is case-sensitive, which keeps the two marks apart: on the first of
            // three pages "%p/%P" becomes "1/3".
            text.replace(QStringLiteral("%P"), count);
            text.replace(QStringLiteral("%p"), QString::number(page + 1));
        }
    }

    const ShapedRecordset& m_data;
    ReportLayout m_out;
    const PageGeometry m_geometry;
    const QString m_continuedMark;
    const ReportSection* m_reportHeader;
    const ReportSection* m_pageHeader;
    const ReportSection* m_groupHeader;
    const ReportSection* m_detail;
    const ReportSection* m_groupFooter;
    const ReportSection* m_pageFooter;
    const ReportSection* m_reportFooter;
    // Page index and text index of each caption with a percent sign in it.
    QList<QPair<int, int>> m_captionsWithFigures;
    // The band's edges relative to the left margin; the right one lies just outside the band.
    int m_bandRight = 0;
    int m_bandLeft = 0;
    // Where the next section's top goes, measured from the top of the page.
    int m_y = 0;
    int m_bodyStart = 0;
};

} // namespace

PageGeometry PageGeometry::forPageLayout(const QPageLayout& layout)
{
    PageGeometry geometry;
    const QSizeF points = layout.fullRect(QPageLayout::Point).size();
    geometry.pageSize = QSize(qRound(points.width() * twips::PerPoint), qRound(points.height() * twips::PerPoint));
    const QMarginsF device = layout.margins(QPageLayout::Point);
    const QMargins& ours = geometry.margins;
    // The larger of the default margin and the device's counts on each side. Rounding up keeps
    // content out of the device's margin: 12.31 points are 246.2 units and become 247.
    geometry.margins = QMargins(qMax(ours.left(), qCeil(device.left() * twips::PerPoint)),
                                qMax(ours.top(), qCeil(device.top() * twips::PerPoint)),
                                qMax(ours.right(), qCeil(device.right() * twips::PerPoint)),
                                qMax(ours.bottom(), qCeil(device.bottom() * twips::PerPoint)));
    return geometry;
}

ReportLayout layoutReport(const ReportDefinition& report, const ShapedRecordset& data, const PageGeometry& geometry)
{
    return Layouter(report, data, geometry).run();
}

QString formatFieldValue(const QVariant& value, const QString& format)
{
    if (value.isNull())
        return {};
    // Accepts digit places, then optional decimals written as zeros, then an optional percent
    // sign. Another format, "#.##" among them, does not match, and the value is shown as it is.
    static const QRegularExpression numeric(QStringLiteral("^([#0,]+)(?:\\.(0+))?(%?)$"));
    const QRegularExpressionMatch m = numeric.match(format);
    const std::optional<double> number = asNumber(value);
    if (format.isEmpty() || !m.hasMatch() || !number)
        return naturalText(value);

    const QString integerPart = m.captured(1);
    const int decimals = static_cast<int>(m.captured(2).size());
    const bool percent = !m.captured(3).isEmpty();
    const double shown = percent ? *number * 100 : *number;
    // Formatted without its sign, so that padding and grouping deal with digits alone. With
    // "0.00%", 0.1234 becomes 12.34 here.
    QString text = QString::number(std::fabs(shown), 'f', decimals);
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    QString digits = point < 0 ? text : text.left(point);
    const QString rest = point < 0 ? QString() : text.mid(point);
    // Zeros before the point set the least number of digits: "000" shows 7 as 007.
    const qsizetype minimum = integerPart.count(QLatin1Char('0'));
    if (digits == QLatin1String("0") && minimum == 0)
        digits.clear(); // "#.00" shows .50
    while (digits.size() < minimum)
        digits.prepend(QLatin1Char('0'));
    // One comma anywhere in the format groups by thousands. Going from the right keeps the
    // remaining positions valid: 1234567 becomes 1234,567 and then 1,234,567.
    if (integerPart.contains(QLatin1Char(',')))
        for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
            digits.insert(at, QLatin1Char(','));
    text = digits + rest;
    // No minus sign on a value that rounds to zero.
    const bool negative = shown < 0 && text.contains(QRegularExpression(QStringLiteral("[1-9]")));
    // With "0.00", -0.001 gives 0.00 and loses its sign, while -0.006 gives -0.01.
    return (negative ? QStringLiteral("-") : QString()) + text + (percent ? QStringLiteral("%") : QString());
}

} // namespace zks
