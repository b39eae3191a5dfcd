#pragma once

#include "platform/result.h"
#include "platform/sqlliteral.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace zks {

struct TableFieldInfo;

/// How a field's values are grouped: each stored value for itself, a date by the period it falls in, or a number by
/// the band it lies in.
enum class Grain { Value, Year, Quarter, Month, Week, Day, Width, Breaks };

/// A grain with what a band needs: its width, or its breaks.
struct FieldGrain
{
    Grain grain = Grain::Value;
    std::optional<SqlNumber> width; ///< Width: every band this wide, starting at multiples of it
    QList<SqlNumber> breaks;        ///< Breaks: ascending, each the first number of the band above it

    bool isValue() const { return grain == Grain::Value; }
    bool isPeriod() const;
    bool isBand() const { return grain == Grain::Width || grain == Grain::Breaks; }
    /// The grain as written after "@": "month", "week", "band10", "18/40/65"; "" for Value.
    QString text() const;
    bool operator==(const FieldGrain& other) const = default;
};

/// The grain written after "@": year, quarter, month, week, day; bandN (N a positive number); or breaks B1/B2/…
/// (ascending numbers, at least one). A failure says what the text is not.
Result<FieldGrain> parseGrain(const QString& text);

/// True when the field can be grouped by the grain: a period by a date field, a band by a numeric field.
bool grainFits(const TableFieldInfo& field, const FieldGrain& grain);

/// A field as a pair names it: the field's own name and the grain after its last "@".
struct GrainedName
{
    QString name;
    FieldGrain grain;
};

/// Splits "NAME@GRAIN" at its last "@" when what follows reads as a grain (a name may hold "@" itself, so that
/// the split is only made where `names` says the whole text names no field); the whole text with Value otherwise.
/// A text whose part after "@" reads as no grain stays whole, so that the run's failure names it.
GrainedName splitGrainedName(const QString& text, const std::function<bool(const QString&)>& names);

/// The name with its grain after "@"; the name alone for Value.
QString grainedName(const QString& name, const FieldGrain& grain);

/// What a run counts: the stock (the default) or every registered sample, whatever its state.
enum class Measure { Stock, Registered };

/// "stock" or "registered".
QString measureName(Measure measure);
/// The measure a name gives; nullopt for any other text.
std::optional<Measure> measureNamed(const QString& name);

/// The condition of the samples a measure counts: inStockCondition() for the stock, the deleted flag not 1 (and
/// as for the stock not NULL) for the registered samples.
QString measureCondition(Measure measure);

} // namespace zks
