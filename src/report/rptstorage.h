#pragma once

#include "report/reportdefinition.h"

#include <QDate>
#include <QHash>
#include <QString>

#include <optional>
#include <utility>

namespace zks {

struct ShapedRecordset;

class SuiteLibs;

/// The counts of the snapshot a run is compared with, by group and value as the lines show them.
using CountsThen = QHash<std::pair<QString, QString>, qint64>;

/// The statistics report rptStorage as designed: sections, controls, bound columns, design-time
/// captions, fonts and places.
ReportDefinition makeRptStorage();

/// What a report run hands to the report besides the rows.
struct ReportInputs
{
    QString hostName;       ///< this computer's name: the rows of temp_11004 shown
    qint32 grandTotal = 0;  ///< the run's total, shown in the report footer as handed over
    QString firstShowName;  ///< the first-level field's display name
    QString secondShowName; ///< the second-level field's display name
    qint32 langId = 0;
    QDate date = QDate::currentDate(); ///< the statistics date shown in the title
    QString filterWords{};             ///< the run's filters in words, after the date; "" for none
    bool byCount = false;              ///< groups and their lines by count descending instead of list order
    /// The first field is by period or band: without byCount the groups stand in the order of their entries, and each
    /// group's line says the running total of the groups up to it in that order ("累计：").
    bool runningTotal = false;
    /// The snapshot the run is compared with: each line then shows its count then and the change; none for the
    /// report as it is without a comparison.
    std::optional<CountsThen> countsThen{};
};

/// The parent rows' field that holds a group's running total.
inline QString runningTotalField()
{
    return QStringLiteral("num_cumulative");
}

/// Gives every group of the rows its running total (runningTotalField()): the sum of its lines' counts and those of
/// the groups before it in the order of their entries (the least num_groupid of their lines).
void addRunningTotals(ShapedRecordset& rows);

/// The child rows' fields of a compared line: its count in the snapshot and the change since.
inline QString countThenField()
{
    return QStringLiteral("num_countthen");
}
inline QString changeField()
{
    return QStringLiteral("num_change");
}

/// Gives every line of the rows its count then (0 for a cell the snapshot lacks) and its change.
void addCountsThen(ShapedRecordset& rows, const CountsThen& counts);

/// The label of a field: its display name, made safe as an SQL literal body, looked up as a language key.
QString fieldLabel(SuiteLibs& libs, const QString& showName);

/// "<first>-<second>" then one space only in English (LangId 1), then the report word.
QString buildReportTitle(const QString& firstLabel, const QString& secondLabel, qint32 langId,
                         const QString& reportText);

/// Sets the run-time captions of the statistics report: title, date, headings, total and the
/// language texts, in this order.
void setStatisticsCaptions(SuiteLibs& libs, ReportDefinition& report, const ReportInputs& inputs);

} // namespace zks
