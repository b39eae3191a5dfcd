#pragma once

#include "catalogue/fieldgrain.h"
#include "catalogue/tablefieldinfo.h"
#include "platform/result.h"
#include "selection/valueinfo.h"

#include <QDate>
#include <QList>
#include <QString>

namespace zks {

class DbConnection;

// A date field by period and a number by band: the entries a grain gives a field, each with the condition that picks
// its samples (which an index of the column can seek) and the key that the grouped statement's one expression gives
// them, so that both counting methods count every sample in the same entry.

/// The first day of the period that the day falls in (the Monday of an ISO week).
QDate periodStart(const QDate& day, Grain grain);
/// The first day of the period after the one that starts on `start`.
QDate nextPeriodStart(const QDate& start, Grain grain);
/// The period's label: "2024", "2024-Q1", "2024-01", "2024-W05" (ISO 8601: 2024-12-30 is in 2025-W01),
/// "2024-01-15".
QString periodLabel(const QDate& start, Grain grain);

/// The most entries one grain lists for a field; a wider span asks for a coarser grain.
constexpr qsizetype MaxPeriods = 5000;
constexpr qsizetype MaxBands = 1000;

/// The key of the entry of samples whose stored value cannot be read as a date or a number.
inline QString unreadableKey()
{
    return QStringLiteral("~");
}

/// What a load of a field by its grain found.
struct BucketLoad
{
    /// Every period or band from the first to the last that holds a sample, in order (those between without any
    /// included), then "------" for the samples without a value and the unreadable entry, each only when it has
    /// samples.
    QList<ValueInfo> entries;
    qint64 unreadable = 0; ///< samples whose stored value is neither blank nor readable
};

/// The entries of the field by the grain among the samples that `scope` picks (a condition on sample_info: the
/// measure's and the filters'). `unreadableText` is the unreadable entry's label in the interface language. A failure
/// names the field: a grain that does not fit it, a statement that failed, or a span of more entries than allowed.
Result<BucketLoad> loadBuckets(DbConnection& connection, const TableFieldInfo& field, const FieldGrain& grain,
                               const QString& scope, const QString& unreadableText);

/// The expression the grouped statement groups by for a field by its grain: its value for a sample is the key of the
/// one entry of `entries` whose condition holds for it (NULL for "------"); for bands the entries' own conditions.
Result<QString> bucketKeyExpression(DbConnection& connection, const TableFieldInfo& field, const FieldGrain& grain,
                                    const QList<ValueInfo>& entries);

/// A key as the grouped statement gives it back: "" for NULL, the text of any other value.
QString bucketKeyOf(const QVariant& stored);

} // namespace zks
