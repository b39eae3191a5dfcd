// The stored snapshots of a statistic on every backend: a second one of the same day replaces the first in one
// transaction, the latest one on or before a day is found, and the trend sums each day's cells by value.
#include "backends.h"
#include "engine/snapshots.h"
#include "enginefixture.h"
#include "platform/database.h"
#include "services/env.h"

#include <QtTest>

using namespace zks;
using namespace zks::test;
using namespace Qt::Literals::StringLiterals;

namespace {

const QString Query = QStringLiteral("pair=chr_department,chr_sex;measure=stock");

Snapshot snapshotOf(const QDateTime& at, const QList<SnapshotCell>& cells, const QString& query = Query)
{
    Snapshot s;
    s.queryText = query;
    s.takenAt = at;
    s.cells = cells;
    return s;
}

QDateTime at(int year, int month, int day, int hour)
{
    return QDateTime(QDate(year, month, day), QTime(hour, 0));
}

/// The stored rows of a day as this test reads them, "group|value|count" in stored order.
QStringList storedRows(const EngineFixture& fx, int dayNumber)
{
    QStringList out;
    for (const QVariantList& row :
         fx.rows(QStringLiteral("select chr_group, chr_name, num_count from zks_11004_snapshot where num_day = %1 "
                                "order by num_sid")
                     .arg(dayNumber)))
        out << row.at(0).toString() + u'|' + row.at(1).toString() + u'|' + row.at(2).toString();
    return out;
}

/// A trigger that fails the insert of a cell of the group "boom", as a full disk or a dropped connection would fail
/// it midway.
bool plantFailingInsert(const EngineFixture& fx)
{
    if (fx.driver() == DbDriver::Sqlite)
        return fx.exec(QStringLiteral("create trigger zks_snapshot_boom before insert on zks_11004_snapshot when "
                                      "new.chr_group = 'boom' begin select raise(abort, 'boom'); end"));
    return fx.exec(QStringLiteral("create or replace function zks_snapshot_boom() returns trigger language plpgsql as "
                                  "$$ begin if new.chr_group = 'boom' then raise exception 'boom'; end if; "
                                  "return new; end $$")) &&
           fx.exec(QStringLiteral("create trigger zks_snapshot_boom before insert on zks_11004_snapshot for each "
                                  "row execute procedure zks_snapshot_boom()"));
}

} // namespace

class TestSnapshots : public QObject
{
    Q_OBJECT

private slots:
    void aSnapshotOfTheSameDayReplacesTheFirstWhole_data() { addDriverRows(); }
    void aSnapshotOfTheSameDayReplacesTheFirstWhole()
    {
        QFETCH(int, driver);
        EngineFixture fx(static_cast<DbDriver>(driver));
        QVERIFY2(fx.isValid(), qPrintable(fx.error()));
        // The ODBC source's database is shared by the runs of every test.
        fx.exec(QStringLiteral("drop table if exists zks_11004_snapshot"));
        DbConnection& c = fx.env().Conn();

        // Texts a statement must not take for its own: quotes, a backslash, a separator of the query text.
        const QList<SnapshotCell> first{{QStringLiteral("O'Brien\\"), QStringLiteral("男"), 4},
                                        {QStringLiteral("内科"), QStringLiteral("女;x=1"), 7}};
        QVERIFY2(storeSnapshot(c, snapshotOf(at(2024, 3, 1, 8), first)), "the first snapshot of the day");
        QCOMPARE(storedRows(fx, 20240301),
                 (QStringList{QStringLiteral("O'Brien\\|男|4"), QStringLiteral("内科|女;x=1|7")}));

        // Later the same day: the one snapshot of the day is the new one.
        QVERIFY(storeSnapshot(c, snapshotOf(at(2024, 3, 1, 18), {{QStringLiteral("内科"), QStringLiteral("男"), 9}})));
        QCOMPARE(storedRows(fx, 20240301), QStringList{QStringLiteral("内科|男|9")});

        // A replacement that fails after the deletion leaves the day's snapshot as it was.
        QVERIFY(plantFailingInsert(fx));
        QList<SnapshotCell> failing;
        for (int i = 0; i < 450; ++i)
            failing << SnapshotCell{QStringLiteral("g%1").arg(i), QStringLiteral("v"), i};
        failing << SnapshotCell{QStringLiteral("boom"), QStringLiteral("v"), 1};
        const Result<void> refused = storeSnapshot(c, snapshotOf(at(2024, 3, 1, 20), failing));
        QVERIFY(!refused);
        QVERIFY2(refused.failure().text().contains(QStringLiteral("boom")), qPrintable(refused.failure().text()));
        QCOMPARE(storedRows(fx, 20240301), QStringList{QStringLiteral("内科|男|9")});

        // Another day and another statistic each keep their own; the days are listed once, oldest first.
        QVERIFY(storeSnapshot(c, snapshotOf(at(2024, 3, 4, 8), first)));
        QVERIFY(storeSnapshot(c, snapshotOf(at(2024, 3, 1, 9), first, Query + QStringLiteral(";filter=x=1"))));
        const Result<QList<QDate>> days = snapshotDays(c, Query);
        QVERIFY(days);
        QCOMPARE(*days, (QList<QDate>{QDate(2024, 3, 1), QDate(2024, 3, 4)}));
        QCOMPARE(fx.rows(QStringLiteral("select count(*) from zks_11004_snapshot")).value(0).value(0).toLongLong(),
                 qint64(1 + 2 + 2));
    }

