#pragma once

#include "report/reportlayout.h"
#include "report/shapeddata.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace zks::test {

struct ItemRow
{
    QString name;
    qint32 count = 0;
    double rate = 0;
};

struct GroupRows
{
    QString group;
    QList<ItemRow> items;
};

/// A two-level record set shaped like the statistics query's: parent temp_tj, child temp_tjxxChild.
ShapedRecordset statisticsData(const QList<GroupRows>& groups);

/// `count` groups "G001"... of `items` lines each, counts 1.., rates count / group total.
QList<GroupRows> manyGroups(int count, int items);

/// The text of one control on a page; fails the test through an empty result when it is missing.
QString textOf(const ReportPage& page, const QString& control);

/// Every detail line of the report in print order as "group|item|count|share".
QStringList printedLines(const ReportLayout& layout);

/// The lines printedLines should find for these groups, the share formatted as the report formats it.
QStringList linesOf(const QList<GroupRows>& groups);

/// The text pdftotext finds on a page of a PDF file (all pages when page is 0), in reading order.
QString pdfText(const QString& file, int page = 0);

/// The number of pages of a PDF file, from pdfinfo.
int pdfPageCount(const QString& file);

} // namespace zks::test
