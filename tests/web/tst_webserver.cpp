// zks_serve as a colleague's browser meets it: over loopback HTTP on a demo root, signed in and not, with
// numbers checked against a grouped query of the database and downloads against zks_export's files.
#include "backends.h"
#include "platform/codepage.h"
#include "platform/suitelibs.h"
#include "serveprocess.h"
#include "testroot.h"
#include "webclient.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QtTest>

#include <httplib.h>

#include <atomic>
#include <thread>

using namespace zks;
using zks::test::addUser;
using zks::test::bin;
using zks::test::Browser;
using zks::test::Server;
using zks::test::TestRoot;
using namespace Qt::Literals::StringLiterals;

namespace {

// Markup, both kinds of quote, an ampersand and the control character U+0002, which has no place
// in a page. initTestCase stores it as a hospital's name and hostileValuesShowAsText looks for it.
const QString Hostile = u"<script>alert('x')</script>&\"医院\"\u0002"_s;

// A request that got no answer gives an empty body. A check that something is absent would pass on
// that, so the tests check the result itself first.
QByteArray body(const httplib::Result& r)
{
    return r ? QByteArray::fromStdString(r->body) : QByteArray();
}

// Counts the samples in stock straight from the SQLite file, without the program's own query code.
// The condition is joined on with "and", unbracketed. A NULL num_deleted fails "<> 1" in SQL, so
// such samples are left out here too.
qint64 independentCount(const QString& database, const QString& where)
{
    // Stays -1 if the file cannot be opened or the query fails, a value no count can have, so a
    // failure cannot pass for an empty stock.
    qint64 n = -1;
    {
        // The block ends the life of the connection and its query before removeDatabase below,
        // which must not find them in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"oracle"_s);
        db.setDatabaseName(database);
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(u"select count(*) from sample_info where num_state in (2, 11) and num_deleted <> 1"_s +
                       (where.isEmpty() ? QString() : u" and "_s + where)) &&
                q.next())
                n = q.value(0).toLongLong();
        }
    }
    QSqlDatabase::removeDatabase(u"oracle"_s);
    return n;
}

// Like independentCount, but the caller gives the whole query. It serves for samples that the
// stock condition would leave out.
qint64 scalar(const QString& database, const QString& query)
{
    qint64 n = -1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"oracle"_s);
        db.setDatabaseName(database);
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(query) && q.next())
                n = q.value(0).toLongLong();
        }
    }
    QSqlDatabase::removeDatabase(u"oracle"_s);
    return n;
}

// True when the statement ran, even if it changed no row. A test that depends on the number of
// rows counts them afterwards.
bool execute(const QString& database, const QString& statement)
{
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"writer"_s);
        db.setDatabaseName(database);
        ok = db.open() && QSqlQuery(db).exec(statement);
    }
    QSqlDatabase::removeDatabase(u"writer"_s);
    return ok;
}

} // namespace

// The tests share one root, database and server, and Qt Test runs them in the order declared.
// pagesOpenInABrowser uses the view that aSavedViewOpensWithItsFiltersAndCells saved, so it cannot
// move ahead of it or run alone.
class TstWebServer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void refusesEverythingWithoutASession();
    void countsAsTheDatabaseDoes();
    void downloadsAreZksExportsFiles();
    void cellsListTheirSamples();
    void hostileValuesShowAsText();
    void boundsWhatAClientMaySend();
    void aCrowdIsServedWithoutErrors();
    void stopsOnSigterm();
    void aSavedViewOpensWithItsFiltersAndCells();
    void countsWithALoginThatMayOnlyRead();
    void pagesOpenInABrowser();
    void speaksTlsWithSecureCookies();
    void neverAnswersABrokenFile();
    void tellsOfNullDeletedFlags();
    void warnsOfAnExpiredCertificateAndAnOpenKey();

private:
    // Declared before the server and so destroyed after it: the server does not lose its folder
    // while it runs.
    std::unique_ptr<TestRoot> m_root;
    std::unique_ptr<Server> m_server;
    // The SQLite file the server counts from, kept so that the tests can query and change it
    // directly.
    QString m_database;
};

void TstWebServer::initTestCase()
{
    m_root = std::make_unique<TestRoot>();
    QVERIFY2(m_root->isValid(), qPrintable(m_root->error()));
    m_database = m_root->file(u"data/zksamples.db"_s);
    // The quotes in the value are doubled, as SQL text needs. The change is made before the server
    // starts, so no page can have been counted without it.
    QVERIFY(execute(m_database, u"update sample_info set chr_hospital = '%1' where num_id in (3, 4)"_s.arg(
                                    QString(Hostile).replace(u"'"_s, u"''"_s))));
    QCOMPARE(addUser(m_root->path(), u"alice"_s, "alice's password"), 0);
    m_server = std::make_unique<Server>(m_root->path());
    QVERIFY2(m_server->port() > 0, qPrintable(m_server->errors()));
}

void TstWebServer::refusesEverythingWithoutASession()
{
    // One address for each kind of answer: the home page, a count, a download, a cell's list and a
    // saved view. The view need not exist, since the session is asked for first.
    Browser anonymous(m_server->port());
    for (const QString& target : {u"/"_s, u"/count?pair=样品类型,容器"_s, u"/count?pair=样品类型,容器&format=csv"_s,
                                  u"/cell?pair=样品类型,容器&cell=血清"_s, u"/view/x.xlsx"_s}) {
        const auto r = anonymous.get(target);
        QVERIFY(r);
        // Both answers are right for a visitor without a session: 303 sends him on to another
        // page, 401 refuses.
        QVERIFY2(r->status == 303 || r->status == 401, qPrintable(target));
        // Checks that the refusal does not carry the stock's data along in its body.
        QVERIFY(!body(r).contains("血清"));
    }
    // The refused attempt must leave the same browser able to sign in with the right password.
    QVERIFY(!anonymous.signIn("alice", "wrong"));
    QVERIFY(anonymous.signIn("alice", "alice's password"));
    QCOMPARE(anonymous.get(u"/"_s)->status, 200);
}

