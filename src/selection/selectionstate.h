#pragma once

#include "catalogue/fieldgrain.h"
#include "selection/stockfilter.h"
#include "selection/valueinfo.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace zks {

/// The count of one second-level value inside one group.
struct GroupItem
{
    ValueInfo Value;
    qint32 Count = 0;
    float Rate = 0.0f; ///< Count / Total as a fraction, 0 when Total is 0
};

/// One first-level value with the results of the last run that counted it.
struct GroupInfo
{
    ValueInfo Value;
    qint32 ItemCount = 0;
    QList<GroupItem> Items; ///< entry j (1-based) is Items[j - 1]
    qint32 Total = 0;
    qint32 Selected = 0; ///< 1 when listed in lstSelect (to be counted)
};

/// The order in which the results show their groups and values.
enum class ResultOrder {
    List,           ///< as the lists load them
    CountDescending ///< the largest count first; equal counts keep list order
};

/// Special value texts.
inline QString blankValueText()
{
    return QStringLiteral("------");
}
inline QString otherValueText()
{
    return QStringLiteral("_Other");
}

/// The shared state of the statistics window. Lists are numbered from 1 in every routine:
/// entry i of FirstItems is FirstItems[i - 1]. The counts are derived, so a list and its count
/// can never disagree.
struct SelectionState
{
    QList<GroupInfo> FirstItems;
    QList<ValueInfo> SecondItems;
    qint32 FirstFieldIndex = 0;  ///< catalogue index (1-based) of the first-level field, 0 when none
    qint32 SecondFieldIndex = 0; ///< catalogue index (1-based) of the second-level field, 0 when none
    FieldGrain FirstGrain;       ///< how the first-level field's values are grouped: each for itself unless set
    FieldGrain SecondGrain;      ///< the same for the second-level field
    qint32 SelectedGroupCount = 0;
    qint32 ChartType = 0;
    QString ChartTitle;
    qint32 GrandTotal = 0;
    qint32 ProgressTotal = 0;
    qint32 ProgressPos = 0;

    // What is counted and how the results show; empty filters and list order give the plain statistic.
    StockFilters Filters;
    Measure CountMeasure = Measure::Stock; ///< the samples the counts take: the stock, or every registered one
    ResultOrder Order = ResultOrder::List;
    bool HideZero = false; ///< groups and values without any sample, and cells of 0, are left out of the results

    // Start-up values.
    qint32 ProcessNo = 0;
    QString RootPath;
    QString IniFilePath;
    qint32 LangType = 0;
    qint32 LangId = 0;

    qint32 FirstItemCount() const { return static_cast<qint32>(FirstItems.size()); }
    qint32 SecondItemCount() const { return static_cast<qint32>(SecondItems.size()); }
};

} // namespace zks
