#pragma once

#include <QList>
#include <QRect>
#include <QString>

namespace zks {

/// The kinds of band a banded report is made of, in the order they print.
enum class SectionKind { ReportHeader, PageHeader, GroupHeader, Detail, GroupFooter, PageFooter, ReportFooter };

enum class ControlKind {
    Label,    ///< a caption; "%P" and "%p" in it stand for the page count and the page number
    TextBox,  ///< the value of a member's column, shown with the control's data format
    Function, ///< the sum of a child column over the rows of the group (the report for a report footer)
    Line,     ///< a line from the place's top-left corner to its bottom-right corner
};

/// One control of a section. Places are in 1/1440 inch, relative to the section.
struct ReportControl
{
    QString name;
    ControlKind kind = ControlKind::Label;
    QRect place;
    QString caption;    ///< labels
    QString dataMember; ///< text boxes and functions: the level the column is read from
    QString dataField;
    QString dataFormat; ///< e.g. "0.00%"; empty shows the value as it is
    QString fontName = QStringLiteral("宋体");
    double fontSize = 10.5; ///< points
    bool bold = false;
    bool centred = false; ///< centred in its place; otherwise left-aligned
    /// A centred label whose caption is wider than its place widens about its centre, within the band the
    /// report's controls use, instead of being cut.
    bool widensToFit = false;
    /// A left-aligned label whose caption runs past the band's right edge goes on in lines below its place, broken
    /// between words, and its section grows by them, instead of being cut at the margin.
    bool wrapsInBand = false;
};

struct ReportSection
{
    QString name;
    SectionKind kind = SectionKind::Detail;
    int height = 0; ///< 1/1440 inch
    QList<ReportControl> controls;

    /// The control of that name (matched without regard to case); throws ZksError when there is none.
    ReportControl& control(const QString& controlName);
    const ReportControl& control(const QString& controlName) const;
};

/// A banded report: its sections in print order and the data it is bound to.
struct ReportDefinition
{
    QString name;
    QString caption; ///< caption of the preview window
    /// Title of the documents exported from the report and the base of their file names; the caption when empty.
    QString documentTitle;
    QString exportName;
    QString dataSource; ///< the data environment
    QString dataMember; ///< the parent level the group sections iterate
    QRect windowPlace;  ///< the preview window's design-time place, 1/1440 inch
    QString fontName = QStringLiteral("宋体");
    double fontSize = 9;
    QList<ReportSection> sections;
    /// Added to the bound values of the group header where a group goes on after a page break and
    /// its header is printed again at the top of the new page.
    QString continuedMark;

    /// The section of that name (matched without regard to case); throws ZksError when there is none.
    ReportSection& section(const QString& sectionName);
    const ReportSection& section(const QString& sectionName) const;
    /// The first section of a kind, or nullptr when the report has none.
    const ReportSection* sectionOfKind(SectionKind kind) const;
};

} // namespace zks
