/*
 * Turns the grain written after a field name, as in "name@month", into a FieldGrain and back, and
 * does the same for the name of a measure. splitGrainedName() cuts the text and leaves the suffix
 * to parseGrain(); grainedName() joins the parts again through text(). Parsing does not look at
 * the field's type, so whether a grain suits a field is a separate question for grainFits().
 */
#include "catalogue/fieldgrain.h"

#include "catalogue/fieldcatalogue.h"

#include <array>

namespace zks {
namespace {

struct PeriodName
{
    Grain grain;
    const char* name;
};

constexpr std::array<PeriodName, 5> PeriodNames = {{{Grain::Year, "year"},
                                                    {Grain::Quarter, "quarter"},
                                                    {Grain::Month, "month"},
                                                    {Grain::Week, "week"},
                                                    {Grain::Day, "day"}}};

/// At most this many breaks: more bands than a report can show would only make a statement too long to send.
constexpr qsizetype MaxBreaks = 200;

} // namespace

bool FieldGrain::isPeriod() const
{
    return grain == Grain::Year || grain == Grain::Quarter || grain == Grain::Month || grain == Grain::Week ||
           grain == Grain::Day;
}

// Period names come out in lower case however they were typed, and a plain value grain gives an
// empty text.
QString FieldGrain::text() const
{
    for (const PeriodName& p : PeriodNames)
        if (p.grain == grain)
            return QLatin1String(p.name);
    if (grain == Grain::Width && width)
        return QStringLiteral("band") + width->text();
    if (grain == Grain::Breaks) {
        QStringList parts;
        for (const SqlNumber& b : breaks)
            parts << b.text();
        return parts.join(QLatin1Char('/'));
    }
    return {};
}

Result<FieldGrain> parseGrain(const QString& text)
{
    const QString t = text.trimmed();
    for (const PeriodName& p : PeriodNames)
        if (t.compare(QLatin1String(p.name), Qt::CaseInsensitive) == 0)
            return FieldGrain{p.grain, std::nullopt, {}};
    if (t.startsWith(QLatin1String("band"), Qt::CaseInsensitive)) {
        // The four letters of "band" are cut off and the rest must be a number above zero:
        // "band0.5" gives the width 0.5, "band0" is refused.
        const std::optional<SqlNumber> width = SqlNumber::parse(QStringView(t).mid(4));
        if (!width || width->value() <= 0)
            return fail(text, QStringLiteral("a band's width is a positive number (band10, band0.5)"));
        return FieldGrain{Grain::Width, width, {}};
    }
    // Whatever is neither period nor band is read as breaks, so "50" is a single break and an
    // unknown word fails at its first part.
    FieldGrain breaks{Grain::Breaks, std::nullopt, {}};
    const QStringList parts = t.split(QLatin1Char('/'));
    if (parts.size() > MaxBreaks)
        return fail(text, QStringLiteral("more than %1 breaks").arg(MaxBreaks));
    for (const QString& part : parts) {
        const std::optional<SqlNumber> b = SqlNumber::parse(part.trimmed());
        if (!b)
            return fail(text, QStringLiteral("is no grain: year, quarter, month, week, day, bandN or breaks B1/B2/…"));
        // Equal neighbours are refused too: "10/20/50" passes, "10/10" does not.
        if (!breaks.breaks.isEmpty() && breaks.breaks.last().value() >= b->value())
            return fail(text, QStringLiteral("the breaks must rise from left to right"));
        breaks.breaks << *b;
    }
    return breaks;
}

bool grainFits(const TableFieldInfo& field, const FieldGrain& grain)
{
    if (grain.isValue())
        return true;
    if (grain.isPeriod())
        return isDateField(field);
    // Bands and breaks need real quantities. A Coded field is left out although it holds numbers,
    // because those are keys of its link table.
    const FieldKind kind = fieldKindOf(field);
    return kind == FieldKind::Numeric || kind == FieldKind::Fraction;
}

GrainedName splitGrainedName(const QString& text, const std::function<bool(const QString&)>& names)
{
    const qsizetype at = text.lastIndexOf(QLatin1Char('@'));
    // The whole text is tried as a name first, so a field with an @ in its own name stays in one
    // piece.
    if (at < 0 || (names && names(text)))
        return {text, {}};
    // A suffix that is no grain is taken as part of the name, so no error is reported here.
    const Result<FieldGrain> grain = parseGrain(text.mid(at + 1));
    if (!grain)
        return {text, {}};
    return {text.left(at), *grain};
}

QString grainedName(const QString& name, const FieldGrain& grain)
{
    return grain.isValue() ? name : name + QLatin1Char('@') + grain.text();
}

QString measureName(Measure measure)
{
    return measure == Measure::Registered ? QStringLiteral("registered") : QStringLiteral("stock");
}

std::optional<Measure> measureNamed(const QString& name)
{
    const QString n = name.trimmed().toLower();
    if (n == QLatin1String("stock"))
        return Measure::Stock;
    if (n == QLatin1String("registered"))
        return Measure::Registered;
    return std::nullopt;
}

// Both measures leave out deleted samples; Stock also asks for state 2 or 11.
QString measureCondition(Measure measure)
{
    if (measure == Measure::Registered)
        return QStringLiteral("num_deleted <> 1");
    return inStockCondition();
}

} // namespace zks
