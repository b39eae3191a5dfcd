// zks_export's snapshots on every backend: --snapshot stores the counts a GROUP BY of this test finds, --compare
// after samples have left gives each cell the snapshot's count and the change this test works out, a statistic
// never snapshotted or compared with a day before its first snapshot says so, a read-only database refuses only the
// snapshot, and --trend draws its chart.
#include "backends.h"
#include "platform/database.h"
#include "services/env.h"
#include "testroot.h"

#include <QDate>
#include <QProcess>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

using namespace zks;

namespace {

const QString Pair = QStringLiteral("科室,疾病");

struct Ran
{
    int status = -1;
    QString errors;
};

void startExport(QProcess& process, const QStringList& arguments)
{
    static const QTemporaryDir runtime;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!environment.contains(QStringLiteral("XDG_RUNTIME_DIR")))
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    process.setProcessEnvironment(environment);
    process.start(qEnvironmentVariable("ZKS_BIN_DIR") + QStringLiteral("/zks_export"), arguments);
}

Ran finished(QProcess& process)
{
    Ran ran;
    if (process.state() != QProcess::NotRunning && !process.waitForFinished(120000))
        return ran;
    ran.errors = QString::fromLocal8Bit(process.readAllStandardError());
    ran.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return ran;
}

Ran zksExport(const QStringList& arguments)
{
    QProcess process;
    startExport(process, arguments);
    return finished(process);
}

/// RFC 4180 as the CSV writes it: quoted fields with doubled quotes, CRLF between records.
QList<QStringList> readCsv(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromUtf8(file.readAll().mid(3));
    QList<QStringList> records;
    QStringList record;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted && c == u'"' && text.mid(i + 1, 1) == QStringLiteral("\"")) {
            field += c;
            ++i;
        } else if (c == u'"') {
            quoted = !quoted;
        } else if (!quoted && c == u',') {
            record << field;
            field.clear();
        } else if (!quoted && c == u'\r' && text.mid(i + 1, 1) == QStringLiteral("\n")) {
            records << (record << field);
            record.clear();
            field.clear();
            ++i;
        } else {
            field += c;
        }
    }
    return records;
}

using Cells = QMap<std::pair<QString, QString>, qint64>;

/// The stock by department and disease, as this test's own GROUP BY counts it; only cells of two real values,
/// which the program shows by their stored texts.
Cells stockByGroupBy(DbConnection& connection)
{
    Cells cells;
    QSqlQuery q = connection.runQuery(
        QStringLiteral("select chr_department, chr_disease, count(*) from sample_info where num_state in (2, 11) and "
                       "num_deleted <> 1 and trim(chr_department) <> '' and trim(chr_disease) <> '' group by "
                       "chr_department, chr_disease"));
    while (q.next())
        cells[{q.value(0).toString(), q.value(1).toString()}] = q.value(2).toLongLong();
    if (q.lastError().isValid())
        qWarning("%s", qPrintable(q.lastError().text()));
    return cells;
}

bool realValue(const QString& text)
{
    return text != QLatin1String("------") && text != QLatin1String("_Other");
}

/// A session of its own on the PostgreSQL database behind the driver, not yet opened.
QSqlDatabase serverSession(const QString& connInfo, const QString& connectionName)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName);
    for (const QString& part : connInfo.split(u' ', Qt::SkipEmptyParts)) {
        const QString key = part.section(u'=', 0, 0);
        const QString value = part.section(u'=', 1);
        if (key == QLatin1String("host"))
            db.setHostName(value);
        else if (key == QLatin1String("port"))
            db.setPort(value.toInt());
        else if (key == QLatin1String("dbname"))
            db.setDatabaseName(value);
        else if (key == QLatin1String("user"))
            db.setUserName(value);
    }
    return db;
}

/// Runs statements, one after the other, on a session of their own on the PostgreSQL database behind the driver.
bool onServer(const QString& connInfo, const QStringList& statements)
{
    bool ok = false;
    {
        QSqlDatabase db = serverSession(connInfo, QStringLiteral("tst_exportsnapshots"));
        ok = db.open();
        for (const QString& sql : statements)
            ok = ok && QSqlQuery(db).exec(sql);
        if (!ok)
            qWarning("%s", qPrintable(db.lastError().text()));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("tst_exportsnapshots"));
    return ok;
}

} // namespace