void TstWebServer::countsAsTheDatabaseDoes()
{
    Browser browser(m_server->port());
    QVERIFY(browser.signIn("alice", "alice's password"));
    const auto r = browser.get(u"/count?pair=样品类型,容器"_s);
    QVERIFY(r);
    QCOMPARE(r->status, 200);
    QVERIFY(QByteArray::fromStdString(r->get_header_value("Content-Type")).startsWith("text/html"));
    const QString html = QString::fromUtf8(body(r));
    // The grand total is the last number of the total row.
    const QRegularExpression total(u"<tr class=\"total\">.*<td class=\"n\">(\\d+)</td><td class=\"n\">100.0%"_s);
    // The greedy ".*" runs to the last number that is followed by a cell of 100.0%. That is the
    // grand total and not one of the container totals before it.
    const QRegularExpressionMatch m = total.match(html);
    QVERIFY2(m.hasMatch(), qPrintable(html.left(400)));
    QCOMPARE(m.captured(1).toLongLong(), independentCount(m_database, {}));
    // The notice of empty deleted flags must not show while there are none.
    // tellsOfNullDeletedFlags makes some later and expects it.
    QVERIFY(!html.contains(u"删除标记为空"_s));
    // 血清 × 冻存管 2ml, by the lookup tables' keys.
    const qint64 cell = independentCount(
        m_database,
        u"num_sampletype = (select num_typeid from sample_type where chr_typename = '血清') and "
        "num_container = (select num_containerid from container_type where chr_containername = '冻存管 2ml')"_s);
    // Without this a cell of 0 on both sides would prove little.
    QVERIFY(cell > 0);
    // The link must carry the two names percent-encoded as UTF-8, with the ampersand escaped for
    // HTML. arg() replaces the lowest-numbered marker, here %1, so %20, %80 and the like in the
    // encoded names stay as they are.
    QVERIFY(html.contains(
        u"&amp;group=%E8%A1%80%E6%B8%85&amp;value=%E5%86%BB%E5%AD%98%E7%AE%A1%202ml\">%1</a>"_s.arg(cell)));
    QVERIFY(html.contains(u"<svg"_s));
}

/// What a file holds that does not depend on the moment it was written: the text of a PDF's pages, the
/// parts of a workbook but its dates.
static QByteArray timeless(const QString& file)
{
    // If the helper program is missing or fails, nothing is read and the result is empty. Callers
    // must therefore check that what they compare against is not.
    QProcess p;
    if (file.endsWith(u".pdf"_s)) {
        // "-" sends the text to the standard output. -layout keeps the columns in place, so a
        // moved column shows as a difference.
        p.start(u"pdftotext"_s, {u"-layout"_s, file, u"-"_s});
    } else if (file.endsWith(u".xlsx"_s)) {
        // A workbook is a zip archive. Its parts are joined in the order of their names, with the
        // names included, so neither their order in the archive nor the archive's own time stamps
        // matter. docProps/core.xml is left out.
        p.start(u"python3"_s, {u"-c"_s,
                               u"import sys, zipfile\n"
                               "z = zipfile.ZipFile(sys.argv[1])\n"
                               "for n in sorted(z.namelist()):\n"
                               "    if n != 'docProps/core.xml': sys.stdout.buffer.write(n.encode() + z.read(n))\n"_s,
                               file});
    } else {
        // Any other format, such as CSV, is compared byte for byte.
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    p.waitForFinished(60000);
    return p.readAllStandardOutput();
}

void TstWebServer::downloadsAreZksExportsFiles()
{
    Browser browser(m_server->port());
    QVERIFY(browser.signIn("alice", "alice's password"));
    for (const QString& format : {u"csv"_s, u"xlsx"_s, u"pdf"_s}) {
        const auto r = browser.get(u"/count?pair=样品类型,容器&format="_s + format);
        QVERIFY(r);
        QCOMPARE(r->status, 200);
        QVERIFY(QByteArray::fromStdString(r->get_header_value("Content-Disposition")).contains("attachment"));
        const QString served = m_root->file(u"served."_s + format);
        QFile file(served);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(body(r));
        // Closed so that the bytes are on disk before timeless() or a helper program reads the
        // file.
        file.close();

        const QString exported = m_root->file(u"exported."_s + format);
        QProcess zksExport;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Points zks_export at the same root, so both programs count the same database with the
        // same settings.
        env.insert(u"ZKS_ROOT"_s, m_root->path());
        zksExport.setProcessEnvironment(env);
        zksExport.start(bin(u"zks_export"_s), {u"--pair"_s, u"样品类型,容器"_s, u"--"_s + format, exported});
        QVERIFY(zksExport.waitForFinished(120000));
        QCOMPARE(zksExport.exitCode(), 0);
        const QByteArray expected = timeless(exported);
        // Two empty results would be equal, so a missing helper program or an empty export has to
        // fail here.
        QVERIFY(!expected.isEmpty());
        QCOMPARE(timeless(served), expected);
    }
}

void TstWebServer::cellsListTheirSamples()
{
    Browser browser(m_server->port());
    QVERIFY(browser.signIn("alice", "alice's password"));
    // The cell is asked for by its group alone, so the expected number takes in all containers.
    const qint64 expected = independentCount(
        m_database, u"num_sampletype = (select num_typeid from sample_type where chr_typename = '血清')"_s);
    const auto page = browser.get(u"/cell?pair=样品类型,容器&cell=血清"_s);
    QVERIFY(page);
    QCOMPARE(page->status, 200);
    QVERIFY(QString::fromUtf8(body(page)).contains(u"共 %1 个样品"_s.arg(expected)));
    const auto csv = browser.get(u"/cell?pair=样品类型,容器&cell=血清&format=csv"_s);
    QVERIFY(csv);
    QCOMPARE(csv->status, 200);
    // One heading line and one line a sample.
    QCOMPARE(body(csv).trimmed().count('\n') + 1, expected + 1);
    // The cell's pages show the list in the file's walking order: the first, the last, and one by an older address
    // that carries the id of the sample before it, which the page number now places.
    QStringList listed;
    // The list is cut into lines and the heading dropped, and the first column is kept. Its order
    // is what the pages below are compared with.
    for (const QString& line : QString::fromUtf8(body(csv)).split(u"\r\n"_s, Qt::SkipEmptyParts).mid(1))
        listed << line.section(u',', 0, 0);
    // Rounds up to whole pages of 100: 200 samples give 2 pages, 201 give 3.
    const qint64 pages = (expected + 99) / 100;
    // The addresses below ask for page 2, and the first and the last page should be different
    // ones.
    QVERIFY(pages > 1);
    for (const QString& address : {u"&page=1"_s, u"&page=%1"_s.arg(pages), u"&page=2&after=1"_s}) {
        const auto shown = browser.get(u"/cell?pair=样品类型,容器&cell=血清"_s + address);
        QVERIFY(shown);
        QCOMPARE(shown->status, 200);
        // Matches a sample's row by its first two cells: the running number and the text that the
        // CSV has in its first column.
        static const QRegularExpression row(u"<tr><td class=\"n\">(\\d+)</td><td>([^<]*)</td>"_s);
        QStringList codes;
        qint64 first = -1;
        for (QRegularExpressionMatchIterator it = row.globalMatch(QString::fromUtf8(body(shown))); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            // The running number starts at 1 and the list at 0. Page 2 begins with number 101,
            // which makes first 100.
            if (first < 0)
                first = m.captured(1).toLongLong() - 1;
            codes << m.captured(2);
        }
        QVERIFY2(first >= 0, qPrintable(address));
        // The last page may be shorter than 100. mid() then gives what is left, so the comparison
        // still holds.
        QCOMPARE(codes, listed.mid(first, 100));
        // Takes the page number out of the address: "&page=2&after=1" gives "page=2", then 2, and
        // 2 * 100 - 100 = 100. The older "after" must not move the page.
        QCOMPARE(first, address.section(u'&', 1, 1).mid(5).toLongLong() * 100 - 100);
    }
    const auto pdf = browser.get(u"/cell?pair=样品类型,容器&cell=血清&format=pdf"_s);
    QVERIFY(pdf);
    QCOMPARE(pdf->status, 200);
    // A PDF begins with these bytes, so an error page sent with status 200 would be caught.
    QVERIFY(body(pdf).startsWith("%PDF"));
    // Whole, and in the page's language: the count in words under the title, a heading for each freezer, the page
    // footers.
    for (const auto& [language, count, freezer, footer] :
         {std::tuple{"zh-CN", u"共 %1 个样品"_s, u"冰箱："_s, u"第 1 页，共"_s},
          std::tuple{"en", u"%1 samples"_s, u"冰箱: "_s, u"Page 1 of"_s}}) {
        const auto printed = browser.get(u"/cell?pair=样品类型,容器&cell=血清&format=pdf"_s, language);
        QVERIFY(printed);
        QCOMPARE(printed->status, 200);
        const QString pickList = m_root->file(u"picklist.pdf"_s);
        QFile file(pickList);
        // The number of bytes written is compared with the size of the answer, so a short write is
        // not mistaken for a broken PDF.
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(body(printed)) == qint64(printed->body.size()));
        file.close();
        // The text is taken out with pdftotext, since the words in the PDF's own bytes may be
        // compressed or encoded.
        const QString text = QString::fromUtf8(timeless(pickList));
        QVERIFY2(text.contains(count.arg(expected)), qPrintable(text.left(400)));
        QVERIFY2(text.contains(freezer), qPrintable(text.left(400)));
        QVERIFY2(text.contains(footer), qPrintable(text.left(400)));
    }
}

