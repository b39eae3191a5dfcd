// The window against the snapshots of its statistic: "Compare…" asks for a run first and says when there is no
// snapshot, offers the statistic's days newest first and none of another statistic's, and the chosen one's counts
// then and the changes reach the chart window's copied and exported data and the report's lines; another statistic
// compares with none of it. "Trend" charts the statistic's days.
#include "app/zks_frmstat11004.h"
#include "catalogue/fieldcatalogue.h"
#include "chart/zk_statpic.h"
#include "engine/snapshots.h"
#include "fakes.h"
#include "lang/langmessages.h"
#include "report/reportlayout.h"
#include "reportwindow/reportpreview.h"
#include "services/env.h"
#include "suite/suite.h"
#include "testroot.h"
#include "windowfixture.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using namespace zks;

namespace {

QString text(SuiteLibs& libs, const char* key)
{
    return GetLangMsg2(libs, QStringLiteral("zks_11004.zks_frmstat11004.") + QLatin1String(key), {});
}

/// The counted cells of the window's last run, group and value texts with their counts.
QList<SnapshotCell> countedCells(const SelectionState& state)
{
    QList<SnapshotCell> cells;
    for (const GroupInfo& group : state.FirstItems)
        if (group.Selected == 1)
            for (const GroupItem& item : group.Items)
                cells << SnapshotCell{group.Value.Text, item.Value.Text, item.Count};
    return cells;
}

Snapshot snapshotOf(const QString& query, const QDate& day, const QList<SnapshotCell>& cells)
{
    Snapshot s;
    s.queryText = query;
    s.takenAt = QDateTime(day, QTime(7, 30));
    s.cells = cells;
    return s;
}

/// Two days of the window's statistic and one of another: one more of every cell on the older day, the first three
/// cells alone (7 each) on the newer. Answers the newer day's cells.
QList<SnapshotCell> storeTwoDays(zks_frmstat11004& w, const QList<SnapshotCell>& now)
{
    const QString query = snapshotQueryText(w.state(), w.suite().catalogue());
    QList<SnapshotCell> older = now;
    for (SnapshotCell& cell : older)
        cell.count += 1;
    QList<SnapshotCell> newer = now.mid(0, 3);
    for (SnapshotCell& cell : newer)
        cell.count = 7;
    DbConnection& c = w.env().Conn();
    if (!storeSnapshot(c, snapshotOf(query, QDate(2024, 1, 5), older)) ||
        !storeSnapshot(c, snapshotOf(query, QDate(2024, 3, 1), newer)) ||
        !storeSnapshot(c, snapshotOf(query + QStringLiteral(" other"), QDate(2024, 2, 2), newer)))
        return {};
    return newer;
}

demo::RootOptions rootOptions(int langId)
{
    demo::RootOptions options = test::optionsFor(DbDriver::Sqlite, nullptr, 300);
    options.langId = langId;
    return options;
}

} // namespace

