// zks_headless holds the program's counts against a GROUP BY of its own over the same database,
// and a run that has nothing trustworthy to show fails instead of reporting 0 rows.
#include "platform/database.h"
#include "services/env.h"
#include "testroot.h"
#include "workstation.h"

#include <QtTest>

using namespace zks;
using namespace zks::test;

class TestHeadlessCheck : public QObject
{
    Q_OBJECT

private slots:
    void countsAreHeldAgainstTheDatabase()
    {
        TestRoot root(optionsFor(DbDriver::Sqlite, nullptr, 300));
        QVERIFY2(root.isValid(), qPrintable(root.error()));
        Workstation ws(QStringLiteral("lab-pc"));
        QVERIFY2(ws.start(root), qPrintable(ws.error()));

        const headless::RunOutcome agreed = ws.run(QStringLiteral("来源医院"), QStringLiteral("性别"));
        QVERIFY2(agreed.ok(), qPrintable(agreed.mismatches.join(QLatin1Char('\n')) + agreed.failure));

        // A sample added between counting and writing: what the run shows is no longer what the
        // database holds, although the rows read back are exactly what the run wrote.
        headless::RunHooks hooks;
        bool added = false;
        hooks.onEvents = [&](const QString& label) {
            if (added || label != QLatin1String("2%"))
                return;
            added = true;
            Env::instance().Conn().execute(
                QStringLiteral("insert into sample_info (num_id, num_state, num_deleted, chr_hospital, chr_sex) "
                               "values (990001, 2, 0, '协和医院', '男')"));
        };
        const headless::RunOutcome late = ws.run(QStringLiteral("来源医院"), QStringLiteral("性别"), hooks);
        QVERIFY(added);
        QVERIFY(!late.ok());
        QVERIFY2(late.mismatches.join(QLatin1Char('\n')).contains(QStringLiteral("协和医院")),
                 qPrintable(late.mismatches.join(QLatin1Char('\n'))));

        // A lookup table that cannot be read is a failure, not a run with only "_Other".
        Env::instance().Conn().execute(QStringLiteral("drop table container_type"));
        const headless::RunOutcome missing = ws.run(QStringLiteral("样品类型"), QStringLiteral("容器"));
        QVERIFY(!missing.ok());
        QVERIFY(!missing.reportShown);
        QVERIFY(!missing.failure.isEmpty());
    }

    // The hospital with an apostrophe and inner blanks is listed as "St.Mary's医院" on a picker
    // change, and still counted: on the default demo root, 242 samples in stock.
    void valuesWithInnerBlanksAreCounted()
    {
        TestRoot root(optionsFor(DbDriver::Sqlite, nullptr, 2000));
        QVERIFY2(root.isValid(), qPrintable(root.error()));
        Workstation ws(QStringLiteral("lab-pc"));
        QVERIFY2(ws.start(root), qPrintable(ws.error()));
        const headless::RunOutcome o = ws.run(QStringLiteral("来源医院"), QStringLiteral("性别"));
        QVERIFY2(o.ok(), qPrintable(o.mismatches.join(QLatin1Char('\n')) + o.failure));
        qint32 mary = 0;
        for (const headless::ResultRow& row : o.written)
            if (row.group == QStringLiteral("St.Mary's医院"))
                mary += row.count;
        QCOMPARE(mary, 242);
    }
};

QTEST_GUILESS_MAIN(TestHeadlessCheck)
#include "tst_headlesscheck.moc"
