// The web view's downloads of a statistic are the files zks_export writes, byte for byte (a workbook but its
// creation time, a PDF but its creation date): on SQLite, and on a PostgreSQL database that sorts texts by ICU's
// rules, where the database's order of the groups ("apple, Banana, …") and their byte order ("Banana, …, apple")
// part. Under a filter, a hospital without samples is no group of either.
#include "backends.h"
#include "batch/batchstartup.h"
#include "platform/database.h"
#include "services/env.h"
#include "suite/suite.h"
#include "testroot.h"
#include "web/suitestocksource.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <map>
#include <memory>

using namespace zks;
using namespace zks::web;
using namespace Qt::Literals::StringLiterals;

namespace {

const QString Pair = u"来源医院,容器"_s;
const QString Serum = u"样品类型=血清"_s;
const QString FilteredView = u"serum by count"_s;
const QString Banded = u"年龄@18/40/65,容器"_s;

/// A demo root whose hospitals are named so that the two orders differ, started as the web view starts one.
struct Stock
{
    std::unique_ptr<test::PgDatabase> pg;
    std::unique_ptr<test::TestRoot> root;
    std::unique_ptr<Suite> suite;
    std::unique_ptr<SuiteStockSource> source;
    QString problem;

    ~Stock()
    {
        source.reset();
        if (suite)
            batch::shutDown(*suite);
    }
};

QByteArray zksExport(const QString& root, const QStringList& arguments, QString* errors)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"ZKS_ROOT"_s, root);
    p.setProcessEnvironment(env);
    p.start(qEnvironmentVariable("ZKS_BIN_DIR") + u"/zks_export"_s, arguments);
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        *errors = u"zks_export %1: %2"_s.arg(arguments.join(u' '), QString::fromLocal8Bit(p.readAllStandardError()));
    return p.readAllStandardOutput();
}

std::unique_ptr<Stock> makeStock(DbDriver driver)
{
    auto stock = std::make_unique<Stock>();
    if (driver == DbDriver::PostgreSql) {
        stock->pg = std::make_unique<test::PgDatabase>(u"LOCALE_PROVIDER icu ICU_LOCALE 'und' TEMPLATE template0"_s);
        if (!stock->pg->isValid()) {
            stock->problem = u"no PostgreSQL database with an ICU collation"_s;
            return stock;
        }
    }
    stock->root = std::make_unique<test::TestRoot>(test::optionsFor(driver, stock->pg.get()));
    if (!stock->root->isValid()) {
        stock->problem = stock->root->error();
        return stock;
    }
    stock->suite = std::make_unique<Suite>(stock->root->path());
    if (const Result<void> started = batch::startUp(*stock->suite, -1); !started) {
        stock->problem = started.failure().text();
        return stock;
    }
    try {
        DbConnection& db = stock->suite->env().Conn();
        db.execute(u"update sample_info set chr_hospital = case num_id % 4 when 0 then 'Banana' when 1 then 'apple' "
                   "when 2 then 'cherry' else 'éclair' end"_s);
        // A hospital without serum: under the serum filter it lists no samples at all.
        db.execute(u"update sample_info set chr_hospital = 'Date' where num_id % 5 = 0 and num_sampletype <> "
                   "(select num_typeid from sample_type where chr_typename = '血清')"_s);
    } catch (const std::exception& e) {
        stock->problem = QString::fromLocal8Bit(e.what());
        return stock;
    }
    zksExport(stock->root->path(),
              {u"--save-view"_s, FilteredView, u"--pair"_s, Pair, u"--filter"_s, Serum, u"--order"_s, u"count"_s,
               u"--hide-zero"_s},
              &stock->problem);
    stock->source = std::make_unique<SuiteStockSource>(*stock->suite);
    return stock;
}

/// The hospitals in the order the database sorts them.
QStringList hospitalsInDatabaseOrder(DbConnection& db)
{
    QStringList hospitals;
    Recordset rs;
    rs.open(u"select distinct chr_hospital from sample_info order by chr_hospital"_s, db);
    for (; !rs.eof(); rs.moveNext())
        hospitals << rs.value(0).toString();
    rs.close();
    return hospitals;
}

/// What a file holds that does not depend on the moment or the process it was written in: a workbook's parts but
/// its document properties; a PDF's pages as their text is laid out on them. (Qt numbers and writes a PDF's fonts in
/// the order of a hash seeded anew in every process, so that two runs of zks_export itself write the same pages with
/// their objects in another order.)
QByteArray timeless(const QString& format, QByteArray bytes)
{
    if (format == u"pdf"_s) {
        QProcess p;
        p.start(u"pdftotext"_s, {u"-layout"_s, u"-"_s, u"-"_s});
        p.write(bytes);
        p.closeWriteChannel();
        p.waitForFinished(60000);
        return p.readAllStandardOutput();
    }
    if (format != u"xlsx"_s)
        return bytes;
    QProcess p;
    p.start(u"python3"_s,
            {u"-c"_s, u"import io, sys, zipfile\n"
                      "z = zipfile.ZipFile(io.BytesIO(sys.stdin.buffer.read()))\n"
                      "for n in sorted(z.namelist()):\n"
                      "    if n != 'docProps/core.xml': sys.stdout.buffer.write(n.encode() + z.read(n))\n"_s});
    p.write(bytes);
    p.closeWriteChannel();
    p.waitForFinished(60000);
    return p.readAllStandardOutput();
}

} // namespace

