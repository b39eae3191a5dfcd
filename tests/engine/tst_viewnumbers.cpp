// A views file that any window user can write, opened by whoever counts it (zks_serve included): its numbers that
// are none ("40) or (1=1", a statement, a subquery, 1e999, nothing) never reach a statement. Every count of such a
// view is that of a GROUP BY written here, by both count methods, or the view is refused; on every backend the
// environment names.
#include "engine/filtercondition.h"
#include "engine/samplecounts.h"
#include "enginefixture.h"
#include "platform/zkserror.h"
#include "selection/valueloading.h"
#include "selection/viewstore.h"
#include "services/env.h"

#include <QtTest>

using namespace zks;
using namespace zks::test;

namespace {

/// The hostile numbers, each as the stored part of a value of the age field (its id part "0"), and one as the id.
QList<std::pair<const char*, QStringList>> hostileValues()
{
    const auto stored = [](const char* text) {
        return QStringList{QStringLiteral("0"), QStringLiteral("40"), QLatin1String(text)};
    };
    return {{"sql after a number", stored("40) or (1=1")},
            {"a statement", stored("1; drop table x")},
            {"a subquery", stored("(select 1)")},
            {"too large", stored("1e999")},
            {"empty", {QString(), QString(), QString()}},
            {"sql as the id", {QStringLiteral("30) or (1=1"), QStringLiteral("30"), QString()}}};
}

/// A Filters line of the views file: the field's values, each level of parts encoded as the file has it.
QString filtersLine(const SuiteLibs& libs, const QString& field, const QList<QStringList>& values)
{
    const auto enc = [&](const QStringList& parts, QChar separator) {
        QStringList encoded;
        for (const QString& part : parts)
            encoded << encodeViewText(part, libs);
        return encoded.join(separator);
    };
    QStringList parts{field, QString(), QString()};
    for (const QStringList& value : values)
        parts << enc(value, u':');
    return enc({enc(parts, u'|')}, u';');
}

/// The views file as a window user could leave it: "mixed" filters on age 30 and the hostile value, "only" on the
/// hostile value alone; both count sample types by sex.
bool writeViews(const EngineFixture& fx, const QStringList& hostile)
{
    QFile file(ViewStore::fileOf(fx.env().AppPath()));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QStringList thirty{QStringLiteral("30"), QStringLiteral("30"), QString()};
    const QString mixed = filtersLine(fx.root().libs(), QStringLiteral("num_age"), {thirty, hostile});
    const QString only = filtersLine(fx.root().libs(), QStringLiteral("num_age"), {hostile});
    const QString text = QStringLiteral("[VIEWS]\r\nList=1,2\r\nNext=3\r\n"
                                        "1.Name=mixed\r\n1.First=num_sampletype\r\n1.Second=chr_sex\r\n1.Chosen=*\r\n"
                                        "1.Filters=%1\r\n"
                                        "2.Name=only\r\n2.First=num_sampletype\r\n2.Second=chr_sex\r\n2.Chosen=*\r\n"
                                        "2.Filters=%2\r\n")
                             .arg(mixed, only);
    return file.write(text.toUtf8()) > 0;
}

} // namespace

class TestViewNumbers : public QObject
{
    Q_OBJECT

private slots:
    void hostileNumbersNeverReachAStatement_data()
    {
        QTest::addColumn<int>("driver");
        QTest::addColumn<QStringList>("hostile");
        for (const DbDriver driver : {DbDriver::Sqlite, DbDriver::PostgreSql, DbDriver::Odbc})
            if (driverWanted(driver))
                for (const auto& [name, value] : hostileValues())
                    QTest::newRow(qPrintable(driverName(driver) + QStringLiteral(", ") + QLatin1String(name)))
                        << int(driver) << value;
    }

