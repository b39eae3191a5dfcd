// Filters on the counted stock, counted by both methods and checked against a GROUP BY of this test's
// own, with the filters applied here in C++, on every backend the environment names.
#include "engine/countqueries.h"
#include "engine/filtercondition.h"
#include "engine/groupedcounts.h"
#include "engine/samplecounts.h"
#include "engine/samplelist.h"
#include "engine/statisticsrun.h"
#include "enginefixture.h"
#include "platform/database.h"
#include "platform/zkserror.h"
#include "selection/valueloading.h"
#include "services/env.h"

#include <QtTest>

using namespace zks;
using namespace zks::test;

namespace {

// Doubles each single quote and then wraps the text in quotes, so O'Brien becomes 'O''Brien' and
// stays one SQL literal.
QString literal(const QString& text)
{
    QString t = text;
    t.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + t + QLatin1Char('\'');
}

// Samples in stock whose intake falls on and beside the ends of 2024, with hostile texts.
bool addRangeEndRows(const EngineFixture& fx)
{
    // One second before the year, its first second, a day in the middle, its last second and the
    // first second after it. A comparison that dropped the time wrongly, or left out an end day,
    // would change a count.
    const QStringList stamps = {QStringLiteral("2023-12-31 23:59:59"), QStringLiteral("2024-01-01 00:00:00"),
                                QStringLiteral("2024-06-30 12:00:00"), QStringLiteral("2024-12-31 23:59:59"),
                                QStringLiteral("2025-01-01 00:00:00")};
    // The position in this list also decides the other columns of the insert below, so reordering
    // the texts changes which rows have a null sex or sample type 99.
    const QStringList diseases = {QStringLiteral("O'Brien"), QStringLiteral("C:\\temp\\"), QStringLiteral("------"),
                                  QStringLiteral("_Other"), QStringLiteral("' or 1=1 --")};
    qint32 id = 300000;
    // Odd k gives state 2 and even k state 11, both of which count as stock. The sample type is 1,
    // 2, 3, 99, 2 for k from 0 to 4, the container is 1, 2, 3, 4, 1 for i from 0 to 4, and the sex
    // is NULL for k = 2. The texts go into one arg call, which replaces its markers in a single
    // pass, so a percent sign inside a text could not be taken for a marker.
    for (qsizetype i = 0; i < stamps.size(); ++i)
        for (qsizetype k = 0; k < diseases.size(); ++k)
            if (!fx.exec(QStringLiteral("insert into sample_info (num_id, num_state, num_deleted, num_sampletype, "
                                        "num_container, chr_disease, chr_sex, dat_intime) values (%1, %2, 0, %3, %4, "
                                        "%5, %6, '%7')")
                             .arg(id++)
                             .arg(k % 2 ? 2 : 11)
                             .arg(k == 3 ? 99 : 1 + static_cast<int>(k % 3))
                             .arg(1 + static_cast<int>(i % 4))
                             .arg(literal(diseases.at(k)),
                                  k == 2 ? QStringLiteral("NULL") : literal(QStringLiteral("F")), stamps.at(i))))
                return false;
    return true;
}

// Reduces a stored intake to its day, whether the driver hands it over as a date and time or as
// text. A null or a text that does not parse gives an invalid date, which passes() rejects.
QDate storedDay(const QVariant& stored)
{
    if (stored.isNull())
        return {};
    if (stored.metaType().id() == QMetaType::QDateTime)
        return stored.toDateTime().date();
    // The first ten characters are the day: "2024-12-31 23:59:59" gives 2024-12-31, and the time
    // plays no part.
    return QDate::fromString(stored.toString().left(10), QStringLiteral("yyyy-MM-dd"));
}

/// Whether a sample with these stored values passes the filter, by this test's own rules.
bool passes(const EngineFixture& fx, const FieldFilter& filter, const QVariant& stored)
{
    const TableFieldInfo& field = fx.catalogue().field(fx.index(filter.fieldName));
    if (filter.isDateRange()) {
        const QDate day = storedDay(stored);
        // Both ends are inclusive and a missing end is open. An intake at 2024-12-31 23:59:59
        // passes a range that ends on 2024-12-31, because only days are compared. A sample without
        // a date fails even a range with one open end.
        return day.isValid() && (!filter.from || day >= *filter.from) && (!filter.to || day <= *filter.to);
    }
    const EntryMatcher matcher(fx, field);
    // One matching value is enough, so values given twice change nothing, and an empty list of
    // values lets no sample through.
    return std::any_of(filter.values.cbegin(), filter.values.cend(),
                       [&](const ValueInfo& v) { return matcher.holds(v, stored); });
}

// The order here is the order of the select in storedGroups(), which reads its rows by position. A
// column used by a filter case or a pair of fields must be listed, or its value is missing from
// StoredGroup::values and is looked up as null.
const QStringList& filteredColumns()
{
    static const QStringList columns = {QStringLiteral("num_sampletype"), QStringLiteral("num_container"),
                                        QStringLiteral("chr_disease"),    QStringLiteral("chr_sex"),
                                        QStringLiteral("dat_intime"),     QStringLiteral("num_age")};
    return columns;
}

/// Every sample as (its values of the filtered columns, state flag in stock, count), by one GROUP BY.
struct StoredGroup
{
    // Keyed by column name, so that passes() can look a value up by the field name of a filter.
    QVariantMap values;
    // True for state 2 or 11 with num_deleted other than 1. A NULL num_deleted makes the SQL
    // comparison unknown, which falls to the else branch and counts as not in stock.
    bool inStock = false;
    // How many samples share these values and this flag. The expected counts add this number, not
    // one per group.
    qint64 count = 0;
};

// Reads the whole table once, without any filter, so that the filtering is done in C++ and does
// not depend on the SQL under test.
QList<StoredGroup> storedGroups(const EngineFixture& fx)
{
    const QString columns = filteredColumns().join(QStringLiteral(", "));
    QList<StoredGroup> groups;
    // The case expression is repeated in the group by because not every database accepts a select
    // alias there. Both copies must stay the same. The single arg call fills both places of %1.
    const QString sql = QStringLiteral("select %1, case when (num_state = 2 or num_state = 11) and num_deleted <> 1 "
                                       "then 1 else 0 end as in_stock, count(*) from sample_info group by %1, "
                                       "case when (num_state = 2 or num_state = 11) and num_deleted <> 1 then 1 else "
                                       "0 end")
                            .arg(columns);
    for (const QVariantList& r : fx.rows(sql)) {
        StoredGroup g;
        for (qsizetype c = 0; c < filteredColumns().size(); ++c)
            g.values.insert(filteredColumns().at(c), r.at(c));
        // After the six filtered columns, position 6 holds the stock flag and position 7 the
        // count.
        g.inStock = r.at(filteredColumns().size()).toInt() == 1;
        g.count = r.at(filteredColumns().size() + 1).toLongLong();
        groups << g;
    }
    return groups;
}

// Conditions on different fields are joined by "and", while the values inside one condition are
// alternatives. Without conditions every group passes.
bool passesAll(const EngineFixture& fx, const StockFilters& filters, const StoredGroup& g)
{
    return std::all_of(filters.conditions.cbegin(), filters.conditions.cend(),
                       [&](const FieldFilter& f) { return passes(fx, f, g.values.value(f.fieldName)); });
}

// Builds a value that is told by its text, with its number left at 0. The second argument fills
// the last member, which the blank case below uses to give the same text in two forms.
ValueInfo text(const QString& t, const QString& stored = {})
{
    return ValueInfo{0, t, 0, stored};
}

// Each case has a label that also serves as a QTest row name. The order matters within a run,
// since everyStatementTakesTheOneFilterCondition() passes a position in this list from its data
// function to its test.
QList<std::pair<const char*, StockFilters>> filterCases()
{
    const QDate newYear(2024, 1, 1);
    const QDate newYearsEve(2024, 12, 31);
    // Four of the five texts that addRangeEndRows() stores, with quotes, backslashes, an SQL
    // comment sign and a leading underscore, so a mistake in quoting would either break the
    // statement or change the count.
    StockFilters hostile;
    hostile.conditions << FieldFilter{QStringLiteral("chr_disease"),
                                      {text(QStringLiteral("O'Brien")), text(QStringLiteral("C:\\temp\\")),
                                       text(QStringLiteral("' or 1=1 --")), text(QStringLiteral("_Other"))},
                                      std::nullopt,
                                      std::nullopt};
    // Two conditions that must both hold. The blank text is given once on its own and once with
    // the same text as its stored form, and the sample type takes either the text for other values
    // or code 1.
    StockFilters specials;
    specials.conditions << FieldFilter{QStringLiteral("chr_disease"),
                                       {text(blankValueText()), text(blankValueText(), blankValueText())},
                                       std::nullopt,
                                       std::nullopt}
                        << FieldFilter{
                               QStringLiteral("num_sampletype"),
                               {ValueInfo{0, otherValueText(), 0, {}}, ValueInfo{1, QStringLiteral("1"), 0, {}}},
                               std::nullopt,
                               std::nullopt};
    // Of the inserted stamps, those on 2024-01-01, 2024-06-30 and 2024-12-31 pass. The ones a
    // second before and right after the year do not.
    StockFilters year;
    year.setRange(QStringLiteral("dat_intime"), newYear, newYearsEve);
    // Only the upper end is set: the stamps of 2023-12-31 and 2024-01-01 pass, the latter because
    // the end day belongs to the range.
    StockFilters openStart;
    openStart.setRange(QStringLiteral("dat_intime"), std::nullopt, newYear);
    // Only the lower end is set: the stamps 2024-12-31 23:59:59 and 2025-01-01 00:00:00 pass.
    StockFilters openEnd;
    openEnd.setRange(QStringLiteral("dat_intime"), newYearsEve, std::nullopt);
    // Containers 2 and 3 have to act as alternatives of one condition. As two conditions they
    // would exclude each other, no sample would pass, and the check for a positive grand total
    // would fail. The inserted rows with a null sex stand in these containers on 2024-01-01 and
    // 2024-06-30.
    StockFilters combined = year;
    combined.addValue(QStringLiteral("chr_sex"), text(blankValueText()));
    combined.addValue(QStringLiteral("num_container"), ValueInfo{2, QStringLiteral("2"), 0, {}});
    combined.addValue(QStringLiteral("num_container"), ValueInfo{3, QStringLiteral("3"), 0, {}});
    return {{"hostile texts", hostile},
            {"blank, stored ------ and _Other", specials},
            {"2024", year},
            {"until 2024-01-01", openStart},
            {"from 2024-12-31", openEnd},
            {"date, blank and codes", combined}};
}

} // namespace

