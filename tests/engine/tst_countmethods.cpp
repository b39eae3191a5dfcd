/*
 * Checks that counting samples with one grouped statement gives the same figures as counting with
 * a separate statement for each group and cell. The helpers add awkward rows to the fixture's
 * database, load a selection for a pair of fields, and turn counted states and stored result rows
 * into text lines, so two methods can be compared line by line. The tests copy one loaded state,
 * count each copy by a different method and compare the copies. Others cover which indexes suit
 * the grouped statement, how the setting and the automatic choice pick a method, and what a failed
 * grouped statement leaves behind.
 */
#include "engine/groupedcounts.h"
#include "engine/samplecounts.h"
#include "engine/statisticsrun.h"
#include "engine/tableindexes.h"
#include "enginefixture.h"
#include "platform/zkserror.h"
#include "selection/valueloading.h"
#include "services/env.h"

#include <QScopeGuard>
#include <QtTest>

#include <tuple>

using namespace zks;
using namespace zks::test;

namespace {

// The fixture runs under this host name, and resultRows() repeats it as a literal in its filter.
// Change both together, or the query finds no rows.
const QString Host = QStringLiteral("lab-pc");

// Turns a test value into SQL text for the insert in addMessyRows(). Only apostrophes are changed,
// so a backslash goes to the database as it stands.
QString literal(const QVariant& value)
{
    // In Qt 6 a variant that holds a null QString is not itself null. So QVariant() is written as
    // NULL, while the QString() entry falls through and becomes the empty text ''.
    if (value.isNull())
        return QStringLiteral("NULL");
    if (value.typeId() == QMetaType::Int)
        return QString::number(value.toInt());
    QString t = value.toString();
    // An apostrophe inside a literal must be doubled: O'Brien is written as 'O''Brien'. Left
    // single, it would end the literal early and break the insert.
    t.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + t + QLatin1Char('\'');
}

// Messy values as a lab's database holds them, in stock: NULL, empty and blank texts of several
// kinds, inner and outer spaces, an apostrophe, a backslash, codes outside the lookup table,
// numeric NULL and 0.
bool addMessyRows(const EngineFixture& fx)
{
    const QVariantList texts = {QVariant(),
                                QString(),
                                QStringLiteral(" "),
                                QStringLiteral("  "),
                                QStringLiteral("\t"),
                                QStringLiteral("\r\n"),
                                QStringLiteral("A B"),
                                QStringLiteral(" A"),
                                QStringLiteral("A "),
                                QStringLiteral("O'Brien"),
                                QStringLiteral("back\\slash")};
    // The same codes fill num_sampletype and num_container, shifted against each other by the
    // row's text index, so the two columns do not simply repeat one another.
    const QVariantList codes = {QVariant(), 0, 1, 2, 99, -3};
    const QVariantList ages = {QVariant(), 0, 35, 60};
    // With 11 texts and 6 codes the loops write 66 rows, with ids 200000 to 200065.
    qint32 id = 200000;
    for (qsizetype i = 0; i < texts.size(); ++i)
        for (qsizetype k = 0; k < codes.size(); ++k) {
            // Worked row: i = 9 and k = 1 give id 200055, state 11 (10 is even), sample type 0,
            // container 99 (index 10 % 6 = 4), age 35 (index 10 % 4 = 2), hospital O'Brien and sex
            // 'A B' (index 28 % 11 = 6).
            const QString sql =
                QStringLiteral("insert into sample_info (num_id, num_state, num_deleted, num_sampletype, "
                               "num_container, num_age, chr_hospital, chr_sex) values (%1, %2, 0, %3, %4, %5, %6, %7)")
                    .arg(id++)
                    .arg((i + k) % 2 ? 2 : 11)
                    .arg(literal(codes.at(k)), literal(codes.at((k + i) % codes.size())),
                         literal(ages.at((i + k) % ages.size())), literal(texts.at(i)),
                         literal(texts.at((i * 3 + k) % texts.size())));
            if (!fx.exec(sql))
                return false;
        }
    return true;
}

/// The values the program lists for the pair, as a picker change loads them (every stored value,
/// one blank entry, NULL of a number, "_Other"), and for an uncoded field one value that no sample holds.
SelectionState loadedState(const EngineFixture& fx, const QString& first, const QString& second)
{
    SelectionState state;
    const TableFieldInfo& f1 = fx.catalogue().field(fx.index(first));
    const TableFieldInfo& f2 = fx.catalogue().field(fx.index(second));
    // A failed load returns an empty state instead of failing here. Callers must notice it
    // themselves, by checking the number of items or that the grand total is above zero.
    if (!loadFirstItems(state, fx.catalogue(), f1.ShowName).loaded ||
        !loadSecondItems(state, fx.catalogue(), f2.ShowName).loaded)
        return {};
    // Builds a value meant to match nothing, so a zero count is compared too. A "long" field is
    // matched by its id, so the id itself is 12345; for another field the id is just a running
    // number and the stored text carries the value.
    const auto absent = [](const TableFieldInfo& f, qint32 id) {
        if (f.TypeWord == QLatin1String("long"))
            return ValueInfo{12345, QStringLiteral("12345"), 0};
        return ValueInfo{id, QStringLiteral("未登记"), 0, QStringLiteral("未登记")};
    };
    // A field with a link table keeps exactly the entries its load listed. The extra value goes
    // last, so the indexes of the loaded entries do not move.
    if (f1.LinkTable.isEmpty()) {
        GroupInfo g;
        g.Value = absent(f1, state.FirstItemCount() + 1);
        state.FirstItems << g;
    }
    if (f2.LinkTable.isEmpty())
        state.SecondItems << absent(f2, state.SecondItemCount() + 1);
    for (GroupInfo& g : state.FirstItems)
        g.Selected = 1;
    // Set after the extra group is appended, so that it is included. A caller that clears a
    // group's Selected flag must lower this number as well.
    state.SelectedGroupCount = state.FirstItemCount();
    return state;
}

/// Every field of every counted group that the counting fills, as text, one line a cell.
QStringList countedFields(const SelectionState& state)
{
    // The text also holds ids, colours and selection flags, so a method that disturbs a field it
    // should only read shows up as a difference.
    QStringList lines;
    for (const GroupInfo& g : state.FirstItems) {
        lines << QStringLiteral("group %1 %2: total %3, %4 cells, selected %5")
                     .arg(g.Value.Id)
                     .arg(g.Value.Text)
                     .arg(g.Total)
                     .arg(g.ItemCount)
                     .arg(g.Selected);
        // Nine significant digits tell any two different float values apart, so equal lines mean
        // equal rates and not merely rates that round alike.
        for (const GroupItem& item : g.Items)
            lines << QStringLiteral("  %1 %2 colour %3: %4, rate %5")
                         .arg(item.Value.Id)
                         .arg(item.Value.Text)
                         .arg(item.Value.Color)
                         .arg(item.Count)
                         .arg(static_cast<double>(item.Rate), 0, 'g', 9);
    }
    lines << QStringLiteral("grand total %1").arg(state.GrandTotal);
    return lines;
}

// Reads back what a run stored for this host. The explicit order makes the lists comparable even
// if the two methods insert their rows in a different sequence.
QStringList resultRows(const EngineFixture& fx)
{
    QStringList lines;
    // The rate is narrowed to float before printing, because a column read as double may carry
    // extra digits that the float it was written from never had.
    for (const QVariantList& r :
         fx.rows(QStringLiteral("select chr_hostname, num_groupid, num_sid, chr_group, "
                                "chr_name, num_storagenum, num_rate from temp_11004 where "
                                "chr_hostname = 'lab-pc' order by num_groupid, chr_group, num_sid")))
        lines << QStringLiteral("%1|%2|%3|%4|%5|%6|%7")
                     .arg(r.at(0).toString())
                     .arg(r.at(1).toInt())
                     .arg(r.at(2).toInt())
                     .arg(r.at(3).toString(), r.at(4).toString())
                     .arg(r.at(5).toInt())
                     .arg(static_cast<double>(static_cast<float>(r.at(6).toDouble())), 0, 'g', 9);
    return lines;
}

} // namespace