class TestFrmStat11004Compare : public QObject
{
    Q_OBJECT

private slots:
    void theChosenSnapshotReachesTheResultsAndTheTrendChartsItsDays()
    {
        test::WindowFixture f(rootOptions(1));
        zks_frmstat11004& w = f.start(QStringLiteral("31"));
        QVERIFY(test::pickSampleTypesByContainer(w, f.root.suite().catalogue()));
        SuiteLibs& libs = f.root.libs();
        test::RecordingMessageBox& box = f.ui.messageBox;
        QCOMPARE(w.cmdCompare->text(), QStringLiteral("Compare…"));
        QCOMPARE(w.cmdTrend->text(), QStringLiteral("Trend"));

        w.cmdCompare->click();
        QCOMPARE(box.messages.value(0), text(libs, "NeedRun"));
        QVERIFY(box.choices.isEmpty());
        w.setChartWindowRunner([](zk_statpic& chart) { chart.cmdClose_Click(); });
        w.cmdPicture->click();
        w.cmdCompare->click();
        QCOMPARE(box.messages.value(1), text(libs, "NoSnapshot"));
        QVERIFY(box.choices.isEmpty());

        const QList<SnapshotCell> now = countedCells(w.state());
        QVERIFY(now.size() > 6);
        const QList<SnapshotCell> newer = storeTwoDays(w, now);
        QVERIFY(!newer.isEmpty());
        DbConnection& c = f.root.env().Conn();

        box.choice = 2;
        w.cmdCompare->click();
        QCOMPARE(box.messages.size(), 2);
        QCOMPARE(box.offered.value(0),
                 (QStringList{text(libs, "CompareNone"), QStringLiteral("2024-03-01"), QStringLiteral("2024-01-05")}));
        QVERIFY(w.currentComparison());
        QCOMPARE(w.currentComparison()->takenAt.date(), QDate(2024, 1, 5));
        QVERIFY(w.labProgress->text().contains(QStringLiteral("2024-01-05")));

        // The chart window's copied data: every line one less than then; the exported file the same columns.
        QTemporaryDir out;
        const QString csv = out.filePath(QStringLiteral("compared.csv"));
        f.ui.fileDialog.answers << csv;
        QString copied;
        w.setChartWindowRunner([&](zk_statpic& chart) {
            chart.mnuCopyData_Click();
            copied = f.ui.clipboard.text();
            QCOMPARE(chart.mnuExportData_Click(), csv);
            chart.cmdClose_Click();
        });
        w.cmdPicture->click();
        int lines = 0;
        for (const QString& line : copied.split(QStringLiteral("\r\n"))) {
            const QStringList cells = line.split(u'\t');
            if (cells.size() == 6 && cells.at(3) != text(libs, "CountThen")) {
                QCOMPARE(cells.at(3).toLongLong(), cells.at(1).toLongLong() + 1);
                QCOMPARE(cells.at(4), QStringLiteral("-1"));
                ++lines;
            }
        }
        QCOMPARE(lines, now.size());
        QFile file(csv);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString written = QString::fromUtf8(file.readAll());
        QVERIFY2(written.contains(text(libs, "CountThen") + u',' + text(libs, "Change")), qPrintable(written));

        // The report's lines likewise.
        QStringList thenTexts;
        w.setReportPreviewRunner([&](ReportPreview& preview) {
            for (const ReportPage& page : preview.layout().pages)
                for (const PageText& t : page.texts)
                    if (t.control == QLatin1String("txtChange"))
                        thenTexts << t.text;
            preview.cmdClose->click();
        });
        w.CmdConfirm->click();
        // A line per row the run wrote.
        QSqlQuery rows(c.database());
        QVERIFY(rows.exec(QStringLiteral("select count(*) from temp_11004 where chr_hostname = '%1'")
                              .arg(f.root.env().HostName())) &&
                rows.next());
        QVERIFY(rows.value(0).toInt() > 6);
        QCOMPARE(thenTexts.size(), rows.value(0).toInt());
        QCOMPARE(thenTexts.count(QStringLiteral("-1")), thenTexts.size());

        // Counted otherwise, the statistic is another one; the first entry compares with none.
        w.state().CountMeasure = Measure::Registered;
        QVERIFY(!w.currentComparison());
        w.state().CountMeasure = Measure::Stock;
        QVERIFY(w.currentComparison());
        box.choice = 0;
        w.cmdCompare->click();
        QVERIFY(!w.currentComparison());

        // The trend: a category per day of this statistic, oldest first, the newer one's cells summed by value.
        QString trend;
        QString title;
        w.setChartWindowRunner([&](zk_statpic& chart) {
            title = chart.lblTitle->text();
            chart.mnuCopyData_Click();
            trend = f.ui.clipboard.text();
            chart.cmdClose_Click();
        });
        w.cmdTrend->click();
        QVERIFY2(title.startsWith(QStringLiteral("Trend: ")), qPrintable(title));
        const qsizetype first = trend.indexOf(QStringLiteral("2024-01-05\r\n"));
        const qsizetype second = trend.indexOf(QStringLiteral("2024-03-01\r\n"));
        QVERIFY2(first >= 0 && second > first, qPrintable(trend));
        QVERIFY(!trend.contains(QStringLiteral("2024-02-02")));
        qint64 newerTotal = 0;
        for (const SnapshotCell& cell : newer)
            newerTotal += cell.count;
        QVERIFY2(trend.mid(second).contains(u'\t' + QString::number(newerTotal) + u'\t'), qPrintable(trend));
    }

    void screenshotsOfAComparison_data()
    {
        QTest::addColumn<int>("langId");
        QTest::newRow("zh") << 0;
        QTest::newRow("en") << 1;
    }
    // Pictures of the window compared with a day and of its report, in both languages.
    void screenshotsOfAComparison()
    {
        const QString shots = qEnvironmentVariable("ZKS_VIEW_SHOTS");
        if (shots.isEmpty())
            QSKIP("set ZKS_VIEW_SHOTS to a folder to keep pictures of a comparison");
        QFETCH(int, langId);
        test::WindowFixture f(rootOptions(langId));
        zks_frmstat11004& w = f.start(QStringLiteral("31"));
        QVERIFY(test::pickSampleTypesByContainer(w, f.root.suite().catalogue()));
        w.show();
        w.setChartWindowRunner([](zk_statpic& chart) { chart.cmdClose_Click(); });
        w.cmdPicture->click();
        QVERIFY(!storeTwoDays(w, countedCells(w.state())).isEmpty());
        f.ui.messageBox.choice = 2;
        w.cmdCompare->click();
        QVERIFY(w.currentComparison());
        const QString tag = QLatin1String(QTest::currentDataTag());
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(w.grab().save(QDir(shots).filePath(QStringLiteral("zks_frmstat11004-compared-%1.png").arg(tag))));
        w.setReportPreviewRunner([&](ReportPreview& preview) {
            preview.show();
            QVERIFY(QTest::qWaitForWindowExposed(&preview));
            QVERIFY(preview.grab().save(QDir(shots).filePath(QStringLiteral("report-compared-%1.png").arg(tag))));
            preview.cmdClose->click();
        });
        w.CmdConfirm->click();
        QVERIFY(QFile::exists(QDir(shots).filePath(QStringLiteral("report-compared-%1.png").arg(tag))));
    }
};

QTEST_MAIN(TestFrmStat11004Compare)
#include "tst_frmstat11004_compare.moc"