// Qt Test runs the private slots, and calls a slot whose name ends in _data first to fill the rows
// of the test it belongs to. Each test builds its own EngineFixture and stops if it is not valid.
// The two tests with driver rows compare results with storedGroups(), while the other three run on
// SQLite and look at what a run writes, at the text of the statements, and at a refused filter.
class TestStockFilters : public QObject
{
    Q_OBJECT

private slots:
    void filteredCountsMatchAnIndependentCount_data() { addDriverRows(); }

    // For every filter case and pair of field kinds, both methods count what the GROUP BY of the
    // stock counts once the filters are applied here; the pickers list exactly the values the
    // filtered samples hold, and a cell's sample list holds its count.
    void filteredCountsMatchAnIndependentCount()
    {
        QFETCH(int, driver);
        EngineFixture fx(static_cast<DbDriver>(driver));
        QVERIFY2(fx.isValid(), qPrintable(fx.error()));
        // The rows must be in the table before storedGroups() reads it, or the expected counts
        // would lack samples that the engine counts.
        QVERIFY(addRangeEndRows(fx));
        Env& env = fx.env();
        const QList<StoredGroup> stored = storedGroups(fx);
        // Between them the pairs put sample type and disease in the role of groups, and sex and
        // container in the role of columns.
        const QList<std::pair<QString, QString>> pairs = {
            {QStringLiteral("num_sampletype"), QStringLiteral("chr_sex")},
            {QStringLiteral("chr_disease"), QStringLiteral("num_container")}};
        // Named copies rather than structured bindings: the lambdas below capture them, which clang 14 refuses.
        for (const auto& filterCase : filterCases())
            for (const auto& pair : pairs) {
                const auto& name = filterCase.first;
                const auto& filters = filterCase.second;
                const QString& firstName = pair.first;
                const QString& secondName = pair.second;
                const QString what = QStringLiteral("%1, %2 x %3").arg(QLatin1String(name), firstName, secondName);
                // The condition is built once and given to both value loads. Every case sets at
                // least one filter, so an empty condition here would mean that a filter was lost.
                const Result<FilterSql> condition = filterSql(filters, fx.catalogue(), env.Conn());
                QVERIFY2(condition && !condition->condition.isEmpty(), qPrintable(what));
                const TableFieldInfo& first = fx.catalogue().field(fx.index(firstName));
                const TableFieldInfo& second = fx.catalogue().field(fx.index(secondName));

                // The filters are set before the items are loaded, and the state goes on to the
                // counts with the same filters, so lists and counts speak of the same samples.
                SelectionState base;
                base.Filters = filters;
                QVERIFY(loadFirstItems(base, fx.catalogue(), first.ShowName, condition->condition).loaded);
                QVERIFY(loadSecondItems(base, fx.catalogue(), second.ShowName, condition->condition).loaded);

                // The picker lists every value a filtered sample holds, and (but for link tables) only those.
                const EntryMatcher firstMatcher(fx, first);
                // Groups outside the stock are not skipped here: a value held only by a filtered
                // sample that is not in stock must be listed too. The stock flag matters only for
                // the counts further down.
                for (const StoredGroup& g : stored) {
                    if (!passesAll(fx, filters, g))
                        continue;
                    const QVariant v = g.values.value(firstName);
                    QVERIFY2(std::any_of(base.FirstItems.cbegin(), base.FirstItems.cend(),
                                         [&](const GroupInfo& e) { return firstMatcher.holds(e.Value, v); }),
                             qPrintable(what + QStringLiteral(": unlisted ") + v.toString()));
                }
                // A field with a link table lists the rows of that table whether or not a filtered
                // sample holds them, so the reverse check would fail for it without any error in
                // the load.
                if (first.LinkTable.isEmpty())
                    for (const GroupInfo& e : std::as_const(base.FirstItems))
                        QVERIFY2(std::any_of(stored.cbegin(), stored.cend(),
                                             [&](const StoredGroup& g) {
                                                 return passesAll(fx, filters, g) &&
                                                        firstMatcher.holds(e.Value, g.values.value(firstName));
                                             }),
                                 qPrintable(what + QStringLiteral(": listed but filtered out: ") + e.Value.Text));

                // The counts of the groups and cells, as this test works them out.
                const EntryMatcher secondMatcher(fx, second);
                QList<qint64> totals(base.FirstItemCount(), 0);
                // Cells lie row by row, with cell (i, j) at i * SecondItemCount + j. With 3 second
                // items, cell (2, 1) is at position 7.
                QList<qint64> cells(base.FirstItemCount() * base.SecondItemCount(), 0);
                for (const StoredGroup& g : stored) {
                    if (!g.inStock || !passesAll(fx, filters, g))
                        continue;
                    // The loop does not stop at the first match, so a stored value that matches
                    // several entries counts in each of them.
                    for (qint32 i = 0; i < base.FirstItemCount(); ++i) {
                        if (!firstMatcher.holds(base.FirstItems.at(i).Value, g.values.value(firstName)))
                            continue;
                        // The total grows before the second field is looked at. A sample whose
                        // second value matches no listed item still counts for its group, so a
                        // group's total may exceed the sum of its cells.
                        totals[i] += g.count;
                        for (qint32 j = 0; j < base.SecondItemCount(); ++j)
                            if (secondMatcher.holds(base.SecondItems.at(j), g.values.value(secondName)))
                                cells[i * base.SecondItemCount() + j] += g.count;
                    }
                }

                for (const CountMethod method : {CountMethod::Statements, CountMethod::Grouped}) {
                    // Each method starts from a fresh copy of the loaded state, so counts left by
                    // the first cannot hide a failure of the second.
                    SelectionState state = base;
                    QStringList failures;
                    QCOMPARE(countGroupSamples(
                                 state, fx.catalogue(), second.ShowName, env.Conn(),
                                 [&](const ZksError& e) { failures << e.numberAndDescription(); }, method),
                             CountStatus::Done);
                    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
                    qint64 grand = 0;
                    for (qint32 i = 0; i < state.FirstItemCount(); ++i) {
                        const GroupInfo& g = state.FirstItems.at(i);
                        // Totals are compared by position, which holds only as long as counting
                        // leaves the order of the items as it was loaded.
                        QVERIFY2(g.Total == totals.at(i),
                                 qPrintable(QStringLiteral("%1, method %2, group %3: %4, expected %5")
                                                .arg(what)
                                                .arg(int(method))
                                                .arg(g.Value.Text)
                                                .arg(g.Total)
                                                .arg(totals.at(i))));
                        grand += g.Total;
                        for (qint32 j = 0; j < state.SecondItemCount(); ++j)
                            QVERIFY2(g.Items.at(j).Count == cells.at(i * state.SecondItemCount() + j),
                                     qPrintable(QStringLiteral("%1, method %2, cell %3 / %4: %5, expected %6")
                                                    .arg(what)
                                                    .arg(int(method))
                                                    .arg(g.Value.Text, g.Items.at(j).Value.Text)
                                                    .arg(g.Items.at(j).Count)
                                                    .arg(cells.at(i * state.SecondItemCount() + j))));
                    }
                    QCOMPARE(state.GrandTotal, grand);
                    // Without this, a case that filters out every sample would pass by comparing
                    // zeros with zeros.
                    QVERIFY2(grand > 0, qPrintable(what));

                    // The drill-down lists the samples its cell counted, under the same filters.
                    for (qint32 i = 0; i < state.FirstItemCount(); ++i)
                        for (qint32 j = 0; j < state.SecondItemCount(); ++j) {
                            const qint64 counted = state.FirstItems.at(i).Items.at(j).Count;
                            // Only cells that counted something are drilled into; for the others
                            // no request is made.
                            if (counted == 0)
                                continue;
                            const std::optional<SampleListRequest> request =
                                sampleListRequest(state, fx.catalogue(), env.Conn(), i, j);
                            QVERIFY(request);
                            const std::optional<SampleListQuery> query = sampleListQuery(
                                *request, sampleTableColumns(env.Conn()), env.Conn().backslashInLiteral());
                            QVERIFY(query);
                            // Counting through the list's own query ties the drill-down to the
                            // cell: if it lost a filter or the stock condition, it could list more
                            // samples than were counted.
                            QCOMPARE(countListedSamples(env.Conn(), *query), counted);
                        }
                }
            }
    }

