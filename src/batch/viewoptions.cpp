/*
 * Translates what a user types or a saved view holds into a StatisticRequest. Names are resolved
 * through the catalogue, filter options become FieldFilter values checked against the field's kind
 * and contents, and saved views are listed and found by name. applyView() replaces the request's
 * filters while addFilterOptions() adds to them, so a caller that uses both must apply the view
 * first. Failures name the text that was refused.
 */
#include "viewoptions.h"

#include "batch/valuelist.h"
#include "catalogue/fieldcatalogue.h"
#include "catalogue/fieldgrain.h"
#include "engine/statisticsrun.h"
#include "selection/stockfilter.h"
#include "selection/valueloading.h"
#include "services/apifunction.h"
#include "services/env.h"

namespace zks::batch {
namespace {

/// "FIELD=REST" split at the first "=", the field looked up.
Result<std::pair<qint32, QString>> fieldAndRest(const FieldCatalogue& catalogue, const QString& option)
{
    const qsizetype eq = option.indexOf(QLatin1Char('='));
    // Refuses both a missing "=" and an empty name before it. Only the first "=" splits, so A=b=c
    // gives the field A and the rest b=c.
    if (eq <= 0)
        return fail(option, QStringLiteral("wants FIELD=..."));
    const QString name = option.left(eq).trimmed();
    const qint32 index = fieldIndexNamed(catalogue, name);
    if (index == 0)
        return fail(name, QStringLiteral("is no field of sample_info"));
    return std::pair{index, option.mid(eq + 1)};
}

/// One end of a range: a day as yyyy-MM-dd, nullopt for an open end.
Result<std::optional<QDate>> dayOf(const QString& text)
{
    const QString day = text.trimmed();
    // An empty end is a success holding nullopt, which keeps it apart from a day that cannot be
    // read.
    if (day.isEmpty())
        return std::optional<QDate>();
    // Also refuses days the calendar lacks, such as 2023-02-30.
    const QDate date = QDate::fromString(day, QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid())
        return fail(day, QStringLiteral("wants days as yyyy-MM-dd"));
    return std::optional<QDate>(date);
}

} // namespace

// Tries the column name, then the exact display name, then the catalogue's own search, so an
// earlier kind of match wins when a name fits several. Field indexes start at 1, which leaves 0 to
// mean not found.
qint32 fieldIndexNamed(const FieldCatalogue& catalogue, const QString& name)
{
    if (const qint32 index = catalogue.indexOfField(name))
        return index;
    for (qint32 i = 1; i <= catalogue.TableFieldCount(); ++i)
        if (catalogue.field(i).ShowName == name)
            return i;
    return catalogue.FindFieldByShowName(name);
}

NamedField fieldNamedWithGrain(const FieldCatalogue& catalogue, const QString& name)
{
    // The splitter is given the field lookup so that it can tell a real field name from a name
    // with a grain behind it.
    const GrainedName named =
        splitGrainedName(name, [&](const QString& text) { return fieldIndexNamed(catalogue, text) != 0; });
    return {fieldIndexNamed(catalogue, named.name), named.grain};
}

QString pickerTextNamed(const FieldCatalogue& catalogue, const QString& name)
{
    const NamedField named = fieldNamedWithGrain(catalogue, name);
    // An unknown name is returned as it came, leaving its refusal to whoever uses the picker text.
    return named.index == 0
               ? name
               : grainedName(GetSQLStrJR(catalogue.env().libs(), catalogue.field(named.index).ShowName), named.grain);
}

// The way back from pickerTextNamed(), except that the grain is dropped. The text may carry
// doubled apostrophes, so the lookup goes through FindFieldByShowName() and not through
// fieldIndexNamed(). A text that matches no field is returned unchanged.
QString showNameOfPickerText(const FieldCatalogue& catalogue, const QString& pickerText)
{
    const qint32 index = catalogue.FindFieldByShowName(splitGrainedName(pickerText, [&](const QString& text) {
                                                           return catalogue.FindFieldByShowName(text) != 0;
                                                       }).name);
    return index == 0 ? pickerText : catalogue.field(index).ShowName;
}

Result<FieldFilter> valueFilterOf(const FieldCatalogue& catalogue, const QString& option, const QString& logSource)
{
    const Result<std::pair<qint32, QString>> parts = fieldAndRest(catalogue, option);
    if (!parts)
        return parts.failure();
    const TableFieldInfo& field = catalogue.field(parts->first);
    if (isDateField(field))
        return fail(field.ShowName, QStringLiteral("is a date field: give it a range with --date"));
    ValueLoadRules rules = firstItemsRules();
    rules.source = logSource;
    // The field's values are read from the database because a filter needs whole ValueInfo
    // entries, of which the option gives only the text.
    const FieldValues read = readFieldValues(catalogue, GetSQLStrJR(catalogue.env().libs(), field.ShowName), rules);
    if (read.outcome != FieldValues::Loaded)
        return fail(field.ShowName, QStringLiteral("lists no values (see the log)"));
    const Result<QStringList> texts = parseValueList(parts->second);
    if (!texts)
        return texts.failure();
    FieldFilter filter{field.FieldName, {}, std::nullopt, std::nullopt};
    for (const QString& text : *texts) {
        // The text must match exactly, case and spaces included. One unknown text fails the whole
        // option, so no partial filter is returned.
        const auto it =
            std::find_if(read.values.cbegin(), read.values.cend(), [&](const ValueInfo& v) { return v.Text == text; });
        if (it == read.values.cend())
            return fail(text, QStringLiteral("is not a value of ") + field.ShowName);
        filter.values << *it;
    }
    return filter;
}

Result<FieldFilter> dateFilterOf(const FieldCatalogue& catalogue, const QString& option)
{
    const Result<std::pair<qint32, QString>> parts = fieldAndRest(catalogue, option);
    if (!parts)
        return parts.failure();
    const TableFieldInfo& field = catalogue.field(parts->first);
    if (!isDateField(field))
        return fail(field.ShowName, QStringLiteral("holds no dates"));
    // In 2024-01-01..2024-03-31 the dots are found at 10, so the first day is the 10 characters
    // before them and the second starts at 12. Either side may be empty for an open end.
    const qsizetype dots = parts->second.indexOf(QStringLiteral(".."));
    if (dots < 0)
        return fail(parts->second, QStringLiteral("wants FROM..TO"));
    const Result<std::optional<QDate>> from = dayOf(parts->second.left(dots));
    const Result<std::optional<QDate>> to = dayOf(parts->second.mid(dots + 2));
    if (!from || !to)
        return fail(parts->second, QStringLiteral("wants days as yyyy-MM-dd"));
    FieldFilter filter{field.FieldName, {}, *from, *to};
    // A filter without any bound would restrict nothing, so ".." alone is refused.
    if (!filter.isDateRange())
        return fail(parts->second, QStringLiteral("leaves both ends open"));
    // Equal ends pass and give a range of one day.
    if (filter.from && filter.to && *filter.from > *filter.to)
        return fail(parts->second, QStringLiteral("ends before it starts"));
    return filter;
}

// On success the list holds exactly two picker texts, the first field's and then the second's;
// applyView() takes them by position.
Result<QStringList> pairOf(const FieldCatalogue& catalogue, const SavedView& view)
{
    QStringList names;
    for (const auto& [field, grain] :
         {std::pair{view.firstField, view.firstGrain}, {view.secondField, view.secondGrain}}) {
        const qint32 index = fieldIndexNamed(catalogue, field);
        if (index == 0)
            return fail(field, QStringLiteral("is no field of this database's sample_info"));
        names << grainedName(GetSQLStrJR(catalogue.env().libs(), catalogue.field(index).ShowName), grain);
    }
    return names;
}

// Keeps a view's name on one line of a listing. Only a control character brings on the quotes and
// escapes; a name with just a quote or a backslash is returned as it is. Once escaping is needed,
// quotes and backslashes are escaped too, so that they differ from the escapes added here.
QString listedViewName(const QString& name)
{
    const bool plain =
        std::none_of(name.cbegin(), name.cend(), [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; });
    if (plain)
        return name;
    QString out = QStringLiteral("\"");
    for (const QChar c : name) {
        switch (c.unicode()) {
        case u'\n':
            out += QStringLiteral("\\n");
            break;
        case u'\r':
            out += QStringLiteral("\\r");
            break;
        case u'\t':
            out += QStringLiteral("\\t");
            break;
        case u'\\':
        case u'"':
            out += QLatin1Char('\\') + c;
            break;
        default:
            // Always two hex digits: a bell character becomes \x07.
            if (c.unicode() < 0x20 || c.unicode() == 0x7f)
                out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    return out + QLatin1Char('"');
}

std::optional<QString> viewNamed(const QStringList& names, const QString& given)
{
    // Exact names go first, so a view whose real name looks like another's escaped form can still
    // be reached. The second pass accepts a name copied from the listing.
    if (names.contains(given))
        return given;
    for (const QString& name : names)
        if (listedViewName(name) == given)
            return name;
    return std::nullopt;
}

Result<void> applyView(const FieldCatalogue& catalogue, const SavedView& view, StatisticRequest& request)
{
    // Resolved before anything is assigned, so a view with a field this database lacks leaves the
    // request untouched. This holds even if the request names its own fields.
    const Result<QStringList> names = pairOf(catalogue, view);
    if (!names)
        return names.failure();
    // The view's pair is used as a whole or not at all: one field given in the request keeps both
    // of the view's out.
    if (request.first.isEmpty() && request.second.isEmpty()) {
        request.first = names->at(0);
        request.second = names->at(1);
    }
    if (request.values.isEmpty() && !view.allChosen)
        request.values = view.chosen;
    // From here on the view overwrites whatever the request held, unlike the fields and values
    // above, which give way to the request.
    request.filters = view.filters;
    request.measure = view.measure;
    request.order = view.order;
    request.hideZero = view.hideZero;
    request.kind = view.chartKind;
    request.shares = view.shares;
    return {};
}

Result<void> addFilterOptions(const FieldCatalogue& catalogue, const QStringList& valueOptions,
                              const QStringList& dateOptions, StatisticRequest& request, const QString& logSource)
{
    // One condition per field: a later option replaces an earlier one, or the view's, for the same
    // field and goes to the end of the list.
    const auto put = [&](const FieldFilter& filter) {
        request.filters.remove(filter.fieldName);
        request.filters.conditions << filter;
    };
    // Each filter is put in as soon as it is read, so when a later option fails, the earlier ones
    // are already in the request.
    for (const QString& option : valueOptions) {
        const Result<FieldFilter> f = valueFilterOf(catalogue, option, logSource);
        if (!f)
            return fail(QStringLiteral("--filter"), f.failure().text());
        put(*f);
    }
    for (const QString& option : dateOptions) {
        const Result<FieldFilter> f = dateFilterOf(catalogue, option);
        if (!f)
            return fail(QStringLiteral("--date"), f.failure().text());
        put(*f);
    }
    return {};
}

} // namespace zks::batch
