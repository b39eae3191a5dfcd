/*
 * Builds the fixed design of a storage report grouped on two levels, words it for one run, and
 * adds computed fields to its rows. makeRptStorage creates the sections and controls, and
 * setStatisticsCaptions then finds them by name, so the names in both must agree. The running
 * total and the comparison each have two halves: controls added to the design and values written
 * to the rows by addRunningTotals or addCountsThen. Both halves must be done before the layout,
 * which throws when a control's column is missing; they take the field names from the same
 * functions, which keeps them in step.
 */
#include "report/rptstorage.h"

#include "lang/exporttexts.h"
#include "lang/filtertexts.h"
#include "lang/langmessages.h"
#include "report/shapeddata.h"
#include "services/apifunction.h"

#include <algorithm>
#include <limits>

namespace zks {
namespace {

ReportControl label(const QString& name, const QString& caption, QRect place, bool centred = false)
{
    ReportControl c;
    c.name = name;
    c.kind = ControlKind::Label;
    c.caption = caption;
    c.place = place;
    c.centred = centred;
    return c;
}

// With no format given, the value prints as its plain text.
ReportControl field(const QString& name, const QString& member, const QString& column, QRect place,
                    const QString& format = QString())
{
    ReportControl c;
    c.name = name;
    c.kind = ControlKind::TextBox;
    c.dataMember = member;
    c.dataField = column;
    c.dataFormat = format;
    c.place = place;
    return c;
}

// Binds like a field, but the Function kind makes it a total over the child rows instead of one
// row's value.
ReportControl sumOf(const QString& name, const QString& member, const QString& column, QRect place)
{
    ReportControl c = field(name, member, column, place);
    c.kind = ControlKind::Function;
    return c;
}

ReportControl line(const QString& name, QRect place)
{
    ReportControl c;
    c.name = name;
    c.kind = ControlKind::Line;
    c.place = place;
    return c;
}

// Looks up a text under this report's common prefix: the key "report" becomes
// "zks_11004.zks_frmstat11004.report".
QString langText(SuiteLibs& libs, const QString& key)
{
    return GetLangMsg2(libs, QStringLiteral("zks_11004.zks_frmstat11004.") + key, QString());
}

/// Narrows the count's columns to make room for the compared count and the change after them, at the right of
/// the lines, and heads them.
void addComparedColumns(SuiteLibs& libs, ReportDefinition& report)
{
    const QString child = QStringLiteral("temp_tjxxChild");
    // Changes only the left edge and the width; top and height stay, so a control keeps its line
    // within the band.
    auto move = [&report](const char* section, const char* control, int x, int width) {
        QRect& place = report.section(QLatin1String(section)).control(QLatin1String(control)).place;
        place.moveLeft(x);
        place.setWidth(width);
    };
    // Heading, detail and subtotal of a column must get the same left edge and width, or they no
    // longer stand under each other. The columns now end at 4050, 5000 and 6750, which leaves 6850
    // to 9500 for the two new ones, still inside the rules that end at 9560.
    move("pgHead", "labName", 2300, 1750);
    move("secDetail", "Text1", 2300, 1750);
    move("pgHead", "Label4", 4100, 900);
    move("secDetail", "Text6", 4100, 900);
    move("Section4", "Function1", 4100, 900);
    move("pgHead", "Label5", 5100, 1650);
    move("secDetail", "Text4", 5100, 1650);
    // These controls are appended, not replaced, so a second call on the same definition would
    // print them twice.
    report.section(QStringLiteral("pgHead")).controls
        << label(QStringLiteral("lblCountThen"), langText(libs, QStringLiteral("CountThen")),
                 QRect(6850, 90, 1300, 240))
        << label(QStringLiteral("lblChange"), langText(libs, QStringLiteral("Change")), QRect(8250, 90, 1250, 240));
    report.section(QStringLiteral("secDetail")).controls
        << field(QStringLiteral("txtCountThen"), child, countThenField(), QRect(6850, 45, 1300, 240))
        << field(QStringLiteral("txtChange"), child, changeField(), QRect(8250, 45, 1250, 240));
}

} // namespace

// Returns a fresh definition with default captions in Chinese. Control names are what
// setStatisticsCaptions and addComparedColumns look up, so renaming one here means changing it
// there as well.
ReportDefinition makeRptStorage()
{
    // The parent member gives one row per group, the child member the lines below it; a control's
    // member must suit the section it stands in.
    const QString parent = QStringLiteral("temp_tj");
    const QString child = QStringLiteral("temp_tjxxChild");

    ReportDefinition r;
    r.name = QStringLiteral("rptStorage");
    r.caption = QStringLiteral("Report");
    r.dataSource = QStringLiteral("deTjPrint");
    r.dataMember = parent;
    r.windowPlace = QRect(60, 345, 11655, 7980);
    r.fontName = QStringLiteral("宋体");
    r.fontSize = 9;

    ReportSection title{QStringLiteral("rptTitle"), SectionKind::ReportHeader, 945, {}};
    ReportControl lblTitle =
        label(QStringLiteral("lblTitle"), QStringLiteral("样品库存按样品类型统计报表"), QRect(2632, 60, 4590, 345));
    // Overrides the 9 points set for the whole report.
    lblTitle.fontSize = 15.75;
    // Titles differ in length by language and field; each stands in the middle of the page, whole.
    lblTitle.centred = true;
    lblTitle.widensToFit = true;
    // The date's line carries the filters in words, which may need more than the page's width.
    ReportControl lblDate = label(QStringLiteral("lblDate"), QStringLiteral("2008-01-02"), QRect(1300, 600, 2055, 240));
    // Lets the text continue on further lines within the band instead of being cut at the edge.
    lblDate.wrapsInBand = true;
    title.controls = {
        lblTitle, label(QStringLiteral("Label10"), QStringLiteral("统计日期："), QRect(60, 615, 1155, 240)), lblDate};

    // Headings repeat the left edges of the detail fields below (2500, 5500 and 7500), so a column
    // moves only if both are changed.
    ReportSection pageHead{QStringLiteral("pgHead"), SectionKind::PageHeader, 375, {}};
    pageHead.controls = {label(QStringLiteral("Label6"), QStringLiteral("组名"), QRect(60, 75, 2055, 240)),
                         label(QStringLiteral("labName"), QStringLiteral("区域"), QRect(2500, 75, 2055, 240)),
                         label(QStringLiteral("Label4"), QStringLiteral("库存数量"), QRect(5500, 90, 1685, 240)),
                         label(QStringLiteral("Label5"), QStringLiteral("库存百分比"), QRect(7500, 90, 1680, 240)),
                         line(QStringLiteral("Line3"), QRect(60, 345, 9500, 5))};

    ReportSection groupHead{QStringLiteral("Section3"), SectionKind::GroupHeader, 285, {}};
    groupHead.controls = {
        field(QStringLiteral("Text2"), parent, QStringLiteral("chr_group"), QRect(60, 45, 2055, 240))};

    ReportSection detail{QStringLiteral("secDetail"), SectionKind::Detail, 315, {}};
    // The rate is stored as a fraction, because the percent format multiplies by 100: 0.125 prints
    // as 12.50%.
    detail.controls = {
        field(QStringLiteral("Text1"), child, QStringLiteral("chr_name"), QRect(2500, 45, 2055, 240)),
        field(QStringLiteral("Text6"), child, QStringLiteral("num_storagenum"), QRect(5500, 45, 1685, 240)),
        field(QStringLiteral("Text4"), child, QStringLiteral("num_rate"), QRect(7500, 45, 1685, 240),
              QStringLiteral("0.00%"))};

    ReportSection groupFoot{QStringLiteral("Section4"), SectionKind::GroupFooter, 375, {}};
    // Function1 stands under the count column at 5500 and totals that same column for the group.
    groupFoot.controls = {
        line(QStringLiteral("Line1"), QRect(60, 15, 9500, 0)),
        label(QStringLiteral("Label7"), QStringLiteral("小计："), QRect(60, 60, 2055, 240)),
        sumOf(QStringLiteral("Function1"), child, QStringLiteral("num_storagenum"), QRect(5500, 60, 1730, 240))};

    ReportSection pageFoot{QStringLiteral("pgFoot"), SectionKind::PageFooter, 525, {}};
    // %P stands for the page count and %p for the current page, so page 1 of 2 reads 共:2页第:1页. The
    // six labels lie side by side from left to right, and the wording depends on that order.
    pageFoot.controls = {label(QStringLiteral("Label15"), QStringLiteral("共:"), QRect(7305, 210, 540, 255), true),
                         label(QStringLiteral("Label14"), QStringLiteral("%P"), QRect(7845, 210, 360, 255), true),
                         label(QStringLiteral("Label16"), QStringLiteral("页"), QRect(8160, 210, 360, 255), true),
                         label(QStringLiteral("Label17"), QStringLiteral("第:"), QRect(8520, 210, 360, 255), true),
                         label(QStringLiteral("Label19"), QStringLiteral("%p"), QRect(8850, 210, 360, 255), true),
                         label(QStringLiteral("Label18"), QStringLiteral("页"), QRect(9165, 210, 360, 255), true)};

    ReportSection reportFoot{QStringLiteral("rptFoot"), SectionKind::ReportFooter, 390, {}};
    // labNum is a plain label: the layout does not add up the grand total, and the name shows
    // until setStatisticsCaptions puts the figure in.
    reportFoot.controls = {line(QStringLiteral("Line2"), QRect(60, 15, 9500, 0)),
                           label(QStringLiteral("Label20"), QStringLiteral("合计："), QRect(60, 60, 2055, 240)),
                           label(QStringLiteral("labNum"), QStringLiteral("labNum"), QRect(5500, 60, 1925, 240))};

    r.sections = {title, pageHead, groupHead, detail, groupFoot, pageFoot, reportFoot};
    return r;
}

QString fieldLabel(SuiteLibs& libs, const QString& showName)
{
    // Two lookups in a row: the string found for the show name is itself the key of the language
    // text.
    return GetLangMsg2(libs, GetSQLStrJR(libs, showName), QString());
}

QString buildReportTitle(const QString& firstLabel, const QString& secondLabel, qint32 langId,
                         const QString& reportText)
{
    return statisticsTitle(firstLabel, secondLabel, langId, reportText);
}

// Expects a definition with the sections and controls of makeRptStorage. Captions may be set
// again, but the optional columns at the end are appended, so use a fresh definition for each run.
void setStatisticsCaptions(SuiteLibs& libs, ReportDefinition& report, const ReportInputs& inputs)
{
    const QString firstLabel = fieldLabel(libs, inputs.firstShowName);
    const QString secondLabel = fieldLabel(libs, inputs.secondShowName);
    const QString title =
        buildReportTitle(firstLabel, secondLabel, inputs.langId, langText(libs, QStringLiteral("report")));
    // Writes through the references that section and control return, so the report itself changes,
    // not a copy.
    auto caption = [&report](const char* section, const char* control, const QString& text) {
        report.section(QLatin1String(section)).control(QLatin1String(control)).caption = text;
    };
    caption("rptTitle", "lblTitle", title);
    // Once this is set, reportDocument takes it as the document's title in place of the general
    // caption.
    report.documentTitle = title + QStringLiteral(" ") + inputs.date.toString(QStringLiteral("yyyy-MM-dd"));
    report.exportName = exportBaseName(title, inputs.date);
    // The filters go on the date's line, which has the width of the page for them; the title keeps its size.
    caption("rptTitle", "lblDate",
            withFilterWords(libs, inputs.date.toString(QStringLiteral("yyyy-MM-dd")), inputs.filterWords));
    // The second label heads the name column and also appears in the title; the first does the
    // same for the group column.
    caption("pgHead", "labName", secondLabel);
    // The total comes from the inputs, not from the rows, and prints without thousands separators.
    caption("rptFoot", "labNum", QString::number(inputs.grandTotal));
    caption("rptTitle", "Label10", langText(libs, QStringLiteral("StatDate")));
    caption("Section4", "Label7", langText(libs, QStringLiteral("SubTotal")));
    caption("pgHead", "Label6", firstLabel);
    caption("pgHead", "Label4", langText(libs, QStringLiteral("StoreNum")));
    caption("pgHead", "Label5", langText(libs, QStringLiteral("Storeparcent")));
    if (inputs.langId == 1) {
        // English names the page before the count ("Page 1 of 2"): the same six places, with the
        // two figures in the order the sentence needs and the words between them.
        caption("pgFoot", "Label15", langText(libs, QStringLiteral("Gong")));
        // Read by position, the places are Label15, 14, 16, 17, 19, 18. The current page moves to
        // the second place and the count to the fourth, so Label17 turns from a word into a figure
        // and Label19 from a figure into a word.
        caption("pgFoot", "Label14", QStringLiteral("%p"));
        caption("pgFoot", "Label16", langText(libs, QStringLiteral("Di")));
        caption("pgFoot", "Label17", QStringLiteral("%P"));
        caption("pgFoot", "Label19", langText(libs, QStringLiteral("Page")));
        caption("pgFoot", "Label18", langText(libs, QStringLiteral("Page")));
    } else {
        // Here the count stays in the second place and the current page in the fifth, as in the
        // default design. All six are still set, so a definition worded in English before is fully
        // overwritten.
        caption("pgFoot", "Label15", langText(libs, QStringLiteral("Gong")));
        caption("pgFoot", "Label14", QStringLiteral("%P"));
        caption("pgFoot", "Label19", QStringLiteral("%p"));
        caption("pgFoot", "Label16", langText(libs, QStringLiteral("Page")));
        caption("pgFoot", "Label17", langText(libs, QStringLiteral("Di")));
        caption("pgFoot", "Label18", langText(libs, QStringLiteral("Page")));
    }
    // As in the title, English words stand apart; the language text itself comes back trimmed.
    report.continuedMark = (inputs.langId == 1 ? QStringLiteral(" ") : QString()) +
                           GetLangMsg2(libs, QStringLiteral("zks_11004.rptStorage.Continued"), QString());
    caption("rptFoot", "Label20", langText(libs, QStringLiteral("Total")));
    // The value is bound to the parent row, so addRunningTotals must have filled it before the
    // layout runs.
    if (inputs.runningTotal) {
        // Beside the subtotal, in the share's column, which a group line leaves empty.
        const QString parent = QStringLiteral("temp_tj");
        ReportSection& groupFoot = report.section(QStringLiteral("Section4"));
        groupFoot.controls << label(QStringLiteral("lblCumulative"), langText(libs, QStringLiteral("CumulativeLine")),
                                    QRect(7500, 60, 1050, 240))
                           << field(QStringLiteral("txtCumulative"), parent, runningTotalField(),
                                    QRect(8600, 60, 900, 240));
    }
    // Needs the fields that addCountsThen writes to the child rows.
    if (inputs.countsThen)
        addComparedColumns(libs, report);
}

// Gives each parent row the sum of its own count and those of the groups before it, where "before"
// follows the lowest num_groupid and not the order in which the rows print.
void addRunningTotals(ShapedRecordset& rows)
{
    const auto firstId = [](const ParentRow& parent) {
        // A parent without children keeps the maximum and sorts last; it adds nothing and shows
        // the full total.
        qint64 least = std::numeric_limits<qint64>::max();
        for (const DataRow& child : parent.children)
            least = std::min(least, child.value(QStringLiteral("num_groupid")).toLongLong());
        return least;
    };
    // Sorts indexes instead of the rows, so the printed order stays as it was.
    QList<qsizetype> order;
    for (qsizetype g = 0; g < rows.rows.size(); ++g)
        order << g;
    // Stable, so groups with equal lowest ids add up in their row order and the result is the same
    // on every run.
    std::stable_sort(order.begin(), order.end(),
                     [&](qsizetype a, qsizetype b) { return firstId(rows.rows.at(a)) < firstId(rows.rows.at(b)); });
    // Suppose the first row has ids 5 and 7 with counts 3 and 4, and the second has id 2 with
    // count 10. The second is added first and gets 10; the first then gets 17, although it prints
    // above.
    qint64 sum = 0;
    for (const qsizetype g : order) {
        for (const DataRow& child : rows.rows.at(g).children)
            sum += child.value(QStringLiteral("num_storagenum")).toLongLong();
        // Set after the inner loop, so the figure includes the group's own lines.
        rows.rows[g].fields.set(runningTotalField(), sum);
    }
}

// Works from the current rows: a group and name found only in the earlier counts gets no line
// here.
void addCountsThen(ShapedRecordset& rows, const CountsThen& counts)
{
    for (ParentRow& parent : rows.rows)
        for (DataRow& child : parent.children) {
            const qint64 now = child.value(QStringLiteral("num_storagenum")).toLongLong();
            // The key is group and name together, both read from the child row, since the same
            // name may occur in several groups.
            const qint64 then = counts.value({child.value(QStringLiteral("chr_group")).toString(),
                                              child.value(QStringLiteral("chr_name")).toString()});
            child.set(countThenField(), then);
            // Positive means growth: 12 now against 15 then gives -3.
            child.set(changeField(), now - then);
        }
}

} // namespace zks
