// Dates by period and numbers by band: the labels, and every count of both methods on every backend against this
// test's own reading of the stored values, with its own date arithmetic and its own bands.
#include "backends.h"
#include "engine/grainedloads.h"
#include "engine/periods.h"
#include "engine/querytext.h"
#include "engine/samplecounts.h"
#include "enginefixture.h"
#include "platform/database.h"
#include "platform/zkserror.h"
#include "selection/valueloading.h"
#include "services/env.h"

#include <QRegularExpression>
#include <QTimeZone>
#include <QtTest>

#include <cmath>
#include <ctime>

using namespace zks;
using namespace zks::test;

namespace {

// Name of the column that the period tests overwrite in sample_info. On the server backends they
// also change its type.
const QString DateColumnName = QStringLiteral("dat_intime");
const QString SexColumn = QStringLiteral("chr_sex");

// ---- this test's own reading ----

QString twoDigits(int n)
{
    // Width 2 with a zero fill, so 5 becomes "05" while 12 stays as it is. Months, days and weeks
    // go through here so that labels of one grain have the same length.
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

/// ISO 8601 written out: a week belongs to the year of its Thursday, and is numbered from that year's first Thursday.
QString isoWeek(const QDate& day)
{
    // Monday is 1 and Sunday 7, so adding 4 - weekday moves to the Thursday of the same
    // Monday-to-Sunday week, forwards or backwards.
    const int weekday = (day.toJulianDay() % 7) + 1; // Julian day 0 was a Monday
    const QDate thursday = day.addDays(4 - weekday);
    // Whole weeks before this Thursday in its own year, plus one. 2021-01-03 is a Sunday, so its
    // Thursday is 2020-12-31, day 366: 365 / 7 + 1 = 53, giving 2020-W53. The year printed must
    // therefore come from the Thursday and not from the day.
    const int week = (thursday.dayOfYear() - 1) / 7 + 1;
    return QStringLiteral("%1-W%2").arg(thursday.year()).arg(twoDigits(week));
}

// The day label doubles as the fallback: a grain text that none of the branches knows is labelled
// by day, so a new grain needs its own branch here.
QString labelOf(const QDate& day, const QString& grain)
{
    if (grain == QLatin1String("year"))
        return QString::number(day.year());
    // Integer division groups the months by three: March gives 2 / 3 + 1 = 1 and April gives 3 / 3
    // + 1 = 2.
    if (grain == QLatin1String("quarter"))
        return QStringLiteral("%1-Q%2").arg(day.year()).arg((day.month() - 1) / 3 + 1);
    if (grain == QLatin1String("month"))
        return QStringLiteral("%1-%2").arg(day.year()).arg(twoDigits(day.month()));
    if (grain == QLatin1String("week"))
        return isoWeek(day);
    return QStringLiteral("%1-%2-%3").arg(day.year()).arg(twoDigits(day.month()), twoDigits(day.day()));
}

/// A stored value of SQLite: its day for ISO text with or without a time, blank, or unreadable (neither).
struct Reading
{
    QDate day;
    // Stays false for an unreadable value, so an invalid day alone doesn't tell the two apart:
    // callers look at the day first, then at this flag.
    bool blank = false;
};

// Tests run from null to type to content. An empty Reading returned from here means unreadable,
// not blank.
Reading readText(const QVariant& stored)
{
    if (stored.isNull())
        return {{}, true};
    // SQLite keeps a type per value, so a date column can hold a number; anything that is not text
    // counts as unreadable.
    if (stored.metaType().id() != QMetaType::QString)
        return {};
    static const QRegularExpression blank(QStringLiteral("^[ \t\r\n]*$"));
    if (blank.match(stored.toString()).hasMatch())
        return {{}, true};
    // The time is optional, but if there is text after the day it must start with T or a space and
    // hours and minutes. The groups only check for digits, not for a day that exists.
    static const QRegularExpression iso(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})([T ]\\d{2}:\\d{2}.*)?$"));
    const QRegularExpressionMatch m = iso.match(stored.toString());
    if (!m.hasMatch())
        return {};
    // Text of the right shape can still name no day: 2024-02-30 gives an invalid QDate with blank
    // false, which is how an unreadable value is reported.
    return {QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt()), false};
}

