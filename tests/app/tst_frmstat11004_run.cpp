/*
 * Runs the statistics window's report and chart commands against a demo root and checks both what
 * the user sees and which rows are left in temp_11004. Each test builds its own RunFixture, which
 * holds the database, the fake user interface and the loaded window, and goes on only if the
 * fixture's ok flag is set. A run keeps handling events while it works, so the tests queue a timer
 * before the click and act on the window from inside the run. The later tests cover runs that are
 * stopped, refused by a read-only database or broken by a dropped table, and mostly end with the
 * controls given back.
 */
#include "app/zks_frmstat11004.h"
#include "backends.h"
#include "catalogue/fieldcatalogue.h"
#include "chart/zk_statpic.h"
#include "fakes.h"
#include "lang/langmessages.h"
#include "reportwindow/reportpreview.h"
#include "resultcheck.h"
#include "selection/valueloading.h"
#include "services/apifunction.h"
#include "services/env.h"
#include "suite/suite.h"
#include "testroot.h"
#include "windowfixture.h"
#include <QToolButton>

#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableWidget>
#include <QtTest>

using namespace zks;

namespace {

// Rows in temp_11004 are told apart by host name, so a fixed name lets the tests count this
// window's rows separately from another computer's.
const QString Host = QStringLiteral("bench-7");

/// The statistics window started on a demo root, counting sample types against containers.
struct RunFixture
{
    int reportsShown = 0;
    // The servers list is either empty or holds two entries, the Host value and the Port value.
    // With any other size nothing is written and ok stays false.
    explicit RunFixture(const demo::RootOptions& options = rootOptions(), const QStringList& servers = {})
        : root(options), ui(root.file(QStringLiteral("print")))
    {
        // Host= and Port= that list several servers, read when the window starts.
        if (servers.size() == 2)
            ok = root.writeSuiteSetting(QStringLiteral("DATABASE"), QStringLiteral("Host"), servers.at(0)) &&
                 root.writeSuiteSetting(QStringLiteral("DATABASE"), QStringLiteral("Port"), servers.at(1));
        // The name is set before the window is made, so that the rows of its runs can be found
        // under Host.
        root.libs().environment().hostName = Host;
        window = std::make_unique<zks_frmstat11004>(root.suite(), ui.services());
        // Takes the place of a preview that would wait for the user: it counts the report and
        // closes it at once, so the command can return.
        window->setReportPreviewRunner([this](ReportPreview& preview) {
            ++reportsShown;
            preview.cmdClose->click();
        });
        window->Form_Load(QStringLiteral("31"));
        window->show();
        // Without servers, ok depends on the choice of sample types alone. With servers, a setting
        // that could not be written keeps it false and the choice is not even tried.
        ok = (servers.isEmpty() || ok) && test::pickSampleTypesByContainer(*window, root.suite().catalogue());
    }
    ~RunFixture()
    {
        // A test that closes the window has already ended it, so the unload is called only for a
        // window that is still running.
        if (window && !window->hasEnded())
            window->Form_Unload(0);
    }

    static demo::RootOptions rootOptions()
    {
        demo::RootOptions o = test::optionsFor(DbDriver::Sqlite, nullptr, 300);
        // Language 1 is English, which the checks on literal message texts rely on.
        o.langId = 1;
        return o;
    }

    // Gives -1 when the count cannot be read, for example because the table is gone, so that a
    // failure is not taken for an empty table.
    int rowsOf(const QString& host) const
    {
        QSqlQuery q(root.env().Conn().database());
        q.exec(QStringLiteral("select count(*) from temp_11004 where chr_hostname = '%1'").arg(host));
        return q.next() ? q.value(0).toInt() : -1;
    }

    // The controls a run disables and gives back afterwards. Stop and Close are left out because a
    // run swaps one for the other instead.
    QList<QWidget*> runBlockedControls() const
    {
        return {window->CmdConfirm, window->cmdPicture, window->cmbFirstGroup, window->cmbSecondGroup,
                window->cmbPictype, window->cmdSingle1, window->cmdAll1,       window->cmdSingle2,
                window->cmdAll2,    window->lstLeft,    window->lstSelect,     window->MSHFlexGrid1};
    }

    // The order of these members matters: ui takes a folder of root, and the window uses both.
    // Destruction goes in reverse, so the window goes first.
    test::TestRoot root;
    test::FakeUiServices ui;
    std::unique_ptr<zks_frmstat11004> window;
    bool ok = false;
};

} // namespace

