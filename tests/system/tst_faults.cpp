// What a workstation does when the database fails under it: a server that is down at start-up,
// goes down between the counting and the writing, or restarts while the window stands idle; an
// SQLite file that another writer keeps locked; a result table that cannot be written.
#include "backends.h"
#include "platform/database.h"
#include "platform/zkserror.h"
#include "privatecluster.h"
#include "services/env.h"
#include "testroot.h"
#include "workstation.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QtTest>

#include <sqlite3.h>
#include <sys/mount.h>
#include <unistd.h>

using namespace zks;
using namespace zks::test;
using namespace zks::loopback;
using headless::RunHooks;
using headless::RunOutcome;

namespace {

const QString First = QStringLiteral("样品类型");
const QString Second = QStringLiteral("容器");

QString describe(const RunOutcome& o)
{
    return QStringLiteral("messages: [%1] mismatches: [%2] %3")
        .arg(o.messages.join(QStringLiteral(" | ")), o.mismatches.join(QStringLiteral(" | ")), o.failureText());
}

/// The PostgreSQL Unicode ODBC driver, when it is installed.
QString odbcDriverLibrary()
{
    // Debian keeps libraries in a folder per architecture, such as x86_64-linux-gnu. An empty
    // result takes the ODBC rows out of the data functions.
    const QDir lib(QStringLiteral("/usr/lib"));
    for (const QString& arch : lib.entryList({QStringLiteral("*-linux-gnu*")}, QDir::Dirs)) {
        const QString path = lib.filePath(arch + QStringLiteral("/odbc/psqlodbcw.so"));
        if (QFile::exists(path))
            return path;
    }
    return {};
}

bool writeText(const QString& path, const QString& text)
{
    QFile f(path);
    // Writing an empty text counts as success, since write() then returns 0 and only a negative
    // result is an error.
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text.toUtf8()) >= 0;
}

/// The database user of a root, with no password: the cluster trusts loopback logins.
bool writeCredentials(const TestRoot& root, const QString& user)
{
    const QString path = root.file(QStringLiteral("etc/zks_db.ini"));
    return writeText(path, QStringLiteral("[DATABASE]\r\nUser=%1\r\nPassword=\r\n").arg(user)) &&
           QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
}

int sqliteExec(sqlite3* db, const char* sql)
{
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

/// New log messages of a source since a count of them was taken.
QStringList newMessages(const TestRoot& root, const QString& source, qsizetype before)
{
    // Several tests share one root and its log keeps growing, so a test notes the count first and
    // looks only at what follows it.
    return root.logMessages(source).mid(before);
}

// The tests tell by the source where a run failed: InsertTj() logs a failed insert of result rows,
// while CmdConfirm_Click() logs a failure before that, such as the deletion of the host's old
// rows.
const QString InsertSource = QStringLiteral("zks_frmstat11004-InsertTj()");
const QString ClickSource = QStringLiteral("zks_frmstat11004-CmdConfirm_Click()");

} // namespace

class TestFaults : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<PrivateCluster> m_cluster;
    // Both roots work on the same database of the cluster, one through libpq and one through ODBC.
    std::unique_ptr<TestRoot> m_pgRoot;
    std::unique_ptr<TestRoot> m_odbcRoot;
    // Holds the private ODBC files. The environment points to them from initTestCase() on, so the
    // folder lives as long as the test object.
    QTemporaryDir m_odbcConfig;

    void requireCluster()
    {
        // A cluster that could not be made stays in m_cluster as an invalid object, so the pointer
        // alone says too little.
        if (!m_cluster || !m_cluster->isValid())
            ZKS_SKIP_OR_FAIL("no private PostgreSQL cluster");
    }