class TstDownloadBytes : public QObject
{
    Q_OBJECT

private slots:
    void theWebsDownloadsAreZksExportsFiles_data();
    void theWebsDownloadsAreZksExportsFiles();

private:
    Stock* stockOf(DbDriver driver);

    std::map<int, std::unique_ptr<Stock>> m_stocks;
    QTemporaryDir m_out;
};

Stock* TstDownloadBytes::stockOf(DbDriver driver)
{
    std::unique_ptr<Stock>& stock = m_stocks[int(driver)];
    if (!stock)
        stock = makeStock(driver);
    return stock.get();
}

void TstDownloadBytes::theWebsDownloadsAreZksExportsFiles_data()
{
    QTest::addColumn<int>("driver");
    QTest::addColumn<QStringList>("options"); ///< zks_export's options of the query
    QTest::addColumn<QString>("format");
    QTest::addColumn<bool>("serumOnly"); ///< the query counts serum only, where hospital Date has no samples
    const QList<std::tuple<const char*, QStringList, bool>> queries = {
        {"pair", {u"--pair"_s, Pair}, false},
        {"filtered", {u"--pair"_s, Pair, u"--filter"_s, Serum}, true},
        {"view by count, zeros hidden", {u"--view"_s, FilteredView}, true},
        // The report's groups in the bands' order, each with its running total, whether read from the rows written
        // or made from the counted state.
        {"bands, registered", {u"--pair"_s, Banded, u"--measure"_s, u"registered"_s}, false},
    };
    for (const DbDriver driver : {DbDriver::Sqlite, DbDriver::PostgreSql}) {
        if (!test::driverWanted(driver))
            continue;
        for (const auto& [name, options, serumOnly] : queries)
            for (const QString& format : {u"csv"_s, u"xlsx"_s, u"pdf"_s})
                QTest::newRow(qPrintable(u"%1 %2 %3"_s.arg(driverName(driver), QLatin1String(name), format)))
                    << int(driver) << options << format << serumOnly;
    }
}

void TstDownloadBytes::theWebsDownloadsAreZksExportsFiles()
{
    QFETCH(int, driver);
    QFETCH(QStringList, options);
    QFETCH(QString, format);
    QFETCH(bool, serumOnly);
    Stock* stock = stockOf(DbDriver(driver));
    if (!stock->problem.isEmpty() && DbDriver(driver) == DbDriver::PostgreSql && !test::PgDatabase::available())
        ZKS_SKIP_OR_FAIL("no PostgreSQL server ($ZKS_TEST_PG)");
    QVERIFY2(stock->problem.isEmpty(), qPrintable(stock->problem));
    // The fixture holds what it is for: on the ICU database the database's order is not the bytes'.
    const QStringList expectedOrder = DbDriver(driver) == DbDriver::PostgreSql
                                          ? QStringList{u"apple"_s, u"Banana"_s, u"cherry"_s, u"Date"_s, u"éclair"_s}
                                          : QStringList{u"Banana"_s, u"Date"_s, u"apple"_s, u"cherry"_s, u"éclair"_s};
    QCOMPARE(hospitalsInDatabaseOrder(stock->suite->env().Conn()), expectedOrder);

    CountQuery query;
    if (options.first() == u"--view"_s) {
        query.view = options.at(1);
    } else {
        const QString pair = options.at(1);
        query.first = pair.section(u',', 0, 0);
        query.second = pair.section(u',', 1, 1);
        if (options.contains(u"--filter"_s))
            query.filters << Serum;
        if (const qsizetype m = options.indexOf(u"--measure"_s); m >= 0)
            query.measure = options.at(m + 1);
    }
    if (!query.measure.isEmpty()) {
        // The table's running total ends at every registered sample, as this test counts them.
        const Result<CountTable> table = stock->source->count(query);
        QVERIFY2(table, qPrintable(table ? QString() : table.failure().text()));
        Recordset rs;
        rs.open(u"select count(*) from sample_info where num_deleted <> 1"_s, stock->suite->env().Conn());
        const qint64 registered = rs.value(0).toLongLong();
        rs.close();
        QCOMPARE(table->cumulative.size(), table->groups.size());
        QCOMPARE(table->cumulative.last(), registered);
        QCOMPARE(table->measure, Measure::Registered);
    }
    const Result<Download> served = stock->source->download(query, format);
    QVERIFY2(served, qPrintable(served ? QString() : served.failure().text()));

    const QString file = m_out.filePath(
        u"%1-%2"_s.arg(driver).arg(QLatin1String(QTest::currentDataTag())).replace(u' ', u'_') + u"."_s + format);
    QString errors;
    zksExport(stock->root->path(), options + QStringList{u"--"_s + format, file, u"--quiet"_s}, &errors);
    QVERIFY2(errors.isEmpty(), qPrintable(errors));
    QFile exported(file);
    QVERIFY(exported.open(QIODevice::ReadOnly));
    const QByteArray expected = exported.readAll();
    QVERIFY(!expected.isEmpty());
    if (timeless(format, served->bytes) != timeless(format, expected)) {
        QFile kept(file + u".served"_s);
        if (kept.open(QIODevice::WriteOnly))
            kept.write(served->bytes);
        m_out.setAutoRemove(false);
        QFAIL(qPrintable(u"the download differs from %1; it is kept beside it"_s.arg(file)));
    }
    if (format == u"csv"_s && options.at(1) != Banded)
        QCOMPARE(served->bytes.contains("Date"), !serumOnly);
}

QTEST_MAIN(TstDownloadBytes)
#include "tst_downloadbytes.moc"