    // A filter of any length, its values given more than once, counts by both methods what the GROUP BY of the
    // stock counts with the filter applied here: no engine meets a limit of its expressions.
    void longValueListsCountLikeShortOnes_data() { addDriverRows(); }
    // Uses the fixture's samples without the range-end rows, and checks group totals only. The
    // filter grows while the groups stay the same, so a wrong total points to the length of the
    // list or to its repeated values.
    void longValueListsCountLikeShortOnes()
    {
        QFETCH(int, driver);
        EngineFixture fx(static_cast<DbDriver>(driver));
        QVERIFY2(fx.isValid(), qPrintable(fx.error()));
        const QList<StoredGroup> stored = storedGroups(fx);
        QList<ValueInfo> ages;
        for (const QVariantList& r : fx.rows(QStringLiteral("select distinct num_age from sample_info where num_age is "
                                                            "not null order by num_age")))
            ages << ValueInfo{r.at(0).toInt(), QString::number(r.at(0).toInt()), 0, {}};
        // In a like pattern the underscore stands for any one character, so '%_%' keeps texts with
        // at least one character and leaves out both empty and null ones.
        QList<ValueInfo> diseases;
        for (const QVariantList& r : fx.rows(QStringLiteral("select distinct chr_disease from sample_info where "
                                                            "chr_disease like '%_%' order by chr_disease")))
            diseases << text(r.at(0).toString());
        QVERIFY(ages.size() > 2 && diseases.size() > 2);

        // The size is the length before the stored values are repeated, so the list that reaches
        // the filter is longer by the number of stored values taken.
        for (const qsizetype size : {1, 999, 1000, 5000})
            for (const QString& column : {QStringLiteral("num_age"), QStringLiteral("chr_disease")}) {
                // Half of the stored values (at most), made-up ones up to the size, then the stored ones again.
                const QList<ValueInfo>& real = column == QLatin1String("num_age") ? ages : diseases;
                // At least one stored value is kept, since size / 2 is 0 for size 1. With 10
                // stored ages and size 999, the list takes 10 stored and 989 made-up values, and
                // then the 10 again, 1009 in all.
                QList<ValueInfo> values = real.mid(0, qMax<qsizetype>(1, qMin(real.size(), size / 2)));
                // Must be read before the padding, as it marks where the stored values end.
                const qsizetype taken = values.size();
                // Made-up ages count up from 100000. Made-up texts carry quotes and a character
                // outside ASCII, so each of the many values also has to be quoted correctly.
                for (qsizetype i = 0; values.size() < size; ++i)
                    values << (column == QLatin1String("num_age")
                                   ? ValueInfo{100000 + qint32(i), QString::number(100000 + i), 0, {}}
                                   : text(QStringLiteral("病 %1 ' or '1'='1").arg(i)));
                // The repeats come at the far end of the list. If the engine split a long list
                // into parts and added up their counts, these samples would be counted twice and
                // the totals would not match.
                values << values.mid(0, taken);
                StockFilters filters;
                filters.conditions << FieldFilter{column, values, std::nullopt, std::nullopt};
                const QString what = QStringLiteral("%1 values of %2").arg(size).arg(column);

                // The items come from the coded values rather than from a filtered load, so the
                // groups are the same for every size and column.
                SelectionState base =
                    fx.stateFor(QStringLiteral("num_sampletype"), fx.codedValues(QStringLiteral("num_sampletype")),
                                QStringLiteral("num_container"), fx.codedValues(QStringLiteral("num_container")));
                base.Filters = filters;
                const TableFieldInfo& first = fx.catalogue().field(fx.index(QStringLiteral("num_sampletype")));
                const EntryMatcher matcher(fx, first);
                QList<qint64> totals(base.FirstItemCount(), 0);
                for (const StoredGroup& g : stored)
                    if (g.inStock && passesAll(fx, filters, g))
                        for (qint32 i = 0; i < base.FirstItemCount(); ++i)
                            if (matcher.holds(base.FirstItems.at(i).Value, g.values.value(first.FieldName)))
                                totals[i] += g.count;
                // At least one sample must pass, which the stored values at the front are there to
                // ensure. Otherwise a filter that matches nothing would look correct.
                QVERIFY2(std::accumulate(totals.cbegin(), totals.cend(), qint64(0)) > 0, qPrintable(what));

                for (const CountMethod method : {CountMethod::Statements, CountMethod::Grouped}) {
                    SelectionState state = base;
                    QStringList failures;
                    // The count takes the second field by its shown name, not by its column name.
                    const QString second = fx.catalogue().field(fx.index(QStringLiteral("num_container"))).ShowName;
                    QCOMPARE(countGroupSamples(
                                 state, fx.catalogue(), second, fx.env().Conn(),
                                 [&](const ZksError& e) { failures << e.numberAndDescription(); }, method),
                             CountStatus::Done);
                    QVERIFY2(failures.isEmpty(), qPrintable(what + u'\n' + failures.join(u'\n')));
                    for (qint32 i = 0; i < state.FirstItemCount(); ++i)
                        QVERIFY2(state.FirstItems.at(i).Total == totals.at(i),
                                 qPrintable(QStringLiteral("%1, method %2, group %3: %4, expected %5")
                                                .arg(what)
                                                .arg(int(method))
                                                .arg(state.FirstItems.at(i).Value.Text)
                                                .arg(state.FirstItems.at(i).Total)
                                                .arg(totals.at(i))));
                }
            }
    }

