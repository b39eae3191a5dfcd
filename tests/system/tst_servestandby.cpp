// zks_serve beside a primary and its streaming standby: the standby's downloads are the primary's files and the
// primary hears none of their statements, and a server on a root that lists both follows a failover while it runs.
#include "backends.h"
#include "demoroot.h"
#include "platform/database.h"
#include "privatecluster.h"
#include "serveprocess.h"
#include "testroot.h"
#include "webclient.h"

#include <QProcess>
#include <QtTest>

#include <memory>

using namespace zks;
using namespace zks::test;
using namespace zks::loopback;
using namespace Qt::Literals::StringLiterals;

namespace {

constexpr qint64 Rows = 400;
const QString Count = u"/count?pair=样品类型,容器"_s;

demo::RootOptions optionsOn(const PrivateCluster& cluster, bool fill)
{
    demo::RootOptions o;
    o.driver = DbDriver::PostgreSql;
    o.pgConnInfo = cluster.connInfo();
    o.rows = Rows;
    o.createDatabase = fill;
    return o;
}

QByteArray body(const httplib::Result& r)
{
    return r ? QByteArray::fromStdString(r->body) : QByteArray();
}

/// What a download holds apart from the moment and the process that made it: a workbook's parts but its document
/// properties, the text of a PDF's pages (two processes embed the same fonts in an order of their own), a CSV as it
/// is.
QByteArray timeless(const QString& format, const QByteArray& file)
{
    QProcess p;
    if (format == u"pdf"_s)
        p.start(u"pdftotext"_s, {u"-layout"_s, u"-"_s, u"-"_s});
    else if (format == u"xlsx"_s)
        p.start(u"python3"_s,
                {u"-c"_s, u"import sys, zipfile, io\n"
                          "z = zipfile.ZipFile(io.BytesIO(sys.stdin.buffer.read()))\n"
                          "for n in sorted(z.namelist()):\n"
                          "    if n != 'docProps/core.xml': sys.stdout.buffer.write(n.encode() + z.read(n))\n"_s});
    else
        return file;
    p.write(file);
    p.closeWriteChannel();
    p.waitForFinished(60000);
    return p.exitCode() == 0 ? p.readAllStandardOutput() : QByteArray();
}

/// The samples in stock, asked of the server with a statement of the test's own on a connection of its own.
qint64 inStockOn(const PrivateCluster& cluster)
{
    DbSettings server;
    server.driver = DbDriver::PostgreSql;
    server.database = u"postgres"_s;
    server.host = cluster.host();
    server.port = cluster.port();
    server.user = cluster.user();
    DbConnection conn;
    if (!conn.open(server))
        return -1;
    Recordset rs;
    rs.open(u"select count(*) as n from sample_info where num_state in (2, 11) and num_deleted <> 1"_s, conn);
    return rs.value(0).toLongLong();
}

/// The count page's grand total cell for a number of samples.
QString grandTotal(qint64 n)
{
    return u"<td class=\"n\">%1</td><td class=\"n\">100.0%"_s.arg(n);
}

} // namespace

class TestServeStandby : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<PrivateCluster> m_primary;
    std::unique_ptr<PrivateCluster> m_standby;
    std::unique_ptr<TestRoot> m_primaryRoot;
    std::unique_ptr<TestRoot> m_standbyRoot;
    qint64 m_inStock = -1;