void TstWebServer::hostileValuesShowAsText()
{
    Browser browser(m_server->port());
    QVERIFY(browser.signIn("alice", "alice's password"));
    const auto r = browser.get(u"/count?pair=来源医院,科室"_s);
    QVERIFY(r);
    QCOMPARE(r->status, 200);
    const QByteArray html = body(r);
    // The test allows no script element at all, so the check is for the tag in general and not
    // just for the stored value.
    QVERIFY(!html.contains("<script"));
    QVERIFY(!html.contains('\x02'));
    // The chart names the group too, as text of its inline SVG.
    const qsizetype svg = html.indexOf("<svg");
    // Must hold before the next check, which searches from this position on.
    QVERIFY(svg >= 0);
    QVERIFY(html.indexOf("&lt;script&gt;", svg) > svg);
    // The value as it must appear, with angle brackets, quotes and ampersand written as entities.
    // The words after it and the control character are left out of the comparison.
    QVERIFY(html.contains("&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;&amp;&quot;"));
    // A second barrier behind the escaping: with this policy a browser loads and runs nothing that
    // the page's header does not allow by name.
    QVERIFY(QByteArray::fromStdString(r->get_header_value("Content-Security-Policy")).contains("default-src 'none'"));
}

void TstWebServer::boundsWhatAClientMaySend()
{
    // A body far larger than a sign-in form is refused unread.
    httplib::Client client("127.0.0.1", m_server->port());
    // The body is given whole, so its length of 100000 is announced in the head and the server can
    // refuse on that alone.
    const auto big = client.Post("/login", std::string(100000, 'a'), "application/x-www-form-urlencoded");
    QVERIFY(big);
    QCOMPARE(big->status, 413);
    // A client that sends half a request line and waits holds one thread, not the server.
    QTcpSocket slow;
    slow.connectToHost(u"127.0.0.1"_s, quint16(m_server->port()));
    QVERIFY(slow.waitForConnected(5000));
    slow.write("GET /style");
    // There is no event loop running here to send the bytes later, so they are pushed out at once.
    slow.flush();
    QElapsedTimer timer;
    timer.start();
    // A second connection, opened while the first is still waiting in the middle of its request
    // line.
    const auto css = client.Get("/style.css");
    QVERIFY(css);
    QCOMPARE(css->status, 200);
    QVERIFY(timer.elapsed() < 3000);
}