private slots:
    void initTestCase()
    {
        m_cluster = std::make_unique<PrivateCluster>();
        if (!m_cluster->isValid()) {
            qWarning("private cluster: %s", qPrintable(m_cluster->error()));
            // Only a warning, so that the SQLite tests still run on a machine without a PostgreSQL
            // server.
            return;
        }
        demo::RootOptions options;
        options.driver = DbDriver::PostgreSql;
        options.pgConnInfo = m_cluster->connInfo();
        options.rows = 300;
        // Building this root fills the cluster's database "postgres" with the demo data that the
        // ODBC root and the clerk's root use later.
        m_pgRoot = std::make_unique<TestRoot>(options);
        QVERIFY2(m_pgRoot->isValid(), qPrintable(m_pgRoot->error()));

        // An ODBC data source of its own on the private cluster, in a private odbc.ini.
        const QString driver = odbcDriverLibrary();
        if (driver.isEmpty()) {
            // Where every backend is required a missing driver fails the test program; elsewhere
            // m_odbcRoot stays null and no "odbc" row is added.
            if (allBackendsRequired())
                QFAIL("the PostgreSQL ODBC driver (psqlodbcw.so) is not installed");
            return;
        }
        QVERIFY(writeText(m_odbcConfig.filePath(QStringLiteral("odbcinst.ini")),
                          QStringLiteral("[PostgreSQL Unicode]\nDriver=%1\n").arg(driver)));
        // The port written here stays right for the whole program, because the cluster keeps its
        // port over restarts.
        QVERIFY(writeText(m_odbcConfig.filePath(QStringLiteral("odbc.ini")),
                          QStringLiteral("[zksfault]\nDriver=PostgreSQL Unicode\nServername=%1\nPort=%2\n"
                                         "Database=postgres\nUsername=%3\n")
                              .arg(m_cluster->host())
                              .arg(m_cluster->port())
                              .arg(m_cluster->user())));
        // ODBCSYSINI names the folder that holds odbcinst.ini, ODBCINI the file with the data
        // sources. Both must be set before anything opens "zksfault", and started programs inherit
        // them.
        qputenv("ODBCSYSINI", QFile::encodeName(m_odbcConfig.path()));
        qputenv("ODBCINI", QFile::encodeName(m_odbcConfig.filePath(QStringLiteral("odbc.ini"))));
        demo::RootOptions odbc;
        odbc.driver = DbDriver::Odbc;
        odbc.odbcDsn = QStringLiteral("zksfault");
        // The tables are already there from m_pgRoot, in the same database.
        odbc.createDatabase = false;
        m_odbcRoot = std::make_unique<TestRoot>(odbc);
        QVERIFY2(m_odbcRoot->isValid(), qPrintable(m_odbcRoot->error()));
        // The options above name no user for this root, so the login is written into its settings
        // afterwards.
        QVERIFY(writeCredentials(*m_odbcRoot, m_cluster->user()));
    }

    void cleanupTestCase()
    {
        // The roots go first, so that their connections are closed before the cluster stops its
        // server.
        m_odbcRoot.reset();
        m_pgRoot.reset();
        m_cluster.reset();
    }

    void serverStoppedBeforeStartUp()
    {
        requireCluster();
        QVERIFY(m_cluster->stop());
        // Runs on every way out, also when a QVERIFY below returns early.
        const auto restart = qScopeGuard([this] { m_cluster->start(); });
        // The error, the log and the program's output must name this address, so that a reader can
        // tell which server is down.
        const QString server = QStringLiteral("127.0.0.1:%1").arg(m_cluster->port());

        const qsizetype logged = m_pgRoot->logMessages(QStringLiteral("Env-Init")).size();
        // A negative status is the failure; the later tests start from this same root once the
        // server is back.
        QVERIFY(m_pgRoot->initEnv() < 0);
        QVERIFY(!m_pgRoot->env().isInitialised());
        QVERIFY2(m_pgRoot->env().lastError().contains(server), qPrintable(m_pgRoot->env().lastError()));
        const QStringList log = newMessages(*m_pgRoot, QStringLiteral("Env-Init"), logged);
        QCOMPARE(log.size(), 1);
        QVERIFY2(log.first().contains(server), qPrintable(log.first()));
        m_pgRoot->env().Terminate();

        // The program's start-up shows the failure and ends before any window.
        const HeadlessProcess p = runHeadless(m_pgRoot->path(), QStringLiteral("lab-1"), {});
        // Checked first, because an exit code means something only for a program that ended by
        // itself.
        QVERIFY(p.finished);
        QCOMPARE(p.exitCode, 2);
        QVERIFY2(p.err.contains(QStringLiteral("Env类环境初始化失败")), qPrintable(p.err));
        QVERIFY2(p.err.contains(server), qPrintable(p.err));
    }

    void serverLostBetweenCountAndWrite_data()
    {
        QTest::addColumn<bool>("comesBack");
        QTest::newRow("stopped") << false;
        // Back at once: the writing finds the closed connection before its first insert goes out,
        // opens it again and writes every row once.
        QTest::newRow("restarted") << true;
    }

    void serverLostBetweenCountAndWrite()
    {
        requireCluster();
        QFETCH(bool, comesBack);
        Workstation ws(QStringLiteral("lab-1"));
        QVERIFY2(ws.start(*m_pgRoot), qPrintable(ws.error()));
        const qsizetype logged = m_pgRoot->logMessages(InsertSource).size();

        bool lost = false;
        RunHooks hooks;
        hooks.afterCounting = [&] { lost = comesBack ? m_cluster->restart() : m_cluster->stop(); };
        const auto restart = qScopeGuard([this] { m_cluster->start(); });
        const RunOutcome broken = ws.run(First, Second, hooks);
        QVERIFY(lost);
        QVERIFY2(broken.grandTotal > 0, "the counting ran before the server went away");
        if (comesBack) {
            QVERIFY2(broken.ok(), qPrintable(describe(broken)));
            QCOMPARE(ws.rows(QStringLiteral("lab-1")).size(), broken.expectedRows.size());
            QCOMPARE(newMessages(*m_pgRoot, InsertSource, logged).size(), 0);
            return;
        }
        QCOMPARE(broken.messages, QStringList{ws.message("WriteDBError")});
        QVERIFY(!broken.reportShown);
        QCOMPARE(newMessages(*m_pgRoot, InsertSource, logged).size(), 1);

        // Once the server is back, the next run works without starting the program again.
        QVERIFY(m_cluster->start());
        const RunOutcome again = ws.run(First, Second);
        QVERIFY2(again.ok(), qPrintable(describe(again)));
        QCOMPARE(again.expectedRows, broken.expectedRows);
    }

    void serverRestartedWhileIdle_data()
    {
        QTest::addColumn<int>("driver");
        QTest::newRow("postgresql") << int(DbDriver::PostgreSql);
        // The row depends on the driver library alone, the same condition under which
        // initTestCase() builds m_odbcRoot.
        if (!odbcDriverLibrary().isEmpty())
            QTest::newRow("odbc") << int(DbDriver::Odbc);
    }

    void serverRestartedWhileIdle()
    {
        requireCluster();
        QFETCH(int, driver);
        // Only the path to the server differs; the data and the server that restarts are the same
        // for both drivers.
        const TestRoot& root = driver == int(DbDriver::Odbc) ? *m_odbcRoot : *m_pgRoot;
        Workstation ws(QStringLiteral("lab-2"));
        QVERIFY2(ws.start(root), qPrintable(ws.error()));
        // This run leaves an open connection behind and gives the rows to compare with.
        const RunOutcome before = ws.run(First, Second);
        QVERIFY2(before.ok(), qPrintable(describe(before)));

        // The window stands idle with its values loaded while the server restarts; the click
        // that follows meets a connection the server has closed.
        bool restarted = false;
        RunHooks hooks;
        // Unlike afterCounting, this hook restarts the server before the run has sent anything, so
        // its first statement meets the closed connection.
        hooks.beforeRun = [&] { restarted = m_cluster->restart(); };
        const RunOutcome after = ws.run(First, Second, hooks);
        QVERIFY(restarted);
        QVERIFY2(after.ok(), qPrintable(describe(after)));
        // Equal rows show that the run deleted the old results and wrote the new ones once, in
        // spite of the restart.
        QCOMPARE(after.stored, before.stored);
    }

    // On the connection itself: an insert that meets a lost connection fails and is not sent again;
    // the statement after it, an insert too, runs on a new connection; a query is run again.
    void insertOnLostConnectionNotRepeated_data() { serverRestartedWhileIdle_data(); }

    void insertOnLostConnectionNotRepeated()
    {
        requireCluster();
        QFETCH(int, driver);
        DbSettings settings;
        settings.driver = DbDriver(driver);
        settings.user = m_cluster->user();
        if (settings.driver == DbDriver::Odbc) {
            settings.dsn = QStringLiteral("zksfault");
        } else {
            settings.database = QStringLiteral("postgres");
            settings.host = m_cluster->host();
            settings.port = m_cluster->port();
        }
        DbConnection conn;
        const Result<void> opened = conn.open(settings);
        QVERIFY2(opened, qPrintable(opened.ok() ? QString() : opened.failure().text()));
        const auto insert = [&](int sid) {
            conn.execute(
                QStringLiteral("insert into temp_11004 (chr_hostname, num_sid) values ('lab-7', %1)").arg(sid));
        };
        const auto sids = [&] {
            Recordset rs;
            rs.open(QStringLiteral("select num_sid from temp_11004 where chr_hostname = 'lab-7' order by num_sid"),
                    conn);
            QList<int> out;
            for (; !rs.eof(); rs.moveNext())
                out << rs.field(QStringLiteral("num_sid")).toInt();
            return out;
        };
        conn.execute(QStringLiteral("delete from temp_11004 where chr_hostname = 'lab-7'"));

        QVERIFY(m_cluster->restart());
        QVERIFY_THROWS_EXCEPTION(ZksError, insert(1));
        insert(2);
        QVERIFY(m_cluster->restart());
        QCOMPARE(sids(), QList<int>{2});
        QVERIFY(m_cluster->restart());
        conn.execute(QStringLiteral("delete from temp_11004 where chr_hostname = 'lab-7'"));
        QCOMPARE(sids(), QList<int>{});
    }

    void resultTableWithoutWriteRight()
    {
        requireCluster();
        // A clerk may read the samples and clear the results but not write them.
        QVERIFY2(m_cluster->psql(QStringLiteral("drop role if exists zks_clerk; create role zks_clerk login; "
                                                "grant select on all tables in schema public to zks_clerk; "
                                                "grant delete on temp_11004 to zks_clerk")),
                 qPrintable(m_cluster->error()));
        demo::RootOptions options;
        options.driver = DbDriver::PostgreSql;
        options.pgConnInfo = m_cluster->connInfo().replace(QStringLiteral("user=") + m_cluster->user(),
                                                           QStringLiteral("user=zks_clerk"));
        options.createDatabase = false;
        TestRoot root(options);
        QVERIFY2(root.isValid(), qPrintable(root.error()));

        Workstation ws(QStringLiteral("lab-3"));
        QVERIFY2(ws.start(root), qPrintable(ws.error()));
        // The run asks first and says once why it cannot write, before it counts or deletes anything.
        const RunOutcome o = ws.run(First, Second);
        QCOMPARE(o.messages.size(), 1);
        QVERIFY2(o.messages.first().startsWith(ws.message("ReadOnlyDatabase").section(QStringLiteral("%1"), 0, 0)),
                 qPrintable(o.messages.first()));
        QVERIFY2(o.messages.first().contains(QStringLiteral("may not insert")), qPrintable(o.messages.first()));
        QVERIFY(!o.reportShown);
        QCOMPARE(root.logMessages(ClickSource).size(), 1);
        QVERIFY(root.logMessages(InsertSource).isEmpty());
        QVERIFY(ws.rows(QStringLiteral("lab-3")).isEmpty());
    }

    void lockedSqliteFile()
    {
        TestRoot root(optionsFor(DbDriver::Sqlite, nullptr, 300));
        QVERIFY2(root.isValid(), qPrintable(root.error()));
        sqlite3* holder = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(root.file(QStringLiteral("data/zksamples.db"))).constData(), &holder),
                 SQLITE_OK);
        // Declared after the root, so the file is closed before the root's folder is removed.
        const auto close = qScopeGuard([&] { sqlite3_close(holder); });
        // IMMEDIATE takes the write lock at once instead of at the first write, so the lock is
        // certain to be held before the program starts.
        QCOMPARE(sqliteExec(holder, "BEGIN IMMEDIATE"), SQLITE_OK);
        QCOMPARE(sqliteExec(holder, "insert into temp_11004 (chr_hostname, num_sid) values ('holder', 1)"), SQLITE_OK);

        // The other writer keeps its transaction open for longer than the busy timeout.
        const HeadlessProcess p = runHeadless(root.path(), QStringLiteral("lab-4"), {QStringLiteral("--digest")});
        // The program must give up on the lock by itself; a run that hangs would show up here as
        // not finished.
        QVERIFY2(p.finished, "the run waits for the lock without end");
        QCOMPARE(p.exitCode, 3);
        QCOMPARE(p.runs.size(), 1);
        // A failed run still prints its line of results, with the reason in "message" and no
        // "report".
        QCOMPARE(p.runs.first().value(QStringLiteral("result")), QStringLiteral("failed"));
        QVERIFY2(p.runs.first().value(QStringLiteral("message")).contains(QStringLiteral("locked")), qPrintable(p.err));
        QVERIFY(!p.runs.first().contains(QStringLiteral("report")));
        // The source is the click and not InsertTj(): the lock stops the run before its first
        // insert.
        const QStringList log = root.logMessages(ClickSource);
        QCOMPARE(log.size(), 1);
        QVERIFY2(log.first().contains(QStringLiteral("locked")), qPrintable(log.first()));

        // The lock gone, the same workstation runs again.
        QCOMPARE(sqliteExec(holder, "ROLLBACK"), SQLITE_OK);
        // The rollback also took back the holder's row, so this run starts from the data the root
        // was made with.
        const HeadlessProcess again = runHeadless(root.path(), QStringLiteral("lab-4"), {});
        QVERIFY2(again.exitCode == 0, qPrintable(again.err));
    }

    void readOnlyDatabaseFile_data()
    {
        QTest::addColumn<bool>("folderWritable");
        // SQLite reads a file in WAL mode only where it can make the file's shared-memory index.
        QTest::newRow("file read-only") << true;
        // Without write permission on the folder SQLite cannot create that index beside the file,
        // so reading fails too.
        QTest::newRow("file and folder read-only") << false;
    }

    void readOnlyDatabaseFile()
    {
        QFETCH(bool, folderWritable);
        TestRoot root(optionsFor(DbDriver::Sqlite, nullptr, 300));
        QVERIFY2(root.isValid(), qPrintable(root.error()));
        // As file modes these are 0444, 0555 and 0777. A folder needs the execute bits to be
        // entered, so "open" is the read-only mode for folders.
        const QFile::Permissions readOnly = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
        const QFile::Permissions open = readOnly | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;
        const QFile::Permissions writable = open | QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
        QVERIFY(QFile::setPermissions(root.file(QStringLiteral("data/zksamples.db")), readOnly));
        QVERIFY(QFile::setPermissions(root.file(QStringLiteral("data")), folderWritable ? writable : open));
        // The folder must be writable again before the root is destroyed, or its files could not
        // be deleted. The guard is declared after the root and so runs first.
        const auto restore = qScopeGuard([&] { QFile::setPermissions(root.file(QStringLiteral("data")), writable); });
        // The superuser writes any file: the workstation's user is then an ordinary one.
        QStringList asUser;
        if (::geteuid() == 0) {
            // The temporary folder admits only its owner, root. The other user has to get through
            // it to reach the data and the log.
            QVERIFY(QFile::setPermissions(root.path(), open | QFile::WriteOwner));
            // The program writes its log as that user, and the checks below read it.
            QVERIFY(QFile::setPermissions(root.file(QStringLiteral("log")), writable));
            // Put in front of the program's command. Clearing the groups keeps root's group
            // memberships from granting access.
            asUser = {QStringLiteral("setpriv"), QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                      QStringLiteral("--clear-groups"), QStringLiteral("--")};
        }
        // When the test does not run as root, asUser is empty and the program starts directly.
        const HeadlessProcess p =
            runHeadless(root.path(), QStringLiteral("lab-5"), {QStringLiteral("--digest")}, asUser);
        QVERIFY(p.finished);
        if (folderWritable) {
            // Everything reads; the run's first write, the deletion of the host's old rows, fails.
            QCOMPARE(p.exitCode, 3);
            QCOMPARE(p.runs.size(), 1);
            QVERIFY2(p.runs.first().value(QStringLiteral("message")).contains(QStringLiteral("readonly")),
                     qPrintable(p.err));
            QVERIFY(!p.runs.first().contains(QStringLiteral("report")));
            const QStringList log = root.logMessages(ClickSource);
            QCOMPARE(log.size(), 1);
            QVERIFY2(log.first().contains(QStringLiteral("readonly")), qPrintable(log.first()));
        } else {
            // The database cannot even be read: the start-up (2) or the catalogue (3) says so, and no run starts.
            QVERIFY2(p.exitCode == 2 || p.exitCode == 3, qPrintable(p.err));
            QVERIFY(p.runs.isEmpty());
            QStringList readOnly;
            // Which stage notices the failure first is left open, so the entries are picked by
            // their text and not by their source. Exactly one must report it.
            for (const QStringList& entry : root.logEntries())
                if (entry.size() >= 5 && entry.at(1) == QStringLiteral("1") && entry.at(4).contains(u"readonly"))
                    readOnly << entry.at(3);
            QCOMPARE(readOnly.size(), 1);
        }
    }

    void fullDisk()
    {
        if (::geteuid() != 0)
            QSKIP("mounting a small file system needs the superuser");
        QTemporaryDir mountPoint;
        // Two megabytes hold the small demo database and are filled quickly. Where mounting is not
        // permitted, as in many containers, the test is skipped.
        if (::mount("tmpfs", QFile::encodeName(mountPoint.path()).constData(), "tmpfs", 0, "size=2m") != 0)
            QSKIP("no small file system can be mounted here");
        // MNT_DETACH takes the mount away even if a file on it is still open. The guard runs
        // before mountPoint deletes its folder.
        const auto unmount =
            qScopeGuard([&] { ::umount2(QFile::encodeName(mountPoint.path()).constData(), MNT_DETACH); });

        TestRoot root(optionsFor(DbDriver::Sqlite, nullptr, 300));
        QVERIFY2(root.isValid(), qPrintable(root.error()));
        const QString db = mountPoint.filePath(QStringLiteral("zksamples.db"));
        // Only the database moves to the small file system. The root, and with it the log, stays
        // where there is room, so the failure can still be logged.
        QVERIFY(QFile::copy(root.file(QStringLiteral("data/zksamples.db")), db));
        // Must be written before ws.start(), so that the workstation opens the copy and not the
        // file in the root.
        QVERIFY(root.writeSuiteSetting(QStringLiteral("DATABASE"), QStringLiteral("Database"), db));

        // Idle with the values loaded, the disk fills up. Deleting the host's rows, of which there
        // are none, writes nothing; the first row written meets the full disk.
        bool filled = false;
        RunHooks hooks;
        hooks.beforeRun = [&] {
            QFile filler(mountPoint.filePath(QStringLiteral("filler")));
            if (!filler.open(QIODevice::WriteOnly))
                return;
            const QByteArray block(4096, 'x');
            // flush() sends each block to the file system at once; otherwise QFile's buffer could
            // hide the full disk. The loop ends at the first block that no longer fits.
            while (filler.write(block) == block.size() && filler.flush()) {
            }
            // Stays false when the filler could not be opened, so the test cannot pass on a disk
            // that was never filled.
            filled = true;
        };
        // Declared after the mount, so that the database is closed before the unmount.
        Workstation ws(QStringLiteral("lab-6"));
        QVERIFY2(ws.start(root), qPrintable(ws.error()));
        const RunOutcome o = ws.run(First, Second, hooks);
        QVERIFY(filled);
        QVERIFY(!o.reportShown);
        // The same outcome as a lost server or a missing write right: one message, no report and
        // one entry under InsertSource.
        QCOMPARE(o.messages, QStringList{ws.message("WriteDBError")});
        const QStringList log = root.logMessages(InsertSource);
        QCOMPARE(log.size(), 1);
        QVERIFY2(log.first().contains(QStringLiteral("full")), qPrintable(log.first()));
    }
};

// Runs with a core application only, so the tests need no display.
QTEST_GUILESS_MAIN(TestFaults)
#include "tst_faults.moc"