// Qt Test runs each private slot as a test; a slot with the same name plus _data supplies its
// rows, and the test body runs once for each row.
class TestCountMethods : public QObject
{
    Q_OBJECT

private slots:
    void groupedCountsWhatTheStatementsCount_data() { addDriverRows(); }

    // One grouped statement fills every count, rate and total exactly as the statements of each
    // group and cell do, for every pair of field kinds, and the run writes the same rows of temp_11004.
    void groupedCountsWhatTheStatementsCount()
    {
        QFETCH(int, driver);
        EngineFixture fx(static_cast<DbDriver>(driver), Host);
        QVERIFY2(fx.isValid(), qPrintable(fx.error()));
        QVERIFY(addMessyRows(fx));
        Env& env = fx.env();

        const QStringList coded = {QStringLiteral("num_sampletype"), QStringLiteral("num_container")};
        const QStringList fields = {QStringLiteral("num_sampletype"), QStringLiteral("num_age"),
                                    QStringLiteral("chr_hospital"), QStringLiteral("chr_sex")};
        // Counts the cells that are not zero over all pairs. Without it, two methods that both
        // returned nothing but zeros would pass as equal.
        qint64 nonZero = 0;
        // Four first fields by five second ones make 20 pairs, some of them a field paired with
        // itself.
        for (const QString& first : fields)
            for (const QString& second : fields + QStringList{QStringLiteral("num_container")}) {
                const QString pair = first + QStringLiteral(" x ") + second;
                SelectionState base = loadedState(fx, first, second);
                // Rejects the empty state of a failed load, and makes sure index 1 exists and that
                // other groups remain once it is left out.
                QVERIFY2(base.FirstItemCount() > 2 && base.SecondItemCount() > 2, qPrintable(pair));
                // A group left out keeps what it held, under either method.
                base.FirstItems[1].Selected = 0;
                // 999 is a marker: countedFields() prints totals, so a method that overwrites the
                // total of an unselected group is caught.
                base.FirstItems[1].Total = 999;
                base.SelectedGroupCount -= 1;
                const QString secondText = fx.catalogue().field(base.SecondFieldIndex).ShowName;

                // Both copies start from the same base, so any difference afterwards comes from
                // the counting alone.
                SelectionState byStatements = base;
                SelectionState grouped = base;
                QStringList failures;
                const auto log = [&](const ZksError& e) { failures << e.numberAndDescription(); };
                QCOMPARE(countGroupSamples(byStatements, fx.catalogue(), secondText, env.Conn(), log,
                                           CountMethod::Statements),
                         CountStatus::Done);
                QCOMPARE(countGroupSamples(grouped, fx.catalogue(), secondText, env.Conn(), log, CountMethod::Grouped),
                         CountStatus::Done);
                QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
                const QStringList expected = countedFields(byStatements);
                const QStringList actual = countedFields(grouped);
                // Runs to the longer list's length. value(i) gives an empty string past the end,
                // so a missing or surplus line fails with a message naming the pair instead of
                // reading out of range.
                for (qsizetype i = 0; i < qMax(expected.size(), actual.size()); ++i)
                    QVERIFY2(expected.value(i) == actual.value(i),
                             qPrintable(QStringLiteral("%1: grouped gives [%2] where the statements give [%3]")
                                            .arg(pair, actual.value(i), expected.value(i))));
                for (const GroupInfo& g : std::as_const(byStatements.FirstItems))
                    for (const GroupItem& item : g.Items)
                        nonZero += item.Count != 0;

                // The whole run: the same rows of temp_11004 either way.
                QStringList rows[2];
                for (const CountMethod method : {CountMethod::Statements, CountMethod::Grouped}) {
                    // Each run gets its own copy, so the second does not start from figures the
                    // first one left.
                    SelectionState state = base;
                    RecordingView view;
                    view.secondText = secondText;
                    env.setCountMethod(method);
                    StatisticsRun run(state, fx.catalogue(), env, view);
                    run.run(RunCommand::Report);
                    // A run that counted nothing may end without a report; otherwise a missing
                    // report fails and shows the messages the view received.
                    QVERIFY2(view.calls.contains(QStringLiteral("report")) || state.GrandTotal == 0,
                             qPrintable(pair + QStringLiteral(": ") + view.messages.join(QLatin1Char('\n'))));
                    QCOMPARE(view.bars.last(), 100);
                    // Progress may pause but must not go backwards, and it has to end at 100.
                    QVERIFY(std::is_sorted(view.bars.cbegin(), view.bars.cend()));
                    // The comparison gives index 0 for Statements and 1 for Grouped. The rows are
                    // read inside the loop because both runs write under the same host name.
                    rows[method == CountMethod::Grouped] = resultRows(fx);
                }
                env.setCountMethod(CountMethod::Statements);
                // Two empty lists would compare equal, so the first must hold rows before the
                // comparison means anything.
                QVERIFY2(!rows[0].isEmpty(), qPrintable(pair));
                QCOMPARE(rows[1], rows[0]);
            }
        QVERIFY(nonZero > 100);
        // Catches counting errors that a run wrote to the log without making any of the checks
        // above fail.
        QVERIFY(fx.root().logMessages(QStringLiteral("zks_frmstat11004-GetGroupSampleInfo()")).isEmpty());
    }