class TestFrmStat11004Run : public QObject
{
    Q_OBJECT

private slots:
    void reportCommandFillsThisComputersRows()
    {
        RunFixture f;
        QVERIFY(f.ok);
        zks_frmstat11004& w = *f.window;
        f.root.env().Conn().execute(
            QStringLiteral("insert into temp_11004 (chr_hostname, chr_group) values ('elsewhere', 'theirs')"));
        // A control that was already off stays off after the run.
        w.cmdAll2->setEnabled(false);
        // A value the report command has no reason to touch. It also shows that the chart command
        // called during the run does nothing, since that command would set the type from the combo
        // box.
        w.state().ChartType = 3;

        QSignalSpy bar(w.ProgressBar1, &QProgressBar::valueChanged);
        QStringList seenWhileRunning;
        // Starts true and would stay true if the timer never fired. The check on seenWhileRunning
        // covers that case, as the list would then be empty.
        bool everyControlBlocked = true;
        QTimer::singleShot(0, &w, [&] {
            for (QWidget* c : f.runBlockedControls())
                everyControlBlocked = everyControlBlocked && !c->isEnabled();
            seenWhileRunning << w.labProgress->text();
            // Calls that still get through start nothing.
            w.cmdPicture_Click();
            w.CmdConfirm_Click();
        });
        QTest::mouseClick(w.CmdConfirm, Qt::LeftButton);

        QVERIFY2(f.ui.messageBox.messages.isEmpty(), qPrintable(f.ui.messageBox.messages.join(QLatin1Char('\n'))));
        QVERIFY(everyControlBlocked);
        QCOMPARE(seenWhileRunning, QStringList{QStringLiteral("1%")});
        QCOMPARE(w.state().ChartType, 3);

        // One row per pair of a first and a second value is the most a run may write; it can write
        // fewer.
        const qint32 cells = w.state().FirstItemCount() * w.state().SecondItemCount();
        QVERIFY(cells > 6);
        QList<int> values;
        for (const QList<QVariant>& signal : std::as_const(bar))
            values << signal.at(0).toInt();
        // The bar has to begin at 1, end at 100 and never go back, with more than ten steps
        // between, so a jump straight to the end fails.
        QCOMPARE(values.first(), 1);
        QCOMPARE(values.last(), 100);
        QVERIFY(values.size() > 10);
        QVERIFY(std::is_sorted(values.cbegin(), values.cend()));
        QVERIFY(w.labProgress->isHidden() && w.ProgressBar1->isHidden());

        QCOMPARE(f.reportsShown, 1);
        QVERIFY(f.rowsOf(Host) > 0 && f.rowsOf(Host) <= cells);
        QCOMPARE(f.rowsOf(QStringLiteral("elsewhere")), 1);
        // Expects true for every control except cmdAll2, which was disabled before the run and
        // must not be switched on by it.
        for (QWidget* c : f.runBlockedControls())
            QCOMPARE(c->isEnabled(), c != w.cmdAll2);
    }

    // Samples in stock without a deleted flag are not counted, and the window says how many under
    // the counts it shows, once; the log says it too.
    void theNullDeletedNoticeStaysInTheProgressLine()
    {
        RunFixture f;
        QVERIFY(f.ok);
        zks_frmstat11004& w = *f.window;
        // Takes the flag from three samples in state 2, which the notice counts as in stock. The
        // limit sits in the subquery because SQLite accepts it directly on an update only in some
        // builds.
        f.root.env().Conn().execute(QStringLiteral("update sample_info set num_deleted = NULL where num_id in (select "
                                                   "num_id from sample_info where num_state = 2 limit 3)"));
        QTest::mouseClick(w.CmdConfirm, Qt::LeftButton);
        QCOMPARE(f.reportsShown, 1);
        QVERIFY(f.ui.messageBox.messages.isEmpty());
        QVERIFY(w.ProgressBar1->isHidden());
        // The label outlives the bar here, whereas a run with nothing to report hides both.
        QVERIFY(!w.labProgress->isHidden());
        QVERIFY2(w.labProgress->text().startsWith(QStringLiteral("3 samples in stock with no deleted flag")),
                 qPrintable(w.labProgress->text()));
        if (const QString shot = qEnvironmentVariable("ZKS_NOTICE_SCREENSHOT"); !shot.isEmpty())
            w.grab().save(shot);
        QCOMPARE(f.root.logMessages(QStringLiteral("zks_frmstat11004-GetGroupSampleInfo()")).size(), 1);
    }