/// The conditions of the two measures, as this test states them.
QString measureWhere(Measure measure)
{
    // A null num_deleted fails "<> 1" in SQL, so such rows belong to neither measure. Registered
    // has no condition on num_state, which makes every stock row a registered row too.
    return measure == Measure::Registered ? QStringLiteral("num_deleted <> 1")
                                          : QStringLiteral("num_state in (2, 11) and num_deleted <> 1");
}

/// What a run counted: every entry's label and total, and each cell by (group, value) label.
struct Counted
{
    // Kept in the order of the entries, and with repeats. The maps below would merge two entries
    // of the same label, so only this list can show a duplicate.
    QStringList labels;
    QMap<QString, qint64> totals;
    QMap<std::pair<QString, QString>, qint64> cells;
};

/// Loads the first field by its grain and the sexes, and counts them by the method.
Counted countRun(const EngineFixture& fx, const QString& column, const QString& grainText, Measure measure,
                 CountMethod method, QStringList& failures)
{
    // A new state for each run, so nothing that one method loaded or counted can reach the next.
    // The first field is loaded, then the second, and only then are they counted.
    SelectionState state;
    state.CountMeasure = measure;
    // Dereferenced without a check, so the grain text must be one that parseGrain accepts.
    const FieldGrain grain = *parseGrain(grainText);
    const Result<void> loaded = loadGrainedLevel(state, PairLevel::First, fx.catalogue(), fx.index(column), grain,
                                                 fx.env(), {}, QStringLiteral("tst_periods"));
    // An empty result is returned with the reason in failures, so callers must look at failures
    // before they compare anything.
    if (!loaded) {
        failures << loaded.failure().text();
        return {};
    }
    const QString second = fx.catalogue().field(fx.index(SexColumn)).ShowName;
    if (!loadSecondItems(state, fx.catalogue(), second).loaded) {
        failures << QStringLiteral("the sexes were not loaded");
        return {};
    }
    // Errors arrive through the callback while the count runs, and the final status is checked as
    // well, so a run that ends early without reporting an error still leaves a failure.
    const CountStatus status = countGroupSamples(
        state, fx.catalogue(), second, fx.env().Conn(),
        [&](const ZksError& e) { failures << e.numberAndDescription(); }, method);
    if (status != CountStatus::Done)
        failures << QStringLiteral("count status %1").arg(int(status));
    // Read only after the count, which is what fills in the totals and the items' counts.
    Counted out;
    for (const GroupInfo& g : state.FirstItems) {
        out.labels << g.Value.Text;
        out.totals[g.Value.Text] = g.Total;
        for (const GroupItem& item : g.Items)
            out.cells[{g.Value.Text, item.Value.Text}] = item.Count;
    }
    return out;
}

/// The sex entry a stored sex falls in, by this test's matcher.
QString sexEntryOf(const EngineFixture& fx, const QList<ValueInfo>& sexes, const QVariant& stored)
{
    // Matching goes through the fixture's EntryMatcher and not through the engine's count, so the
    // expected cells don't depend on the methods under test. The first entry that holds the value
    // wins; with no match the text is empty.
    const EntryMatcher matcher(fx, fx.catalogue().field(fx.index(SexColumn)));
    for (const ValueInfo& entry : sexes)
        if (matcher.holds(entry, stored))
            return entry.Text;
    return {};
}

// Uses the same loader and field name as countRun, so the expected cells are keyed by the same
// entry texts as the counted ones.
QList<ValueInfo> loadedSexes(const EngineFixture& fx)
{
    SelectionState state;
    loadSecondItems(state, fx.catalogue(), fx.catalogue().field(fx.index(SexColumn)).ShowName);
    return state.SecondItems;
}