    // A run by count with zeros hidden writes only the cells that counted something, moves the bar to
    // its end, and leaves the lists' order and every group's flag as they were.
    void aShapedRunWritesWhatItShows()
    {
        // Checks the run as a whole, from the state to the rows written, on SQLite only.
        EngineFixture fx(DbDriver::Sqlite);
        QVERIFY2(fx.isValid(), qPrintable(fx.error()));
        SelectionState state =
            fx.stateFor(QStringLiteral("num_sampletype"), fx.codedValues(QStringLiteral("num_sampletype")),
                        QStringLiteral("num_container"), fx.codedValues(QStringLiteral("num_container")));
        state.Filters.setRange(QStringLiteral("dat_intime"), QDate(2024, 1, 1), QDate(2024, 12, 31));
        state.Order = ResultOrder::CountDescending;
        state.HideZero = true;
        // Adds samples on both sides of the range after the items are chosen but before the run,
        // which counts them or leaves them out by the filter.
        QVERIFY(addRangeEndRows(fx));
        // Taken after all settings and before the run, so that any difference found below was made
        // by the run itself.
        const SelectionState before = state;
        RecordingView view;
        view.secondText = fx.catalogue().field(fx.index(QStringLiteral("num_container"))).ShowName;
        StatisticsRun(state, fx.catalogue(), fx.env(), view).run(RunCommand::Report);
        QVERIFY2(view.calls.contains(QStringLiteral("report")), qPrintable(view.messages.join(u'\n')));
        QCOMPARE(view.bars.last(), 100);

        // Counts cells, not samples: each comparison adds 1 or 0. A group with cell counts 4, 0
        // and 2 adds 2.
        qint64 nonZero = 0;
        for (const GroupInfo& g : std::as_const(state.FirstItems))
            for (const GroupItem& item : g.Items)
                nonZero += item.Count != 0;
        const QList<QVariantList> rows =
            fx.rows(QStringLiteral("select num_storagenum from temp_11004 where chr_hostname = 'lab-pc'"));
        // One row for each cell that counted something. With the check that every stored number is
        // positive, this shows that hidden zeros were not written.
        QCOMPARE(rows.size(), nonZero);
        for (const QVariantList& r : rows)
            QVERIFY(r.at(0).toInt() > 0);
        // Sorting by count may shape only what is written. The state keeps its own order, so
        // positions in it still mean the same group after the run.
        for (qsizetype i = 0; i < state.FirstItems.size(); ++i) {
            QCOMPARE(state.FirstItems.at(i).Value.Text, before.FirstItems.at(i).Value.Text);
            QCOMPARE(state.FirstItems.at(i).Selected, before.FirstItems.at(i).Selected);
        }
        QCOMPARE(state.SecondItemCount(), before.SecondItemCount());
    }