    void onlyAnIndexHoldingEveryColumnServesTheGroupedStatement_data()
    {
        QTest::addColumn<QString>("index");
        QTest::addColumn<bool>("covers");
        QTest::newRow("none beyond the demo's") << QString() << false;
        // These are the four columns this pair's grouped statement reads: the two fields and the
        // two filter columns.
        QTest::newRow("the pair, then the filter")
            << QStringLiteral("(chr_sex, num_age, num_state, num_deleted)") << true;
        // Covering depends on which columns are present, not on their order, and an extra one such
        // as chr_region does no harm.
        QTest::newRow("the same columns in another order")
            << QStringLiteral("(num_deleted, num_age, num_state, chr_sex, chr_region)") << true;
        QTest::newRow("the pair without the filter") << QStringLiteral("(chr_sex, num_age)") << false;
        // All four columns are there, but the index holds only rows with num_state 2. Rows such as
        // those addMessyRows() stores with state 11 are absent from it, so it cannot stand in for
        // the table.
        QTest::newRow("partial") << QStringLiteral("(chr_sex, num_age, num_state, num_deleted) where num_state = 2")
                                 << false;
    }

    // The demo gives each of these fields an index of its own, which SQLite's planner would follow to
    // read the groups in order; the grouped statement keeps to the table unless an index holds every
    // column it reads, and counts the same either way.
    void onlyAnIndexHoldingEveryColumnServesTheGroupedStatement()
    {
        QFETCH(QString, index);
        QFETCH(bool, covers);
        EngineFixture fx(DbDriver::Sqlite, Host);
        QVERIFY2(fx.isValid(), qPrintable(fx.error()));
        QVERIFY(addMessyRows(fx));
        // The index has to exist before TableIndexes::read() looks at the table and before either
        // count runs.
        if (!index.isEmpty())
            QVERIFY(fx.exec(QStringLiteral("create index idx_test_pair on sample_info ") + index));
        const TableFieldInfo& sex = fx.catalogue().field(fx.index(QStringLiteral("chr_sex")));
        const TableFieldInfo& age = fx.catalogue().field(fx.index(QStringLiteral("num_age")));
        QCOMPARE(
            TableIndexes::read(fx.env().Conn(), QStringLiteral("sample_info")).covers(groupedCountColumns(sex, age)),
            covers);

        const SelectionState base = loadedState(fx, QStringLiteral("chr_sex"), QStringLiteral("num_age"));
        SelectionState byStatements = base;
        SelectionState grouped = base;
        // QFAIL marks the test as failed but returns only from this lambda, so the counting itself
        // carries on.
        const auto log = [](const ZksError& e) { QFAIL(qPrintable(e.numberAndDescription())); };
        // The pairs hold pointers, so the counts land in the two states compared below and not in
        // temporary copies.
        for (const auto& [state, method] :
             {std::pair{&byStatements, CountMethod::Statements}, std::pair{&grouped, CountMethod::Grouped}})
            QCOMPARE(countGroupSamples(*state, fx.catalogue(), age.ShowName, fx.env().Conn(), log, method),
                     CountStatus::Done);
        QVERIFY(byStatements.GrandTotal > 0);
        QCOMPARE(countedFields(grouped), countedFields(byStatements));
    }

