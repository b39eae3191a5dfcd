// zks_headless holds the program's counts against a GROUP BY of its own over the same database,
// and a run that has nothing trustworthy to show fails instead of reporting 0 rows.
#include "chart/chartdatatext.h"
#include "chart/chartdrawing.h"
#include "chart/chartgrid.h"
#include "platform/database.h"
#include "services/env.h"
#include "testroot.h"
#include "workstation.h"

#include <QtTest>

#include <memory>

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
        QVERIFY2(agreed.ok(), qPrintable(agreed.mismatches.join(QLatin1Char('\n')) + agreed.failureText()));

        // A sample added between counting and writing: what the run shows is no longer what the
        // database holds, although the rows read back are exactly what the run wrote.
        headless::RunHooks hooks;
        bool added = false;
        hooks.afterCounting = [&] {
            added = true;
            ws.suite().env().Conn().execute(
                QStringLiteral("insert into sample_info (num_id, num_state, num_deleted, chr_hospital, chr_sex) "
                               "values (990001, 2, 0, '协和医院', '男')"));
        };
        const headless::RunOutcome late = ws.run(QStringLiteral("来源医院"), QStringLiteral("性别"), hooks);
        QVERIFY(added);
        QVERIFY(!late.ok());
        QVERIFY2(late.mismatches.join(QLatin1Char('\n')).contains(QStringLiteral("协和医院")),
                 qPrintable(late.mismatches.join(QLatin1Char('\n'))));

        // A lookup table that cannot be read is a failure, not a run with only "_Other".
        ws.suite().env().Conn().execute(QStringLiteral("drop table container_type"));
        const headless::RunOutcome missing = ws.run(QStringLiteral("样品类型"), QStringLiteral("容器"));
        QVERIFY(!missing.ok());
        QVERIFY(!missing.reportShown);
        QVERIFY(missing.failure.has_value());
    }

    // The check matches stored values entry by entry: entries that show alike, fractions and bytes
    // that are no UTF-8 each hold their own samples, and none is counted twice.
    void awkwardValuesAgreeEntryByEntry()
    {
        TestRoot root(optionsFor(DbDriver::Sqlite, nullptr, 300));
        QVERIFY2(root.isValid(), qPrintable(root.error()));
        Workstation ws(QStringLiteral("lab-pc"));
        QVERIFY2(ws.start(root), qPrintable(ws.error()));
        DbConnection& db = ws.suite().env().Conn();
        db.execute(QStringLiteral("insert into freezer_info (num_freezerid, chr_freezername) select 5, "
                                  "chr_freezername from freezer_info where num_freezerid = 3"));
        int id = 990300;
        for (const char* values : {"5, '------', 0.5", "5, NULL, 40.5", "3, cast(x'C4E3BAC3' as text), 0.1",
                                   "5, cast(x'410042' as text), 40", "3, ' 协和医院', 0"})
            db.execute(QStringLiteral("insert into sample_info (num_id, num_state, num_deleted, num_freezer, "
                                      "chr_hospital, num_age) values (%1, 2, 0, %2)")
                           .arg(id++)
                           .arg(QLatin1String(values)));
        for (const auto& [first, second] :
             QList<QPair<QString, QString>>{{QStringLiteral("冰箱"), QStringLiteral("来源医院")},
                                            {QStringLiteral("来源医院"), QStringLiteral("年龄")},
                                            {QStringLiteral("年龄"), QStringLiteral("冰箱")}}) {
            const headless::RunOutcome o = ws.run(first, second);
            QVERIFY2(o.ok(), qPrintable(first + QLatin1Char('/') + second + QStringLiteral(": ") +
                                        o.mismatches.join(QLatin1Char('\n')) + o.failureText()));
        }
    }

    void reportCopyDataAndChartAgree_data() { addDriverRows({DbDriver::Sqlite, DbDriver::PostgreSql}); }

    // Every group shows one total: the report's subtotal, Copy Data's group total and the sum of
    // its counts, and its shares in the chart add up to 1. Blanks, NULL ages and codes outside the
    // lookup tables are among the demo values.
    void reportCopyDataAndChartAgree()
    {
        QFETCH(int, driver);
        std::unique_ptr<PgDatabase> pg;
        if (driver == int(DbDriver::PostgreSql))
            pg = std::make_unique<PgDatabase>();
        TestRoot root(optionsFor(static_cast<DbDriver>(driver), pg.get(), 600));
        QVERIFY2(root.isValid(), qPrintable(root.error()));
        Workstation ws(QStringLiteral("lab-pc"));
        QVERIFY2(ws.start(root), qPrintable(ws.error()));
        // Remarks that cleaning makes look alike, and every blank form.
        int id = 990100;
        for (const char* remark : {"' A'", "'A'", "'A '", "'A B'", "'AB'", "NULL", "''", "'\t'", "'\r\n'", "'  '"})
            ws.suite().env().Conn().execute(QStringLiteral("insert into sample_info (num_id, num_state, num_deleted, "
                                                           "num_sampletype, chr_remark, chr_sex) values (%1, 2, 0, "
                                                           "99, %2, ' ')")
                                                .arg(id++)
                                                .arg(QLatin1String(remark)));
        for (const auto& [first, second] :
             QList<QPair<QString, QString>>{{QStringLiteral("备注"), QStringLiteral("性别")},
                                            {QStringLiteral("性别"), QStringLiteral("备注")},
                                            {QStringLiteral("性别"), QStringLiteral("样品类型")},
                                            {QStringLiteral("年龄"), QStringLiteral("疾病")},
                                            {QStringLiteral("样品类型"), QStringLiteral("年龄")}}) {
            const headless::RunOutcome o = ws.run(first, second);
            QVERIFY2(o.ok(), qPrintable(o.mismatches.join(QLatin1Char('\n')) + o.failureText()));

            QMap<QString, qint64> subtotals; // what the report sums per group
            for (const headless::ResultRow& row : o.report.rows)
                subtotals[row.group] += row.count;
            QMap<QString, qint64> copied; // the "组库存总量" line of each block
            QString block;
            for (const QString& line : chartDataText(o.state).split(QStringLiteral("\r\n"))) {
                const QStringList cells = line.split(QLatin1Char('\t'));
                if (block.isEmpty())
                    block = cells.first();
                else if (cells.first() == QStringLiteral("组库存总量"))
                    copied[block] = cells.at(1).toLongLong();
                else if (line.isEmpty())
                    block.clear();
            }
            ChartGrid chart;
            drawStatisticsChart(o.state, chart);

            qint64 grand = 0;
            int row = 0;
            for (const GroupInfo& g : o.state.FirstItems) {
                ++row;
                const QString where = first + QLatin1Char('/') + g.Value.Text;
                QVERIFY2(subtotals.value(g.Value.Text) == g.Total, qPrintable(where));
                QVERIFY2(copied.value(g.Value.Text) == g.Total, qPrintable(where));
                double shares = 0;
                for (int column = 1; column <= chart.columnCount(); ++column)
                    shares += chart.value(row, column);
                if (g.Total > 0)
                    QVERIFY2(qAbs(shares - 1.0) < 1e-5, qPrintable(where + QStringLiteral(": %1").arg(shares)));
                grand += g.Total;
            }
            QCOMPARE(grand, qint64(o.grandTotal));
        }
    }

    // The hospital with an apostrophe and inner blanks is listed as "St. Mary's 医院" on a picker
    // change, and still counted: on the default demo root, 242 samples in stock.
    void valuesWithInnerBlanksAreCounted()
    {
        TestRoot root(optionsFor(DbDriver::Sqlite, nullptr, 2000));
        QVERIFY2(root.isValid(), qPrintable(root.error()));
        Workstation ws(QStringLiteral("lab-pc"));
        QVERIFY2(ws.start(root), qPrintable(ws.error()));
        const headless::RunOutcome o = ws.run(QStringLiteral("来源医院"), QStringLiteral("性别"));
        QVERIFY2(o.ok(), qPrintable(o.mismatches.join(QLatin1Char('\n')) + o.failureText()));
        qint32 mary = 0;
        for (const headless::ResultRow& row : o.expectedRows)
            if (row.group == QStringLiteral("St. Mary's 医院"))
                mary += row.count;
        QCOMPARE(mary, 242);
    }
};

QTEST_GUILESS_MAIN(TestHeadlessCheck)
#include "tst_headlesscheck.moc"