    void everyStatementTakesTheOneFilterCondition_data()
    {
        // The column holds a position in filterCases() rather than the filters themselves, because
        // a test data column needs a type known to Qt's meta-type system.
        QTest::addColumn<int>("filterCase");
        const auto cases = filterCases();
        for (qsizetype i = 0; i < cases.size(); ++i)
            QTest::newRow(cases.at(i).first) << int(i);
    }

    // The value loads, the counts one by one, the grouped count and the sample lists join one and the same
    // condition of the filters after their own: what a picker lists, a cell counts and its list holds agree.
    void everyStatementTakesTheOneFilterCondition()
    {
        QFETCH(int, filterCase);
        // Copied by value, since the list that filterCases() returns is gone at the end of this
        // statement.
        const StockFilters filters = filterCases().at(filterCase).second;
        EngineFixture fx(DbDriver::Sqlite);
        QVERIFY2(fx.isValid(), qPrintable(fx.error()));
        DbConnection& connection = fx.env().Conn();
        // The same backslash rule goes to every builder below. With different rules the same text
        // could be written in two ways, and the comparisons of whole statements would fail.
        const BackslashInLiteral backslash = connection.backslashInLiteral();
        const Result<FilterSql> sql = filterSql(filters, fx.catalogue(), connection);
        QVERIFY(sql);
        // The exact piece that each statement with a condition of its own must carry, compared as
        // text and not by its effect.
        const QString joined = QStringLiteral(" and ") + sql->condition;
        QVERIFY(!sql->condition.isEmpty());

        // The disease O'Brien is the only second item, so cell (0, 0) needs a quoted text in its
        // own condition next to those of the filters.
        SelectionState state =
            fx.stateFor(QStringLiteral("num_sampletype"), fx.codedValues(QStringLiteral("num_sampletype")),
                        QStringLiteral("chr_disease"), textValues({QStringLiteral("O'Brien")}));
        state.Filters = filters;
        const TableFieldInfo& first = fx.catalogue().field(state.FirstFieldIndex);
        const TableFieldInfo& second = fx.catalogue().field(state.SecondFieldIndex);
        const ValueInfo& group = state.FirstItems.first().Value;
        const ValueInfo& value = state.SecondItems.first();

        // A coded field lists its link table's rows: the numbers and texts of the stock are read under the filters.
        const TableFieldInfo& age = fx.catalogue().field(fx.index(QStringLiteral("num_age")));
        const QString load = valueStatement(age, fieldKindOf(age), SampleScope::InStock, sql->condition);
        // The trailing space is part of the check: the filters must follow the stock condition
        // directly and end before the next clause.
        QVERIFY2(load.contains(inStockCondition() + joined + QLatin1Char(' ')), qPrintable(load));
        const QString loadAll = valueStatement(second, fieldKindOf(second), SampleScope::All, sql->condition);
        // With all samples in scope there is no stock condition to join, so the filters come
        // straight after "where", without a leading "and".
        QVERIFY2(loadAll.contains(QStringLiteral(" where ") + sql->condition + QLatin1Char(' ')), qPrintable(loadAll));
        // Building the statement with and without filters and comparing the whole text shows that
        // the filters are added once, at the end, and that nothing else changes.
        QCOMPARE(groupCountSql(first, group, backslash, sql->condition),
                 *groupCountSql(first, group, backslash) + joined);
        QCOMPARE(cellCountSql(first, second, group, value, backslash, sql->condition),
                 cellCountSql(first, second, group, value, backslash) + joined);
        const QString grouped = groupedCountSql(first, second, sql->condition);
        // The filters must stand before the group by, so that they choose samples before these are
        // grouped.
        QVERIFY2(grouped.contains(inStockCondition() + joined + QStringLiteral(" group by ")), qPrintable(grouped));

        const QStringList columns = sampleTableColumns(connection);
        const std::optional<SampleListRequest> cell = sampleListRequest(state, fx.catalogue(), connection, 0, 0);
        QVERIFY(cell);
        QCOMPARE(sampleListQuery(*cell, columns, backslash)->condition,
                 cellCondition(first, second, group, value, backslash) + joined);
        // Without a second item the request covers the whole group, so its condition is compared
        // with that of the group and not with that of a cell.
        const std::optional<SampleListRequest> whole =
            sampleListRequest(state, fx.catalogue(), connection, 0, std::nullopt);
        QVERIFY(whole);
        QCOMPARE(sampleListQuery(*whole, columns, backslash)->condition,
                 *groupCondition(first, group, backslash) + joined);
    }

