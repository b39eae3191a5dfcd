/*
 * Checks that samples counted by the engine agree with counts worked out independently from the
 * database's stored values. One test adds a probe column and, for some cases, a lookup table,
 * loads both value lists through the catalogue, and compares each run's groups, cells and grand
 * total with a GROUP BY issued by the test. The loaded lists are the shared ground: they fix the
 * entry order, and the expected numbers are stored by those same positions. Columns must be added
 * before the catalogue is read, and the lists loaded before expectations are built. The other test
 * checks that unsupported column types are refused and logged.
 */
#include "engine/samplelist.h"
#include "engine/statisticsrun.h"
#include "enginefixture.h"
#include "headlessrun.h"
#include "selection/fieldpickers.h"
#include "selection/valueloading.h"
#include "services/env.h"

#include <QtTest>

#include <algorithm>

using namespace zks;
using namespace zks::test;

namespace {

// A sample whose num_deleted is NULL is left out too, because in SQL a comparison with NULL is not
// true. The expected counts and the expected sample lists both use this one condition, so they
// describe the same set of samples.
const QString InStock = QStringLiteral("(num_state = 2 or num_state = 11) and num_deleted <> 1");
// Every field is counted against this one: num_id % 3, NULL for every seventh sample.
const QString Partner = QStringLiteral("num_pair");

/// One column type or lookup key: the probe column, the values its samples get in turn, and for a coded
/// field its lookup table's rows (key literal, name), added in this order.
struct TypeCase
{
    const char* name;
    QString sqliteType;
    QString pgType;
    // SQL literals pasted into the update as they stand, so a text needs its own quotes and NULL
    // is written bare. Sample num_id gets the entry at num_id % size.
    QStringList values;
    QString keyType; ///< the lookup table's key column type; "" for a field without one
    QList<std::pair<QString, QString>> keys{};
    QStringList named{}; ///< entries the lists must show by these texts, each counting samples
};

// The first value alone decides the name, so a list of quoted texts must not begin with NULL. A
// coded field takes num_probe whatever its key column's type is.
QString probeName(const TypeCase& c)
{
    return c.keyType.isEmpty() && !c.values.isEmpty() && c.values.first().startsWith(QLatin1Char('\''))
               ? QStringLiteral("chr_probe")
               : QStringLiteral("num_probe");
}

// Test rows carry only an index into this list, and the static storage keeps references to a case
// valid for the whole run.
const QList<TypeCase>& typeCases()
{
    // Each coded case also has stored values without a usable key, which belong in the last entry:
    // 7 and NULL in the first case; 4, 0 and NULL in the second, whose key 'A1' reads as no
    // number. The repeated key 3 has the names Zeta and Alpha, and the list must show Alpha. In
    // the last case 16777217 is 2^24 + 1, which a four-byte real cannot hold: PostgreSQL stores
    // 16777216 while SQLite's eight-byte REAL keeps the value, so the expectation has to come from
    // what was stored.
    static const QList<TypeCase> cases = {
        {"fractional key beside 10",
         QStringLiteral("REAL"),
         QStringLiteral("real"),
         {QStringLiteral("9.5"), QStringLiteral("10"), QStringLiteral("3"), QStringLiteral("7"),
          QStringLiteral("NULL")},
         QStringLiteral("numeric(4,1)"),
         {{QStringLiteral("9.5"), QStringLiteral("nine and a half")},
          {QStringLiteral("10"), QStringLiteral("ten")},
          {QStringLiteral("3"), QStringLiteral("three")}},
         {QStringLiteral("nine and a half"), QStringLiteral("ten"), QStringLiteral("three")}},
        {"text key '03' beside 3",
         QStringLiteral("INTEGER"),
         QStringLiteral("integer"),
         {QStringLiteral("3"), QStringLiteral("7"), QStringLiteral("4"), QStringLiteral("NULL"), QStringLiteral("0")},
         QStringLiteral("varchar(8)"),
         {{QStringLiteral("'03'"), QStringLiteral("zero three")},
          {QStringLiteral("'7'"), QStringLiteral("seven")},
          {QStringLiteral("'A1'"), QStringLiteral("letters")}},
         {QStringLiteral("zero three"), QStringLiteral("seven")}},
        {"repeated key",
         QStringLiteral("INTEGER"),
         QStringLiteral("integer"),
         {QStringLiteral("3"), QStringLiteral("5"), QStringLiteral("NULL")},
         QStringLiteral("integer"),
         {{QStringLiteral("3"), QStringLiteral("Zeta")},
          {QStringLiteral("5"), QStringLiteral("five")},
          {QStringLiteral("3"), QStringLiteral("Alpha")}},
         {QStringLiteral("Alpha"), QStringLiteral("five")}},
        {"real with 16777217",
         QStringLiteral("REAL"),
         QStringLiteral("real"),
         {QStringLiteral("16777217"), QStringLiteral("0.5"), QStringLiteral("1.25"), QStringLiteral("NULL"),
          QStringLiteral("3"), QStringLiteral("0")},
         {}},
    };
    return cases;
}

/// Which loaded entry holds a stored value, by what each kind of entry stands for: worked out here
/// from the meaning of the entries and this test's own reading of the lookup table.
class Entries
{
public:
    // m_coded is computed from m_numeric, so m_numeric must stay declared before it: members are
    // initialised in declaration order, not in the order written here.
    Entries(const EngineFixture& fx, const TableFieldInfo& field, QList<ValueInfo> entries)
        : m_numeric(field.TypeWord == QLatin1String("long")), m_coded(m_numeric && !field.LinkTable.isEmpty()),
          m_entries(std::move(entries))
    {
        // Without a lookup table m_keys stays empty, and holds() does not consult it.
        if (!m_coded)
            return;
        // A key is the number its text reads as; one that reads as none is the key of no code.
        for (const QVariantList& r : fx.rows(QStringLiteral("select %1 from %2").arg(field.LinkField, field.LinkTable)))
            if (const std::optional<double> key = number(r.at(0)))
                m_keys << *key;
    }

