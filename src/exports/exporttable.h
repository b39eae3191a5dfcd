#pragma once

#include "platform/chartkinds.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

namespace zks {

/// One counted cell of a run: a first-level value, a second-level value and its count.
struct ExportCell
{
    QString group;
    QString value;
    qint64 count = 0;
    /// The run's total of the group, which also counts the group's samples that no second-level value took;
    /// negative when unknown, then the sum of the group's cells stands for it.
    qint64 groupTotal = -1;
    /// The value's running total over the groups up to this one, in the groups' own order (periods, bands);
    /// negative where the table carries none.
    qint64 cumulative = -1;
};

/// A run's results as the exports write them: the cells in report order with the totals they add up to.
class ExportTable final
{
public:
    /// The cells in order; groups and second-level values keep the order of their first cell. `values` may list
    /// second-level values ahead, so that columns without any cell still show in the cross table.
    /// `grandTotal` is the run's total; negative for the sum of the group totals.
    static ExportTable fromCells(const QList<ExportCell>& cells, const QStringList& values = {},
                                 qint64 grandTotal = -1);

    const QList<ExportCell>& cells() const { return m_cells; }
    const QStringList& groups() const { return m_groups; }
    const QStringList& values() const { return m_values; }
    qint64 groupTotal(const QString& group) const;
    /// The sum of the value's cells.
    qint64 valueTotal(const QString& value) const;
    qint64 grandTotal() const { return m_grandTotal; }
    /// The count of one cross-table cell; 0 where the run wrote no cell.
    qint64 count(const QString& group, const QString& value) const;
    /// count / group total, 0 for an empty group.
    double shareOfGroup(const ExportCell& cell) const;
    /// count / grand total, 0 when nothing was counted.
    double shareOfTotal(const ExportCell& cell) const;

private:
    QList<ExportCell> m_cells;
    QStringList m_groups;
    QStringList m_values;
    QList<qint64> m_groupTotals;
    QList<qint64> m_valueTotals;
    qint64 m_grandTotal = 0;
};

/// The texts an export writes around the numbers, in the interface language.
struct ExportTexts
{
    QString firstLevel = QStringLiteral("First-level value");
    QString secondLevel = QStringLiteral("Second-level value");
    QString count = QStringLiteral("Count");
    QString groupTotal = QStringLiteral("Group total");
    QString shareOfGroup = QStringLiteral("Share of group");
    QString shareOfTotal = QStringLiteral("Share of total");
    QString total = QStringLiteral("Total");
    QString flatSheet = QStringLiteral("Data");
    QString crossSheet = QStringLiteral("Cross table");
    QString title;
    /// The run's filters in words; where there are any, each data sheet states them above its table.
    QString filters;
    /// The heading of the running total's column; "" for a table without one.
    QString cumulative{};

    /// The six headings of the flat table, in column order, and the running total's last where there is one.
    QStringList headings() const
    {
        QStringList all{firstLevel, secondLevel, count, groupTotal, shareOfGroup, shareOfTotal};
        if (!cumulative.isEmpty())
            all << cumulative;
        return all;
    }
};

/// A run's counts as the exports write them.
/// How a workbook's native chart is drawn besides its kind.
struct SheetChartStyle
{
    bool shares = false;   ///< each value's share of its group (on a sheet of their own) rather than its count
    QList<QColor> colours; ///< per second-level value in the cross table's order; the spreadsheet's own past the end
    QString date;          ///< after the title, e.g. "2026-12-25"
    QString valueTitle;    ///< the value axis' title; the category axis takes the first level's heading
};

struct ResultsDocument
{
    ExportTable table;
    ExportTexts texts;
    qint32 chartKind =
        ChartKind::Bar2d;    ///< the chart kind of the program that a workbook's native chart comes closest to
    SheetChartStyle chart{}; ///< counts in the spreadsheet's colours unless set
};

} // namespace zks