    void settingChoosesTheMethod_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("method");
        QTest::addColumn<bool>("logged");
        QTest::newRow("missing") << QString() << int(CountMethod::Statements) << false;
        QTest::newRow("statements") << QStringLiteral("statements") << int(CountMethod::Statements) << false;
        // The outer spaces and the capital letter show that the setting is matched after trimming
        // and without regard to case.
        QTest::newRow("grouped") << QStringLiteral(" Grouped ") << int(CountMethod::Grouped) << false;
        QTest::newRow("auto") << QStringLiteral("auto") << int(CountMethod::Auto) << false;
        // An unknown word falls back to Statements and is logged once, so a typing error changes
        // no counts and still leaves a trace.
        QTest::newRow("unknown") << QStringLiteral("fast") << int(CountMethod::Statements) << true;
    }

    void settingChoosesTheMethod()
    {
        QFETCH(QString, value);
        QFETCH(int, method);
        QFETCH(bool, logged);
        TestRoot root;
        QVERIFY2(root.isValid(), qPrintable(root.error()));
        // A null value means the setting is not written at all, which is the "missing" row.
        // Writing must come before initEnv(), since the method is checked straight after it.
        if (!value.isNull())
            QVERIFY(root.writeSuiteSetting(QStringLiteral("SYSTEM"), QStringLiteral("CountMethod"), value));
        QCOMPARE(root.initEnv(), 0);
        QCOMPARE(int(root.env().countMethod()), method);
        const QStringList log = root.logMessages(QStringLiteral("Env-Init"));
        QCOMPARE(log.size(), logged ? 1 : 0);
        if (logged)
            QVERIFY2(log.first().contains(QLatin1String("CountMethod 'fast'")), qPrintable(log.first()));
        root.env().Terminate();
    }

    // Auto counts in one statement unless an index leads with the pair's two columns, which serves
    // each count statement; read from each engine's own catalogue.
    void autoFollowsThePairsIndex_data()
    {
        QTest::addColumn<int>("driver");
        QTest::addColumn<QString>("columns");
        QTest::addColumn<int>("method");
        // What decides is whether the pair fills the first two places of the index, in either
        // order. Further columns may follow, but one placed in front, or half of the pair missing,
        // leads to Grouped.
        const QList<std::tuple<const char*, QString, CountMethod>> cases = {
            {"no index", QString(), CountMethod::Grouped},
            {"the pair", QStringLiteral("num_sampletype, num_container"), CountMethod::Statements},
            {"the pair reversed", QStringLiteral("num_container, num_sampletype"), CountMethod::Statements},
            {"the pair and more", QStringLiteral("num_container, num_sampletype, num_state"), CountMethod::Statements},
            {"the first alone", QStringLiteral("num_sampletype"), CountMethod::Grouped},
            {"the pair behind another", QStringLiteral("num_state, num_sampletype, num_container"),
             CountMethod::Grouped},
        };
        for (const auto& [driver, name] :
             {std::pair{DbDriver::Sqlite, "sqlite"}, std::pair{DbDriver::PostgreSql, "postgresql"},
              std::pair{DbDriver::Odbc, "odbc"}}) {
            // An engine that is not available on this machine adds no rows, so the test still
            // passes with SQLite alone.
            if ((driver == DbDriver::PostgreSql && !PgDatabase::available()) ||
                (driver == DbDriver::Odbc && !odbcAvailable()))
                continue;
            for (const auto& [label, columns, method] : cases)
                QTest::newRow(qPrintable(QStringLiteral("%1/%2").arg(QLatin1String(name), QLatin1String(label))))
                    << int(driver) << columns << int(method);
        }
    }
    void autoFollowsThePairsIndex()
    {
        QFETCH(int, driver);
        QFETCH(QString, columns);
        QFETCH(int, method);
        EngineFixture fx(static_cast<DbDriver>(driver), Host);
        QVERIFY2(fx.isValid(), qPrintable(fx.error()));
        // Without the demo's own indexes of the pair: only the single-column ones stay.
        for (const char* demoIndex : {"idx_pair_num_sampletype_num_container", "idx_pair_num_container_num_sampletype"})
            QVERIFY(fx.exec(QStringLiteral("drop index if exists ") + QLatin1String(demoIndex)));
        // The "no index" case has an empty column list and creates nothing, so only the
        // single-column indexes are left to choose from.
        if (!columns.isEmpty())
            QVERIFY(fx.exec(QStringLiteral("create index idx_probe_pair on sample_info (%1)").arg(columns)));
        // Declared after fx, so it runs while the fixture still exists, and it also runs when a
        // failed check returns early. The probe index therefore does not outlive its row.
        const auto drop = qScopeGuard([&fx] { fx.exec(QStringLiteral("drop index if exists idx_probe_pair")); });
        const TableFieldInfo& first = fx.catalogue().field(fx.index(QStringLiteral("num_sampletype")));
        const TableFieldInfo& second = fx.catalogue().field(fx.index(QStringLiteral("num_container")));
        DbConnection& conn = fx.env().Conn();
        QCOMPARE(int(chooseCountMethod(CountMethod::Auto, first, second, conn)), method);
        // A method named in the settings is never second-guessed.
        QCOMPARE(chooseCountMethod(CountMethod::Statements, first, second, conn), CountMethod::Statements);
        QCOMPARE(chooseCountMethod(CountMethod::Grouped, first, second, conn), CountMethod::Grouped);
    }

    // One statement for the whole run: a failure of it is logged once and every count keeps what
    // a failed statement of its own would have left.
    void failingGroupedStatement()
    {
        EngineFixture fx(DbDriver::Sqlite, Host);
        QVERIFY2(fx.isValid(), qPrintable(fx.error()));
        FieldCatalogue broken(fx.env());
        QList<TableFieldInfo> fields = fx.catalogue().TableFields();
        // index() counts from 1 while the list counts from 0, hence the - 1. The change is made in
        // a copy, so the fixture's own catalogue still names the real column.
        fields[fx.index(QStringLiteral("num_container")) - 1].FieldName = QStringLiteral("num_nosuchcolumn");
        broken.setFields(fields);
        SelectionState state =
            fx.stateFor(QStringLiteral("num_sampletype"), fx.codedValues(QStringLiteral("num_sampletype")),
                        QStringLiteral("num_container"), fx.codedValues(QStringLiteral("num_container")));
        // Marks one group with a total that no count produced, to show that a failed statement
        // leaves it alone.
        state.FirstItems[0].Total = 7;
        QStringList failures;
        QCOMPARE(countGroupSamples(
                     state, broken, QStringLiteral("容器"), fx.env().Conn(),
                     [&](const ZksError& e) { failures << e.numberAndDescription(); }, CountMethod::Grouped),
                 CountStatus::CountFailed);
        // The single grouped statement gives a single message, however many groups and cells were
        // waiting for its result.
        QCOMPARE(failures.size(), 1);
        QCOMPARE(state.FirstItems.at(0).Total, 7);
        // The grand total is still formed from what the groups hold: 7 from the first and nothing
        // from the others.
        QCOMPARE(state.GrandTotal, 7);
        for (const GroupInfo& g : std::as_const(state.FirstItems))
            for (const GroupItem& item : g.Items)
                QVERIFY(item.Count == 0 && item.Rate == 0.0f);
    }
};

// The tests need no GUI, so this main creates only a QCoreApplication. The moc include after it is
// needed because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestCountMethods)
#include "tst_countmethods.moc"
