/*
 * Puts a heading over the statistics chart and prepares the chart for export. exportedChart()
 * fills a grid of its own and composes the heading, chartPicture() wraps a grid and a heading in a
 * paint callback, and paintHeadedChart() does the drawing when that callback runs.
 * sheetChartStyle() collects the matching settings for a workbook's chart, with the same value
 * title.
 */
#include "chart/chartpicture.h"

#include "chart/chartfonts.h"
#include "chart/chartgrid.h"
#include "chart/chartrenderer.h"
#include "exports/picturefile.h"
#include "lang/filtertexts.h"
#include "lang/langmessages.h"
#include "platform/suitefonts.h"
#include "platform/uiservices.h"
#include "selection/selectionstate.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

namespace zks {

QString chartDateLine(const QString& caption, const QString& date)
{
    // Trimmed first, so a caption with a trailing blank still gets exactly one space before the
    // date.
    const QString text = caption.trimmed();
    return text.isEmpty() || text.endsWith(u'：') ? text + date : text + u' ' + date;
}

namespace {

/// A title in at most two lines of `width`, broken where the text allows; what does not fit into the second line
/// is shortened at its end.
QStringList titleLines(const QString& title, const QFont& font, qreal width)
{
    QTextLayout layout(title, font);
    layout.beginLayout();
    QStringList lines;
    // The first line keeps only what the layout fits into `width`; the second takes the whole rest
    // of the title (length -1), so that the eliding below sees all that is left and can mark the
    // cut.
    for (QTextLine line = layout.createLine(); line.isValid() && lines.size() < 2; line = layout.createLine()) {
        line.setLineWidth(width);
        lines << title.mid(line.textStart(), lines.isEmpty() ? line.textLength() : -1);
    }
    layout.endLayout();
    if (lines.size() == 2)
        lines[1] = QFontMetricsF(font).elidedText(lines.at(1).trimmed(), Qt::ElideRight, width);
    return lines;
}

} // namespace

void paintHeadedChart(QPainter& painter, const ChartGrid& grid, const QRectF& rect, const ChartHeading& heading)
{
    // The fonts are installed before any metrics are taken, since the heights below depend on the
    // face found.
    installSuiteFonts();
    painter.save();
    painter.fillRect(rect, grid.backdrop());
    const QFont titleFont = chartFont(14.0);
    const QFont dateFont = chartFont();
    const QFontMetricsF titleMetrics(titleFont);
    const QFontMetricsF dateMetrics(dateFont);
    // `top` is the next free position: each part of the heading that is present moves it down, and
    // an empty one takes no room.
    qreal top = rect.top() + 6;
    painter.setPen(Qt::black);
    if (!heading.title.isEmpty()) {
        painter.setFont(titleFont);
        for (const QString& text : titleLines(heading.title, titleFont, rect.width() - 16)) {
            const QRectF line(rect.left() + 8, top, rect.width() - 16, titleMetrics.lineSpacing());
            painter.drawText(line, Qt::AlignHCenter | Qt::AlignTop, text.trimmed());
            top += titleMetrics.lineSpacing();
        }
        top += 2;
    }
    if (!heading.date.isEmpty()) {
        painter.setFont(dateFont);
        painter.drawText(QRectF(rect.left() + 8, top, rect.width() - 16, dateMetrics.lineSpacing()),
                         Qt::AlignLeft | Qt::AlignTop, heading.date);
        top += dateMetrics.lineSpacing() + 2;
    }
    painter.restore();
    // Called after restore(), so the heading's pen and font do not reach the chart, which gets the
    // height left below `top`.
    paintChart(painter, grid, QRectF(rect.left(), top, rect.width(), rect.bottom() - top));
}

PictureDocument chartPicture(const ChartGrid& grid, const QSize& size, const ChartHeading& heading)
{
    PictureDocument picture;
    picture.size = size;
    picture.title = heading.title;
    // The heading is copied into the callback but the grid is only referred to, so the grid must
    // still exist whenever the picture is painted.
    picture.paint = [&grid, heading](QPainter& painter, const QRectF& rect) {
        paintHeadedChart(painter, grid, rect, heading);
    };
    return picture;
}

QString statpicCaption(SuiteLibs& libs, const char* control, const char* fallbackUtf8)
{
    // Removes each '&' in the text, so a caption cannot keep a literal ampersand.
    return GetLangMsg(libs, QStringLiteral("zk_statpic.") + QLatin1String(control) + QStringLiteral(".Caption"),
                      QString::fromUtf8(fallbackUtf8))
        .remove(u'&');
}

QString chartValueTitle(SuiteLibs& libs, ChartValues values)
{
    return values == ChartValues::Counts       ? statpicCaption(libs, "axisCounts", "样品数")
           : values == ChartValues::Cumulative ? statpicCaption(libs, "axisCumulative", "累计样品数")
                                               : statpicCaption(libs, "axisShares", "组内占比 (%)");
}

// `state` is taken by value: the kind and title set here change this copy and leave the caller's
// state alone.
ExportedChart exportedChart(SuiteLibs& libs, SelectionState state, qint32 kind, const QString& firstLabel,
                            const QString& /*secondLabel*/, const QString& filterWords, ChartValues values,
                            const QString& date)
{
    state.ChartType = kind;
    state.ChartTitle =
        withFilterWords(libs, GetLangMsg(libs, QStringLiteral("zks_frmstat11004.SampleVSTitle"), {}), filterWords);
    ExportedChart chart;
    chart.grid.setBackdrop(255, 255, 255);
    chart.grid.setAxisTitles(firstLabel, chartValueTitle(libs, values));
    // Leaves the backdrop and axis titles set above untouched. If it throws, the caller gets no
    // half-filled chart.
    drawStatisticsChart(state, chart.grid, values);
    chart.heading = {state.ChartTitle, chartDateLine(statpicCaption(libs, "lblJYRQ", "统计日期："), date)};
    return chart;
}

SheetChartStyle sheetChartStyle(SuiteLibs& libs, const SelectionState& state, const QString& /*secondLabel*/,
                                ChartValues values, const QString& date)
{
    SheetChartStyle style;
    style.shares = values == ChartValues::Shares;
    // One colour per second-level value, in SecondItems order, the order in which
    // drawStatisticsChart() numbers its series.
    for (const ValueInfo& value : state.SecondItems)
        style.colours << colorFromSuite(value.Color);
    style.date = date;
    style.valueTitle = chartValueTitle(libs, values);
    return style;
}

} // namespace zks