    // While a statement that would run for minutes counts, the window keeps handling its events:
    // the Stop button, Esc or the close box end the run within moments. This computer's rows stay
    // as they were, the window says the run was stopped (not when it closes), gives its commands
    // back and shows Close again in the place of Stop.
    void aStopEndsTheRunWhileAStatementRuns_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Stop button") << QStringLiteral("button");
        QTest::newRow("Esc") << QStringLiteral("esc");
        QTest::newRow("close box") << QStringLiteral("close");
    }
    void aStopEndsTheRunWhileAStatementRuns()
    {
        QFETCH(QString, how);
        RunFixture f;
        QVERIFY(f.ok);
        zks_frmstat11004& w = *f.window;
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        DbConnection& conn = f.root.env().Conn();
        // The stopped run must leave this row alone; a count of exactly 1 afterwards shows that
        // nothing was deleted or added for this computer.
        conn.execute(
            QStringLiteral("insert into temp_11004 (chr_hostname, chr_group) values ('%1', 'kept')").arg(Host));
        conn.execute(QStringLiteral("alter table sample_info rename to sample_kept"));
        // Puts a view in the table's place whose condition first counts up to four billion, so a
        // statement that reads sample_info stays busy long enough to be stopped.
        conn.execute(QStringLiteral("create view sample_info as select * from sample_kept where (with recursive n(i) "
                                    "as (select 1 union all select i + 1 from n where i < 4000000000) select "
                                    "count(*) from n) > 0"));

        bool stopShown = false;
        bool closeHidden = false;
        QElapsedTimer sinceStop;
        // Fires inside the click below, while the run handles events. The delay gives the run time
        // to reach the slow statement, and sinceStop starts just before the input so that it
        // measures the stop alone.
        QTimer::singleShot(400, &w, [&] {
            stopShown = w.cmdStop->isVisible() && w.cmdStop->isEnabled();
            closeHidden = w.CmdClose->isHidden();
            sinceStop.start();
            if (how == QLatin1String("button"))
                QTest::mouseClick(w.cmdStop, Qt::LeftButton);
            else if (how == QLatin1String("esc"))
                QTest::keyClick(&w, Qt::Key_Escape);
            else
                w.close();
        });
        QElapsedTimer sinceClick;
        sinceClick.start();
        QTest::mouseClick(w.CmdConfirm, Qt::LeftButton);
        // Stays at -1 if the timer's function never ran.
        const qint64 answered = sinceStop.isValid() ? sinceStop.elapsed() : -1;
        qInfo("the run ended %lld ms after the stop", static_cast<long long>(answered));
        QVERIFY2(sinceClick.elapsed() < 30000, "the run went on after the stop");
        // The view goes first, because the table can take its name back only once that name is
        // free. Both are done before the checks, so the next run finds the real table.
        conn.execute(QStringLiteral("drop view sample_info"));
        conn.execute(QStringLiteral("alter table sample_kept rename to sample_info"));

        QVERIFY(stopShown);
        QVERIFY(closeHidden);
        QCOMPARE(f.reportsShown, 0);
        QCOMPARE(f.rowsOf(Host), 1);
        QVERIFY(f.root.logMessages(QStringLiteral("zks_frmstat11004-GetGroupSampleInfo()")).isEmpty());
        if (how == QLatin1String("close")) {
            QVERIFY(f.ui.messageBox.messages.isEmpty());
            // The window may end only after further events, so this waits for it. The remaining
            // checks need a window that is still open.
            QTRY_VERIFY(w.hasEnded());
            return;
        }
        QCOMPARE(f.ui.messageBox.messages,
                 QStringList{GetLangMsg2(f.root.libs(), QStringLiteral("zks_11004.zks_frmstat11004.RunStopped"), {})});
        QVERIFY(!w.hasEnded());
        QVERIFY(w.cmdStop->isHidden());
        QVERIFY(w.CmdClose->isVisible());
        QVERIFY(w.labProgress->isHidden() && w.ProgressBar1->isHidden());
        for (QWidget* c : f.runBlockedControls())
            QVERIFY2(c->isEnabled(), qPrintable(c->objectName()));

        // The next run counts and reports as ever.
        f.ui.messageBox.messages.clear();
        w.CmdConfirm->click();
        QVERIFY2(f.ui.messageBox.messages.isEmpty(), qPrintable(f.ui.messageBox.messages.join(u'|')));
        QCOMPARE(f.reportsShown, 1);
        // The kept row alone would give 1, so more than one row proves that the new run wrote its
        // own.
        QVERIFY(f.rowsOf(Host) > 1);
    }

    void theChartCommandOpensTheChartWindowOnTheRun()
    {
        RunFixture f;
        QVERIFY(f.ok);
        zks_frmstat11004& w = *f.window;
        // The first entry of the combo box, index 0, becomes chart type 1 in the state.
        w.cmbPictype->setCurrentIndex(0);
        int shown = 0;
        w.setChartWindowRunner([&](zk_statpic& chart) {
            ++shown;
            QCOMPARE(chart.lblTitle->text(), w.state().ChartTitle);
            chart.cmdClose_Click();
        });
        w.cmdPicture->click();

        QCOMPARE(shown, 1);
        QVERIFY2(f.ui.messageBox.messages.isEmpty(), qPrintable(f.ui.messageBox.messages.join(QLatin1Char('\n'))));
        QCOMPARE(w.state().ChartType, 1);
        QCOMPARE(w.state().ChartTitle,
                 GetLangMsg2(f.root.libs(), QStringLiteral("zks_11004.zks_frmstat11004.SampleVSTitle"), {}));
        // The chart command fills temp_11004 as the report command does.
        QVERIFY(f.rowsOf(Host) > 0);
    }

    // A root that lists several servers, none of which takes writes any longer (a failover that left standbys
    // only): the run says in its one message that the database is read-only, rather than the driver's words for a
    // connection it could not make, and writes nothing.
    void aRunOnSeveralReadOnlyServersSaysSoOnce()
    {
        if (!test::PgDatabase::available())
            ZKS_SKIP_OR_FAIL("no PostgreSQL server ($ZKS_TEST_PG)");
        test::PgDatabase pg;
        QVERIFY(pg.isValid());
        demo::RootOptions options = test::optionsFor(DbDriver::PostgreSql, &pg, 300);
        options.langId = 1;
        const QString host = demo::connInfoValue(pg.connInfo(), QStringLiteral("host"));
        const QString port = demo::connInfoValue(pg.connInfo(), QStringLiteral("port"));
        // Lists the same server twice: host h and port p become "h,h" and "p,p", which is enough
        // to count as several servers.
        RunFixture f(options, {host + QLatin1Char(',') + host, port + QLatin1Char(',') + port});
        QVERIFY(f.ok);
        QCOMPARE(f.root.env().Conn().settings().targetSession, TargetSession::ReadWrite);

        // New sessions of the database are read-only, and the window's own session ends, as in a failover.
        DbSettings server = f.root.env().Conn().settings();
        // The administrator's session uses another database, so ending the sessions of the test
        // database does not end it too.
        server.database = QStringLiteral("postgres");
        server.targetSession = TargetSession::Any;
        DbConnection admin;
        QVERIFY_OK(admin.open(server));
        // The setting reaches new sessions only. It is made before the old ones are ended, so a
        // reconnect cannot slip in while writes are still allowed.
        admin.execute(QStringLiteral("alter database \"%1\" set default_transaction_read_only = on").arg(pg.name()));
        admin.execute(QStringLiteral("select pg_terminate_backend(pid) from pg_stat_activity where datname = '%1'")
                          .arg(pg.name()));

        f.window->CmdConfirm->click();
        const QString readOnly =
            GetLangMsg2(f.root.libs(), QStringLiteral("zks_11004.zks_frmstat11004.ReadOnlyDatabase"), {});
        QCOMPARE(f.ui.messageBox.messages.size(), 1);
        // Compares only the part of the message before its %1 placeholder, since the text filled
        // in there is not fixed.
        QVERIFY2(f.ui.messageBox.messages.first().startsWith(readOnly.section(QStringLiteral("%1"), 0, 0)),
                 qPrintable(f.ui.messageBox.messages.first()));
        QVERIFY2(f.ui.messageBox.messages.first().contains(QStringLiteral("read-only")),
                 qPrintable(f.ui.messageBox.messages.first()));
        QCOMPARE(f.reportsShown, 0);
        for (QWidget* c : f.runBlockedControls())
            QVERIFY2(c->isEnabled(), qPrintable(c->objectName()));
        // A program that starts now says the same of the database.
        Suite starting(f.root.path());
        QCOMPARE(starting.env().Init(), -5);
        QVERIFY2(starting.env().lastError().contains(QStringLiteral("read-only")),
                 qPrintable(starting.env().lastError()));

        // Writable again: the next run reconnects and counts.
        admin.execute(QStringLiteral("alter database \"%1\" set default_transaction_read_only = off").arg(pg.name()));
        f.ui.messageBox.messages.clear();
        f.window->CmdConfirm->click();
        QVERIFY2(f.ui.messageBox.messages.isEmpty(), qPrintable(f.ui.messageBox.messages.join(u'|')));
        QCOMPARE(f.reportsShown, 1);
    }

    void aFailedRunGivesTheControlsBack()
    {
        RunFixture f;
        QVERIFY(f.ok);
        zks_frmstat11004& w = *f.window;
        // Without its result table the run has to fail partway, after the controls were disabled.
        f.root.env().Conn().execute(QStringLiteral("drop table temp_11004"));
        w.cmdPicture->click();

        QCOMPARE(f.ui.messageBox.messages.size(), 1);
        QCOMPARE(f.root.logMessages(QStringLiteral("zks_frmstat11004-cmdPicture_Click()")), f.ui.messageBox.messages);
        // After a failure the bar stays in view, unlike after a finished or stopped run, while the
        // controls still come back.
        QVERIFY(w.ProgressBar1->isVisible());
        for (QWidget* c : f.runBlockedControls())
            QVERIFY2(c->isEnabled(), qPrintable(c->objectName()));
    }
};

QTEST_MAIN(TestFrmStat11004Run)
#include "tst_frmstat11004_run.moc"