    // A filter on a field that the catalogue does not list never reaches a statement: the count refuses.
    void filterOnAnUnknownFieldRefusesTheCount()
    {
        EngineFixture fx(DbDriver::Sqlite);
        QVERIFY2(fx.isValid(), qPrintable(fx.error()));
        StockFilters filters;
        // The name would close a bracket and add a condition that is always true if it were
        // written into a statement as it stands. It must be looked up in the catalogue, where it
        // is not found.
        filters.addValue(QStringLiteral("num_state) or (1=1"), ValueInfo{1, QStringLiteral("1"), 0, {}});
        QVERIFY(!filterSql(filters, fx.catalogue(), fx.env().Conn()));

        SelectionState state =
            fx.stateFor(QStringLiteral("num_sampletype"), fx.codedValues(QStringLiteral("num_sampletype")),
                        QStringLiteral("num_container"), fx.codedValues(QStringLiteral("num_container")));
        state.Filters = filters;
        QStringList failures;
        const QString second = fx.catalogue().field(fx.index(QStringLiteral("num_container"))).ShowName;
        // The state is otherwise complete, so the filter is the only reason to refuse. The error
        // must be reported once, and the grand total must stay 0 rather than show an unfiltered
        // count.
        QCOMPARE(countGroupSamples(state, fx.catalogue(), second, fx.env().Conn(),
                                   [&](const ZksError& e) { failures << e.numberAndDescription(); }),
                 CountStatus::CountFailed);
        QCOMPARE(failures.size(), 1);
        QCOMPARE(state.GrandTotal, 0);
    }
};

// Runs the tests under a QCoreApplication, so no display is needed. The moc include after it is
// required because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestStockFilters)
#include "tst_stockfilters.moc"
