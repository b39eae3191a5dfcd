#pragma once

#include "report/reportdefinition.h"
#include "report/shapeddata.h"

#include <QLine>
#include <QList>
#include <QMargins>
#include <QRect>
#include <QSize>
#include <QString>
#include <QVariant>

class QPageLayout;

namespace zks {

/// A page and its margins in 1/1440 inch.
struct PageGeometry
{
    QSize pageSize{11906, 16838}; ///< A4 portrait
    QMargins margins{1134, 1134, 1134, 1134};

    /// A4 portrait with 2 cm margins.
    static PageGeometry a4() { return {}; }
    /// The paper of a device's page layout with our margins, or the device's where they are wider.
    static PageGeometry forPageLayout(const QPageLayout& layout);
    int bodyTop() const { return margins.top(); }
    int pageBottom() const { return pageSize.height() - margins.bottom(); }
};

/// One text as it is printed: its control's place on the page and the area it may draw into.
struct PageText
{
    QString section;
    QString control;
    QRect box;  ///< the control's place, from the page's top-left corner
    QRect clip; ///< the area the text may use: its own place for data, up to the band's edge for left-aligned labels
    QString text;
    QString fontName;
    double fontSize = 10.5;
    bool bold = false;
    bool centred = false;
};

struct PageLine
{
    QString section;
    QString control;
    QLine line;
};

/// Where a section was printed on its page; group and detail are indexes into the record set (-1 when none).
struct PlacedSection
{
    QString name;
    SectionKind kind = SectionKind::Detail;
    int top = 0;
    int height = 0;
    int group = -1;
    int detail = -1;
};

struct ReportPage
{
    QList<PlacedSection> sections;
    QList<PageText> texts;
    QList<PageLine> lines;
};

/// The pages of a report, ready to paint.
struct ReportLayout
{
    PageGeometry geometry;
    QList<ReportPage> pages;
};

/// Lays the report out on pages: the report header once at the start, the page header at the top
/// and the page footer at the bottom of every page, one group header, detail lines and group footer
/// per parent row, the report footer once at the end. A section is never split over two pages,
/// and a group header moves to the next page when its first line would not follow it on this one.
/// Throws ZksError when a control is bound to a member or column the record set does not have.
ReportLayout layoutReport(const ReportDefinition& report, const ShapedRecordset& data,
                          const PageGeometry& geometry = PageGeometry::a4());

/// A value as a text box shows it with a data format: "0.00%" multiplies by 100 and shows two
/// decimals and "%"; "0", "0.0", "#,##0" and their kin work likewise. NULL shows as "", a value
/// that is not a number shows as its text, and so does every value under an empty or unknown format.
QString formatFieldValue(const QVariant& value, const QString& format);

} // namespace zks