void TstWebServer::aCrowdIsServedWithoutErrors()
{
    // 50 colleagues open the morning's table twenty times each.
    std::atomic<int> errors{0};
    // Raised by fifty threads at once, hence atomic. Threads count here instead of using QVERIFY,
    // which would return from the lambda and not from the test.
    std::atomic<int> answered{0};
    std::vector<std::thread> crowd;
    for (int i = 0; i < 50; ++i)
        crowd.emplace_back([&] {
            // A browser for each thread, so there are fifty sessions and nothing is shared between
            // the threads but the counters.
            Browser browser(m_server->port());
            if (!browser.signIn("alice", "alice's password")) {
                // A failed sign-in counts as one error and gives up its twenty pages, so the
                // number answered falls short as well.
                ++errors;
                return;
            }
            for (int j = 0; j < 20; ++j) {
                const auto r = browser.get(u"/count?pair=样品类型,容器"_s);
                (r && r->status == 200) ? ++answered : ++errors;
            }
        });
    for (std::thread& t : crowd)
        t.join();
    QCOMPARE(errors.load(), 0);
    // 50 browsers with 20 pages each. Together with no errors this shows that no request was lost
    // on the way.
    QCOMPARE(answered.load(), 1000);
}

void TstWebServer::stopsOnSigterm()
{
    // A server of its own, so that stopping it does not take away the shared one that later tests
    // need.
    Server server(m_root->path());
    QVERIFY2(server.port() > 0, qPrintable(server.errors()));
    QCOMPARE(server.stop(), 0);
}

/// Runs zks_export on the test's root; its exit status.
static int zksExport(const QString& root, const QStringList& arguments)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"ZKS_ROOT"_s, root);
    p.setProcessEnvironment(env);
    p.start(bin(u"zks_export"_s), arguments);
    // -1 for a program that did not start or did not end within two minutes, so it cannot be taken
    // for an exit status of 0.
    return p.waitForFinished(120000) ? p.exitCode() : -1;
}

void TstWebServer::aSavedViewOpensWithItsFiltersAndCells()
{
    // The morning's view, saved on a workstation: DNA and RNA in freezer 2, registered in 2024, by container.
    const QString name = u"DNA 与 RNA，冰箱 2，2024"_s;
    // The view is saved while the shared server is already running, so the server has to notice a
    // view it did not know at its start. The name has blanks and commas to try the escaping in the
    // file and the address.
    QCOMPARE(
        zksExport(m_root->path(), {u"--pair"_s, u"样品类型,容器"_s, u"--values"_s, u"DNA,RNA"_s, u"--filter"_s,
                                   u"num_freezer=-80℃冰箱 2号"_s, u"--date"_s, u"登记日期=2024-01-01..2024-12-31"_s,
                                   u"--order"_s, u"count"_s, u"--save-view"_s, name}),
        0);
    Browser browser(m_server->port());
    QVERIFY(browser.signIn("alice", "alice's password"));
    const auto home = browser.get(u"/"_s);
    QVERIFY(home);
    QVERIFY(QString::fromUtf8(body(home)).contains(u"/view/"_s + QString::fromLatin1(QUrl::toPercentEncoding(name))));

    // The view keeps a colour for a value (blue, as a window sets it): the chart draws that value in it.
    {
        QFile views(m_root->file(u"etc/zks_11004_views.ini"_s));
        QVERIFY(views.open(QIODevice::ReadOnly));
        // The file's names are written with their blanks as %20.
        QString text = m_root->libs().codePage().decode(views.readAll());
        views.close();
        // The settings of a view share a number: the one before ".Name=" with this name is also
        // the one before its ".Colours=". Finding it first keeps the change to this view.
        const QRegularExpressionMatch id =
            QRegularExpression(u"(\\d+)\\.Name="_s + QRegularExpression::escape(QString(name).replace(u' ', u"%20"_s)))
                .match(text);
        QVERIFY(id.hasMatch());
        // (?m) lets ^ and $ match at each line, so one line is replaced. 16711680 is 0xFF0000 with
        // blue in the high byte, which the page must draw as #0000ff.
        text.replace(QRegularExpression(u"(?m)^"_s + id.captured(1) + u"\\.Colours=.*$"_s),
                     id.captured(1) + u".Colours=冻存管 2ml:16711680\r"_s);
        // Truncated because the new text may be shorter, and a rest of the old one would otherwise
        // stay at the end.
        QVERIFY(views.open(QIODevice::WriteOnly | QIODevice::Truncate));
        views.write(m_root->libs().codePage().encode(text));
    }

    const auto page = browser.get(u"/view/"_s + name);
    QVERIFY(page);
    QCOMPARE(page->status, 200);
    const QString html = QString::fromUtf8(body(page));
    QVERIFY2(html.contains(u"2024-01-01"_s) && html.contains(u"冰箱 2号"_s), qPrintable(html.left(600)));
    // The end of the range is written as before 1 January 2025, so samples registered during 31
    // December with a time of day are counted too.
    const qint64 expected = independentCount(
        m_database, u"num_freezer = 2 and num_sampletype in (select num_typeid from sample_type where chr_typename in "
                    "('DNA', 'RNA')) and dat_registerdate >= '2024-01-01' and dat_registerdate < '2025-01-01'"_s);
    QVERIFY(expected > 0);
    // Looks for the grand total, the number that stands beside 100.0%.
    QVERIFY2(html.contains(u"<td class=\"n\">%1</td><td class=\"n\">100.0%"_s.arg(expected)), qPrintable(html));
    QVERIFY(html.contains(u"fill=\"#0000ff\""_s, Qt::CaseInsensitive));

    // Its form of the container takes the place of none of the view's filters: one container ticked counts the
    // view's samples in it alone, and the form still offers the containers it leaves out, to be ticked back; ticking
    // none counts the view as saved again.
    const QString viewWhere = u"num_freezer = 2 and num_sampletype in (select num_typeid from sample_type where "
                              "chr_typename in ('DNA', 'RNA')) and dat_registerdate >= '2024-01-01' and "
                              "dat_registerdate < '2025-01-01'"_s;
    // Adds the container to the view's own conditions, as the form is expected to do, so the
    // number wanted comes from the database and not from the page.
    const auto inContainer = [&](const QString& container) {
        return independentCount(m_database, viewWhere +
                                                u" and num_container = (select num_containerid from "
                                                "container_type where chr_containername = '"_s +
                                                container + u"')"_s);
    };
    const auto narrowed = browser.get(u"/view/"_s + name + u"?filterfield=容器&filtervalue=冻存管 2ml"_s);
    QVERIFY(narrowed);
    QCOMPARE(narrowed->status, 200);
    const QString narrowedHtml = QString::fromUtf8(body(narrowed));
    // The narrowed number must lie strictly between zero and the view's total. Otherwise the next
    // check could not tell a form that works from one that is ignored.
    QVERIFY(inContainer(u"冻存管 2ml"_s) > 0 && inContainer(u"冻存管 2ml"_s) < expected);
    QVERIFY2(
        narrowedHtml.contains(u"<td class=\"n\">%1</td><td class=\"n\">100.0%"_s.arg(inContainer(u"冻存管 2ml"_s))),
        qPrintable(narrowedHtml));
    // Without "checked" before the bracket: the container is offered but not ticked. The next line
    // expects the ticked one.
    QVERIFY(narrowedHtml.contains(u"name=\"filtervalue\" value=\"冻存管 5ml\">"_s));
    QVERIFY(narrowedHtml.contains(u"name=\"filtervalue\" value=\"冻存管 2ml\" checked>"_s));
    // The field is named but no value is given. That means no restriction, not an empty choice, so
    // the saved view's total must come back.
    const auto liftedPage = browser.get(u"/view/"_s + name + u"?filterfield=容器"_s);
    QVERIFY(liftedPage);
    QVERIFY(
        QString::fromUtf8(body(liftedPage)).contains(u"<td class=\"n\">%1</td><td class=\"n\">100.0%"_s.arg(expected)));

    // Its CSV is zks_export's for the view.
    const QString exported = m_root->file(u"view.csv"_s);
    QCOMPARE(zksExport(m_root->path(), {u"--view"_s, name, u"--csv"_s, exported}), 0);
    const auto csv = browser.get(u"/view/"_s + name + u".csv"_s);
    QVERIFY(csv);
    QCOMPARE(csv->status, 200);
    QFile file(exported);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // CSV is compared byte for byte. It also shows that the visits with other containers above did
    // not change the saved view.
    QCOMPARE(body(csv), file.readAll());

    // A cell of the view lists the samples it counts, filters included, and prints its pick list.
    const qint64 dna = independentCount(
        m_database, u"num_freezer = 2 and num_sampletype = (select num_typeid from sample_type where chr_typename = "
                    "'DNA') and dat_registerdate >= '2024-01-01' and dat_registerdate < '2025-01-01'"_s);
    // Only the group is named, so the list covers DNA in any container, but still within the
    // view's freezer and dates, as counted above.
    const auto cell = browser.get(u"/cell?view="_s + name + u"&cell=DNA"_s);
    QVERIFY(cell);
    QCOMPARE(cell->status, 200);
    QVERIFY2(QString::fromUtf8(body(cell)).contains(u"共 %1 个样品"_s.arg(dna)),
             qPrintable(QString::fromUtf8(body(cell))));
    const auto pick = browser.get(u"/cell?view="_s + name + u"&cell=DNA&format=pdf"_s);
    QVERIFY(pick);
    QCOMPARE(pick->status, 200);
    QVERIFY(body(pick).startsWith("%PDF"));

    // The same filter given in the address counts alike.
    const auto filtered = browser.get(u"/count?pair=样品类型,容器&values=DNA,RNA&filter=num_freezer=-80℃冰箱 2号"
                                      "&date=登记日期=2024-01-01..2024-12-31"_s);
    QVERIFY(filtered);
    QCOMPARE(filtered->status, 200);
    QVERIFY(
        QString::fromUtf8(body(filtered)).contains(u"<td class=\"n\">%1</td><td class=\"n\">100.0%"_s.arg(expected)));

    // A range that ends before it starts is refused rather than counted as an empty stock.
    const auto reversed = browser.get(u"/count?pair=样品类型,容器&date=登记日期=2024-12-31..2024-01-01"_s);
    QVERIFY(reversed);
    // 400 says that the address is at fault. A count of zero would look like a true answer.
    QCOMPARE(reversed->status, 400);
}

