/*
 * Times statistics runs of the program, by single count statements and by the grouped method,
 * against the same statements sent straight through the C API and against one bare GROUP BY.
 * pairState prepares the selection, openForCounting the direct connection, and measurePhase runs
 * the methods in rounds, with BenchView stamping the moments that divide a run. The selection
 * state is shared: a run stores its counts in it, and statementsOf builds the direct statements
 * and expected figures from them, so a run by statements must come first. Peak memory is taken by
 * probeRun in separate processes.
 */
#include "countbench.h"

#include "catalogue/fieldcatalogue.h"
#include "engine/countqueries.h"
#include "engine/resulttable.h"
#include "engine/runview.h"
#include "engine/samplecounts.h"
#include "engine/statisticsrun.h"
#include "measure.h"
#include "selection/valueloading.h"
#include "services/env.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>

#include <cstdio>
#include <stdexcept>

namespace zks::bench {
namespace {

// A trimmed or padded pair has 30 groups and 20 values, so its run by statements counts 30 groups
// and 30 x 20 = 600 cells, 630 statements in all.
constexpr int Groups = 30;
constexpr int Values = 20;

[[noreturn]] void fail(const QString& text)
{
    throw std::runtime_error(text.toStdString());
}

/// The statistics window as a run sees it, without a screen: it records when each step of the
/// progress display is reached, which splits a run into its deleting, counting and writing.
class BenchView final : public RunView
{
public:
    // The state is kept by reference, because setProgressBar reads the progress position that the
    // run is moving. It has to be the run's own state and must outlive the view.
    BenchView(QString secondText, const SelectionState& state) : m_second(std::move(secondText)), m_state(state) {}

    // Has to be called before each run: deleted and counted are stamped only while they are still
    // 0, so old stamps would stay, and an old reported flag would hide a failed run.
    void reset()
    {
        deleted = counted = written = 0;
        reported = false;
        messages.clear();
    }

    void setRunInProgress(bool) override {}
    void setProgressVisible(bool visible) override
    {
        if (!visible)
            written = now();
    }
    void setProgressBar(qint32 value) override
    {
        // The bar shows 1 once the old rows are deleted; the counting moves ProgressPos on by one
        // per statement from 2, so the counting is done when it has moved on by all of them.
        if (value == 1 && deleted == 0)
            deleted = now();
        else if (deleted > 0 && counted == 0 && m_state.ProgressTotal > 0 &&
                 m_state.ProgressPos == 2 + countStatementsOfRun(m_state))
            counted = now();
    }
    void setProgressLabel(const QString&) override {}
    void processEvents() override {}
    // Messages are kept instead of shown, because measurePhase takes even one as a sign that the
    // run failed.
    void showMessage(const QString& text) override { messages << text; }
    void showNotice(const QString&) override {}
    QString secondPickerText() const override { return m_second; }
    void focusSecondPicker() override {}
    qint32 chartPickerIndex() const override { return 4; }
    void showReport() override { reported = true; }
    void showChart() override {}