/// Compares a run with the expected labels, totals and cells.
void compareCounted(const Counted& counted, const QStringList& labels, const QMap<QString, qint64>& totals,
                    const QMap<std::pair<QString, QString>, qint64>& cells, const QString& what)
{
    // Labels come first because the totals below are looked up by them. Order matters in this
    // comparison, not just content. A failed QVERIFY2 returns from this helper only, so callers
    // have to ask currentTestFailed themselves.
    QVERIFY2(counted.labels == labels, qPrintable(what + QStringLiteral(": ") + counted.labels.join(u' ') +
                                                  QStringLiteral(" | expected ") + labels.join(u' ')));
    // A label that no stored row fell in is absent from the expected totals, and value() then
    // gives 0. That is how an empty period or band is required to count nothing.
    for (const QString& label : labels)
        QVERIFY2(counted.totals.value(label) == totals.value(label), qPrintable(QStringLiteral("%1 %2: %3, expected %4")
                                                                                    .arg(what, label)
                                                                                    .arg(counted.totals.value(label))
                                                                                    .arg(totals.value(label))));
    // Walks the cells the run produced. One without stored rows has no expected key and must
    // therefore be 0.
    for (auto it = counted.cells.cbegin(); it != counted.cells.cend(); ++it)
        QVERIFY2(it.value() == cells.value(it.key()), qPrintable(QStringLiteral("%1 %2/%3: %4, expected %5")
                                                                     .arg(what, it.key().first, it.key().second)
                                                                     .arg(it.value())
                                                                     .arg(cells.value(it.key()))));
}

/// Every label from the first day to the last, each once, in time order: the periods with none included.
QStringList everyLabel(const QDate& first, const QDate& last, const QString& grain)
{
    // Steps by single days, so it needs no arithmetic on periods that could share a mistake with
    // the engine. Comparing with the last label is enough because the days of a period are
    // adjacent: 2024-12-29 to 2025-01-06 by week gives 2024-W52, 2025-W01, 2025-W02. Both days
    // must be valid.
    QStringList labels;
    for (QDate d = first; d <= last; d = d.addDays(1))
        if (labels.isEmpty() || labels.last() != labelOf(d, grain))
            labels << labelOf(d, grain);
    return labels;
}

/// Sets the column of every sample to one of the literals, sample by sample in turn.
bool spread(const EngineFixture& fx, const QString& column, const QStringList& literals)
{
    // Each literal takes the samples whose num_id leaves its index as remainder: with 17 literals,
    // num_id 18 gets the one at index 1. Literals are pasted in as SQL, so texts must bring their
    // own quotes and NULL must have none. The first failed update stops the loop.
    for (qsizetype i = 0; i < literals.size(); ++i)
        if (!fx.exec(QStringLiteral("update sample_info set %1 = %2 where num_id % %3 = %4")
                         .arg(column, literals.at(i))
                         .arg(literals.size())
                         .arg(i)))
            return false;
    return true;
}

const QStringList& grains()
{
    // These texts go both to parseGrain and to labelOf, so the two must know each of them.
    static const QStringList all = {QStringLiteral("year"), QStringLiteral("quarter"), QStringLiteral("month"),
                                    QStringLiteral("week"), QStringLiteral("day")};
    return all;
}

/// Days around the ends of years, months and February, and ISO weeks that belong to the year before or after.
const QList<QDate>& awkwardDays()
{
    // The gaps matter as much as the days: none lies in 2022, so even the year grain has an empty
    // period between filled ones. 2023-01-01 is a Sunday and falls in 2022-W52.
    static const QList<QDate> days = {QDate(2020, 12, 31), QDate(2021, 1, 3),   QDate(2023, 1, 1),  QDate(2024, 2, 28),
                                      QDate(2024, 2, 29),  QDate(2024, 3, 1),   QDate(2024, 3, 31), QDate(2024, 4, 1),
                                      QDate(2024, 12, 29), QDate(2024, 12, 30), QDate(2025, 1, 5),  QDate(2025, 1, 6)};
    return days;
}

} // namespace