    // Returns every matching entry, not just the first, so that the caller can notice a value that
    // fits none or several.
    QList<qsizetype> holding(const QVariant& stored) const
    {
        QList<qsizetype> out;
        for (qsizetype i = 0; i < m_entries.size(); ++i)
            if (holds(i, stored))
                out << i;
        return out;
    }

    // Reads the value through its text, so the number 3 and the text key '03' both give 3. NULL,
    // an empty text and a text such as 'A1' give no number.
    static std::optional<double> number(const QVariant& v)
    {
        bool ok = false;
        const double n = v.toString().trimmed().toDouble(&ok);
        return v.isNull() || !ok ? std::nullopt : std::optional<double>(n);
    }

private:
    // Decides by one of three rules: coded, plain number, or text. For a coded field the position
    // matters, since the last entry is taken as the one gathering everything without a key.
    bool holds(qsizetype i, const QVariant& stored) const
    {
        const ValueInfo& e = m_entries.at(i);
        // The text alone does not make an entry the blank one, as a real stored value could read
        // the same. The stored forms must be empty as well.
        const bool blank = e.Text == blankValueText() && e.Stored.isEmpty() && e.StoredBytes.isEmpty();
        const std::optional<double> n = number(stored);
        // An entry without a stored text is identified by its Id. Fractions such as 9.5 have to
        // come from Stored.
        const double value = e.Stored.isEmpty() ? double(e.Id) : e.Stored.toDouble();
        if (m_coded) {
            // With the keys 9.5, 10 and 3, a stored 7 or NULL lands here, while 10 does not
            // because its key is known.
            if (i == m_entries.size() - 1)
                return !n || !m_keys.contains(*n);
            return n && *n == value;
        }
        // Only NULL is blank for a number, so a stored 0 must have an entry of its own.
        if (m_numeric)
            return blank ? stored.isNull() : n && *n == value;
        // For a text, NULL, the empty text and a text of nothing but spaces all count as the same
        // blank entry.
        if (blank)
            return stored.isNull() || stored.toString().trimmed().isEmpty();
        // Compared without trimming, so texts that differ only in surrounding spaces remain
        // different values.
        return !stored.isNull() && stored.toString() == (e.Stored.isEmpty() ? e.Text : e.Stored);
    }

    bool m_numeric;
    bool m_coded;
    QList<ValueInfo> m_entries;
    QList<double> m_keys;
};

/// Counts and sample codes per (group, value), by the stored values read here.
struct Expected
{
    // One total per group, in the order of the loaded FirstItems.
    QList<qint64> totals;
    // A flat table, row after row: the cell for group g and second value j is at g * values + j,
    // where values is the number of second entries.
    QList<qint64> cells;
    QList<QStringList> codes; ///< per cell, sorted
    // Counts every row of the GROUP BY, including one that could not be put in a cell.
    qint64 inStock = 0;
};

} // namespace

