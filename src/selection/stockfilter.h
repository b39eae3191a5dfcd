#pragma once

#include "selection/valueinfo.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

namespace zks {

class FieldCatalogue;
struct TableFieldInfo;
class SuiteLibs;

/// One condition on the counted stock: the samples whose field holds one of a set of values, or,
/// for a date field, whose date lies in a range that may be open at either end.
struct FieldFilter
{
    QString fieldName;         ///< the catalogue's FieldName
    QList<ValueInfo> values;   ///< the value set, entries as the lists load them ("------" and "_Other" included)
    std::optional<QDate> from; ///< first day of the range, included; nullopt for open
    std::optional<QDate> to;   ///< last day of the range, included; nullopt for open

    bool isDateRange() const { return from.has_value() || to.has_value(); }
    /// A condition that restricts nothing: an empty value set and an open range.
    bool isEmpty() const { return values.isEmpty() && !isDateRange(); }
};

/// The conditions joined with AND to the stock condition; empty for the whole stock.
struct StockFilters
{
    QList<FieldFilter> conditions;

    bool isEmpty() const;
    /// The condition on a field, nullptr when there is none.
    const FieldFilter* find(const QString& fieldName) const;
    /// Adds a value to the field's value set (once), creating the condition.
    void addValue(const QString& fieldName, const ValueInfo& value);
    /// Sets the date range of a field; both ends open removes its condition.
    void setRange(const QString& fieldName, std::optional<QDate> from, std::optional<QDate> to);
    void remove(const QString& fieldName);
};

/// The catalogue indexes of the fields a filter can be put on, in catalogue order: the grouping fields whose
/// values load, and the date fields.
QList<qint32> filterFieldIndexes(const FieldCatalogue& catalogue);

/// The filters stated in words in the interface language ("冰箱：-80℃ 冰箱 1；登记日期：2024-01-01 至
/// 2024-12-31"); empty when there are none.
QString filterWords(const StockFilters& filters, const FieldCatalogue& catalogue, SuiteLibs& libs);

} // namespace zks