    // The view that holds only the hostile value is refused; the other counts its age of 30 and nothing else, as
    // a GROUP BY of this test's own counts it; no statement carries the file's text.
    void hostileNumbersNeverReachAStatement()
    {
        QFETCH(int, driver);
        QFETCH(QStringList, hostile);
        EngineFixture fx(static_cast<DbDriver>(driver));
        QVERIFY2(fx.isValid(), qPrintable(fx.error()));
        QVERIFY(writeViews(fx, hostile));
        const ViewStore store(fx.root().libs(), ViewStore::fileOf(fx.env().AppPath()));
        QCOMPARE(store.names(), (QStringList{QStringLiteral("mixed"), QStringLiteral("only")}));

        const Result<SavedView> only = store.find(QStringLiteral("only"), fx.catalogue());
        QVERIFY(!only);
        QVERIFY2(only.failure().text().contains(QStringLiteral("num_age")), qPrintable(only.failure().text()));

        const Result<SavedView> mixed = store.find(QStringLiteral("mixed"), fx.catalogue());
        QVERIFY2(mixed, qPrintable(mixed ? QString() : mixed.failure().text()));
        QCOMPARE(mixed->filters.conditions.size(), 1);
        QCOMPARE(mixed->filters.conditions.first().values.size(), 1);
        // A log line names the view and the field of the value left out.
        const QStringList log = fx.root().logMessages(QStringLiteral("zks_11004_views"));
        QVERIFY2(std::any_of(log.cbegin(), log.cend(),
                             [](const QString& m) {
                                 return m.startsWith(QStringLiteral("view \"mixed\", filter on num_age:"));
                             }),
                 qPrintable(log.join(u'\n')));

        Env& env = fx.env();
        const Result<FilterSql> condition = filterSql(mixed->filters, fx.catalogue(), env.Conn());
        QVERIFY(condition);
        QCOMPARE(condition->condition, QStringLiteral("(num_age = 30)"));

        // What the view counts, by a GROUP BY of this test's own: the sample types of age 30 in stock by sex.
        const QList<QVariantList> grouped =
            fx.rows(QStringLiteral("select num_sampletype, chr_sex, count(*) from sample_info where num_age = 30 and "
                                   "(num_state = 2 or num_state = 11) and num_deleted <> 1 "
                                   "group by num_sampletype, chr_sex"));
        qint64 expectedTotal = 0;
        for (const QVariantList& r : grouped)
            expectedTotal += r.at(2).toLongLong();
        QVERIFY(expectedTotal > 0);
        const TableFieldInfo& first = fx.catalogue().field(fx.index(QStringLiteral("num_sampletype")));
        const TableFieldInfo& second = fx.catalogue().field(fx.index(QStringLiteral("chr_sex")));
        SelectionState base;
        base.Filters = mixed->filters;
        QVERIFY(loadFirstItems(base, fx.catalogue(), first.ShowName, condition->condition).loaded);
        QVERIFY(loadSecondItems(base, fx.catalogue(), second.ShowName, condition->condition).loaded);
        const EntryMatcher firstMatcher(fx, first);
        const EntryMatcher secondMatcher(fx, second);
        for (const CountMethod method : {CountMethod::Statements, CountMethod::Grouped}) {
            SelectionState state = base;
            QStringList failures;
            QCOMPARE(countGroupSamples(
                         state, fx.catalogue(), second.ShowName, env.Conn(),
                         [&](const ZksError& e) { failures << e.numberAndDescription(); }, method),
                     CountStatus::Done);
            QVERIFY2(failures.isEmpty(), qPrintable(failures.join(u'\n')));
            QCOMPARE(state.GrandTotal, expectedTotal);
            for (const GroupInfo& g : std::as_const(state.FirstItems))
                for (const GroupItem& cell : g.Items) {
                    qint64 want = 0;
                    for (const QVariantList& r : grouped)
                        if (firstMatcher.holds(g.Value, r.at(0)) && secondMatcher.holds(cell.Value, r.at(1)))
                            want += r.at(2).toLongLong();
                    QVERIFY2(cell.Count == want, qPrintable(QStringLiteral("method %1, %2 / %3: %4, expected %5")
                                                                .arg(int(method))
                                                                .arg(g.Value.Text, cell.Value.Text)
                                                                .arg(cell.Count)
                                                                .arg(want)));
                }
        }
        // The table the statement would drop is there, with all its samples.
        QCOMPARE(fx.rows(QStringLiteral("select count(*) from sample_info")).value(0).value(0).toLongLong() > 0, true);
    }

    void aNumberThatIsNoneEqualsNoSample_data() { addDriverRows(); }

    // Past the views file (a value made by hand): the literal builder writes null for it, and both methods count
    // nothing for the filter, without a failure, as the GROUP BY of "where false" does.
    void aNumberThatIsNoneEqualsNoSample()
    {
        QFETCH(int, driver);
        EngineFixture fx(static_cast<DbDriver>(driver));
        QVERIFY2(fx.isValid(), qPrintable(fx.error()));
        StockFilters filters;
        for (const auto& [name, value] : hostileValues())
            if (!value.at(2).isEmpty())
                filters.addValue(QStringLiteral("num_age"), ValueInfo{0, QLatin1String(name), 0, value.at(2)});
        Env& env = fx.env();
        const Result<FilterSql> condition = filterSql(filters, fx.catalogue(), env.Conn());
        QVERIFY(condition);
        // The hostile values are one value that is none, written once.
        QCOMPARE(condition->condition, QStringLiteral("(num_age = null)"));
        const TableFieldInfo& second = fx.catalogue().field(fx.index(QStringLiteral("chr_sex")));
        for (const CountMethod method : {CountMethod::Statements, CountMethod::Grouped}) {
            SelectionState state =
                fx.stateFor(QStringLiteral("num_sampletype"), fx.codedValues(QStringLiteral("num_sampletype")),
                            QStringLiteral("chr_sex"), textValues({QStringLiteral("F")}));
            state.Filters = filters;
            QStringList failures;
            QCOMPARE(countGroupSamples(
                         state, fx.catalogue(), second.ShowName, env.Conn(),
                         [&](const ZksError& e) { failures << e.numberAndDescription(); }, method),
                     CountStatus::Done);
            QVERIFY2(failures.isEmpty(), qPrintable(failures.join(u'\n')));
            QCOMPARE(state.GrandTotal, 0);
        }
    }
};

QTEST_GUILESS_MAIN(TestViewNumbers)
#include "tst_viewnumbers.moc"