private slots:
    void initTestCase()
    {
        m_primary = std::make_unique<PrivateCluster>();
        if (!m_primary->isValid())
            ZKS_SKIP_OR_FAIL(qPrintable(u"no private PostgreSQL cluster: "_s + m_primary->error()));
        // Every statement the primary runs is in its log, so that the test can tell whom a server asked.
        QVERIFY2(m_primary->psql(u"alter system set log_statement = 'all'"_s), qPrintable(m_primary->error()));
        QVERIFY2(m_primary->psql(u"select pg_reload_conf()"_s), qPrintable(m_primary->error()));
        m_primaryRoot = std::make_unique<TestRoot>(optionsOn(*m_primary, true));
        QVERIFY2(m_primaryRoot->isValid(), qPrintable(m_primaryRoot->error()));
        m_standby = std::make_unique<PrivateCluster>(PrivateCluster::StandbyOf{*m_primary});
        QVERIFY2(m_standby->isValid(), qPrintable(m_standby->error()));
        m_standbyRoot = std::make_unique<TestRoot>(optionsOn(*m_standby, false));
        QVERIFY2(m_standbyRoot->isValid(), qPrintable(m_standbyRoot->error()));
        QCOMPARE(addUser(m_primaryRoot->path()), 0);
        QCOMPARE(addUser(m_standbyRoot->path()), 0);
        m_inStock = inStockOn(*m_primary);
        QVERIFY(m_inStock > 0);
    }

    // The standby's counts and downloads are the primary's, and the primary hears none of their statements.
    void downloadsOnTheStandby()
    {
        const QStringList targets{Count + u"&format=csv"_s, Count + u"&format=xlsx"_s, Count + u"&format=pdf"_s,
                                  u"/cell?pair=样品类型,容器&cell=血清&format=csv"_s};
        QList<QByteArray> served;
        const qsizetype logBefore = m_primary->serverLog().size();
        {
            Server standby(m_standbyRoot->path());
            QVERIFY2(standby.port() > 0, qPrintable(standby.errors()));
            Browser browser(standby.port());
            QVERIFY(browser.signIn());
            const auto page = browser.get(Count);
            QVERIFY(page);
            QCOMPARE(page->status, 200);
            QVERIFY(QString::fromUtf8(body(page)).contains(grandTotal(m_inStock)));
            for (const QString& target : targets) {
                const auto r = browser.get(target);
                QVERIFY(r);
                QVERIFY2(r->status == 200, qPrintable(target));
                served << body(r);
            }
            QCOMPARE(standby.stop(), 0);
        }
        const QByteArray heard = m_primary->serverLog().mid(logBefore);
        QVERIFY2(!heard.contains("sample_info") && !heard.contains("temp_11004"), heard.constData());

        Server primary(m_primaryRoot->path(), {u"--target-session"_s, u"primary"_s});
        QVERIFY2(primary.port() > 0, qPrintable(primary.errors()));
        Browser browser(primary.port());
        QVERIFY(browser.signIn());
        for (qsizetype i = 0; i < targets.size(); ++i) {
            const QString format = targets.at(i).section(u'=', -1);
            const auto r = browser.get(targets.at(i));
            QVERIFY(r);
            QCOMPARE(r->status, 200);
            const QByteArray expected = timeless(format, body(r));
            QVERIFY(!expected.isEmpty());
            QVERIFY2(timeless(format, served.at(i)) == expected, qPrintable(targets.at(i)));
        }
        // The primary's own server did ask the primary: the log above would have shown the standby's.
        QVERIFY(m_primary->serverLog().mid(logBefore + heard.size()).contains("sample_info"));
    }

    // A server on a root that lists the primary and the standby, reading the primary, through the primary's end
    // and the standby's promotion: each page is whole and right, or a 503 while no server takes its reads.
    void followsAFailoverWhileItRuns()
    {
        const QString hosts = m_primary->host() + u',' + m_standby->host();
        const QString ports = u"%1,%2"_s.arg(m_primary->port()).arg(m_standby->port());
        QVERIFY(m_primaryRoot->writeSuiteSetting(u"DATABASE"_s, u"Host"_s, hosts));
        QVERIFY(m_primaryRoot->writeSuiteSetting(u"DATABASE"_s, u"Port"_s, ports));
        Server server(m_primaryRoot->path(), {u"--target-session"_s, u"read-write"_s, u"--cache-seconds"_s, u"0"_s});
        QVERIFY2(server.port() > 0, qPrintable(server.errors()));
        Browser browser(server.port());
        QVERIFY(browser.signIn());
        const auto before = browser.get(Count + u"&format=csv"_s);
        QVERIFY(before);
        QCOMPARE(before->status, 200);

        QVERIFY2(m_primary->stop(), qPrintable(m_primary->error()));
        const auto down = browser.get(Count);
        QVERIFY(down);
        QCOMPARE(down->status, 503);
        QVERIFY(down->has_header("Retry-After"));

        QVERIFY2(m_standby->promote(), qPrintable(m_standby->error()));
        const auto page = browser.get(Count);
        QVERIFY(page);
        QCOMPARE(page->status, 200);
        QVERIFY(QString::fromUtf8(body(page)).contains(grandTotal(m_inStock)));
        const auto after = browser.get(Count + u"&format=csv"_s);
        QVERIFY(after);
        QCOMPARE(after->status, 200);
        QCOMPARE(body(after), body(before));
        QCOMPARE(server.stop(), 0);
    }
};

QTEST_GUILESS_MAIN(TestServeStandby)
#include "tst_servestandby.moc"
