// The web view reads the snapshots zks_export takes: a view compared with a day carries each cell's count in the
// snapshot (as this test reads the stored rows itself) beside its count now, a day before every snapshot is the
// query's failure, and the view's trend is a chart of its snapshot days; on every backend.
#include "backends.h"
#include "batch/batchstartup.h"
#include "platform/database.h"
#include "services/env.h"
#include "suite/suite.h"
#include "testroot.h"
#include "web/stocksource.h"
#include "web/suitestocksource.h"
#include "web/webpages.h"

#include <QDate>
#include <QProcess>
#include <QtTest>

using namespace zks;
using namespace zks::web;
using namespace Qt::Literals::StringLiterals;

namespace {

// The name holds tags and an ampersand, so its escaped form differs from the raw one. The checks
// that a page does not contain View rest on that difference.
const QString View = u"<b>科室 & 疾病</b>"_s;

// Runs the exporter as a child process that finds its suite through ZKS_ROOT. On failure the
// child's stderr goes to errors, which must not be null; on success errors is left untouched.
bool zksExport(const QString& root, const QStringList& arguments, QString* errors)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"ZKS_ROOT"_s, root);
    p.setProcessEnvironment(env);
    p.start(qEnvironmentVariable("ZKS_BIN_DIR") + u"/zks_export"_s, arguments);
    // A false waitForFinished covers both a failed start and the two-minute limit. It stands first
    // because the exit status and code mean something only once the process has ended.
    const bool ok = p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (!ok)
        *errors = QString::fromLocal8Bit(p.readAllStandardError());
    return ok;
}

CountQuery viewQuery(const QString& compare = {})
{
    CountQuery q;
    q.view = View;
    q.compare = compare;
    return q;
}

} // namespace

// One data-driven scenario whose steps build on each other: save the view, find no trend, take a
// snapshot, change the samples, then compare and chart.
class TestWebSnapshots : public QObject
{
    Q_OBJECT

private slots:
    void aViewIsComparedAndItsTrendDrawn_data() { test::addDriverRows(); }
    void aViewIsComparedAndItsTrendDrawn()
    {
        QFETCH(int, driver);
        const auto db = static_cast<DbDriver>(driver);
        // Declared before root and suite, so the database outlives both: locals are destroyed in
        // reverse order.
        std::unique_ptr<test::PgDatabase> pg;
        if (db == DbDriver::PostgreSql)
            pg = std::make_unique<test::PgDatabase>();
        test::TestRoot root(test::optionsFor(db, pg.get()));
        QVERIFY2(root.isValid(), qPrintable(root.error()));
        Suite suite(root.path());
        QVERIFY(batch::startUp(suite, -1));
        // QVERIFY and QCOMPARE return from the function on failure; the guard still shuts the
        // suite down then, and does so before suite is destroyed.
        const auto down = qScopeGuard([&] { batch::shutDown(suite); });
        DbConnection& c = suite.env().Conn();
        // Rows left in this table would give the view a trend before the first snapshot and mix
        // other days into the stored counts read below.
        c.execute(u"drop table if exists zks_11004_snapshot"_s);
        QString errors;
        QVERIFY2(zksExport(root.path(), {u"--save-view"_s, View, u"--pair"_s, u"科室,疾病"_s}, &errors),
                 qPrintable(errors));
        SuiteStockSource source(suite);
        const QString today = QDate::currentDate().toString(Qt::ISODate);

        // Never snapshotted: no trend, no comparison.
        QVERIFY(!source.trend(viewQuery()));
        QVERIFY2(zksExport(root.path(), {u"--view"_s, View, u"--snapshot"_s}, &errors), qPrintable(errors));
        // Runs after the snapshot, so only the present counts move. Of ids 3, 4, 5 and 6 in state
        // 2 or 11, 3 and 6 go to state 5.
        c.execute(u"update sample_info set num_state = 5 where num_state in (2, 11) and num_id % 3 = 0"_s);

        // The snapshot's counts as this test reads them from the table.
        QMap<std::pair<QString, QString>, qint64> stored;
        Recordset rs;
        rs.open(u"select chr_group, chr_name, num_count from zks_11004_snapshot"_s, c);
        // No filter on the day is needed, since the table was dropped and one snapshot taken
        // since. Were a group and name to occur twice, the later row would win.
        for (; !rs.eof(); rs.moveNext())
            stored[{rs.value(0).toString(), rs.value(1).toString()}] = rs.value(2).toLongLong();
        rs.close();
        QVERIFY(!stored.isEmpty());

        CountQuery compared = viewQuery(today);
        const Result<CountTable> table = source.count(compared);
        QVERIFY2(table, table ? "" : qPrintable(table.failure().text()));
        QCOMPARE(table->comparedDay, today);
        qint64 changed = 0;
        for (qsizetype g = 0; g < table->groups.size(); ++g)
            for (qsizetype v = 0; v < table->values.size(); ++v) {
                // A pair with no stored row yields 0, so the view must show 0 for a cell the
                // snapshot lacks.
                const qint64 then = stored.value({table->groups.at(g), table->values.at(v)});
                QCOMPARE(table->countsThen.at(g).at(v), then);
                // A net sum: a cell that went from 12 to 8 adds 4, one that grew subtracts. A
                // total above zero proves that the two counts differ and that the table has cells,
                // which the at(0) lookups below need.
                changed += then - table->counts.at(g).at(v);
            }
        QVERIFY(changed > 0);
        // The page says both, and the view's name only escaped.
        const WebTexts texts(
            {{u"zks_11004.web.countthen"_s, u"对比数量"_s}, {u"zks_11004.web.trendof"_s, u"趋势：%1"_s}}, {},
            WebLanguage::Chinese);
        const QString page =
            QString::fromUtf8(countPage(PageFrame{&texts, WebLanguage::Chinese, {}}, *table, compared, u"/view/x"_s));
        QVERIFY(page.contains(u"对比数量 "_s + QString::number(table->countsThen.at(0).at(0))));
        QVERIFY(!page.contains(View));

        compared.compare = u"2001-02-03"_s;
        const Result<CountTable> before = source.count(compared);
        QVERIFY(!before);
        // No unavailable reason means the failure belongs to the query, here a day earlier than
        // the only snapshot, and not to the source.
        QVERIFY(!unavailableReason(before.failure()));

        const Result<TrendChart> trend = source.trend(viewQuery());
        QVERIFY2(trend, trend ? "" : qPrintable(trend.failure().text()));
        // The exporter ran once with --snapshot, and the later update of the samples adds no day.
        QCOMPARE(trend->days, qsizetype(1));
        QVERIFY(trend->chartSvg.startsWith(u"<svg"_s));
        QVERIFY(trend->chartSvg.contains(today));
        const QString trendHtml =
            QString::fromUtf8(trendPage(PageFrame{&texts, WebLanguage::Chinese, {}}, *trend, View));
        // The escaped name must be present as well, because a page that left the name out would
        // pass the next check.
        QVERIFY(trendHtml.contains(u"&lt;b&gt;科室 &amp; 疾病&lt;/b&gt;"_s));
        QVERIFY(!trendHtml.contains(View));
    }
};

QTEST_MAIN(TestWebSnapshots)
#include "tst_websnapshots.moc"
