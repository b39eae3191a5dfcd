/*
 * Turns a field and its grain, a period or a band, into the entries of one level of a grouping
 * pair, and words the labels shown for them. A picker's text is resolved to a catalogue index and
 * a grain; loadGrainedLevel() checks that the two fit, has loadBuckets() work out the entries, and
 * writes them into the selection state once nothing can fail any more. The label functions word
 * fields and measures through the language messages.
 */
#include "engine/grainedloads.h"

#include "engine/filtercondition.h"
#include "engine/periods.h"
#include "lang/filtertexts.h"
#include "lang/langmessages.h"
#include "platform/suitelibs.h"
#include "platform/suitelog.h"
#include "selection/colourgrid.h"
#include "services/env.h"

namespace zks {
namespace {

QString text(SuiteLibs& libs, const char* key, const QString& fallback)
{
    return GetLangMsg2(libs, QStringLiteral("zks_11004.zks_frmstat11004.") + QLatin1String(key), fallback);
}

QString grainWord(SuiteLibs& libs, const FieldGrain& grain)
{
    switch (grain.grain) {
    case Grain::Year:
        return text(libs, "GrainYear", QStringLiteral("year"));
    case Grain::Quarter:
        return text(libs, "GrainQuarter", QStringLiteral("quarter"));
    case Grain::Month:
        return text(libs, "GrainMonth", QStringLiteral("month"));
    case Grain::Week:
        return text(libs, "GrainWeek", QStringLiteral("week"));
    case Grain::Day:
        return text(libs, "GrainDay", QStringLiteral("day"));
    // A translation must keep the %1, which is where the width goes.
    case Grain::Width:
        return text(libs, "GrainBand", QStringLiteral("bands of %1")).arg(grain.width->text());
    // Breaks have no word of their own and show the grain's text; grainedFieldLabel() returns
    // before it would ask for a plain value.
    case Grain::Breaks:
    case Grain::Value:
        break;
    }
    return grain.text();
}

} // namespace

PickedField pickedField(const FieldCatalogue& catalogue, const QString& pickerText)
{
    // The split is given the catalogue's lookup, so that it can ask whether a text is itself the
    // name of a field.
    const GrainedName named =
        splitGrainedName(pickerText, [&](const QString& text) { return catalogue.FindFieldByShowName(text) != 0; });
    return {catalogue.FindFieldByShowName(named.name), named.grain};
}

Result<void> loadGrainedLevel(SelectionState& state, PairLevel level, const FieldCatalogue& catalogue,
                              qint32 fieldIndex, const FieldGrain& grain, Env& env, const QString& filter,
                              const QString& source)
{
    // Indexes count from 1, so the 0 that pickedField() gives for an unknown name ends here,
    // before the catalogue is asked for the field.
    if (fieldIndex < 1 || fieldIndex > catalogue.TableFieldCount())
        return fail(QString::number(fieldIndex), QStringLiteral("names no field of sample_info"));
    const TableFieldInfo& field = catalogue.field(fieldIndex);
    if (!grainFits(field, grain))
        return fail(field.ShowName, grain.isPeriod() ? QStringLiteral("is no date field: it has no periods")
                                                     : QStringLiteral("is no numeric field: it has no bands"));
    SuiteLibs& libs = env.libs();
    // groupedCountSql() joins the measure and the filter in the same way, so the entries span the
    // samples that it counts.
    const QString scope = withFilter(measureCondition(state.CountMeasure), filter);
    const Result<BucketLoad> load =
        loadBuckets(env.Conn(), field, grain, scope, text(libs, "Unreadable", QStringLiteral("Unreadable")));
    if (!load)
        return load.failure();
    // The unreadable entry is appended last whenever this count is above 0, so last() exists here
    // and gives its text.
    if (load->unreadable > 0)
        libs.log().write(
            1, source,
            QStringLiteral("%1 (%2): %3 samples hold a value that is no %4; they are counted as %5")
                .arg(field.FieldName, field.ShowName)
                .arg(load->unreadable)
                .arg(grain.isPeriod() ? QStringLiteral("date") : QStringLiteral("number"), load->entries.last().Text));
    // Nothing fails from here on, so the level's index, grain and items change together.
    if (level == PairLevel::First) {
        state.FirstFieldIndex = fieldIndex;
        state.FirstGrain = grain;
        state.FirstItems.clear();
        for (const ValueInfo& value : load->entries) {
            GroupInfo group;
            group.Value = value;
            group.Selected = 1;
            state.FirstItems.append(group);
        }
        // Every entry was just marked as selected, so the selected groups are as many as the
        // items.
        state.SelectedGroupCount = state.FirstItemCount();
    } else {
        state.SecondFieldIndex = fieldIndex;
        state.SecondGrain = grain;
        state.SecondItems = load->entries;
        // There must be a colour for each entry, since at(i) reads the list at the entry's
        // position.
        const QList<qint32> colours = defaultColours(state.SecondItemCount());
        for (qsizetype i = 0; i < state.SecondItems.size(); ++i)
            state.SecondItems[i].Color = colours.at(i);
    }
    return {};
}

QString grainedFieldLabel(SuiteLibs& libs, const QString& showName, const FieldGrain& grain)
{
    if (grain.isValue())
        return showName;
    // In one pass, so that a name holding "%2" stays as it is.
    return text(libs, "GrainedField", QStringLiteral("%1 (%2)")).arg(showName, grainWord(libs, grain));
}

QString measureLabel(SuiteLibs& libs, Measure measure)
{
    return measure == Measure::Registered ? text(libs, "MeasureRegistered", QStringLiteral("Registered"))
                                          : text(libs, "MeasureStock", QStringLiteral("In stock"));
}

QString measureWords(SuiteLibs& libs, Measure measure, const QString& filterWords)
{
    if (measure == Measure::Stock)
        return filterWords;
    const QString label = measureLabel(libs, measure);
    // Both texts go in with one arg() call, so that a filter value holding "%2" stays as it is.
    return filterWords.isEmpty() ? label : filterText(libs, "FieldJoin", "%1；%2").arg(label, filterWords);
}

QString cumulativeLabel(SuiteLibs& libs)
{
    return text(libs, "Cumulative", QStringLiteral("Cumulative"));
}

} // namespace zks