void TstWebServer::countsWithALoginThatMayOnlyRead()
{
    if (!zks::test::PgDatabase::available())
        ZKS_SKIP_OR_FAIL("no PostgreSQL server ($ZKS_TEST_PG)");
    zks::test::PgDatabase pg;
    // The root below is made on this database first, so the tables exist by the time rights on
    // them are granted.
    QVERIFY(pg.isValid());
    TestRoot root(zks::test::optionsFor(DbDriver::PostgreSql, &pg));
    QVERIFY2(root.isValid(), qPrintable(root.error()));
    // A role that may read the tables and nothing else, as a lab's database administrator gives a viewer.
    const QString role = u"zks_reader_%1"_s.arg(QCoreApplication::applicationPid());
    {
        // Unlike onPg, this connects to the test's own database, because grants on a schema and
        // its tables apply to the database one is connected to.
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QPSQL"_s, u"admin"_s);
        const QString info = pg.connInfo();
        for (const QString& part : info.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const QString key = part.section(QLatin1Char('='), 0, 0);
            const QString value = part.section(QLatin1Char('='), 1);
            if (key == u"host"_s)
                db.setHostName(value);
            else if (key == u"port"_s)
                db.setPort(value.toInt());
            else if (key == u"dbname"_s)
                db.setDatabaseName(value);
            else if (key == u"user"_s)
                db.setUserName(value);
        }
        QVERIFY2(db.open(), qPrintable(db.lastError().text()));
        QSqlQuery q(db);
        // Roles belong to the whole PostgreSQL server, not to one database. A role left by an
        // earlier run with the same process number would make the creation fail.
        QVERIFY(q.exec(u"drop role if exists %1"_s.arg(role)));
        QVERIFY2(q.exec(u"create role %1 login password 'reader pass'"_s.arg(role)), qPrintable(q.lastError().text()));
        QVERIFY(q.exec(u"grant usage on schema public to %1"_s.arg(role)));
        // Covers the tables that exist at this moment, so it has to come after the root has filled
        // the database.
        QVERIFY(q.exec(u"grant select on all tables in schema public to %1"_s.arg(role)));
        // The right to create tables may come to a role through "public", to which every role
        // belongs. It is taken away there, or the reader could do more than read.
        QVERIFY(q.exec(u"revoke create on schema public from public"_s));
    }
    QSqlDatabase::removeDatabase(u"admin"_s);
    QFile credentials(root.file(u"etc/zks_db.ini"_s));
    // The root's credentials are replaced by the reader's before the server starts, so the server
    // has no other login to count with.
    QVERIFY(credentials.open(QIODevice::WriteOnly | QIODevice::Truncate));
    credentials.write("[DATABASE]\r\nUser=" + role.toLatin1() + "\r\nPassword=reader pass\r\n");
    credentials.close();
    QCOMPARE(addUser(root.path(), u"alice"_s, "alice's password"), 0);

    Server server(root.path());
    QVERIFY2(server.port() > 0, qPrintable(server.errors()));
    Browser browser(server.port());
    QVERIFY(browser.signIn("alice", "alice's password"));
    // A page, a printed file and a list of samples: none of them may need to create or write
    // anything in the database.
    for (const QString& target : {u"/count?pair=样品类型,容器"_s, u"/count?pair=样品类型,容器&format=pdf"_s,
                                  u"/cell?pair=样品类型,容器&cell=血清"_s}) {
        const auto r = browser.get(target);
        QVERIFY(r);
        QVERIFY2(r->status == 200, qPrintable(target + u": "_s + QString::fromUtf8(body(r)).right(300)));
    }
}