class TestColumnTypes : public QObject
{
    Q_OBJECT

private slots:
    // Makes one row per wanted driver and type case. The case travels as its index, which
    // countedAsStored() looks up again in typeCases().
    void countedAsStored_data()
    {
        QTest::addColumn<int>("driver");
        QTest::addColumn<int>("typeCase");
        for (const DbDriver driver : {DbDriver::Sqlite, DbDriver::PostgreSql, DbDriver::Odbc}) {
            if (!driverWanted(driver))
                continue;
            for (qsizetype c = 0; c < typeCases().size(); ++c)
                QTest::newRow(
                    qPrintable(driverName(driver) + QStringLiteral(": ") + QLatin1String(typeCases().at(c).name)))
                    << int(driver) << int(c);
        }
    }

    // Every column type the catalogue reads, and lookup keys of any type, counted against a second field in
    // both orders and by both methods: each group, cell and the grand total as a GROUP BY written here
    // finds them, every cell lists exactly its samples, and the check behind --verify agrees.
    void countedAsStored()
    {
        QFETCH(int, driver);
        QFETCH(int, typeCase);
        const DbDriver engine = static_cast<DbDriver>(driver);
        const TypeCase& c = typeCases().at(typeCase);
        EngineFixture fx(engine);
        QVERIFY2(fx.isValid(), qPrintable(fx.error()));
        const QString probe = probeName(c);
        const QString type = engine == DbDriver::Sqlite ? c.sqliteType : c.pgType;
        // Both columns must exist before the catalogue reads the table below, or the fields could
        // not be found there.
        QVERIFY(fx.exec(QStringLiteral("alter table sample_info add column %1 %2").arg(probe, type)));
        QVERIFY(fx.exec(QStringLiteral("alter table sample_info add column %1 integer").arg(Partner)));
        // Sample 7 gets NULL and sample 8 gets 2. The space after the percent sign keeps "% 7"
        // from being taken for a QString::arg placeholder.
        QVERIFY(fx.exec(QStringLiteral("update sample_info set %1 = case when num_id % 7 = 0 then null else "
                                       "num_id % 3 end")
                            .arg(Partner)));
        // Spreads the values evenly by num_id: with five values, sample 10 gets the first and
        // sample 14 the fifth. With three or six values the result is tied to the partner's num_id
        // % 3, so some combinations never occur and their cells must count 0.
        for (qsizetype i = 0; i < c.values.size(); ++i)
            QVERIFY(fx.exec(QStringLiteral("update sample_info set %1 = %2 where num_id % %3 = %4")
                                .arg(probe, c.values.at(i))
                                .arg(c.values.size())
                                .arg(i)));
        // A table of this name already present would make the create table below fail.
        QVERIFY(fx.exec(QStringLiteral("drop table if exists lt_probe")));
        if (!c.keyType.isEmpty()) {
            // The key column is declared without a unique constraint, which is what lets the
            // repeated key case insert 3 twice.
            QVERIFY(fx.exec(QStringLiteral("create table lt_probe (num_key %1, chr_name varchar(20))").arg(c.keyType)));
            for (const auto& [key, name] : c.keys)
                QVERIFY(fx.exec(QStringLiteral("insert into lt_probe values (%1, '%2')").arg(key, name)));
        }

        // The catalogue as the database describes the columns.
        FieldCatalogue catalogue(fx.env());
        QCOMPARE(catalogue.GetSampleInfoTableFields(), 0);
        QList<TableFieldInfo> fields = catalogue.TableFields();
        // The link to the lookup table is set by hand on a copy of the fields, and takes effect
        // for the loading only once setFields() hands the copy back.
        for (TableFieldInfo& f : fields)
            if (f.FieldName == probe && !c.keyType.isEmpty()) {
                f.LinkTable = QStringLiteral("lt_probe");
                f.LinkField = QStringLiteral("num_key");
                f.LinkShowField = QStringLiteral("chr_name");
            }
        catalogue.setFields(fields);
        // Looks in the catalogue at each call, so it sees the links set above. An unknown name
        // gives an empty field, which the check that follows would report with its type word.
        const auto field = [&](const QString& name) {
            for (const TableFieldInfo& f : catalogue.TableFields())
                if (f.FieldName == name)
                    return f;
            return TableFieldInfo{};
        };
        QVERIFY2(isGroupingField(field(probe)), qPrintable(field(probe).TypeWord));

        for (const auto& [first, second] : {std::pair{probe, Partner}, std::pair{Partner, probe}}) {
            const TableFieldInfo f1 = field(first);
            const TableFieldInfo f2 = field(second);
            // Loaded once per order and then copied for each count method, so both methods start
            // from the same lists and no counts carry over from one to the other.
            SelectionState loaded;
            QVERIFY(loadFirstItems(loaded, catalogue, f1.ShowName).loaded);
            QVERIFY(loadSecondItems(loaded, catalogue, f2.ShowName).loaded);
            const Expected expected = expectedCounts(fx, loaded, f1, f2);
            // checkNamed() looks only through the first list, so it applies just when the probe is
            // the grouping field.
            if (first == probe)
                checkNamed(loaded, c.named, expected);

            for (const CountMethod method : {CountMethod::Statements, CountMethod::Grouped}) {
                const QString what =
                    QStringLiteral("%1 x %2 (%3)")
                        .arg(first, second,
                             method == CountMethod::Grouped ? QStringLiteral("grouped") : QStringLiteral("statements"));
                SelectionState state = loaded;
                RecordingView view;
                view.secondText = f2.ShowName;
                fx.env().setCountMethod(method);
                StatisticsRun(state, catalogue, fx.env(), view).run(RunCommand::Report);
                QVERIFY2(view.calls.contains(QStringLiteral("report")), qPrintable(what));
                // The expected total includes rows that found no single entry, so a value missing
                // from the lists cannot lower both sides unnoticed.
                QCOMPARE(state.GrandTotal, expected.inStock);
                const qsizetype values = state.SecondItemCount();
                for (qsizetype g = 0; g < state.FirstItems.size(); ++g) {
                    const GroupInfo& group = state.FirstItems.at(g);
                    QVERIFY2(group.Total == expected.totals.at(g),
                             qPrintable(QStringLiteral("%1: group %2 counts %3, the GROUP BY %4")
                                            .arg(what, group.Value.Text)
                                            .arg(group.Total)
                                            .arg(expected.totals.at(g))));
                    // The engine keeps cells nested inside each group while the expectation is
                    // flat, hence the index g * values + j.
                    for (qsizetype j = 0; j < values; ++j)
                        QVERIFY2(group.Items.at(j).Count == expected.cells.at(g * values + j),
                                 qPrintable(QStringLiteral("%1: cell %2 / %3 counts %4, the GROUP BY %5")
                                                .arg(what, group.Value.Text, state.SecondItems.at(j).Text)
                                                .arg(group.Items.at(j).Count)
                                                .arg(expected.cells.at(g * values + j))));
                }
                // The check behind zks_export --verify finds the same.
                const QStringList mismatches = headless::independentMismatches(fx.env().Conn(), catalogue, state);
                QVERIFY2(mismatches.isEmpty(), qPrintable(what + QStringLiteral(": ") + mismatches.join(u'|')));
                if (method == CountMethod::Statements)
                    checkSampleLists(fx, catalogue, state, expected, what);
            }
            fx.env().setCountMethod(CountMethod::Statements);
        }
    }