// Qt Test runs each private slot as a test and feeds it the rows of the slot named the same plus
// _data, so column names and types must agree between the two. The first three tests work on
// values alone; the last two build a fixture for every row.
class TestPeriods : public QObject
{
    Q_OBJECT

private slots:
    void periodLabels_data()
    {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QString>("grain");
        QTest::addColumn<QString>("label");
        // A Monday whose Thursday is 2025-01-02, so both the year and the week number come from
        // the next year.
        QTest::newRow("2024-12-30 is in the next year's first week") << QDate(2024, 12, 30) << "week"
                                                                     << "2025-W01";
        QTest::newRow("2021-01-03 is in the year before's last week") << QDate(2021, 1, 3) << "week"
                                                                      << "2020-W53";
        // 2026-12-31 is itself a Thursday and day 365: 364 / 7 + 1 = 53.
        QTest::newRow("a week of 53") << QDate(2026, 12, 31) << "week"
                                      << "2026-W53";
        // The Thursday is 2024-02-01, day 32, so 31 / 7 + 1 = 5; the label also shows the zero in
        // front of a single digit.
        QTest::newRow("week 5") << QDate(2024, 1, 29) << "week"
                                << "2024-W05";
        QTest::newRow("leap day's month") << QDate(2024, 2, 29) << "month"
                                          << "2024-02";
        QTest::newRow("last quarter") << QDate(2024, 12, 31) << "quarter"
                                      << "2024-Q4";
        QTest::newRow("first quarter") << QDate(2024, 3, 31) << "quarter"
                                       << "2024-Q1";
        QTest::newRow("year") << QDate(2024, 7, 1) << "year"
                              << "2024";
        QTest::newRow("day") << QDate(2024, 1, 15) << "day"
                             << "2024-01-15";
    }
    void periodLabels()
    {
        QFETCH(QDate, day);
        QFETCH(QString, grain);
        QFETCH(QString, label);
        const Grain g = parseGrain(grain)->grain;
        const QDate start = periodStart(day, g);
        // The label is made from the start of the period, not from the day itself, so a wrong
        // start shows up here as well.
        QCOMPARE(periodLabel(start, g), label);
        // Periods are half open. For the last day of a quarter, 2024-12-31, the next start must
        // already be later, or the day would count in two periods.
        QVERIFY(start <= day && day < nextPeriodStart(start, g));
    }