void TstWebServer::pagesOpenInABrowser()
{
    const QString chromium = QStandardPaths::findExecutable(u"chromium"_s);
    if (chromium.isEmpty())
        ZKS_SKIP_OR_FAIL("no chromium to open the pages in");
    // Debian's own python: the script needs nothing beyond its standard library.
    const QString python = QFile::exists(u"/usr/bin/python3"_s) ? u"/usr/bin/python3"_s : u"python3"_s;
    // A folder named in the environment keeps the pictures for looking at. Otherwise they go into
    // the test's root.
    const QString out = qEnvironmentVariable("ZKS_WEB_SCREENSHOTS", m_root->file(u"shots"_s));
    // The view's trend over five days: today's snapshot, and four earlier days with fewer of some cells.
    const QString view = u"DNA 与 RNA，冰箱 2，2024"_s;
    // Writes today's numbers for the view that the earlier test saved. The four earlier days are
    // copied from these rows.
    QCOMPARE(zksExport(m_root->path(), {u"--view"_s, view, u"--snapshot"_s, u"--quiet"_s}), 0);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"snapshots"_s);
        db.setDatabaseName(m_database);
        QVERIFY(db.open());
        const QDate today = QDate::currentDate();
        // A day as one number: 15 June 2024 gives 2024 * 10000 + 6 * 100 + 15 = 20240615, which
        // sorts by date.
        const auto dayNumber = [](const QDate& d) { return d.year() * 10000 + d.month() * 100 + d.day(); };
        // The copies lie 7, 14, 21 and 28 days back, and the further back, the more is taken off.
        // With num_sid 5 and 4 steps back, a count of 10 loses 4 * (5 % 3) = 8 and leaves 2. max()
        // stops it at 0.
        for (int back = 1; back <= 4; ++back)
            QVERIFY2(QSqlQuery(db).exec(
                         u"insert into zks_11004_snapshot select chr_query, %1, chr_takenat, chr_view, chr_querytext, "
                         "num_sid, chr_group, chr_name, max(num_count - %2 * (num_sid % 3), 0) from "
                         "zks_11004_snapshot where num_day = %3"_s.arg(dayNumber(today.addDays(-7 * back)))
                             .arg(back)
                             .arg(dayNumber(today))),
                     qPrintable(db.lastError().text()));
    }
    QSqlDatabase::removeDatabase(u"snapshots"_s);
    QProcess shots;
    // The script is found through ZKS_SOURCE_DIR, which the environment has to provide.
    shots.start(python, {qEnvironmentVariable("ZKS_SOURCE_DIR") + u"/tests/web/webshots.py"_s,
                         u"http://127.0.0.1:%1"_s.arg(m_server->port()), u"alice"_s, u"alice's password"_s, out, view});
    QVERIFY(shots.waitForFinished(180000));
    // Both outputs are read so that a failure of the script shows its own message.
    const QString said = QString::fromUtf8(shots.readAllStandardOutput() + shots.readAllStandardError());
    QVERIFY2(shots.exitCode() == 0, qPrintable(said));
    // Six pages in two languages make twelve pictures. A missing or broken file loads as an image
    // of width 0 and fails the check.
    for (const QString& page : {u"login"_s, u"views"_s, u"count"_s, u"cell"_s, u"view"_s, u"trend"_s})
        for (const QString& language : {u"zh"_s, u"en"_s})
            QVERIFY(QImage(out + u"/web-%1-%2.png"_s.arg(page, language)).width() >= 1280);
}

