/*
 * Groups the samples of a field by periods of a date or bands of a number. loadBuckets() reads the
 * span of the values and the counts in one statement, then builds the entries in code, each with
 * an SQL condition and a key. bucketKeyExpression() gives the SQL that works out the same key for
 * a row, and bucketKeyOf() reads it back from the result. The keys of both sides must agree
 * character for character, or samples would miss their entries; blank values have the empty key
 * and come back as NULL.
 */
#include "engine/periods.h"

#include "catalogue/fieldcatalogue.h"
#include "engine/storeddates.h"
#include "platform/adotype.h"
#include "platform/database.h"
#include "platform/sqlliteral.h"
#include "selection/selectionstate.h"

#include <cmath>

namespace zks {
namespace {

/// The rows of one statement, or its failure.
Result<QList<QVariantList>> rowsOf(DbConnection& connection, const QString& sql)
{
    StatementOutcome outcome;
    // The list holds one statement, so the callback leaves that statement's outcome in the local.
    connection.runEach({sql}, [&](qsizetype, StatementOutcome& o) { outcome = o; });
    if (outcome.failed())
        return fail(sql, outcome.errorDescription);
    return outcome.rows;
}

// The day of a value as the driver hands it over: a date, a date with time, or text. Of a text
// only the first ten characters count, so "2024-03-05 08:30:00" gives 2024-03-05; NULL and a text
// of another form give an invalid date, which callers must test for.
QDate dayOf(const QVariant& stored)
{
    if (stored.isNull())
        return {};
    if (stored.typeId() == QMetaType::QDate)
        return stored.toDate();
    if (stored.typeId() == QMetaType::QDateTime)
        return stored.toDateTime().date();
    return QDate::fromString(stored.toString().left(10), QStringLiteral("yyyy-MM-dd"));
}

// A sum() over no rows is NULL, not 0, so NULL is read as a count of 0.
qint64 countOf(const QVariant& stored)
{
    return stored.isNull() ? 0 : stored.toLongLong();
}

ValueInfo bucketEntry(qint32 id, const QString& text, const QString& condition, const QString& key)
{
    ValueInfo entry;
    entry.Id = id;
    entry.Text = text;
    entry.Bucket = BucketEntry{condition, key};
    return entry;
}

/// "------" and the unreadable entry after the periods or bands, each only with samples.
void addSpecialEntries(BucketLoad& load, qint64 blank, const QString& blankCondition,
                       const QString& unreadableCondition, const QString& unreadableText)
{
    // The ids go on from the periods or bands: after 12 months the blank entry is 13 and the
    // unreadable one 14. The unreadable entry must stay last, since loadGrainedLevel() takes its
    // text from there. The blank entry's key is empty because its samples come back as NULL.
    qint32 id = static_cast<qint32>(load.entries.size());
    if (blank > 0)
        load.entries << bucketEntry(++id, blankValueText(), blankCondition, QString());
    if (load.unreadable > 0)
        load.entries << bucketEntry(++id, unreadableText, unreadableCondition, unreadableKey());
}

// ---- periods ----

/// The label of a period as SQLite works it out of a day 'yyyy-MM-dd' (the week's year and number from its
/// Thursday, as ISO 8601 counts them); NULL for NULL.
QString sqliteLabel(const QString& d, Grain grain)
{
    switch (grain) {
    case Grain::Year:
        return QStringLiteral("substr(%1, 1, 4)").arg(d);
    case Grain::Quarter:
        // The division is of integers: month 05 gives (5 + 2) / 3 = 2, so '2024-05-17' becomes
        // '2024-Q2'.
        return QStringLiteral("(substr(%1, 1, 4) || '-Q' || ((cast(substr(%1, 6, 2) as integer) + 2) / 3))").arg(d);
    case Grain::Month:
        return QStringLiteral("substr(%1, 1, 7)").arg(d);
    case Grain::Week: {
        // Three days back and then on to the next Thursday, or staying on one, lands on the
        // Thursday of the same Monday-to-Sunday week. Monday 2024-12-30 goes to Friday the 27th
        // and on to 2025-01-02, day 2 of its year: (2 + 6) / 7 = 1 gives '2025-W01'.
        const QString thursday = QStringLiteral("date(%1, '-3 days', 'weekday 4')").arg(d);
        return QStringLiteral("(substr(%1, 1, 4) || '-W' || substr('0' || ((cast(strftime('%j', %1) as integer) + 6) "
                              "/ 7), -2))")
            .arg(thursday);
    }
    default:
        return d;
    }
}

/// The same as a server with typed dates writes it.
QString typedLabel(const QString& d, Grain grain)
{
    // The quoted letters in the patterns are literal text; without the quotes to_char() would read
    // the Q as the quarter.
    switch (grain) {
    case Grain::Year:
        return QStringLiteral("to_char(%1, 'YYYY')").arg(d);
    case Grain::Quarter:
        return QStringLiteral("to_char(%1, 'YYYY-\"Q\"Q')").arg(d);
    case Grain::Month:
        return QStringLiteral("to_char(%1, 'YYYY-MM')").arg(d);
    case Grain::Week:
        // IYYY is the year that the ISO week belongs to and must go with IW: with YYYY, 2024-12-30
        // would come out in week 01 of 2024 instead of 2025.
        return QStringLiteral("to_char(%1, 'IYYY-\"W\"IW')").arg(d);
    default:
        return QStringLiteral("to_char(%1, 'YYYY-MM-DD')").arg(d);
    }
}

Result<BucketLoad> loadPeriods(DbConnection& connection, const TableFieldInfo& field, Grain grain, const QString& scope,
                               const QString& unreadableText)
{
    // How the column stores its dates decides the day expression and the conditions of all the
    // entries below.
    const Result<DateColumn> date = readDateColumn(connection, field.FieldName);
    if (!date)
        return date.failure();
    const QString day = dayExpression(*date);
    const QString unreadable = unreadableCondition(*date);
    // The filter in the scope goes in by the same arg() call as the rest, so a "%1" inside it is
    // not taken for a placeholder.
    const Result<QList<QVariantList>> rows =
        rowsOf(connection,
               QStringLiteral("select min(%1), max(%1), count(*), count(%1), %2 from sample_info where %3")
                   .arg(day,
                        unreadable.isEmpty() ? QStringLiteral("0")
                                             : QStringLiteral("sum(case when %1 then 1 else 0 end)").arg(unreadable),
                        scope));
    if (!rows)
        return rows.failure();
    if (rows->isEmpty() || rows->first().size() < 5)
        return fail(field.FieldName, QStringLiteral("the span of its dates was not read"));
    const QVariantList& r = rows->first();
    BucketLoad load;
    load.unreadable = countOf(r.at(4));
    // The day expression has to be NULL for blank and unreadable values alike, so both are missing
    // from count(%1). With 100 samples, 90 days and 4 unreadable values, 6 are blank.
    const qint64 blank = countOf(r.at(2)) - countOf(r.at(3)) - load.unreadable;
    const QDate first = dayOf(r.at(0));
    const QDate last = dayOf(r.at(1));
    // Without a readable day both ends are NULL and no period is made; the special entries may
    // still follow.
    if (first.isValid() && last.isValid()) {
        // Both ends are moved to the start of their period, so that the loop compares starts with
        // starts. Days from 2024-01-15 to 2024-03-02 by month give the starts 01-01, 02-01 and
        // 03-01. Periods without samples in between get an entry too.
        const QDate end = periodStart(last, grain);
        qint32 id = 0;
        for (QDate start = periodStart(first, grain); start <= end; start = nextPeriodStart(start, grain)) {
            // Tested before the entry is added, so exactly MaxPeriods entries are still accepted.
            if (load.entries.size() == MaxPeriods)
                return fail(field.FieldName,
                            QStringLiteral("its dates from %1 to %2 span more than %3 periods: choose a longer period")
                                .arg(first.toString(Qt::ISODate), last.toString(Qt::ISODate))
                                .arg(MaxPeriods));
            // The label is also the key, so it must be the text that periodKeyExpression() yields
            // for each day of the period. The range ends on the day before the next start:
            // February 2024 runs from 02-01 to 02-29.
            const QString label = periodLabel(start, grain);
            load.entries << bucketEntry(
                ++id, label, dayRangeCondition(*date, start, nextPeriodStart(start, grain).addDays(-1)), label);
        }
    } else if (!r.at(0).isNull()) {
        // A first day that is there but does not read as a date is a failure; taken as no date,
        // its samples would be left without a period.
        return fail(field.FieldName, QStringLiteral("its first day was read as %1").arg(r.at(0).toString()));
    }
    addSpecialEntries(load, blank, blankDateCondition(*date), unreadable, unreadableText);
    return load;
}

// The SQL that gives a row the key of its period's entry. A blank date gives NULL, which
// bucketKeyOf() turns into the blank entry's empty key.
Result<QString> periodKeyExpression(DbConnection& connection, const TableFieldInfo& field, Grain grain)
{
    const Result<DateColumn> date = readDateColumn(connection, field.FieldName);
    if (!date)
        return date.failure();
    const QString day = dayExpression(*date);
    if (date->storage != DateStorage::Text)
        return typedLabel(day, grain);
    // The unreadable test comes first: the label of such a value would be NULL and put the sample
    // among the blank ones.
    return QStringLiteral("(case when %1 then %2 else %3 end)")
        .arg(unreadableCondition(*date), sqlTextLiteral(unreadableKey(), BackslashInLiteral::Literal),
             sqliteLabel(day, grain));
}

// ---- bands ----

/// True where a numeric column may hold what is no number (SQLite, directly or behind ODBC).
bool holdsAnyValue(DbConnection& connection)
{
    if (connection.driver() == DbDriver::Sqlite)
        return true;
    if (connection.driver() == DbDriver::PostgreSql)
        return false;
    // Only SQLite knows this function; elsewhere the statement fails, and the failure is the
    // answer no.
    return bool(rowsOf(connection, QStringLiteral("select sqlite_version()")));
}

QString isNumberCondition(const QString& column)
{
    // The type of NULL is 'null', so this is false for a blank value as well as for a text.
    return QStringLiteral("typeof(%1) in ('integer', 'real')").arg(column);
}

/// k times the width, worked out in the width's decimal digits so that a bound is the decimal it is written as.
std::optional<SqlNumber> multipleOf(qint64 k, const SqlNumber& width)
{
    if (width.isWhole()) {
        qint64 product = 0;
        // A product beyond 64 bits gives no bound, which bandsOf() reports as numbers too far
        // apart.
        if (qMulOverflow(k, width.wholeValue(), &product))
            return std::nullopt;
        return SqlNumber::whole(product);
    }
    const QString text = width.text();
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    const qsizetype scale = point < 0 ? 0 : text.size() - point - 1;
    bool ok = false;
    // The width's digits are multiplied as a whole number and the point is put back afterwards.
    // For a width of 0.25 and k = -3, 25 times -3 is -75, padded to "075" and written as "-0.75".
    const qint64 digits = QString(text).remove(QLatin1Char('.')).toLongLong(&ok);
    qint64 product = 0;
    if (!ok || qMulOverflow(k, digits, &product))
        return std::nullopt;
    // One digit more than the scale is kept, so that there is a digit before the point.
    QString written = QString::number(qAbs(product)).rightJustified(scale + 1, QLatin1Char('0'));
    if (scale > 0)
        written.insert(written.size() - scale, QLatin1Char('.'));
    return SqlNumber::parse((product < 0 ? QStringLiteral("-") : QString()) + written);
}

/// A band: from `low` (included) to `high` (left out); either open.
struct Band
{
    // A missing bound leaves that side open, which only the outermost bands of a list of breaks
    // have; bands of a width have both.
    std::optional<SqlNumber> low;
    std::optional<SqlNumber> high;
};

QString numberText(const SqlNumber& n)
{
    return n.text();
}

/// "<18", "18–39", "≥65"; "0.5–<1" where a bound is no whole number.
QString bandLabel(const Band& band)
{
    // At least one bound must be there, since a missing low one is taken to mean that the high one
    // exists.
    if (!band.low)
        return QStringLiteral("<") + numberText(*band.high);
    if (!band.high)
        return QStringLiteral("≥") + numberText(*band.low);
    // The high bound is left out of the band, so the label names the whole number before it: 18
    // and 40 give "18–39".
    if (band.low->isWhole() && band.high->isWhole())
        return numberText(*band.low) + QStringLiteral("–") + QString::number(band.high->wholeValue() - 1);
    return numberText(*band.low) + QStringLiteral("–<") + numberText(*band.high);
}

/// A bound as the column compares it: in single precision for such a column, else its exact decimal.
QString boundLiteral(const TableFieldInfo& field, const SqlNumber& n)
{
    return field.TypeCode == AdoType::Single ? sqlNumberLiteral(n) : n.text();
}

// The low bound is included and the high one is not, so neighbouring bands share no value: with a
// break at 18, 18 itself falls in the upper band. NULL passes no comparison and so falls in no
// band.
QString bandCondition(const TableFieldInfo& field, const Band& band, bool anyValue)
{
    const QString& f = field.FieldName;
    QStringList parts;
    if (band.low)
        parts << f + QStringLiteral(" >= ") + boundLiteral(field, *band.low);
    if (band.high)
        parts << f + QStringLiteral(" < ") + boundLiteral(field, *band.high);
    // A text sorts after every number where the column can hold one.
    if (!band.high && anyValue)
        parts << isNumberCondition(f);
    return QLatin1Char('(') + parts.join(QStringLiteral(" and ")) + QLatin1Char(')');
}

/// The bands of the grain from the one `min` lies in to the one `max` lies in.
Result<QList<Band>> bandsOf(const TableFieldInfo& field, const FieldGrain& grain, double min, double max)
{
    QList<Band> bands;
    if (grain.grain == Grain::Breaks) {
        // The number of breaks at or below v, which is also the band's position. For 18/40/65, 17
        // gives 0, 18 gives 1 and 70 gives 3. The breaks must be in ascending order, since the
        // count stops at the first larger one.
        const auto indexOf = [&](double v) {
            qsizetype i = 0;
            while (i < grain.breaks.size() && grain.breaks.at(i).value() <= v)
                ++i;
            return i;
        };
        // Band i runs from break i - 1 to break i, open where there is no such break. Numbers from
        // 20 to 50 with 18/40/65 give positions 1 and 2: 18–39 and 40–64.
        for (qsizetype i = indexOf(min); i <= indexOf(max); ++i)
            bands << Band{i > 0 ? std::optional(grain.breaks.at(i - 1)) : std::nullopt,
                          i < grain.breaks.size() ? std::optional(grain.breaks.at(i)) : std::nullopt};
        return bands;
    }
    const SqlNumber& width = *grain.width;
    const auto bandOf = [&](double v) -> std::optional<qint64> {
        const double guess = std::floor(v / width.value());
        // Written as a negated "less than" so that a result that is no number is refused too.
        // Below the limit a double still holds every whole number exactly, and the cast to 64 bits
        // cannot overflow.
        if (!(std::abs(guess) < 9e15))
            return std::nullopt;
        qint64 k = static_cast<qint64>(guess);
        // The division may round across a bound: the bounds as written decide.
        for (int step = 0; step < 3; ++step) {
            // For a width of 0.1 and v = 0.3 the division gives slightly less than 3 and the guess
            // is 2. Band 2 ends at 0.3, which is not above v, so k moves on to 3, whose bounds 0.3
            // and 0.4 hold v.
            const std::optional<SqlNumber> low = multipleOf(k, width);
            const std::optional<SqlNumber> high = multipleOf(k + 1, width);
            if (!low || !high)
                return std::nullopt;
            if (low->value() > v)
                --k;
            else if (high->value() <= v)
                ++k;
            else
                return k;
        }
        return k;
    };
    const std::optional<qint64> first = bandOf(min);
    const std::optional<qint64> last = bandOf(max);
    if (!first || !last)
        return fail(field.FieldName, QStringLiteral("its numbers lie too far apart for bands of %1").arg(width.text()));
    // There is one band more than the difference, so exactly MaxBands bands are still accepted.
    if (*last - *first >= MaxBands)
        return fail(field.FieldName, QStringLiteral("its numbers from %1 to %2 span more than %3 bands of %4: choose "
                                                    "wider bands")
                                         .arg(min)
                                         .arg(max)
                                         .arg(MaxBands)
                                         .arg(width.text()));
    for (qint64 k = *first; k <= *last; ++k)
        bands << Band{multipleOf(k, width), multipleOf(k + 1, width)};
    return bands;
}

// Does for numbers what loadPeriods() does for dates: one statement for the span and the counts,
// then the bands, then the special entries.
Result<BucketLoad> loadBands(DbConnection& connection, const TableFieldInfo& field, const FieldGrain& grain,
                             const QString& scope, const QString& unreadableText)
{
    const QString& f = field.FieldName;
    const bool anyValue = holdsAnyValue(connection);
    const QString number = anyValue ? isNumberCondition(f) : f + QStringLiteral(" is not null");
    // NULL must be ruled out on its own, since the number test is false for it too and blank
    // samples would count as unreadable.
    const QString unreadable = QStringLiteral("(%1 is not null and not %2)").arg(f, number);
    // The case has no else, so anything but a number becomes NULL, which min() and max() pass
    // over; otherwise a text could come out as the largest value.
    const Result<QList<QVariantList>> rows = rowsOf(
        connection,
        QStringLiteral("select min(case when %1 then %2 end), max(case when %1 then %2 end), count(*), "
                       "count(%2), %3 from sample_info where %4")
            .arg(number, f,
                 anyValue ? QStringLiteral("sum(case when %1 then 1 else 0 end)").arg(unreadable) : QStringLiteral("0"),
                 scope));
    if (!rows)
        return rows.failure();
    if (rows->isEmpty() || rows->first().size() < 5)
        return fail(f, QStringLiteral("the span of its numbers was not read"));
    const QVariantList& r = rows->first();
    BucketLoad load;
    load.unreadable = countOf(r.at(4));
    // count() is over the column itself here, so unreadable values are in it and are not
    // subtracted again as in loadPeriods(). With 100 samples and 97 stored values, 2 of them
    // texts, 3 are blank.
    const qint64 blank = countOf(r.at(2)) - countOf(r.at(3));
    if (!r.at(0).isNull() && !r.at(1).isNull()) {
        bool okMin = false;
        bool okMax = false;
        const double min = r.at(0).toDouble(&okMin);
        const double max = r.at(1).toDouble(&okMax);
        if (!okMin || !okMax)
            return fail(f, QStringLiteral("its smallest and largest numbers were not read"));
        const Result<QList<Band>> bands = bandsOf(field, grain, min, max);
        if (!bands)
            return bands.failure();
        qint32 id = 0;
        for (const Band& band : *bands) {
            ++id;
            // The key is the band's position as text, "1" for the first; bucketKeyExpression()
            // writes that key into its case.
            load.entries << bucketEntry(id, bandLabel(band), bandCondition(field, band, anyValue), QString::number(id));
        }
    }
    addSpecialEntries(load, blank, QStringLiteral("(%1 is null)").arg(f), unreadable, unreadableText);
    return load;
}

} // namespace

QDate periodStart(const QDate& day, Grain grain)
{
    switch (grain) {
    case Grain::Year:
        return QDate(day.year(), 1, 1);
    case Grain::Quarter:
        // Integer division finds the quarter's first month: August gives (8 - 1) / 3 * 3 + 1 = 7.
        return QDate(day.year(), (day.month() - 1) / 3 * 3 + 1, 1);
    case Grain::Month:
        return QDate(day.year(), day.month(), 1);
    case Grain::Week:
        // Monday is day 1 and Sunday day 7, so a Wednesday goes back two days. The start may lie
        // in the month or year before.
        return day.addDays(1 - day.dayOfWeek());
    default:
        return day;
    }
}

// Expects the start of a period, as periodStart() gives it: from the 31st, adding a month would be
// cut to a shorter month's last day.
QDate nextPeriodStart(const QDate& start, Grain grain)
{
    switch (grain) {
    case Grain::Year:
        return start.addYears(1);
    case Grain::Quarter:
        return start.addMonths(3);
    case Grain::Month:
        return start.addMonths(1);
    case Grain::Week:
        return start.addDays(7);
    default:
        return start.addDays(1);
    }
}

// Must write the same text as sqliteLabel() and typedLabel(), since the label is compared as the
// key with what they return.
QString periodLabel(const QDate& start, Grain grain)
{
    const QString year = QStringLiteral("%1").arg(start.year(), 4, 10, QLatin1Char('0'));
    switch (grain) {
    case Grain::Year:
        return year;
    case Grain::Quarter:
        return year + QStringLiteral("-Q%1").arg((start.month() + 2) / 3);
    case Grain::Month:
        return year + QStringLiteral("-%1").arg(start.month(), 2, 10, QLatin1Char('0'));
    case Grain::Week: {
        // The week's year may differ from the start's own: the week from 2024-12-30 is "2025-W01".
        int weekYear = 0;
        const int week = start.weekNumber(&weekYear);
        return QStringLiteral("%1-W%2").arg(weekYear, 4, 10, QLatin1Char('0')).arg(week, 2, 10, QLatin1Char('0'));
    }
    default:
        return start.toString(QStringLiteral("yyyy-MM-dd"));
    }
}

Result<BucketLoad> loadBuckets(DbConnection& connection, const TableFieldInfo& field, const FieldGrain& grain,
                               const QString& scope, const QString& unreadableText)
{
    // Past this test a grain that is no period is a width or a list of breaks, which is what
    // loadBands() relies on.
    if (grain.isValue() || !grainFits(field, grain))
        return fail(field.FieldName, QStringLiteral("cannot be grouped by %1").arg(grain.text()));
    if (grain.isPeriod())
        return loadPeriods(connection, field, grain.grain, scope, unreadableText);
    return loadBands(connection, field, grain, scope, unreadableText);
}

Result<QString> bucketKeyExpression(DbConnection& connection, const TableFieldInfo& field, const FieldGrain& grain,
                                    const QList<ValueInfo>& entries)
{
    // Periods work their key out of the date alone; only bands need the entries, which must be
    // those that loadBuckets() made for the same field and grain.
    if (grain.isPeriod())
        return periodKeyExpression(connection, field, grain.grain);
    // The bands' own conditions, so that a sample falls in the entry whose statement counts it.
    QString expression = QStringLiteral("(case");
    // The blank entry has the empty key and gets no branch, so its samples fall through to NULL.
    for (const ValueInfo& entry : entries)
        if (entry.Bucket && !entry.Bucket->key.isEmpty())
            expression +=
                QStringLiteral(" when %1 then %2")
                    .arg(entry.Bucket->condition, sqlTextLiteral(entry.Bucket->key, BackslashInLiteral::Literal));
    // Five characters are the bare "(case": no entry had a key, and a case without a branch is no
    // valid SQL, so a NULL with a type takes its place.
    if (expression.size() == 5)
        return QStringLiteral("cast(null as varchar(1))");
    return expression + QStringLiteral(" end)");
}

QString bucketKeyOf(const QVariant& stored)
{
    return stored.isNull() ? QString() : stored.toString();
}

} // namespace zks
