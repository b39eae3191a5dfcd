/*
 * Keeps the conditions that narrow the counted samples and states them in words. A condition is
 * found by its field name; addValue() and setRange() create it when needed, and conditions that
 * restrict nothing are passed over when the words are built. filterWords() words each condition as
 * a range or a value list, then joins the parts with formats fetched through filterText().
 */
#include "selection/stockfilter.h"

#include "catalogue/fieldcatalogue.h"
#include "lang/filtertexts.h"
#include "selection/fieldpickers.h"

#include <algorithm>

namespace zks {
namespace {

QString dayText(const QDate& day)
{
    return day.toString(QStringLiteral("yyyy-MM-dd"));
}

/// The texts joined by a format of two ("%1、%2"), which puts its own spaces where the language wants them.
QString joinedBy(const QStringList& texts, const QString& format)
{
    // Folds from the left: a, b, c becomes "a、b", then "a、b、c". A single text comes back
    // unchanged, and no texts give an empty string. The two-argument arg() fills both places in
    // one pass, so a "%1" inside a text stays as it is.
    QString joined;
    for (qsizetype i = 0; i < texts.size(); ++i)
        joined = i == 0 ? texts.at(i) : format.arg(joined, texts.at(i));
    return joined;
}

QString rangeWords(SuiteLibs& libs, const FieldFilter& filter)
{
    if (filter.from && filter.to)
        return filterText(libs, "RangeBoth", "%1 至 %2").arg(dayText(*filter.from), dayText(*filter.to));
    if (filter.from)
        return filterText(libs, "RangeFrom", "%1 起").arg(dayText(*filter.from));
    // Only the end day can be left here. The caller must have checked isDateRange(), since with
    // both ends open this would read an empty optional.
    return filterText(libs, "RangeUntil", "至 %1").arg(dayText(*filter.to));
}

} // namespace

bool StockFilters::isEmpty() const
{
    // True for no conditions at all, and also when every condition present is itself empty.
    return std::all_of(conditions.cbegin(), conditions.cend(), [](const FieldFilter& f) { return f.isEmpty(); });
}

const FieldFilter* StockFilters::find(const QString& fieldName) const
{
    for (const FieldFilter& f : conditions)
        if (f.fieldName == fieldName)
            return &f;
    // A pointer returned above leads into the conditions list, so it must not be kept across a
    // call that changes the list.
    return nullptr;
}

void StockFilters::addValue(const QString& fieldName, const ValueInfo& value)
{
    auto it = std::find_if(conditions.begin(), conditions.end(),
                           [&](const FieldFilter& f) { return f.fieldName == fieldName; });
    if (it == conditions.end()) {
        conditions.append(FieldFilter{fieldName, {}, std::nullopt, std::nullopt});
        // Appending may move the list's storage, so the iterator is taken afresh.
        it = conditions.end() - 1;
    }
    // Id and Text must both agree: entries 3 "A" and 4 "A" are both kept.
    const auto same = [&](const ValueInfo& v) { return v.Id == value.Id && v.Text == value.Text; };
    if (std::none_of(it->values.cbegin(), it->values.cend(), same))
        it->values.append(value);
}

void StockFilters::setRange(const QString& fieldName, std::optional<QDate> from, std::optional<QDate> to)
{
    // Removing first leaves no second condition on the field. It also drops the field's value set,
    // and a new range goes to the end of the list.
    remove(fieldName);
    if (from || to)
        conditions.append(FieldFilter{fieldName, {}, from, to});
}

void StockFilters::remove(const QString& fieldName)
{
    conditions.removeIf([&](const FieldFilter& f) { return f.fieldName == fieldName; });
}

QList<qint32> filterFieldIndexes(const FieldCatalogue& catalogue)
{
    QList<qint32> indexes;
    for (qint32 i = 1; i <= catalogue.TableFieldCount(); ++i) {
        const TableFieldInfo& field = catalogue.field(i);
        // isGroupingField() refuses the DateTime kind, so date fields need a test of their own.
        if (isDateField(field) || (isGroupingField(field) && isCounted(field)))
            indexes << i;
    }
    return indexes;
}

QString filterWords(const StockFilters& filters, const FieldCatalogue& catalogue, SuiteLibs& libs)
{
    QStringList parts;
    for (const FieldFilter& filter : filters.conditions) {
        if (filter.isEmpty())
            continue;
        const TableFieldInfo* field = catalogue.fieldNamed(filter.fieldName);
        // A field the catalogue does not find is shown by its column name.
        const QString label = field ? field->ShowName : filter.fieldName;
        QString what;
        if (filter.isDateRange()) {
            what = rangeWords(libs, filter);
        } else {
            QStringList texts;
            for (const ValueInfo& value : filter.values)
                texts << value.Text;
            what = joinedBy(texts, filterText(libs, "ValueJoin", "%1、%2"));
        }
        parts << filterText(libs, "FieldValue", "%1：%2").arg(label, what);
    }
    return joinedBy(parts, filterText(libs, "FieldJoin", "%1；%2"));
}

} // namespace zks