    // Each row pairs a column type with the wording its log line must contain. The wording is the
    // same for the three drivers, although the type for bytes is spelt differently.
    void refusedTypes_data()
    {
        QTest::addColumn<int>("driver");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("named"); // how the log names the type
        for (const DbDriver driver : {DbDriver::Sqlite, DbDriver::PostgreSql, DbDriver::Odbc}) {
            if (!driverWanted(driver))
                continue;
            const bool sqlite = driver == DbDriver::Sqlite;
            const QString row = driverName(driver) + QStringLiteral(": ");
            QTest::newRow(qPrintable(row + QStringLiteral("date")))
                << int(driver) << QStringLiteral("date") << QStringLiteral("date (code 133)");
            // Types the suite's table gives no counting word: they keep their code, and load nothing.
            QTest::newRow(qPrintable(row + QStringLiteral("varchar(20)")))
                << int(driver) << QStringLiteral("varchar(20)") << QStringLiteral("varchar (code 200)");
            QTest::newRow(qPrintable(row + QStringLiteral("char(4)")))
                << int(driver) << QStringLiteral("char(4)") << QStringLiteral("varchar (code 200)");
            // Refused as a column to count, whereas countedAsStored() uses numeric(4,1) for a
            // lookup key, which is matched against and not counted itself.
            QTest::newRow(qPrintable(row + QStringLiteral("numeric(8,2)")))
                << int(driver) << QStringLiteral("numeric(8,2)") << QStringLiteral("numeric (code 131)");
            QTest::newRow(qPrintable(row + QStringLiteral("bigint")))
                << int(driver) << QStringLiteral("bigint") << QStringLiteral("bigint (code 20)");
            QTest::newRow(qPrintable(row + QStringLiteral("boolean")))
                << int(driver) << QStringLiteral("boolean") << QStringLiteral("boolean (code 11)");
            QTest::newRow(qPrintable(row + QStringLiteral("bytes")))
                << int(driver) << (sqlite ? QStringLiteral("blob") : QStringLiteral("bytea"))
                << QStringLiteral("not known (code 0)");
        }
    }