    void theLatestSnapshotOnOrBeforeADayIsCompared_data() { addDriverRows(); }
    void theLatestSnapshotOnOrBeforeADayIsCompared()
    {
        QFETCH(int, driver);
        EngineFixture fx(static_cast<DbDriver>(driver));
        QVERIFY2(fx.isValid(), qPrintable(fx.error()));
        fx.exec(QStringLiteral("drop table if exists zks_11004_snapshot"));
        DbConnection& c = fx.env().Conn();

        // Before there is any table, nothing was ever snapshotted.
        const Result<std::optional<Snapshot>> none = snapshotOnOrBefore(c, Query, QDate(2030, 1, 1));
        QVERIFY2(none, none ? "" : qPrintable(none.failure().text()));
        QVERIFY(!none->has_value());

        QVERIFY(storeSnapshot(c, snapshotOf(at(2024, 1, 31, 23), {{QStringLiteral("A"), QStringLiteral("x"), 5}})));
        QVERIFY(storeSnapshot(c, snapshotOf(at(2024, 2, 29, 7), {{QStringLiteral("A"), QStringLiteral("x"), 6},
                                                                 {QStringLiteral("B"), QStringLiteral("y"), 2}})));
        struct Case
        {
            QDate day;
            std::optional<QDate> found;
        };
        for (const Case& k :
             {Case{QDate(2024, 1, 30), std::nullopt}, Case{QDate(2024, 1, 31), QDate(2024, 1, 31)},
              Case{QDate(2024, 2, 28), QDate(2024, 1, 31)}, Case{QDate(2024, 2, 29), QDate(2024, 2, 29)},
              Case{QDate(2025, 1, 1), QDate(2024, 2, 29)}}) {
            const Result<std::optional<Snapshot>> found = snapshotOnOrBefore(c, Query, k.day);
            QVERIFY(found);
            QCOMPARE(found->has_value(), k.found.has_value());
            if (k.found)
                QCOMPARE((*found)->takenAt.date(), *k.found);
        }
        const Snapshot leap = **snapshotOnOrBefore(c, Query, QDate(2024, 3, 1));
        QCOMPARE(leap.takenAt, at(2024, 2, 29, 7));
        QCOMPARE(leap.count(QStringLiteral("B"), QStringLiteral("y")), qint64(2));
        // A cell the snapshot does not hold counted none then.
        QCOMPARE(leap.count(QStringLiteral("B"), QStringLiteral("x")), qint64(0));
    }

    void theTrendHasAPointPerDayAndValue_data() { addDriverRows(); }
    void theTrendHasAPointPerDayAndValue()
    {
        QFETCH(int, driver);
        EngineFixture fx(static_cast<DbDriver>(driver));
        QVERIFY2(fx.isValid(), qPrintable(fx.error()));
        fx.exec(QStringLiteral("drop table if exists zks_11004_snapshot"));
        DbConnection& c = fx.env().Conn();

        // Three days (one of them snapshotted twice), a value that is missing on the middle one.
        const QList<std::pair<QDateTime, QList<SnapshotCell>>> taken{
            {at(2024, 12, 30, 8), {{u"A"_s, u"x"_s, 1}, {u"B"_s, u"x"_s, 2}, {u"A"_s, u"y"_s, 3}}},
            {at(2024, 12, 31, 8), {{u"A"_s, u"x"_s, 100}}},
            {at(2024, 12, 31, 9), {{u"A"_s, u"x"_s, 4}, {u"B"_s, u"x"_s, 5}}},
            {at(2025, 1, 2, 8), {{u"B"_s, u"y"_s, 6}, {u"A"_s, u"x"_s, 7}}},
        };
        for (const auto& [when, cells] : taken)
            QVERIFY(storeSnapshot(c, snapshotOf(when, cells)));
        // A second copy of the last day, as two snapshots at once left it before their replace was locked: the day
        // counts once.
        QVERIFY(fx.exec(QStringLiteral("insert into zks_11004_snapshot select * from zks_11004_snapshot where "
                                       "num_day = 20250102")));
        QCOMPARE(storedRows(fx, 20250102).size(), 4);
        QCOMPARE((*snapshotOnOrBefore(c, Query, QDate(2025, 1, 2)))->cells.size(), 2);
        const Result<Trend> trend = snapshotTrend(c, Query);
        QVERIFY2(trend, trend ? "" : qPrintable(trend.failure().text()));
        QCOMPARE(trend->days, (QList<QDate>{QDate(2024, 12, 30), QDate(2024, 12, 31), QDate(2025, 1, 2)}));
        QCOMPARE(trend->values, (QStringList{u"x"_s, u"y"_s}));
        QCOMPARE(trend->counts, (QList<QList<qint64>>{{1 + 2, 3}, {4 + 5, 0}, {7, 6}}));

        // As the chart draws it: a category per day, a series per value in the colour the run gives it.
        ValueInfo y;
        y.Text = QStringLiteral("y");
        y.Color = 0x123456;
        const SelectionState state = trendState(*trend, {y});
        QCOMPARE(state.FirstItemCount(), 3);
        QCOMPARE(state.FirstItems.at(2).Value.Text, QStringLiteral("2025-01-02"));
        QCOMPARE(state.FirstItems.at(1).Items.at(0).Count, 9);
        QCOMPARE(state.SecondItems.at(1).Color, 0x123456);
    }
};

QTEST_MAIN(TestSnapshots)
#include "tst_snapshots.moc"