class TestExportSnapshots : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { qputenv("ZKS_HOSTNAME", "snapshot-ws"); }

    void aComparisonGivesTheSnapshotsCountsAndTheChange_data() { test::addDriverRows(); }
    void aComparisonGivesTheSnapshotsCountsAndTheChange()
    {
        QFETCH(int, driver);
        const auto db = static_cast<DbDriver>(driver);
        std::unique_ptr<test::PgDatabase> pg;
        if (db == DbDriver::PostgreSql)
            pg = std::make_unique<test::PgDatabase>();
        test::TestRoot root(test::optionsFor(db, pg.get()));
        QVERIFY2(root.isValid(), qPrintable(root.error()));
        QCOMPARE(root.initEnv(), 0);
        DbConnection& c = root.env().Conn();
        // The ODBC source's database is shared by the runs of every test.
        c.execute(QStringLiteral("drop table if exists zks_11004_snapshot"));
        QTemporaryDir out;
        const QString today = QDate::currentDate().toString(Qt::ISODate);

        // Never snapshotted: said, and nothing written.
        const QString none = out.filePath(QStringLiteral("none.csv"));
        Ran ran = zksExport(
            {QStringLiteral("--pair"), Pair, QStringLiteral("--csv"), none, QStringLiteral("--compare"), today});
        QVERIFY2(ran.status == 5, qPrintable(ran.errors));
        QVERIFY2(ran.errors.contains(QStringLiteral("此统计尚无快照")), qPrintable(ran.errors));
        QVERIFY(!QFile::exists(none));

        const Cells before = stockByGroupBy(c);
        QVERIFY(!before.isEmpty());
        ran = zksExport({QStringLiteral("--pair"), Pair, QStringLiteral("--snapshot"), QStringLiteral("--quiet")});
        QVERIFY2(ran.status == 0, qPrintable(QString::number(ran.status) + ran.errors));

        // Some samples leave the stock, some come back into it.
        c.execute(QStringLiteral("update sample_info set num_state = 5 where num_state in (2, 11) and num_id % 7 = 0"));
        c.execute(QStringLiteral("update sample_info set num_state = 2 where num_state = 3 and num_id % 5 = 0"));
        const Cells after = stockByGroupBy(c);
        QVERIFY(after != before);

        const QString compared = out.filePath(QStringLiteral("compared.csv"));
        const QString report = out.filePath(QStringLiteral("compared.pdf"));
        ran = zksExport({QStringLiteral("--pair"), Pair, QStringLiteral("--csv"), compared, QStringLiteral("--pdf"),
                         report, QStringLiteral("--compare"), today});
        QVERIFY2(ran.status == 0, qPrintable(QString::number(ran.status) + ran.errors));
        // The report's lines carry the same two columns.
        QProcess pdftotext;
        pdftotext.start(QStringLiteral("pdftotext"), {report, QStringLiteral("-")});
        QVERIFY(pdftotext.waitForFinished(60000));
        const QString reportText = QString::fromUtf8(pdftotext.readAllStandardOutput());
        QVERIFY2(reportText.contains(QStringLiteral("对比数量")) && reportText.contains(QStringLiteral("变化")),
                 qPrintable(reportText.left(400)));
        const QList<QStringList> records = readCsv(compared);
        QVERIFY(records.size() > 2);
        QCOMPARE(records.first().mid(6), (QStringList{QStringLiteral("对比数量"), QStringLiteral("变化")}));
        int checked = 0;
        for (const QStringList& r : records.mid(1)) {
            QCOMPARE(r.size(), 8);
            const qint64 count = r.at(2).toLongLong();
            QCOMPARE(r.at(7).toLongLong(), count - r.at(6).toLongLong());
            if (!realValue(r.at(0)) || !realValue(r.at(1)))
                continue;
            const std::pair<QString, QString> cell{r.at(0), r.at(1)};
            QVERIFY2(count == after.value(cell), qPrintable(r.join(u'|')));
            QVERIFY2(r.at(6).toLongLong() == before.value(cell), qPrintable(r.join(u'|')));
            QVERIFY2(r.at(7).toLongLong() == after.value(cell) - before.value(cell), qPrintable(r.join(u'|')));
            ++checked;
        }
        QVERIFY(checked > 3);

        // A day before the first snapshot has none to compare with.
        ran = zksExport({QStringLiteral("--pair"), Pair, QStringLiteral("--csv"), none, QStringLiteral("--compare"),
                         QStringLiteral("2001-02-03")});
        QVERIFY2(ran.status == 5, qPrintable(ran.errors));
        QVERIFY2(ran.errors.contains(QStringLiteral("2001-02-03 及以前没有")), qPrintable(ran.errors));

        // The trend of the one snapshot day.
        const QString trend = out.filePath(QStringLiteral("trend.svg"));
        ran = zksExport({QStringLiteral("--pair"), Pair, QStringLiteral("--trend"), trend, QStringLiteral("--quiet")});
        QVERIFY2(ran.status == 0, qPrintable(QString::number(ran.status) + ran.errors));
        QFile svg(trend);
        QVERIFY(svg.open(QIODevice::ReadOnly));
        QVERIFY(svg.readAll().contains(today.toUtf8()));
    }

    // A snapshot taken while another one of the same statistic is being stored waits for it and then replaces it:
    // the day keeps one copy. The other one is this test's session, which holds its copy uncommitted until the run
    // has either finished or is seen waiting for it.
    void twoSnapshotsAtOnceLeaveOneCopy_data() { test::addDriverRows({DbDriver::PostgreSql, DbDriver::Odbc}); }
    void twoSnapshotsAtOnceLeaveOneCopy()
    {
        if (!QTest::currentDataTag())
            QSKIP("no PostgreSQL server or ODBC source is named");
        QFETCH(int, driver);
        const auto db = static_cast<DbDriver>(driver);
        std::unique_ptr<test::PgDatabase> pg;
        if (db == DbDriver::PostgreSql)
            pg = std::make_unique<test::PgDatabase>();
        test::TestRoot root(test::optionsFor(db, pg.get()));
        QVERIFY2(root.isValid(), qPrintable(root.error()));
        QCOMPARE(root.initEnv(), 0);
        root.env().Conn().execute(QStringLiteral("drop table if exists zks_11004_snapshot"));
        const QStringList snapshot{QStringLiteral("--pair"), Pair, QStringLiteral("--snapshot"),
                                   QStringLiteral("--quiet")};
        Ran ran = zksExport(snapshot);
        QVERIFY2(ran.status == 0, qPrintable(QString::number(ran.status) + ran.errors));

        const QString server = db == DbDriver::PostgreSql ? pg->connInfo() : qEnvironmentVariable("ZKS_TEST_ODBC_PG");
        const QString name = QStringLiteral("tst_exportsnapshots_other");
        const QString watcherName = QStringLiteral("tst_exportsnapshots_watch");
        const auto closed = qScopeGuard([&] {
            QSqlDatabase::removeDatabase(name);
            QSqlDatabase::removeDatabase(watcherName);
        });
        {
            QSqlDatabase other = serverSession(server, name);
            QVERIFY2(other.open(), qPrintable(other.lastError().text()));
            QSqlQuery q(other);
            QVERIFY(q.exec(QStringLiteral("select count(*) from zks_11004_snapshot")) && q.next());
            const qint64 cells = q.value(0).toLongLong();
            QVERIFY(cells > 3);
            QVERIFY(other.transaction());
            QVERIFY2(q.exec(QStringLiteral("insert into zks_11004_snapshot select * from zks_11004_snapshot")),
                     qPrintable(q.lastError().text()));

            QProcess second;
            startExport(second, snapshot);
            // Until it has finished (a replace that does not wait) or waits for this session's lock, as a session
            // outside the transaction sees it (one inside keeps the activity it saw first).
            QSqlDatabase watcher = serverSession(server, watcherName);
            QVERIFY2(watcher.open(), qPrintable(watcher.lastError().text()));
            QSqlQuery watch(watcher);
            bool waits = false;
            while (!waits && !second.waitForFinished(100))
                waits = watch.exec(QStringLiteral("select count(*) from pg_stat_activity where wait_event_type = "
                                                  "'Lock' and datname = current_database()")) &&
                        watch.next() && watch.value(0).toLongLong() > 0;
            QVERIFY(other.commit());
            ran = finished(second);
            QVERIFY2(ran.status == 0, qPrintable(QString::number(ran.status) + ran.errors));

            // One copy: as many rows as cells, each place once, on the one day.
            QVERIFY(q.exec(QStringLiteral("select num_day, count(*), count(distinct num_sid) from zks_11004_snapshot "
                                          "group by num_day")));
            QVERIFY(q.next());
            QCOMPARE(q.value(1).toLongLong(), cells);
            QCOMPARE(q.value(2).toLongLong(), cells);
            QVERIFY(!q.next());
        }
    }

    // A read-only database counts and writes the files, and refuses the snapshot alone with status 4.
    void aReadOnlyDatabaseRefusesOnlyTheSnapshot_data() { test::addDriverRows({DbDriver::PostgreSql, DbDriver::Odbc}); }
    void aReadOnlyDatabaseRefusesOnlyTheSnapshot()
    {
        if (!QTest::currentDataTag())
            QSKIP("no PostgreSQL server or ODBC source is named");
        QFETCH(int, driver);
        const auto db = static_cast<DbDriver>(driver);
        std::unique_ptr<test::PgDatabase> pg;
        if (db == DbDriver::PostgreSql)
            pg = std::make_unique<test::PgDatabase>();
        test::TestRoot root(test::optionsFor(db, pg.get()));
        QVERIFY2(root.isValid(), qPrintable(root.error()));
        const QString server = db == DbDriver::PostgreSql ? pg->connInfo() : qEnvironmentVariable("ZKS_TEST_ODBC_PG");
        const QString name = server.section(QStringLiteral("dbname="), 1).section(u' ', 0, 0);
        QVERIFY(
            onServer(server, {QStringLiteral("alter database %1 set default_transaction_read_only = on").arg(name)}));
        const auto writable = qScopeGuard([&] {
            onServer(server, {QStringLiteral("set default_transaction_read_only = off"),
                              QStringLiteral("alter database %1 set default_transaction_read_only = off").arg(name)});
        });
        QTemporaryDir out;
        const QString csv = out.filePath(QStringLiteral("read-only.csv"));
        const Ran ran = zksExport({QStringLiteral("--pair"), Pair, QStringLiteral("--csv"), csv,
                                   QStringLiteral("--snapshot"), QStringLiteral("--quiet")});
        QVERIFY2(ran.status == 4, qPrintable(ran.errors));
        QVERIFY2(ran.errors.contains(QStringLiteral("--snapshot: no snapshot can be stored")), qPrintable(ran.errors));
        QVERIFY(readCsv(csv).size() > 2);
    }
};

QTEST_MAIN(TestExportSnapshots)
#include "tst_exportsnapshots.moc"
