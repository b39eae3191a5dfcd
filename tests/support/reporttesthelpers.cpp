/*
 * Builds statistics data for report tests and reads finished reports back as plain text.
 * printedLines works from the laid-out pages and linesOf from the input rows; both put the group
 * first and separate the cells with |, so the two lists can be compared. The PDF readers run the
 * external tools pdftotext and pdfinfo.
 */
#include "reporttesthelpers.h"

#include <QProcess>
#include <QRegularExpression>

namespace zks::test {

ShapedRecordset statisticsData(const QList<GroupRows>& groups)
{
    ShapedRecordset data;
    data.parentMember = QStringLiteral("temp_tj");
    data.childMember = QStringLiteral("temp_tjxxChild");
    for (const GroupRows& g : groups) {
        ParentRow parent;
        parent.fields.set(QStringLiteral("chr_group"), g.group);
        int sid = 1;
        for (const ItemRow& item : g.items) {
            DataRow child;
            child.set(QStringLiteral("chr_group"), g.group);
            // Numbering starts again at 1 in each group.
            child.set(QStringLiteral("num_sid"), sid++);
            child.set(QStringLiteral("chr_name"), item.name);
            child.set(QStringLiteral("num_storagenum"), item.count);
            child.set(QStringLiteral("num_rate"), item.rate);
            parent.children.append(child);
        }
        data.rows.append(parent);
    }
    return data;
}

QList<GroupRows> manyGroups(int count, int items)
{
    QList<GroupRows> groups;
    for (int g = 1; g <= count; ++g) {
        GroupRows rows{QStringLiteral("G%1").arg(g, 3, 10, QLatin1Char('0')), {}};
        // The rates of a group add up to 1: with 4 items the total is 10 and the rates are 0.1,
        // 0.2, 0.3 and 0.4.
        const int total = items * (items + 1) / 2;
        for (int i = 1; i <= items; ++i)
            rows.items.append({QStringLiteral("项目%1").arg(i), i, double(i) / total});
        groups.append(rows);
    }
    return groups;
}

QString textOf(const ReportPage& page, const QString& control)
{
    for (const PageText& t : page.texts)
        if (t.control == control)
            return t.text;
    // A missing control gives a text naming it, so that a failed comparison shows which one was
    // absent.
    return QStringLiteral("<no %1>").arg(control);
}

QStringList printedLines(const ReportLayout& layout)
{
    QStringList lines;
    // Kept across sections and pages, so that details continued on a new page still carry the
    // group last seen in Text2.
    QString group;
    for (const ReportPage& page : layout.pages) {
        for (const PlacedSection& s : page.sections) {
            QStringList cells;
            for (const PageText& t : page.texts) {
                // The upper edge counts as inside, the lower does not: of two sections with one
                // name at 100 and 120, each 20 high, a text at 120 belongs to the second only.
                if (t.section != s.name || t.box.top() < s.top || t.box.top() >= s.top + s.height)
                    continue;
                if (t.control == QLatin1String("Text2"))
                    group = t.text;
                else if (t.control == QLatin1String("Text1") || t.control == QLatin1String("Text6") ||
                         t.control == QLatin1String("Text4"))
                    cells.append(t.text);
            }
            if (s.kind == SectionKind::Detail)
                lines.append(group + QLatin1Char('|') + cells.join(QLatin1Char('|')));
        }
    }
    return lines;
}

QStringList linesOf(const QList<GroupRows>& groups)
{
    QStringList lines;
    for (const GroupRows& g : groups)
        for (const ItemRow& item : g.items)
            lines.append(QStringLiteral("%1|%2|%3|%4")
                             .arg(g.group, item.name)
                             .arg(item.count)
                             .arg(formatFieldValue(item.rate, QStringLiteral("0.00%"))));
    return lines;
}

QString pdfText(const QString& file, int page)
{
    QStringList args;
    // Zero or a negative page reads the whole document.
    if (page > 0)
        args << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l") << QString::number(page);
    args << QStringLiteral("-layout") << file << QStringLiteral("-");
    QProcess process;
    process.start(QStringLiteral("pdftotext"), args);
    // A pdftotext that cannot be started yields an empty string, not an error.
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

int pdfPageCount(const QString& file)
{
    QProcess process;
    process.start(QStringLiteral("pdfinfo"), {file});
    process.waitForFinished(30000);
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)"))
                                          .match(QString::fromUtf8(process.readAllStandardOutput()));
    // -1 means that no Pages line was found, which is also the result when pdfinfo cannot be
    // started.
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

} // namespace zks::test