    double deleted = 0, counted = 0, written = 0;
    bool reported = false;
    QStringList messages;

private:
    QString m_second;
    const SelectionState& m_state;
};

// counts, expected and other run in parallel: entry i of each belongs to the same statement.
// inserts has an order of its own, since skipped result rows have no entry there.
struct Statements
{
    QByteArray deleteRows;
    QList<QByteArray> counts;
    QList<qint64> expected; ///< what the program counted, to check the direct figures against
    QList<bool> other;      ///< whether the count is one of an "_Other" group or value
    QList<QByteArray> inserts;
};

/// The texts the program sends for this state, in its order, from the engine's own builders.
Statements statementsOf(const SelectionState& state, const FieldCatalogue& catalogue, const QString& host)
{
    // The state must already hold the counts of a finished run, because Total, Count and Rate are
    // copied from it into the expected figures and the inserts. Groups that are not selected give
    // no statement, and a group's own count comes before the counts of its cells.
    const TableFieldInfo& first = catalogue.field(state.FirstFieldIndex);
    const TableFieldInfo& second = catalogue.field(state.SecondFieldIndex);
    const BackslashInLiteral backslash = catalogue.env().Conn().backslashInLiteral();
    Statements s;
    s.deleteRows = deleteHostRowsSql(host, backslash).toUtf8();
    for (const GroupInfo& group : state.FirstItems) {
        if (group.Selected != 1)
            continue;
        const bool otherGroup = entryKindOf(first, group.Value) == EntryKind::OtherCode;
        s.counts << groupCountSql(first, group.Value, backslash).value_or(QString()).toUtf8();
        s.expected << group.Total;
        s.other << otherGroup;
        for (const GroupItem& item : group.Items) {
            s.counts << cellCountSql(first, second, group.Value, item.Value, backslash).toUtf8();
            s.expected << item.Count;
            // A cell belongs to "_Other" when either its group or its value does, so all cells of
            // such a group are flagged.
            s.other << (otherGroup || entryKindOf(second, item.Value) == EntryKind::OtherCode);
        }
        // The number written is the item's place in the group, not a running count of the rows
        // written: if the second of three items is skipped, the inserts carry 1 and 3.
        for (qsizetype j = 0; j < group.Items.size(); ++j) {
            const GroupItem& item = group.Items.at(j);
            if (!isResultRowSkipped(group, item))
                s.inserts << insertResultRowSql(host, group.Value.Id, static_cast<qint32>(j + 1), group.Value.Text,
                                                item.Value.Text, item.Count, item.Rate, backslash)
                                 .toUtf8();
        }
    }
    return s;
}

// The statement reads the two fields, num_state and num_deleted and no more, so an index over
// these four columns can answer it without the table. The words "not indexed" are SQLite's own and
// keep it from using an index, so that form is for SQLite alone.
QByteArray groupByText(const QString& f1, const QString& f2, bool notIndexed = false)
{
    return QStringLiteral("select %1, %2, count(*) as num_num from sample_info%3 where (num_state = 2 or num_state = "
                          "11) and num_deleted <> 1 group by %1, %2")
        .arg(f1, f2, notIndexed ? QStringLiteral(" not indexed") : QString())
        .toUtf8();
}

/// A setting of the program's own connection ("PRAGMA name" on SQLite, "SHOW name" on
/// PostgreSQL), so that the direct one can work under the same.
QString programSetting(Env& env, const char* name)
{
    // Both forms name the result column after the setting, which is why the value is fetched by
    // the same name on either database. No row gives an empty text.
    const bool sqlite = env.Conn().driver() == DbDriver::Sqlite;
    Recordset rs;
    rs.open((sqlite ? QStringLiteral("PRAGMA ") : QStringLiteral("SHOW ")) + QLatin1String(name), env.Conn());
    const QString value = rs.eof() ? QString() : rs.field(QLatin1String(name)).toString();
    rs.close();
    return value;
}

// The letters tell who counts: A is the program with one statement per count, B the same texts
// sent through the C API, G the program with its grouped method, C the bare GROUP BY. A and B stay
// empty when a phase runs without statements, so code that uses them checks for that first.
struct Figures
{
    Samples aCount, aWrite, aRun, bCount, bWrite, bRun, c, gCount, gRun;
    Samples cTable; ///< SQLite without a covering index: the GROUP BY reading the table, not following an index
    Samples bOther; ///< of B's counting, the statements of "_Other"
    /// The faster of the two GROUP BYs: the floor of the job.
    const Samples& floor() const { return !cTable.isEmpty() && cTable.median() < c.median() ? cTable : c; }
};

void printFigures(const Figures& f)
{
    if (!f.aRun.isEmpty()) {
        print(QStringLiteral("      A count   ") + f.aCount.text());
        print(QStringLiteral("      A write   ") + f.aWrite.text());
        print(QStringLiteral("      A run     ") + f.aRun.text());
        print(QStringLiteral("      B count   ") + f.bCount.text());
        print(QStringLiteral("      B write   ") + f.bWrite.text());
        print(QStringLiteral("      B run     ") + f.bRun.text());
    }
    print(QStringLiteral("      G count   ") + f.gCount.text());
    print(QStringLiteral("      G run     ") + f.gRun.text());
    print(QStringLiteral("      C         ") + f.c.text());
    if (!f.cTable.isEmpty())
        print(QStringLiteral("      C, table  ") + f.cTable.text() + QStringLiteral("  (the same, not indexed)"));
    if (!f.aRun.isEmpty())
        print(QStringLiteral("      A/B  count %1  write %2  run %3     A/C  count %4  run %5")
                  .arg(ratioText(f.aCount, f.bCount), ratioText(f.aWrite, f.bWrite), ratioText(f.aRun, f.bRun),
                       ratioText(f.aCount, f.c), ratioText(f.aRun, f.c)));
    print(QStringLiteral("      G/C  count %1  run %2").arg(ratioText(f.gCount, f.c), ratioText(f.gRun, f.c)));
    if (!f.cTable.isEmpty())
        print(QStringLiteral("      G/C  count %1 against the faster GROUP BY").arg(ratioText(f.gCount, f.floor())));
}

// Compares medians: 1.1 s against 1.0 s gives 1.1, which meets a target of 1.2 and would miss one
// of 1.0. An empty denominator counts as missed and is not divided by.
QString verdict(const Samples& numerator, const Samples& denominator, double target)
{
    const QString ratio = ratioText(numerator, denominator);
    const bool met = !denominator.isEmpty() && numerator.median() / denominator.median() <= target;
    return QStringLiteral("%1 (target <= %2: %3)")
        .arg(ratio, QString::number(target), met ? QStringLiteral("met") : QStringLiteral("MISSED"));
}

/// The counts of a run, to compare the methods by.
QStringList countedTexts(const SelectionState& state)
{
    // Each group's total is followed by its cells, and the grand total closes the list. Two lists
    // can be compared entry by entry as long as both runs used the same groups and values.
    QStringList texts;
    for (const GroupInfo& g : state.FirstItems) {
        texts << QString::number(g.Total);
        for (const GroupItem& item : g.Items)
            texts << QString::number(item.Count);
    }
    texts << QString::number(state.GrandTotal);
    return texts;
}

/// Measures one pair in one index state: A, B and C, or (withStatements false) only G and C.
Figures measurePhase(DirectDb& db, SelectionState& state, const FieldCatalogue& catalogue, const PairSpec& pair,
                     int rounds, bool withStatements, bool covered)
{
    Env& env = catalogue.env();
    BenchView view(pair.second, state);
    StatisticsRun run(state, catalogue, env, view);
    Figures f;

    // One run of the program by the given method. A null count marks a warm-up, which still has to
    // reach the report but records nothing; write alone may be null too, as it is for the grouped
    // method.
    const auto runWith = [&](CountMethod method, Samples* count, Samples* write, Samples* whole) {
        env.setCountMethod(method);
        // The guard puts the method back to Statements also when fail throws, so no later run
        // inherits the grouped method.
        const auto restore = qScopeGuard([&env] { env.setCountMethod(CountMethod::Statements); });
        view.reset();
        const double start = now();
        run.run(RunCommand::Report);
        const double end = now();
        if (!view.reported || !view.messages.isEmpty())
            fail(QStringLiteral("the run did not reach the report: ") + view.messages.join(QStringLiteral(" / ")));
        if (!count)
            return;
        count->add(view.counted - view.deleted);
        // Deleting lies before the counting and inserting after it, so writing is the sum of two
        // spans. With start 0, deleted 0.1, counted 1.1 and written 1.4, the count is 1.0 and the
        // write 0.1 + 0.3 = 0.4.
        if (write)
            write->add((view.deleted - start) + (view.written - view.counted));
        whole->add(end - start);
    };
    const auto runA = [&](bool keep) {
        if (keep)
            runWith(CountMethod::Statements, &f.aCount, &f.aWrite, &f.aRun);
        else
            runWith(CountMethod::Statements, nullptr, nullptr, nullptr);
    };
    const auto runG = [&](bool keep) {
        if (keep)
            runWith(CountMethod::Grouped, &f.gCount, nullptr, &f.gRun);
        else
            runWith(CountMethod::Grouped, nullptr, nullptr, nullptr);
    };
    const QByteArray groupBy = groupByText(catalogue.field(state.FirstFieldIndex).FieldName,
                                           catalogue.field(state.SecondFieldIndex).FieldName);
    const auto runC = [&](bool keep) {
        const double start = now();
        db.readAll(groupBy);
        if (keep)
            f.c.add(now() - start);
    };
    // Where no index holds every column the GROUP BY reads, SQLite may follow another that the first field
    // leads; the same statement told to read the table shows what that costs.
    const bool tableToo = env.Conn().driver() == DbDriver::Sqlite && !covered;
    const QByteArray groupByTable = groupByText(catalogue.field(state.FirstFieldIndex).FieldName,
                                                catalogue.field(state.SecondFieldIndex).FieldName, true);
    const auto runCTable = [&] {
        const double start = now();
        db.readAll(groupByTable);
        f.cTable.add(now() - start);
    };

    // One run of each untimed first: it fills the caches and gives the statements B sends.
    runG(false);
    runC(false);
    if (!withStatements) {
        QList<std::function<void()>> methods = {[&] { runG(true); }, [&] { runC(true); }};
        if (tableToo)
            methods << runCTable;
        alternate(rounds, methods);
        return f;
    }
    // The counts are copied now because the next run writes its own into the same state.
    const QStringList grouped = countedTexts(state);
    runA(false);
    if (countedTexts(state) != grouped)
        print(QStringLiteral("      WARNING: the grouped method counts differently from the statements"));
    // Built after the run by statements, so the expected figures are those of the method that B
    // repeats.
    const Statements s = statementsOf(state, catalogue, env.HostName());
    qsizetype mismatches = 0;
    // Repeats a run with the same steps, delete, counts and inserts, and splits its time as
    // runWith does. It deletes the host's rows first, so what the run before it left there does
    // not pile up.
    const auto runB = [&] {
        const double start = now();
        db.exec(s.deleteRows);
        const double deleted = now();
        double other = 0;
        // The clock is read around each count so that the time of "_Other" can be summed apart.
        // Mismatches add up over the rounds: one statement that differs in 5 rounds counts 5
        // times.
        for (qsizetype i = 0; i < s.counts.size(); ++i) {
            const double begun = now();
            if (db.count(s.counts.at(i)) != s.expected.at(i))
                ++mismatches;
            if (s.other.at(i))
                other += now() - begun;
        }
        const double counted = now();
        f.bOther.add(other);
        for (const QByteArray& insert : s.inserts)
            db.exec(insert);
        const double end = now();
        f.bCount.add(counted - deleted);
        f.bWrite.add((deleted - start) + (end - counted));
        f.bRun.add(end - start);
    };

    QList<std::function<void()>> methods = {[&] { runA(true); }, runB, [&] { runG(true); }, [&] { runC(true); }};
    if (tableToo)
        methods << runCTable;
    alternate(rounds, methods);
    print(QStringLiteral("      statements per run: 1 delete, %1 counts, %2 inserts")
              .arg(s.counts.size())
              .arg(s.inserts.size()));
    if (mismatches)
        print(QStringLiteral("      WARNING: %1 direct counts differ from the program's").arg(mismatches));
    return f;
}

/// The picker loads of both levels (the program's load into a fresh state) beside their bare
/// distinct-value statements through the C API.
void measurePickerLoads(DirectDb& db, const FieldCatalogue& catalogue, const PairSpec& pair, int rounds,
                        const QString& rootLabel, QStringList& summary)
{
    struct Level
    {
        const char* name;
        QString pickerText;
        ValueLoadRules rules;
        bool first;
    };
    // Both levels pass through the same code: the flag picks the loader, and the rules give the
    // bare statement its scope, so that it asks for the values of that level.
    for (const Level& level : {Level{"first", pair.first, firstItemsRules(), true},
                               Level{"second", pair.second, secondItemsRules(), false}}) {
        const qint32 index = catalogue.FindFieldByShowName(level.pickerText);
        if (index == 0)
            fail(QStringLiteral("no field %1").arg(level.pickerText));
        const TableFieldInfo& field = catalogue.field(index);
        const QByteArray bare = valueStatement(field, fieldKindOf(field), level.rules.scope).toUtf8();
        Samples program, direct;
        // A new state for each call makes the loader start from nothing. It is built before the
        // clock starts and dropped after it has stopped, so neither is timed.
        const auto load = [&](bool keep) {
            SelectionState state;
            const double start = now();
            const LoadReply reply = level.first ? loadFirstItems(state, catalogue, level.pickerText)
                                                : loadSecondItems(state, catalogue, level.pickerText);
            const double end = now();
            if (!reply.loaded)
                fail(QStringLiteral("the load of %1 failed").arg(level.pickerText));
            if (keep)
                program.add(end - start);
        };
        const auto readBare = [&](bool keep) {
            const double start = now();
            db.readAll(bare);
            if (keep)
                direct.add(now() - start);
        };
        load(false);
        readBare(false);
        alternate(rounds, {[&] { load(true); }, [&] { readBare(true); }});
        print(QStringLiteral("    picker load, %1 level %2 (%3): program %4, bare statement %5, ratio %6")
                  .arg(QLatin1String(level.name), level.pickerText, field.FieldName, program.text(), direct.text(),
                       ratioText(program, direct)));
        summary << QStringLiteral("%1, picker load of %2 (%3 level): program/bare %4")
                       .arg(rootLabel, level.pickerText, QLatin1String(level.name), ratioText(program, direct));
    }
}

} // namespace

// probeRun receives a position in this list, so benchRunMemory and the process it starts rely on
// the same order. The flag has pairState pad the second pair to full size, while the first must
// load enough values by itself.
QList<PairSpec> benchPairs()
{
    return {{QStringLiteral("盒号"), QStringLiteral("体积"), false},
            {QStringLiteral("来源医院"), QStringLiteral("科室"), true}};
}

SelectionState pairState(const FieldCatalogue& catalogue, const PairSpec& pair, QString* describes)
{
    SelectionState state;
    if (!loadFirstItems(state, catalogue, pair.first).loaded || !loadSecondItems(state, catalogue, pair.second).loaded)
        fail(QStringLiteral("cannot load the values of %1 and %2").arg(pair.first, pair.second));
    // Noted before the lists are cut or padded, since the description reports how many the program
    // loaded.
    const qint32 loadedGroups = state.FirstItemCount();
    const qint32 loadedValues = state.SecondItemCount();
    const TableFieldInfo& first = catalogue.field(state.FirstFieldIndex);
    const TableFieldInfo& second = catalogue.field(state.SecondFieldIndex);
    // A pair taken as loaded keeps its own size and returns before the 30 x 20 check. Its groups
    // are selected here because the selection further down is not reached.
    if (pair.asLoaded) {
        state.SelectedGroupCount = 0;
        for (GroupInfo& g : state.FirstItems) {
            g.Selected = 1;
            ++state.SelectedGroupCount;
        }
        if (describes)
            *describes = QStringLiteral("%1 x %2 (%3 x %4, coded): the %5 groups and %6 values the program loads")
                             .arg(pair.first, pair.second, first.FieldName, second.FieldName)
                             .arg(loadedGroups)
                             .arg(loadedValues);
        return state;
    }
    // Cutting keeps the first entries in the order of the load. A pair with 45 groups and 12
    // values becomes 30 x 12 here and needs padding to reach 30 x 20.
    if (state.FirstItems.size() > Groups)
        state.FirstItems.resize(Groups);
    if (state.SecondItems.size() > Values)
        state.SecondItems.resize(Values);
    if (pair.padded) {
        qint32 id = 0;
        // New ids go on from the highest one in use, so no padded group shares an id with a loaded
        // one.
        for (const GroupInfo& g : std::as_const(state.FirstItems))
            id = qMax(id, g.Value.Id);
        for (qint32 n = 1; state.FirstItems.size() < Groups; ++n) {
            GroupInfo g;
            g.Value.Id = ++id;
            g.Value.Text = QStringLiteral("未登记%1%2").arg(pair.first).arg(n, 2, 10, QLatin1Char('0'));
            g.Selected = 1;
            state.FirstItems.append(g);
        }
        id = 0;
        for (const ValueInfo& v : std::as_const(state.SecondItems))
            id = qMax(id, v.Id);
        // Stops one short of 20 to keep the last place for the blank entry: 12 loaded values get 7
        // made-up ones, then the blank. With 20 loaded values both steps are skipped.
        for (qint32 n = 1; state.SecondItems.size() < Values - 1; ++n)
            state.SecondItems.append(
                {++id, QStringLiteral("未登记%1%2").arg(pair.second).arg(n, 2, 10, QLatin1Char('0')), 0x808080});
        if (state.SecondItems.size() < Values) {
            // As a load that found no blank texts gives it: NULL only.
            ValueInfo blank{++id, blankValueText(), 0x404040};
            blank.BlankForms = QStringList{};
            state.SecondItems.append(blank);
        }
    }
    // An unpadded pair with too few groups or values ends here, since its figures would stand for
    // a smaller job.
    if (state.FirstItemCount() != Groups || state.SecondItemCount() != Values)
        fail(QStringLiteral("%1 x %2 gives %3 x %4 values, not %5 x %6")
                 .arg(pair.first, pair.second)
                 .arg(state.FirstItemCount())
                 .arg(state.SecondItemCount())
                 .arg(Groups)
                 .arg(Values));
    state.SelectedGroupCount = 0;
    for (GroupInfo& g : state.FirstItems) {
        g.Selected = 1;
        ++state.SelectedGroupCount;
    }
    if (describes) {
        const QString fields =
            QStringLiteral("%1 x %2 (%3 x %4, %5)")
                .arg(pair.first, pair.second, first.FieldName, second.FieldName,
                     first.TypeWord == QLatin1String("long") ? QStringLiteral("numbers") : QStringLiteral("texts"));
        *describes = pair.padded ? QStringLiteral("%1: the %2 groups and %3 values the program loads, padded to "
                                                  "%4 x %5 with values that do not occur (the last value the blank "
                                                  "entry %6)")
                                       .arg(fields)
                                       .arg(loadedGroups)
                                       .arg(loadedValues)
                                       .arg(Groups)
                                       .arg(Values)
                                       .arg(blankValueText())
                                 : QStringLiteral("%1: the first %2 groups and %3 values the program loads (of %4 "
                                                  "and %5), every one occurs")
                                       .arg(fields)
                                       .arg(Groups)
                                       .arg(Values)
                                       .arg(loadedGroups)
                                       .arg(loadedValues);
    }
    return state;
}

namespace {

/// The catalogue loaded afresh and the direct connection of B under the settings of the program's own, so that both
/// wait alike for the disk.
std::unique_ptr<DirectDb> openForCounting(FieldCatalogue& catalogue, const BenchRoot& root)
{
    Env& env = catalogue.env();
    catalogue.reset();
    if (catalogue.GetSampleInfoTableFields() < 0)
        fail(QStringLiteral("the field catalogue does not load"));
    auto db = DirectDb::open(root);
    if (root.driver == DbDriver::Sqlite) {
        const QString sync = programSetting(env, "synchronous");
        db->exec("PRAGMA synchronous = " + sync.toUtf8());
        // The busy timeout belongs to a connection, not to the database file, so the direct
        // connection has to be given the program's value by itself.
        db->exec("PRAGMA busy_timeout = " + QByteArray::number(env.Conn().settings().busyTimeoutMs));
        print(QStringLiteral("  connection of A and B: journal_mode %1, synchronous %2")
                  .arg(programSetting(env, "journal_mode"), sync));
    } else {
        const QString sync = programSetting(env, "synchronous_commit");
        db->exec("SET synchronous_commit TO " + sync.toUtf8());
        print(QStringLiteral("  connection of A and B: synchronous_commit %1").arg(sync));
    }
    return db;
}

} // namespace

void benchCodedPair(FieldCatalogue& catalogue, const BenchRoot& root, const CountOptions& options, QStringList& summary)
{
    const auto db = openForCounting(catalogue, root);
    const PairSpec pair{QStringLiteral("样品类型"), QStringLiteral("容器"), false, true};
    QString describes;
    SelectionState state = pairState(catalogue, pair, &describes);
    const QString f1 = catalogue.field(state.FirstFieldIndex).FieldName;
    const QString f2 = catalogue.field(state.SecondFieldIndex).FieldName;
    const QString index = QStringLiteral("idx_pair_%1_%2").arg(f1, f2);
    // The index carries all the columns that the GROUP BY reads, which is why measurePhase is told
    // below that the pair is covered and leaves out the table-reading variant. The index stays in
    // the root afterwards.
    if (!db->hasIndex(index)) {
        db->exec(QStringLiteral("CREATE INDEX %1 ON sample_info (%2, %3, num_state, num_deleted)")
                     .arg(index, f1, f2)
                     .toUtf8());
        db->analyze(index);
    }
    print(QStringLiteral("  pair ") + describes);
    print(QStringLiteral("    with %1 (%2, %3, num_state, num_deleted):").arg(index, f1, f2));
    const Figures f = measurePhase(*db, state, catalogue, pair, options.rounds, true, true);
    printFigures(f);
    // Medians are divided, so 0.3 s of "_Other" within 1.2 s of counting gives 0.25, printed as 25
    // %. The check keeps a count time of zero from being the divisor.
    const double share = f.bCount.median() > 0 ? f.bOther.median() / f.bCount.median() : 0;
    print(QStringLiteral("      the statements of \"_Other\" in B's counting: %1 (%2 %)")
              .arg(f.bOther.text())
              .arg(100 * share, 0, 'f', 0));
    // The target of a coded pair: at most the cost of the other pairs on SQLite, a little more on PostgreSQL,
    // which plans each count of a range.
    const double target = root.driver == DbDriver::Sqlite ? 2.0 : 2.5;
    summary << QStringLiteral("%1, %2 x %3 (coded), with the index: A/C count %4; \"_Other\" %5 % of B's counting")
                   .arg(root.label(), f1, f2, verdict(f.aCount, f.c, target))
                   .arg(100 * share, 0, 'f', 0);
}

void benchCounting(FieldCatalogue& catalogue, const BenchRoot& root, const CountOptions& options, QStringList& summary)
{
    const auto db = openForCounting(catalogue, root);

    for (const PairSpec& pair : benchPairs()) {
        QString describes;
        SelectionState state = pairState(catalogue, pair, &describes);
        const QString f1 = catalogue.field(state.FirstFieldIndex).FieldName;
        const QString f2 = catalogue.field(state.SecondFieldIndex).FieldName;
        const QString index = QStringLiteral("idx_pair_%1_%2").arg(f1, f2);
        const QByteArray create = QStringLiteral("CREATE INDEX %1 ON sample_info (%2, %3, num_state, num_deleted)")
                                      .arg(index, f1, f2)
                                      .toUtf8();
        print(QStringLiteral("  pair ") + describes);
        measurePickerLoads(*db, catalogue, pair, options.rounds, root.label(), summary);

        // The indexed phase comes first and the drop second, so an index left by an earlier run is
        // used rather than rebuilt.
        for (const bool indexed : {true, false}) {
            // The limit concerns just the phase without the index: with a limit of 1000000, a root
            // of 5000000 rows still runs A and B with the index, but G and C alone without it.
            const bool withStatements = indexed || root.rows <= options.unindexedMaxRows;
            if (indexed && !db->hasIndex(index)) {
                db->exec(create);
                db->analyze(index);
            } else if (!indexed) {
                db->exec("DROP INDEX IF EXISTS " + index.toUtf8());
            }
            print(indexed ? QStringLiteral("    with %1 (%2, %3, num_state, num_deleted):").arg(index, f1, f2)
                          : QStringLiteral("    without %1 (the demo's other indexes stay):").arg(index));
            if (!withStatements)
                print(QStringLiteral("      A and B not run above %1 rows (--unindexed-max-rows): each of their "
                                     "statements then reads the table")
                          .arg(options.unindexedMaxRows));
            const Figures f = measurePhase(*db, state, catalogue, pair, options.rounds, withStatements, indexed);
            printFigures(f);
            const QString where =
                QStringLiteral("%1, %2 x %3, %4")
                    .arg(root.label(), f1, f2,
                         indexed ? QStringLiteral("with the index") : QStringLiteral("without the index"));
            // The ratio is taken against floor(), the faster GROUP BY. The note with both times is
            // added when the table-reading one was measured, that is on SQLite without the index.
            summary << QStringLiteral("%1: G/C count %2").arg(where, verdict(f.gCount, f.floor(), 1.2)) +
                           (f.cTable.isEmpty() ? QString()
                                               : QStringLiteral(" against the faster GROUP BY, the index led by %1 "
                                                                "present (plain GROUP BY %2 s, reading the table %3 s)")
                                                     .arg(f1)
                                                     .arg(f.c.median(), 0, 'f', 3)
                                                     .arg(f.cTable.median(), 0, 'f', 3));
            if (!f.aRun.isEmpty())
                summary << QStringLiteral("%1: A/B run %2; A/B count %3")
                               .arg(where, verdict(f.aRun, f.bRun, 1.15), verdict(f.aCount, f.bCount, 1.15));
            if (!f.aRun.isEmpty() && indexed && root.rows >= 1000000)
                summary << QStringLiteral("%1: A/C count %2; A/C run %3 (includes writing, which C does not)")
                               .arg(where, verdict(f.aCount, f.c, 2.0), ratioText(f.aRun, f.c));
        }
        // The root keeps the pair's index: the memory probes that follow count 630 statements, which
        // would each read the table without it.
        if (!db->hasIndex(index)) {
            db->exec(create);
            db->analyze(index);
        }
    }
}

void benchRunMemory(const BenchRoot& root, QStringList& summary)
{
    const QList<PairSpec> pairs = benchPairs();
    for (int i = 0; i < pairs.size(); ++i)
        for (const char* method : {"statements", "grouped"}) {
            // Peak memory is a high-water mark that does not fall again within a process, so each
            // pair and method gets a new one; otherwise a later run could show the peak of an
            // earlier one.
            QProcess child;
            child.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--probe-run"), root.path, QString::number(i), QLatin1String(method)});
            const QString what =
                QStringLiteral("%1 x %2, %3").arg(pairs.at(i).first, pairs.at(i).second, QLatin1String(method));
            if (!child.waitForFinished(30 * 60 * 1000) || child.exitCode() != 0) {
                print(QStringLiteral("  peak memory, %1: the probe failed: %2")
                          .arg(what, QString::fromLocal8Bit(child.readAllStandardError()).trimmed()));
                continue;
            }
            const QString out = QString::fromLocal8Bit(child.readAllStandardOutput()).trimmed();
            print(QStringLiteral("  peak memory of a 30 x 20 run, %1, in a process of its own: %2").arg(what, out));
            const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("peak ([0-9.]+) MiB")).match(out);
            // The probe prints MiB while the target is in MB, hence the factor: 143 MiB is 149.9
            // MB and meets 150, 144 MiB is 151.0 MB and misses it. Roots below 5000000 rows get
            // the figure without a verdict.
            if (m.hasMatch())
                summary << QStringLiteral("%1, %2: peak memory of a run %3 MiB%4")
                               .arg(root.label(), what, m.captured(1),
                                    root.rows < 5000000 ? QString()
                                    : m.captured(1).toDouble() * 1.048576 <= 150
                                        ? QStringLiteral(" (target <= 150 MB: met)")
                                        : QStringLiteral(" (target <= 150 MB: MISSED)"));
        }
}

