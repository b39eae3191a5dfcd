#pragma once

#include "report/reportdefinition.h"

#include <QDate>
#include <QHash>
#include <QString>

#include <optional>
#include <utility>

namespace zks {

class SuiteLibs;
struct ShapedRecordset;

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
    /// The snapshot the run is compared with: each line then shows its count then and the change; none for the
    /// report as it is without a comparison.
    std::optional<CountsThen> countsThen{};
};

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