    // A column of a type that is neither a number nor a text is not counted, and the log says which field
    // and which type.
    void refusedTypes()
    {
        QFETCH(int, driver);
        QFETCH(QString, type);
        QFETCH(QString, named);
        EngineFixture fx(static_cast<DbDriver>(driver));
        QVERIFY2(fx.isValid(), qPrintable(fx.error()));
        QVERIFY(fx.exec(QStringLiteral("alter table sample_info add column x_refused ") + type));
        FieldCatalogue catalogue(fx.env());
        QCOMPARE(catalogue.GetSampleInfoTableFields(), 0);
        SelectionState state;
        const LoadReply reply = loadFirstItems(state, catalogue, QStringLiteral("x_refused"));
        QVERIFY(!reply.loaded);
        // A refused load must not leave the field selected.
        QCOMPARE(state.FirstFieldIndex, 0);
        const QStringList log = fx.root().logMessages(firstItemsRules().source);
        // Field and type have to appear in the same line; two separate messages naming one each
        // would not do.
        QVERIFY2(std::any_of(log.cbegin(), log.cend(),
                             [&](const QString& line) {
                                 return line.contains(QLatin1String("field x_refused")) && line.contains(named);
                             }),
                 qPrintable(log.join(u'\n')));
    }

private:
    /// The GROUP BY of this test over the stock, each stored pair put in the entries that hold it; and each
    /// sample's code, for the lists.
    static Expected expectedCounts(const EngineFixture& fx, const SelectionState& loaded, const TableFieldInfo& f1,
                                   const TableFieldInfo& f2)
    {
        // The entries are taken in their loaded order, so that a position found by Entries is also
        // the position in FirstItems and SecondItems.
        QList<ValueInfo> groups;
        for (const GroupInfo& g : loaded.FirstItems)
            groups << g.Value;
        const Entries first(fx, f1, groups);
        const Entries second(fx, f2, loaded.SecondItems);
        const qsizetype values = loaded.SecondItemCount();
        // Parentheses matter here: QList<qint64>(n) makes n zeros, while braces would make a list
        // holding the single number n.
        Expected out{QList<qint64>(groups.size()), QList<qint64>(groups.size() * values),
                     QList<QStringList>(groups.size() * values), 0};
        // Turns a stored pair into its flat cell index. Each value must belong to exactly one
        // entry; otherwise the pair is logged and gets -1, since choosing one would hide a gap or
        // an overlap in the loaded lists.
        const auto place = [&](const QVariant& v1, const QVariant& v2) -> qsizetype {
            const QList<qsizetype> g = first.holding(v1);
            const QList<qsizetype> j = second.holding(v2);
            if (g.size() != 1 || j.size() != 1) {
                qWarning("[%s] / [%s] in %lld and %lld entries", qPrintable(v1.toString()), qPrintable(v2.toString()),
                         qlonglong(g.size()), qlonglong(j.size()));
                return -1;
            }
            return g.first() * values + j.first();
        };
        for (const QVariantList& row :
             fx.rows(QStringLiteral("select %1, %2, count(*) from sample_info where %3 group by %1, %2")
                         .arg(f1.FieldName, f2.FieldName, InStock))) {
            const qint64 n = row.at(2).toLongLong();
            // Added before the cell is looked up, so a pair without a cell still counts towards
            // the grand total.
            out.inStock += n;
            const qsizetype cell = place(row.at(0), row.at(1));
            if (cell < 0)
                continue;
            // Dividing gives the group back: with 4 second values, group 2 and value 1 make cell
            // 9, and 9 / 4 is 2. The sums accumulate because several stored values can share an
            // entry, as 7 and NULL do in the last entry of a coded field.
            out.totals[cell / values] += n;
            out.cells[cell] += n;
        }
        for (const QVariantList& row : fx.rows(QStringLiteral("select %1, %2, chr_code from sample_info where %3")
                                                   .arg(f1.FieldName, f2.FieldName, InStock)))
            if (const qsizetype cell = place(row.at(0), row.at(1)); cell >= 0)
                out.codes[cell] << row.at(2).toString();
        // The query sets no order, so both sides are sorted before they are compared.
        for (QStringList& codes : out.codes)
            codes.sort();
        return out;
    }