// Does one run and answers by exit code: 0 with the figure on standard output, 1 when the setup or
// the run failed. Exceptions are caught here and their text goes to standard error, which
// benchRunMemory prints for a failed probe.
int probeRun(const QString& rootPath, int pairIndex, const QString& method)
{
    SuiteLibs libs(rootPath, EntryEnvironment::fromProcess());
    Env env(libs);
    if (env.Init() < 0)
        return 1;
    try {
        FieldCatalogue catalogue(env);
        if (catalogue.GetSampleInfoTableFields() < 0)
            fail(QStringLiteral("the field catalogue does not load"));
        env.setCountMethod(countMethodFromName(method));
        const PairSpec pair = benchPairs().value(pairIndex);
        SelectionState state = pairState(catalogue, pair, nullptr);
        // Taken after the loads and before the run, so that the line shows how much of the peak
        // was there already.
        const double before = ownPeakMemoryMiB();
        BenchView view(pair.second, state);
        StatisticsRun run(state, catalogue, env, view);
        run.run(RunCommand::Report);
        if (!view.reported)
            fail(QStringLiteral("the run did not reach the report: ") + view.messages.join(QStringLiteral(" / ")));
        // benchRunMemory searches this line for "peak ", a number and " MiB", so the wording has
        // to stay in step with its pattern. The second number does not match, because no "peak "
        // stands right before it.
        std::printf("peak %.1f MiB (%.1f MiB before the run: Qt, the connection, the loaded values)\n",
                    ownPeakMemoryMiB(), before);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    env.Terminate();
    return 0;
}

} // namespace zks::bench