void TstWebServer::speaksTlsWithSecureCookies()
{
    const QString cert = m_root->file(u"etc/web.pem"_s);
    const QString key = m_root->file(u"etc/web.key"_s);
    QProcess openssl;
    // A self-signed certificate valid for one day. -nodes leaves the key without a passphrase,
    // which nobody would be there to type when the server starts.
    openssl.start(u"openssl"_s, {u"req"_s, u"-x509"_s, u"-newkey"_s, u"rsa:2048"_s, u"-nodes"_s, u"-days"_s, u"1"_s,
                                 u"-subj"_s, u"/CN=127.0.0.1"_s, u"-keyout"_s, key, u"-out"_s, cert});
    if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0)
        ZKS_SKIP_OR_FAIL("openssl cannot make a test certificate");
    Server server(m_root->path(), {u"--cert"_s, cert, u"--key"_s, key});
    QVERIFY2(server.port() > 0, qPrintable(server.errors()));
    QVERIFY(server.errors().contains(u"https://"_s));
    // A valid certificate must start without a warning. warnsOfAnExpiredCertificateAndAnOpenKey
    // checks the opposite case.
    QVERIFY2(!server.errors().contains(u"warning"_s), qPrintable(server.errors()));
    httplib::SSLClient client("127.0.0.1", server.port());
    // No authority vouches for the certificate made above, so verification would end the
    // connection before the cookie could be looked at.
    client.enable_server_certificate_verification(false);
    const auto r = client.Post("/login", httplib::Params{{"user", "alice"}, {"password", "alice's password"}});
    QVERIFY(r);
    QCOMPARE(r->status, 303);
    // Secure tells the browser to send the cookie over HTTPS only.
    QVERIFY(QByteArray::fromStdString(r->get_header_value("Set-Cookie")).contains("; Secure"));
    // Plain HTTP on the TLS port gets no page.
    httplib::Client plain("127.0.0.1", server.port());
    const auto refused = plain.Get("/login");
    // Either outcome will do, a broken connection or an error answer, as long as the page is not
    // given out.
    QVERIFY(!refused || refused->status != 200);
    // A certificate that is not there is refused at start.
    Server broken(m_root->path(), {u"--cert"_s, cert + u".missing"_s, u"--key"_s, key});
    // No port and exit status 4: the server has to end with an error and not go on without TLS.
    QCOMPARE(broken.port(), 0);
    QCOMPARE(broken.stop(), 4);
}

// A temporary folder that cannot be written (here a file in its place) fails every file with 503 and a retry;
// the count page keeps its numbers and says that its chart is missing.
void TstWebServer::neverAnswersABrokenFile()
{
    // A file in the folder's place stops the writing for any user. Taking away a folder's write
    // permission would not stop a test that runs as root.
    const QString notAFolder = m_root->file(u"tmp-is-a-file"_s);
    QFile file(notAFolder);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write("x") == 1);
    file.close();
    // The changed TMPDIR is given to this server alone. The shared server and the test itself keep
    // theirs.
    Server server(m_root->path(), {}, {{u"TMPDIR"_s, notAFolder}});
    QVERIFY2(server.port() > 0, qPrintable(server.errors()));
    Browser browser(server.port());
    QVERIFY(browser.signIn("alice", "alice's password"));
    for (const QString& target :
         {u"/count?pair=样品类型,容器&format=csv"_s, u"/count?pair=样品类型,容器&format=xlsx"_s,
          u"/count?pair=样品类型,容器&format=pdf"_s, u"/cell?pair=样品类型,容器&cell=血清&format=csv"_s,
          u"/cell?pair=样品类型,容器&cell=血清&format=pdf"_s}) {
        const auto r = browser.get(target);
        QVERIFY(r);
        QVERIFY2(r->status == 503, qPrintable(target + u" "_s + QString::number(r->status)));
        // Tells the client that the failure is a passing one and when to ask again.
        QVERIFY(r->has_header("Retry-After"));
        QVERIFY(QByteArray::fromStdString(r->get_header_value("Content-Type")).startsWith("text/html"));
        // With this header the browser would save the error page under the name of the file that
        // was asked for.
        QVERIFY(!r->has_header("Content-Disposition"));
        QVERIFY(QString::fromUtf8(body(r)).contains(u"临时文件"_s));
    }
    const auto page = browser.get(u"/count?pair=样品类型,容器"_s);
    QVERIFY(page);
    QCOMPARE(page->status, 200);
    const QString html = QString::fromUtf8(body(page));
    // The chart needs the temporary folder but the numbers do not, so the page must come without
    // the drawing and with its total.
    QVERIFY(!html.contains(u"<svg"_s));
    QVERIFY(html.contains(u"图形未能生成"_s));
    QVERIFY(html.contains(u"<td class=\"n\">%1</td><td class=\"n\">100.0%"_s.arg(independentCount(m_database, {}))));
    // Why, in the log.
    bool logged = false;
    // One and the same message must name both the trouble and the folder, so the two are looked
    // for message by message.
    for (const QString& message : m_root->logMessages(u"zks_serve"_s))
        logged = logged || (message.contains(u"temporary folder"_s) && message.contains(notAFolder));
    QVERIFY(logged);
}

// Samples in stock whose deleted flag is NULL are not counted, and the count page says how many, in either
// language.
void TstWebServer::tellsOfNullDeletedFlags()
{
    // Seven samples in stock that were counted until now. The flag has to be 0 beforehand, so a
    // sample marked as deleted is not taken.
    QVERIFY(execute(m_database,
                    u"update sample_info set num_deleted = null where num_id in (select num_id from "
                    "sample_info where num_state in (2, 11) and num_deleted = 0 order by num_id limit 7)"_s));
    // Not in stock: not told of.
    QVERIFY(execute(m_database, u"update sample_info set num_deleted = null where num_id = (select min(num_id) from "
                                "sample_info where num_state not in (2, 11))"_s));
    // And registration dates that are no dates, which a date range leaves out.
    QVERIFY(execute(m_database,
                    u"update sample_info set dat_registerdate = '2024/06/15' where num_id in (select num_id "
                    "from sample_info where num_state in (2, 11) and num_deleted = 0 order by num_id desc "
                    "limit 5)"_s));
    // Runs however the test ends, also when a check returns early, because the database is shared
    // with the tests after it. The dates are set to one fixed readable day.
    const auto restore = qScopeGuard([&] {
        execute(m_database, u"update sample_info set num_deleted = 0 where num_deleted is null"_s);
        execute(m_database, u"update sample_info set dat_registerdate = '2024-06-15' where dat_registerdate = "
                            "'2024/06/15'"_s);
    });
    const qint64 leftOut =
        scalar(m_database, u"select count(*) from sample_info where num_state in (2, 11) and num_deleted is null"_s);
    // The sample out of stock also has an empty flag by now. Seven and not eight shows that the
    // stock condition leaves it out.
    QCOMPARE(leftOut, 7);
    const qint64 unreadable = scalar(m_database, u"select count(*) from sample_info where num_state in (2, 11) and "
                                                 "num_deleted <> 1 and dat_registerdate = '2024/06/15'"_s);
    // The five were taken from the other end of the numbers, among samples whose flag is still 0.
    // They are therefore counted ones, apart from the seven.
    QCOMPARE(unreadable, 5);
    Server server(m_root->path()); // a cache of its own
    QVERIFY2(server.port() > 0, qPrintable(server.errors()));
    Browser browser(server.port());
    QVERIFY(browser.signIn("alice", "alice's password"));
    const QList<std::pair<const char*, QString>> languages = {
        {"zh-CN", u"%1 个在库样品的删除标记为空（NULL），未计入统计。"_s},
        {"en", u"%1 samples in stock with no deleted flag (NULL) are not counted."_s}};
    for (const auto& [language, notice] : languages) {
        const auto r = browser.get(u"/count?pair=样品类型,容器"_s, language);
        QVERIFY(r);
        QCOMPARE(r->status, 200);
        const QString html = QString::fromUtf8(body(r));
        QVERIFY2(html.contains(notice.arg(leftOut)), language);
        // The total must agree with the notice: the oracle's "num_deleted <> 1" is not true for
        // NULL, so the seven are missing from both numbers.
        QVERIFY(
            html.contains(u"<td class=\"n\">%1</td><td class=\"n\">100.0%"_s.arg(independentCount(m_database, {}))));
        // Without a date range no date is left out, and nothing says so.
        QVERIFY2(!html.contains(u"cannot be read"_s) && !html.contains(u"无法读取"_s), language);
    }
    const QList<std::pair<const char*, QString>> dateNotices = {
        {"zh-CN", u"登记日期：%1 个在库样品的日期无法读取，不在任何日期范围内。"_s},
        // The field by the name the root gives it.
        {"en", u"登记日期: %1 samples in stock have a date that cannot be read; no date range holds them."_s}};
    for (const auto& [language, notice] : dateNotices) {
        // The range has a start but no end. Even so wide a range cannot hold a date that is not
        // readable, so the page must tell of the five.
        const auto r = browser.get(u"/count?pair=样品类型,容器&date=dat_registerdate=2000-01-01.."_s, language);
        QVERIFY(r);
        QCOMPARE(r->status, 200);
        QVERIFY2(QString::fromUtf8(body(r)).contains(notice.arg(unreadable)), language);
    }
}