    /// The entries the case names are listed under those texts and count samples.
    static void checkNamed(const SelectionState& loaded, const QStringList& named, const Expected& expected)
    {
        for (const QString& text : named) {
            const auto it = std::find_if(loaded.FirstItems.cbegin(), loaded.FirstItems.cend(),
                                         [&](const GroupInfo& g) { return g.Value.Text == text; });
            // Collected only for the failure message, to show which texts the list did hold.
            QStringList texts;
            for (const GroupInfo& g : loaded.FirstItems)
                texts << g.Value.Text;
            QVERIFY2(it != loaded.FirstItems.cend(), qPrintable(text + QStringLiteral(" not in ") + texts.join(u'|')));
            // The distance from the start of FirstItems is also the group's index in totals. An
            // entry that is listed but counts nothing fails here.
            QVERIFY2(expected.totals.at(it - loaded.FirstItems.cbegin()) > 0, qPrintable(text));
        }
    }

    /// Each cell's list holds the codes of exactly the samples the GROUP BY puts there, its coded fields
    /// named as the value lists name them.
    static void checkSampleLists(const EngineFixture& fx, const FieldCatalogue& catalogue, const SelectionState& state,
                                 const Expected& expected, const QString& what)
    {
        const QStringList columns = sampleTableColumns(fx.env().Conn());
        for (qint32 g = 0; g < state.FirstItemCount(); ++g)
            for (qint32 j = 0; j < state.SecondItemCount(); ++j) {
                // Goes the way from a counted cell to its samples: request, query, then the rows
                // read. Cells that count 0 are asked for too and must give an empty list.
                const std::optional<SampleListRequest> request =
                    sampleListRequest(state, catalogue, fx.env().Conn(), g, j);
                QVERIFY(request);
                const std::optional<SampleListQuery> query =
                    sampleListQuery(*request, columns, fx.env().Conn().backslashInLiteral());
                QVERIFY(query);
                QList<QStringList> rows;
                // An exception from reading is turned into a test failure that names the field
                // pair and the method.
                try {
                    rows = readAllSamples(fx.env().Conn(), *query);
                } catch (const std::exception& e) {
                    QFAIL(qPrintable(what + QStringLiteral(": ") + QString::fromUtf8(e.what())));
                }
                QStringList codes;
                for (const QStringList& row : std::as_const(rows)) {
                    // The first column is compared with the chr_code values gathered by
                    // expectedCounts().
                    codes << row.value(0);
                    // A coded group other than "_Other" names each of its samples by its own name.
                    const ValueInfo& group = state.FirstItems.at(g).Value;
                    // "_Other" gathers samples of different stored values, so no single name could
                    // be expected for them. For the other groups the name is looked for in the
                    // column before the last.
                    if (!request->first.LinkTable.isEmpty() && group.Text != otherValueText())
                        QCOMPARE(row.at(row.size() - 2), group.Text);
                }
                codes.sort();
                // Whole sorted lists are compared, not just their sizes, so a sample listed twice
                // or swapped for another fails as well.
                QVERIFY2(codes == expected.codes.at(g * state.SecondItemCount() + j),
                         qPrintable(QStringLiteral("%1: %2 lists %3 samples, the GROUP BY %4")
                                        .arg(what, sampleListSubject(*request))
                                        .arg(codes.size())
                                        .arg(expected.codes.at(g * state.SecondItemCount() + j).size())));
            }
    }
};

// Runs with a QCoreApplication, so no display is needed. The .moc include below is required
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestColumnTypes)
#include "tst_columntypes.moc"