    void grainsAsWritten_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("canonical"); // "" for a text that is no grain
        // Capitals are accepted, but the canonical text is lower case.
        QTest::newRow("month") << "Month"
                               << "month";
        QTest::newRow("width") << "band10"
                               << "band10";
        // Trailing zeros go, so that two spellings of one width give one text.
        QTest::newRow("decimal width") << "band0.50"
                                       << "band0.5";
        QTest::newRow("breaks") << "18/40/65"
                                << "18/40/65";
        QTest::newRow("negative breaks") << "-10/0/2.5"
                                         << "-10/0/2.5";
        // Breaks must rise, since a band is found by how many of them a number has reached.
        QTest::newRow("falling breaks") << "40/18"
                                        << "";
        QTest::newRow("zero width") << "band0"
                                    << "";
        // Breaks end up in conditions on the column, so text that is not purely numbers must be
        // refused as a whole.
        QTest::newRow("a break of SQL") << "1/2) or (1=1"
                                        << "";
        QTest::newRow("a word") << "fortnight"
                                << "";
    }
    void grainsAsWritten()
    {
        QFETCH(QString, text);
        QFETCH(QString, canonical);
        const Result<FieldGrain> grain = parseGrain(text);
        // A refused text becomes an empty string, which equals the "" in the data row.
        QCOMPARE(grain ? grain->text() : QString(), canonical);
        // A pair's field keeps a name with "@" whole where what follows is no grain.
        const GrainedName named = splitGrainedName(QStringLiteral("a@b@") + text, {});
        // With "Month" the text a@b@Month splits at the last "@" and the name is a@b; with
        // "fortnight" all of a@b@fortnight remains the name.
        QCOMPARE(named.name, canonical.isEmpty() ? QStringLiteral("a@b@") + text : QStringLiteral("a@b"));
    }

    // A statistic has one text whatever order its filters and values came in, and a name cannot pass for a
    // separator.
    void oneTextPerQuery()
    {
        const FieldGrain month = *parseGrain(QStringLiteral("month"));
        StockFilters a;
        a.addValue(QStringLiteral("chr_sex"), ValueInfo{0, QStringLiteral("M"), 0});
        a.addValue(QStringLiteral("chr_sex"), ValueInfo{0, QStringLiteral("F"), 0});
        a.setRange(QStringLiteral("dat_intime"), QDate(2024, 1, 1), std::nullopt);
        // The same filters as the first set, with the range before the values, F before M and the
        // column name in capitals. All three differences must vanish from the text.
        StockFilters b;
        b.setRange(QStringLiteral("DAT_INTIME"), QDate(2024, 1, 1), std::nullopt);
        b.addValue(QStringLiteral("chr_sex"), ValueInfo{0, QStringLiteral("F"), 0});
        b.addValue(QStringLiteral("chr_sex"), ValueInfo{0, QStringLiteral("M"), 0});
        const QString text = canonicalQueryText(QStringLiteral("dat_registerdate"), month,
                                                QStringLiteral("num_sampletype"), {}, Measure::Registered, a);
        // Values are sorted, F before M, and the open end of the range leaves nothing after the
        // two dots.
        QCOMPARE(text, QStringLiteral("pair=dat_registerdate@month,num_sampletype;measure=registered;"
                                      "filter=chr_sex=F,M;date=dat_intime=2024-01-01.."));
        QCOMPARE(canonicalQueryText(QStringLiteral("DAT_REGISTERDATE"), month, QStringLiteral("num_sampletype"), {},
                                    Measure::Registered, b),
                 text);
        // Without the month grain it is a different statistic, so it must not share the text.
        QVERIFY(canonicalQueryText(QStringLiteral("dat_registerdate"), {}, QStringLiteral("num_sampletype"), {},
                                   Measure::Registered, a) != text);
        // Written out as it stands, this value would look like a second measure part, so the
        // separator inside it must not survive unchanged.
        StockFilters tricky;
        tricky.addValue(QStringLiteral("chr_sex"), ValueInfo{0, QStringLiteral("F;measure=stock"), 0});
        QVERIFY(!canonicalQueryText(QStringLiteral("a"), {}, QStringLiteral("b"), {}, Measure::Registered, tricky)
                     .contains(QStringLiteral(";measure=stock")));
    }

    // Every grain on every backend by both methods and both measures: the periods from the first day to the last,
    // none left out between, "------" for no date and one entry for a date that cannot be read.
    void periodsCountWhereTheirDaysAre_data()
    {
        QTest::addColumn<int>("driver");
        QTest::addColumn<QString>("grain");
        // Three drivers by five grains make 15 rows. The driver travels as an int and is cast back
        // in the test.
        for (const DbDriver driver : {DbDriver::Sqlite, DbDriver::PostgreSql, DbDriver::Odbc})
            for (const QString& grain : grains())
                QTest::newRow(qPrintable(driverName(driver) + QLatin1Char(' ') + grain)) << int(driver) << grain;
    }
    void periodsCountWhereTheirDaysAre()
    {
        QFETCH(int, driver);
        QFETCH(QString, grain);
        const DbDriver db = static_cast<DbDriver>(driver);
        // SQLite always runs. ODBC depends on ZKS_TEST_ODBC being set, PostgreSQL on
        // PgDatabase::available().
        if (db == DbDriver::Odbc ? qEnvironmentVariableIsEmpty("ZKS_TEST_ODBC")
                                 : db == DbDriver::PostgreSql && !PgDatabase::available())
            ZKS_SKIP_OR_FAIL("the backend is not named by the environment");
        EngineFixture fx(db);
        QVERIFY2(fx.isValid(), qPrintable(fx.error()));

        QStringList literals;
        QString valueSql = DateColumnName;
        // Stays empty on SQLite, which is also the sign at the end that no time zone has to be put
        // back.
        QByteArray zone;
        if (db == DbDriver::Sqlite) {
            // Three shapes of ISO text, blanks, and what is no date.
            for (qsizetype i = 0; i < awkwardDays().size(); ++i) {
                const QString day = awkwardDays().at(i).toString(Qt::ISODate);
                // The shapes rotate with the index: 2020-12-31 alone, 2021-01-03 with a space and
                // a time, 2023-01-01 with a T and a time just before midnight.
                literals << QStringLiteral("'%1%2'").arg(day, i % 3 == 0   ? QString()
                                                              : i % 3 == 1 ? QStringLiteral(" 10:30:00")
                                                                           : QStringLiteral("T23:59:59"));
            }
            // The first two are blank and the other three unreadable, the last one because
            // February 2024 has no day 30.
            literals << QStringLiteral("NULL") << QStringLiteral("''") << QStringLiteral("'2024/06/15'")
                     << QStringLiteral("'garbage'") << QStringLiteral("'2024-02-30'");
        } else {
            // Instants near midnight: the workstation's zone, not the server's, decides their day.
            const QString serverZone =
                fx.rows(QStringLiteral("select current_setting('TimeZone')")).value(0).value(0).toString();
            // Always a zone other than the server's. If the two were the same, days worked out in
            // the wrong zone would still match.
            zone = serverZone == QLatin1String("Asia/Shanghai") ? "America/New_York" : "Asia/Shanghai";
            qputenv("TZ", zone);
            // The C library reads TZ again only on this call. The setting holds for the whole
            // process, hence the reset at the end of the test.
            tzset();
            // "using null" empties the column while its type changes, so no old content has to be
            // converted; spread fills it afterwards.
            QVERIFY(fx.exec(QStringLiteral("alter table sample_info alter column %1 type timestamptz using null")
                                .arg(DateColumnName)));
            // 2024-03-31 23:30 UTC is already 2024-04-01 07:30 in Shanghai, another month and
            // another quarter. The noon instant stays on its own day in both zones.
            for (const QDate& d : awkwardDays())
                literals << QStringLiteral("'%1 23:30:00+00'").arg(d.toString(Qt::ISODate))
                         << QStringLiteral("'%1 12:00:00+00'").arg(d.toString(Qt::ISODate));
            literals << QStringLiteral("NULL");
            // Seconds since the epoch carry no time zone, so neither server nor driver can shift
            // the day before dayOf turns it into a date.
            valueSql = QStringLiteral("cast(extract(epoch from %1) as bigint)").arg(DateColumnName);
        }
        QVERIFY(spread(fx, DateColumnName, literals));
        const auto dayOf = [&](const QVariant& stored) -> Reading {
            if (db == DbDriver::Sqlite)
                return readText(stored);
            if (stored.isNull())
                return {{}, true};
            return {QDateTime::fromSecsSinceEpoch(stored.toLongLong(), QTimeZone(zone)).date(), false};
        };

        const QList<ValueInfo> sexes = loadedSexes(fx);
        const QString unreadable = shippedMessage(QStringLiteral("Unreadable"));
        // Expectations are built anew for each measure, since the first and last day, and so the
        // labels, come only from the rows that measure counts.
        for (const Measure measure : {Measure::Stock, Measure::Registered}) {
            QMap<QString, qint64> totals;
            QMap<std::pair<QString, QString>, qint64> cells;
            QDate first;
            QDate last;
            bool blank = false;
            bool unread = false;
            for (const QVariantList& r :
                 fx.rows(QStringLiteral("select %1, %2, count(*) from sample_info where %3 group by %1, %2")
                             .arg(valueSql, SexColumn, measureWhere(measure)))) {
                const Reading read = dayOf(r.at(0));
                QString label;
                if (read.day.isValid()) {
                    label = labelOf(read.day, grain);
                    // An invalid date stands for "none yet", so the first readable day sets both
                    // ends.
                    first = first.isValid() ? qMin(first, read.day) : read.day;
                    last = last.isValid() ? qMax(last, read.day) : read.day;
                } else if (read.blank) {
                    label = blankValueText();
                    blank = true;
                } else {
                    label = unreadable;
                    unread = true;
                }
                // Rows are grouped by stored value, so several can share a label: 2024-12-30 and
                // 2025-01-05 both add to 2025-W01.
                totals[label] += r.at(2).toLongLong();
                cells[{label, sexEntryOf(fx, sexes, r.at(1))}] += r.at(2).toLongLong();
            }
            // Periods in time order, then blank, then unreadable: compareCounted insists on this
            // order.
            QStringList labels = everyLabel(first, last, grain);
            if (blank)
                labels << blankValueText();
            if (unread)
                labels << unreadable;
            // Checks the test's own data: a typed server column cannot hold an unreadable date,
            // while on SQLite each measure must really have met one.
            QCOMPARE(unread, db == DbDriver::Sqlite);
            // Both methods face the same expectations, so they are also held to each other.
            for (const CountMethod method : {CountMethod::Statements, CountMethod::Grouped}) {
                QStringList failures;
                const Counted counted = countRun(fx, DateColumnName, grain, measure, method, failures);
                QVERIFY2(failures.isEmpty(), qPrintable(failures.join(u'\n')));
                compareCounted(counted, labels, totals, cells,
                               QStringLiteral("%1, method %2").arg(measureName(measure)).arg(int(method)));
                // The helper's failed check returned only from the helper; without this, the next
                // method would run on after a failure.
                if (QTest::currentTestFailed())
                    return;
            }
        }
        if (!zone.isEmpty()) {
            qunsetenv("TZ");
            tzset();
        }
    }

    // Bands of a width and bands between breaks: decimals and negative numbers fall in the band they lie in, no
    // number in "------", and (SQLite) a text in a numeric column in one entry of its own.
    void bandsCountWhereTheirNumbersLie_data()
    {
        QTest::addColumn<int>("driver");
        QTest::addColumn<QString>("grain");
        for (const DbDriver driver : {DbDriver::Sqlite, DbDriver::PostgreSql, DbDriver::Odbc})
            for (const char* grain : {"band10", "band2.5", "18/40/65"})
                QTest::newRow(qPrintable(driverName(driver) + QLatin1Char(' ') + QLatin1String(grain)))
                    << int(driver) << QString::fromLatin1(grain);
    }
    void bandsCountWhereTheirNumbersLie()
    {
        QFETCH(int, driver);
        QFETCH(QString, grain);
        const DbDriver db = static_cast<DbDriver>(driver);
        if (db == DbDriver::Odbc ? qEnvironmentVariableIsEmpty("ZKS_TEST_ODBC")
                                 : db == DbDriver::PostgreSql && !PgDatabase::available())
            ZKS_SKIP_OR_FAIL("the backend is not named by the environment");
        EngineFixture fx(db);
        QVERIFY2(fx.isValid(), qPrintable(fx.error()));
        const QString column = QStringLiteral("num_age");
        // Numeric lets the server column hold decimals such as 17.5 and 39.9 as written.
        if (db != DbDriver::Sqlite)
            QVERIFY(fx.exec(QStringLiteral("alter table sample_info alter column %1 type numeric").arg(column)));
        // Numbers on and just below the bounds: 9.99 and 10 for the width, 17.5 and 18, 39.9 and
        // 40, 64.9 and 65 for the breaks, with negatives for the rounding.
        QStringList literals =
            QStringLiteral("-7 -0.5 0 9.99 10 17.5 18 39 39.9 40 64.9 65 90 NULL 2.5 -2.5").split(QLatin1Char(' '));
        if (db == DbDriver::Sqlite)
            literals << QStringLiteral("'abc'");
        QVERIFY(spread(fx, column, literals));

        // This test's bands: the lower bound of each number, and the label of each bound.
        const FieldGrain parsed = *parseGrain(grain);
        QList<double> breaks;
        for (const SqlNumber& b : parsed.breaks)
            breaks << b.value();
        // Zero means the grain has breaks instead. No real width is zero, as parseGrain refuses
        // band0.
        const double width = parsed.width ? parsed.width->value() : 0;
        const auto bandOf = [&](double v) -> qint64 {
            // Floor and not truncation: -0.5 / 10 is -0.05 and belongs to band -1, where a plain
            // cast would put it in band 0.
            if (width > 0)
                return qint64(std::floor(v / width));
            // Counts the breaks at or below the number, so a break opens its band: of 18/40/65,
            // 17.5 gives 0, 18 and 39.9 give 1, and 65 gives 3.
            return std::count_if(breaks.cbegin(), breaks.cend(), [&](double b) { return b <= v; });
        };
        const auto number = [](double v) { return QString::number(v, 'g', 15); };
        const auto labelOfBand = [&](qint64 k) {
            if (width > 0) {
                const double low = double(k) * width;
                const double high = double(k + 1) * width;
                // With whole bounds the label ends one below the next band: width 10 and k = -1
                // give -10 to -1. The band still reaches up to the next bound, so 9.99 is in the
                // one labelled 0 to 9. With width 2.5 one bound always has a half, and k = 1 reads
                // 2.5–<5.
                if (low == std::floor(low) && high == std::floor(high))
                    return number(low) + QStringLiteral("–") + number(high - 1);
                return number(low) + QStringLiteral("–<") + number(high);
            }
            // The two open ends go first, because the general case below needs a break on both
            // sides. For 18/40/65, k = 0 is <18, k = 3 is ≥65 and k = 1 is 18–39.
            if (k == 0)
                return QStringLiteral("<") + number(breaks.first());
            if (k == breaks.size())
                return QStringLiteral("≥") + number(breaks.last());
            return number(breaks.at(k - 1)) + QStringLiteral("–") + number(breaks.at(k) - 1);
        };

        const QList<ValueInfo> sexes = loadedSexes(fx);
        const QString unreadable = shippedMessage(QStringLiteral("Unreadable"));
        for (const Measure measure : {Measure::Stock, Measure::Registered}) {
            QMap<QString, qint64> totals;
            QMap<std::pair<QString, QString>, qint64> cells;
            // Optional, because bands can be negative or 0 and no number is free to mean "none
            // yet".
            std::optional<qint64> first;
            std::optional<qint64> last;
            bool blank = false;
            bool unread = false;
            // Only SQLite can hold text in a numeric column, and typeof reveals it. The servers
            // get a constant, so the query keeps its four columns and the text branch is never
            // taken there.
            const QString kind =
                db == DbDriver::Sqlite ? QStringLiteral("typeof(%1)").arg(column) : QStringLiteral("'real'");
            for (const QVariantList& r :
                 fx.rows(QStringLiteral("select %1, %2, %3, count(*) from sample_info where %4 group by 1, 2, 3")
                             .arg(column, kind, SexColumn, measureWhere(measure)))) {
                QString label;
                // Null is tested before the kind, since the servers' constant says 'real' for null
                // rows too.
                if (r.at(0).isNull()) {
                    label = blankValueText();
                    blank = true;
                } else if (r.at(1).toString() == QLatin1String("text")) {
                    label = unreadable;
                    unread = true;
                } else {
                    const qint64 k = bandOf(r.at(0).toDouble());
                    first = first ? qMin(*first, k) : k;
                    last = last ? qMax(*last, k) : k;
                    label = labelOfBand(k);
                }
                totals[label] += r.at(3).toLongLong();
                cells[{label, sexEntryOf(fx, sexes, r.at(2))}] += r.at(3).toLongLong();
            }
            QStringList labels;
            // Runs over every band between the ends, filled or not: with width 10, -7 is in band
            // -1 and 90 in band 9, which makes 11 labels, 20–29 among them with nothing in it.
            // Without any number the loop adds none.
            for (qint64 k = first.value_or(0); first && k <= *last; ++k)
                labels << labelOfBand(k);
            if (blank)
                labels << blankValueText();
            if (unread)
                labels << unreadable;
            for (const CountMethod method : {CountMethod::Statements, CountMethod::Grouped}) {
                QStringList failures;
                const Counted counted = countRun(fx, column, grain, measure, method, failures);
                QVERIFY2(failures.isEmpty(), qPrintable(failures.join(u'\n')));
                compareCounted(counted, labels, totals, cells,
                               QStringLiteral("%1, method %2").arg(measureName(measure)).arg(int(method)));
                if (QTest::currentTestFailed())
                    return;
            }
        }
    }
};

// Runs on a core application without a GUI, so no display is needed. The moc file is included
// below because the Q_OBJECT class is defined in this source and not in a header.
QTEST_GUILESS_MAIN(TestPeriods)
#include "tst_periods.moc"