// Served all the same, but said at start and in the log: a certificate past its end and a key anyone may read.
void TstWebServer::warnsOfAnExpiredCertificateAndAnOpenKey()
{
    const QString dir = m_root->file(u"expired"_s);
    // Makes the folder and the "ca" folder in it in one call, before any file is written into
    // them.
    QVERIFY(QDir().mkpath(dir + u"/ca"_s));
    QFile config(dir + u"/ca.cnf"_s);
    QVERIFY(config.open(QIODevice::WriteOnly));
    // The few settings that "openssl ca" needs to sign: where it keeps its records, the digest,
    // and a policy that asks for a common name.
    config.write("[ca]\ndefault_ca = d\n[d]\ndatabase = " + QFile::encodeName(dir) + "/ca/index.txt\nnew_certs_dir = " +
                 QFile::encodeName(dir) + "/ca\nserial = " + QFile::encodeName(dir) +
                 "/ca/serial\ndefault_md = sha256\npolicy = p\n[p]\ncommonName = supplied\n");
    config.close();
    // The list of issued certificates must exist, though empty. Opening it for writing creates it,
    // and the unnamed QFile closes it at the end of the statement.
    QFile(dir + u"/ca/index.txt"_s).open(QIODevice::WriteOnly);
    QFile serial(dir + u"/ca/serial"_s);
    // The first serial number, which "openssl ca" reads from this file. Three bytes are written,
    // the newline included.
    QVERIFY(serial.open(QIODevice::WriteOnly) && serial.write("01\n") == 3);
    serial.close();
    const QString key = dir + u"/web.key"_s;
    const QString cert = dir + u"/web.pem"_s;
    const auto run = [](const QStringList& arguments) {
        QProcess openssl;
        openssl.start(u"openssl"_s, arguments);
        return openssl.waitForFinished(60000) && openssl.exitCode() == 0;
    };
    // First a key and a request, then the certificate signed with that same key. "openssl ca" is
    // used because it takes a start and an end date, so the validity can lie wholly in January
    // 2020.
    if (!run({u"req"_s, u"-new"_s, u"-newkey"_s, u"rsa:2048"_s, u"-nodes"_s, u"-subj"_s, u"/CN=127.0.0.1"_s,
              u"-keyout"_s, key, u"-out"_s, dir + u"/web.csr"_s}) ||
        !run({u"ca"_s, u"-batch"_s, u"-config"_s, dir + u"/ca.cnf"_s, u"-selfsign"_s, u"-keyfile"_s, key, u"-in"_s,
              dir + u"/web.csr"_s, u"-startdate"_s, u"20200101000000Z"_s, u"-enddate"_s, u"20200201000000Z"_s,
              u"-out"_s, cert}))
        ZKS_SKIP_OR_FAIL("openssl cannot make an expired test certificate");
    // Set explicitly, whatever mode openssl gave the file: 6 for the owner, 4 for the group and 4
    // for others, the 0644 named in the warning.
    QVERIFY(QFile::setPermissions(key, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));

    Server server(m_root->path(), {u"--cert"_s, cert, u"--key"_s, key});
    QVERIFY2(server.port() > 0, qPrintable(server.errors()));
    // The end date handed to openssl, 20200201000000Z, as the warning has to write it out.
    const QString expired = u"the certificate %1 expired on 2020-02-01 00:00:00 UTC"_s.arg(cert);
    const QString open = u"the key %1 can be read by anyone (mode 0644)"_s.arg(key);
    QVERIFY2(server.errors().contains(expired), qPrintable(server.errors()));
    QVERIFY2(server.errors().contains(open), qPrintable(server.errors()));
    // What was said at start must also stand in the log, where it can still be found once the
    // start's output is gone.
    const QString logged = m_root->logMessages(u"zks_serve"_s).join(u'\n');
    QVERIFY(logged.contains(expired) && logged.contains(open));
}

// Runs without a graphical application, so the tests need no display. The pages' pictures are
// taken by a browser started separately.
QTEST_GUILESS_MAIN(TstWebServer)
#include "tst_webserver.moc"
