// Names that hold anything: values with commas and quotes, a field whose display name has an apostrophe, a value
// of ten thousand characters, views named with line breaks, slashes and percent signs. zks_export and zks_serve
// are given them in every form they take, and what comes back is checked against a GROUP BY written here.
#include "serveprocess.h"
#include "testroot.h"
#include "webclient.h"

#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <httplib.h>

#include <sys/stat.h>

using namespace zks;
using zks::test::addUser;
using zks::test::bin;
using zks::test::Browser;
using zks::test::Server;
using zks::test::TestRoot;
using namespace Qt::Literals::StringLiterals;

namespace {

// The hospital field's display name, and as the pickers show it (the suite doubles its apostrophes there).
const QString Hospital = u"Patient's hospital"_s;
const QString HospitalPicker = u"Patient''s hospital"_s;
const QString Department = u"科室"_s;
const QString Quoted = u"say \"hi\""_s;
const QString Long = QString(10000, QChar(u'长'));

using Counts = QMap<std::pair<QString, QString>, qint64>;

struct Ran
{
    int status = -1;
    QByteArray out;
    QString errors;
};

Ran run(const QString& program, const QString& root, const QStringList& arguments)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"ZKS_ROOT"_s, root);
    p.setProcessEnvironment(env);
    p.start(bin(program), arguments);
    Ran ran;
    if (!p.waitForFinished(120000))
        return ran;
    ran.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    ran.out = p.readAllStandardOutput();
    ran.errors = QString::fromLocal8Bit(p.readAllStandardError());
    return ran;
}

bool execute(const QString& database, const QStringList& statements)
{
    bool ok = true;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"writer"_s);
        db.setDatabaseName(database);
        ok = db.open();
        for (const QString& s : statements)
            ok = ok && QSqlQuery(db).exec(s);
    }
    QSqlDatabase::removeDatabase(u"writer"_s);
    return ok;
}

/// In-stock samples by hospital and department, each pair as stored; `where` narrows them.
Counts groupBy(const QString& database, const QString& where = {})
{
    Counts counts;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"oracle"_s);
        db.setDatabaseName(database);
        db.open();
        QSqlQuery q(db);
        q.exec(u"select chr_hospital, chr_department, count(*) from sample_info where num_state in (2, 11) and "
               "num_deleted <> 1 and chr_hospital is not null and trim(chr_hospital) <> '' and chr_department is not "
               "null and trim(chr_department) <> ''"_s +
               (where.isEmpty() ? QString() : u" and "_s + where) + u" group by 1, 2"_s);
        while (q.next())
            counts[{q.value(0).toString(), q.value(1).toString()}] += q.value(2).toLongLong();
    }
    QSqlDatabase::removeDatabase(u"oracle"_s);
    return counts;
}

/// In-stock samples, blank entries included; `where` narrows them.
qint64 total(const QString& database, const QString& where)
{
    qint64 n = -1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"oracle"_s);
        db.setDatabaseName(database);
        db.open();
        QSqlQuery q(db);
        if (q.exec(u"select count(*) from sample_info where num_state in (2, 11) and num_deleted <> 1 and "_s +
                   where) &&
            q.next())
            n = q.value(0).toLongLong();
    }
    QSqlDatabase::removeDatabase(u"oracle"_s);
    return n;
}

qint64 sum(const Counts& counts)
{
    qint64 n = 0;
    for (const qint64 c : counts)
        n += c;
    return n;
}

/// RFC 4180 records (CRLF, quoted fields with doubled quotes).
QList<QStringList> parseCsv(const QString& text)
{
    QList<QStringList> records;
    QStringList record;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == u'"' && i + 1 < text.size() && text.at(i + 1) == u'"')
                field += text.at(++i);
            else if (c == u'"')
                quoted = false;
            else
                field += c;
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            record << std::exchange(field, {});
        } else if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n') {
            record << std::exchange(field, {});
            records << std::exchange(record, {});
            ++i;
        } else {
            field += c;
        }
    }
    return records;
}

/// The cells of a results CSV of zks_export with real values (no blank entry), and its heading.
Counts csvCounts(const QByteArray& bytes, QStringList* heading = nullptr)
{
    const QList<QStringList> records = parseCsv(QString::fromUtf8(bytes.mid(3)));
    if (heading && !records.isEmpty())
        *heading = records.first();
    Counts counts;
    for (const QStringList& r : records.mid(1))
        if (r.size() > 2 && r.at(0) != u"------"_s && r.at(1) != u"------"_s && r.at(2).toLongLong() > 0)
            counts[{r.at(0), r.at(1)}] = r.at(2).toLongLong();
    return counts;
}

QString body(const httplib::Result& r)
{
    return r ? QString::fromStdString(r->body) : QString();
}

/// The number of samples a cell page says it lists; -1 when it is no such page.
qint64 samplesOnPage(const httplib::Result& r)
{
    const QRegularExpressionMatch m = QRegularExpression(u"共 (\\d+) 个样品"_s).match(body(r));
    return r && r->status == 200 && m.hasMatch() ? m.captured(1).toLongLong() : -1;
}

struct RawResponse
{
    int status = 0;
    QByteArray location;
    QByteArray body;
};

/// One request as it stands on the wire, its answer's headers exactly as sent (a client library may decode them).
RawResponse rawRequest(int port, const QByteArray& requestLine, const QByteArray& form = {})
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, quint16(port));
    RawResponse r;
    if (!socket.waitForConnected(10000))
        return r;
    QByteArray request = requestLine + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
    if (!form.isEmpty())
        request +=
            "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " + QByteArray::number(form.size()) +
            "\r\n";
    socket.write(request + "\r\n" + form);
    QByteArray answer;
    while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(10000))
        answer += socket.readAll();
    answer += socket.readAll();
    const qsizetype end = answer.indexOf("\r\n\r\n");
    const QList<QByteArray> lines = answer.left(end).split('\n');
    r.status = lines.value(0).split(' ').value(1).toInt();
    for (const QByteArray& line : lines)
        if (line.toLower().startsWith("location:"))
            r.location = line.mid(9).trimmed();
    r.body = answer.mid(end + 4);
    return r;
}

QString quotedSql(const QString& text)
{
    return u"'"_s + QString(text).replace(u"'"_s, u"''"_s) + u"'"_s;
}

} // namespace

class TstAwkwardNames : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void commandLineListsNameWhatTheyHold_data();
    void commandLineListsNameWhatTheyHold();
    void webAddressesNameWhatTheyHold_data();
    void webAddressesNameWhatTheyHold();
    void everyCellLinkOfACountPageListsItsCount();
    void theApostropheNameIsWrittenAsTheWindowWritesIt();
    void viewsOfAnyNameAreListedAndFound();
    void theWayBackAfterSignInIsHonoured();
    void aViewKeepsValuesOfBytesAndNul();
    void anUnreadableViewsFileIsReported_data();
    void anUnreadableViewsFileIsReported();

private:
    std::unique_ptr<TestRoot> m_root;
    std::unique_ptr<Server> m_server;
    QString m_database;
    QTemporaryDir m_out;
};

void TstAwkwardNames::initTestCase()
{
    m_root = std::make_unique<TestRoot>();
    QVERIFY2(m_root->isValid(), qPrintable(m_root->error()));
    m_database = m_root->file(u"data/zksamples.db"_s);
    // Hospitals "X" and "X,Y", departments "Y" and "a,b": a comma inside a value meets one between two.
    QVERIFY(execute(m_database,
                    {u"update user_define set chr_value = %1 where chr_fieldname = 'chr_hospital' and chr_keyname = "
                     "'_SHOWNAME_'"_s.arg(quotedSql(Hospital)),
                     u"update sample_info set chr_hospital = 'X' where num_id % 7 = 0"_s,
                     u"update sample_info set chr_hospital = 'X,Y' where num_id % 7 = 1"_s,
                     u"update sample_info set chr_hospital = %1 where num_id % 7 = 2"_s.arg(quotedSql(Quoted)),
                     u"update sample_info set chr_hospital = %1 where num_id % 97 = 3"_s.arg(quotedSql(Long)),
                     u"update sample_info set chr_department = 'Y' where num_id % 3 = 0"_s,
                     u"update sample_info set chr_department = 'a,b' where num_id % 3 = 1"_s,
                     // Bytes that neither UTF-8 nor the code page decode, and a text with NULs.
                     u"update sample_info set chr_disease = cast(x'8130ff41' as text) where num_id % 11 = 0"_s,
                     u"update sample_info set chr_disease = cast(x'61006200' as text) where num_id % 11 = 1"_s}));
    QCOMPARE(addUser(m_root->path(), u"alice"_s, "alice's password"), 0);
    m_server = std::make_unique<Server>(m_root->path());
    QVERIFY2(m_server->port() > 0, qPrintable(m_server->errors()));
}

void TstAwkwardNames::commandLineListsNameWhatTheyHold_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("where");
    QTest::addColumn<bool>("cell");
    const QString hxy = u"chr_hospital = 'X,Y'"_s;
    QTest::newRow("--values, a quoted comma")
        << QStringList{u"--values"_s, u"\"X,Y\",X"_s} << u"chr_hospital in ('X,Y', 'X')"_s << false;
    QTest::newRow("--values, a quoted quote") << QStringList{u"--values"_s, u"\"say \"\"hi\"\"\""_s}
                                              << u"chr_hospital = %1"_s.arg(quotedSql(Quoted)) << false;
    QTest::newRow("--filter, a quoted comma")
        << QStringList{u"--filter"_s, u"科室=\"a,b\",Y"_s} << u"chr_department in ('a,b', 'Y')"_s << false;
    QTest::newRow("--cell, quoted group and value")
        << QStringList{u"--cell"_s, u"\"X,Y\",Y"_s} << hxy + u" and chr_department = 'Y'"_s << true;
    QTest::newRow("--cell, quoted group alone") << QStringList{u"--cell"_s, u"\"X,Y\""_s} << hxy << true;
    // The plain list is a group and a value, although "X,Y" is a group too.
    QTest::newRow("--cell, plain") << QStringList{u"--cell"_s, u"X,Y"_s}
                                   << u"chr_hospital = 'X' and chr_department = 'Y'"_s << true;
    QTest::newRow("--cell, quote and comma")
        << QStringList{u"--cell"_s, u"\"say \"\"hi\"\"\",\"a,b\""_s}
        << u"chr_hospital = %1 and chr_department = 'a,b'"_s.arg(quotedSql(Quoted)) << true;
}

// Each list option gives exactly what the GROUP BY finds for the values it names: the CSV's cells, or the
// samples of the cell.
void TstAwkwardNames::commandLineListsNameWhatTheyHold()
{
    QFETCH(QStringList, options);
    QFETCH(QString, where);
    QFETCH(bool, cell);
    const QString file = m_out.filePath(u"out.csv"_s);
    QFile::remove(file);
    // The display name as it is: the pickers' doubled form is not needed.
    QStringList arguments{u"--pair"_s, Hospital + u","_s + Department};
    arguments << options << (cell ? u"--samples"_s : u"--csv"_s) << file;
    const Ran ran = run(u"zks_export"_s, m_root->path(), arguments);
    QVERIFY2(ran.status == 0, qPrintable(ran.errors));
    QFile csv(file);
    QVERIFY(csv.open(QIODevice::ReadOnly));
    const Counts expected = groupBy(m_database, where);
    QVERIFY(!expected.isEmpty());
    if (cell)
        QCOMPARE(parseCsv(QString::fromUtf8(csv.readAll().mid(3))).size() - 1, sum(expected));
    else
        QCOMPARE(csvCounts(csv.readAll()), expected);
}

void TstAwkwardNames::webAddressesNameWhatTheyHold_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("where");
    const QString pair = u"pair=\"%1\",%2"_s.arg(Hospital, Department);
    QTest::newRow("values=") << u"/count?%1&values=\"X,Y\",X"_s.arg(pair) << u"chr_hospital in ('X,Y', 'X')"_s;
    QTest::newRow("filter=") << u"/count?%1&filter=科室=\"a,b\",Y"_s.arg(pair) << u"chr_department in ('a,b', 'Y')"_s;
    QTest::newRow("group= and value=") << u"/cell?%1&group=X,Y&value=Y"_s.arg(pair)
                                       << u"chr_hospital = 'X,Y' and chr_department = 'Y'"_s;
    QTest::newRow("group= alone") << u"/cell?%1&group=X,Y"_s.arg(pair) << u"chr_hospital = 'X,Y'"_s;
    QTest::newRow("cell=, quoted") << u"/cell?%1&cell=\"X,Y\",\"a,b\""_s.arg(pair)
                                   << u"chr_hospital = 'X,Y' and chr_department = 'a,b'"_s;
    QTest::newRow("cell=, plain") << u"/cell?%1&cell=X,Y"_s.arg(pair)
                                  << u"chr_hospital = 'X' and chr_department = 'Y'"_s;
}

// The web's parameters read the lists as the command line does: the grand total of a count, or the samples a cell
// page lists, are what the GROUP BY finds.
void TstAwkwardNames::webAddressesNameWhatTheyHold()
{
    QFETCH(QString, target);
    QFETCH(QString, where);
    Browser browser(m_server->port());
    QVERIFY(browser.signIn());
    QUrlQuery query(target.mid(target.indexOf(u'?') + 1));
    QUrl url(target.left(target.indexOf(u'?')));
    // Each parameter encoded whole, commas and quotes too, as a form would send it.
    QUrlQuery encoded;
    for (const auto& [key, value] : query.queryItems(QUrl::FullyDecoded))
        encoded.addQueryItem(key, QString::fromLatin1(QUrl::toPercentEncoding(value)));
    url.setQuery(encoded);
    const auto r = browser.getEncoded(url.toString(QUrl::FullyEncoded));
    QVERIFY(r);
    QVERIFY2(r->status == 200, qPrintable(body(r).left(2000)));
    const qint64 expected = total(m_database, where);
    QVERIFY(expected > 0);
    if (target.startsWith(u"/cell"_s)) {
        QCOMPARE(samplesOnPage(r), expected);
    } else {
        const QRegularExpressionMatch m =
            QRegularExpression(u"<tr class=\"total\">.*<td class=\"n\">(\\d+)</td><td class=\"n\">100.0%"_s)
                .match(body(r));
        QVERIFY(m.hasMatch());
        QCOMPARE(m.captured(1).toLongLong(), expected);
    }
}

// Every count of the page links to the list of its samples, as many as the count says; the group of ten
// thousand characters too, through a link short enough for any server.
void TstAwkwardNames::everyCellLinkOfACountPageListsItsCount()
{
    Browser browser(m_server->port());
    QVERIFY(browser.signIn());
    const auto page = browser.get(u"/count?pair=%1,%2"_s.arg(HospitalPicker, Department));
    QVERIFY(page);
    QVERIFY2(page->status == 200, qPrintable(body(page).left(600)));
    const QRegularExpression link(u"<td class=\"n\"><a href=\"([^\"]+)\">(\\d+)</a>"_s);
    int links = 0;
    int shortLinks = 0;
    for (const QRegularExpressionMatch& m : link.globalMatch(body(page))) {
        const QString href = m.captured(1).replace(u"&amp;"_s, u"&"_s);
        ++links;
        QVERIFY2(href.size() < 2000, qPrintable(href.left(200)));
        shortLinks += href.contains(u"&gi="_s) ? 1 : 0;
        const auto cell = browser.getEncoded(href);
        QCOMPARE(samplesOnPage(cell), m.captured(2).toLongLong());
    }
    QVERIFY(links > 6);
    QVERIFY(shortLinks > 0);
}

// The heading names the field as the window's exports do, its apostrophe doubled once (the pickers' form), and
// --pair takes the display name, the pickers' form and the column alike.
void TstAwkwardNames::theApostropheNameIsWrittenAsTheWindowWritesIt()
{
    QByteArray first;
    for (const QString& name : {Hospital, HospitalPicker, u"chr_hospital"_s}) {
        const QString file = m_out.filePath(u"heading.csv"_s);
        const Ran ran =
            run(u"zks_export"_s, m_root->path(), {u"--pair"_s, u"\"%1\",%2"_s.arg(name, Department), u"--csv"_s, file});
        QVERIFY2(ran.status == 0, qPrintable(name + u": "_s + ran.errors));
        QFile csv(file);
        QVERIFY(csv.open(QIODevice::ReadOnly));
        const QByteArray bytes = csv.readAll();
        QStringList heading;
        QCOMPARE(csvCounts(bytes, &heading), groupBy(m_database));
        QCOMPARE(heading.value(0), HospitalPicker);
        if (first.isEmpty())
            first = bytes;
        QCOMPARE(bytes, first);
    }
}

// Saved from the command line, a view of any name is listed (one line each), runs by the name it is listed
// under, and opens on the web by the address of its link.
void TstAwkwardNames::viewsOfAnyNameAreListedAndFound()
{
    const QStringList names = {u"two\nlines"_s, u"a/b"_s, u"100%"_s, u"视图 é ✓"_s, u"r.csv"_s, u"\"quoted\""_s};
    for (const QString& name : names) {
        const Ran saved = run(u"zks_export"_s, m_root->path(),
                              {u"--pair"_s, u"样品类型,容器"_s, u"--values"_s, u"血清"_s, u"--save-view"_s, name});
        QVERIFY2(saved.status == 0, qPrintable(saved.errors));
    }
    const Ran listed = run(u"zks_export"_s, m_root->path(), {u"--list-views"_s});
    QCOMPARE(listed.status, 0);
    const QStringList lines = QString::fromUtf8(listed.out).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), names.size());
    for (const QString& line : lines) {
        const QString file = m_out.filePath(u"view.csv"_s);
        const Ran ran = run(u"zks_export"_s, m_root->path(), {u"--view"_s, line, u"--csv"_s, file});
        QVERIFY2(ran.status == 0, qPrintable(line + u": "_s + ran.errors));
    }
    QVERIFY(lines.contains(u"\"two\\nlines\""_s));

    Browser browser(m_server->port());
    QVERIFY(browser.signIn());
    const QString home = body(browser.get(u"/"_s));
    const QRegularExpression link(u"<a href=\"(/view/[^\"]+)\">"_s);
    QStringList hrefs;
    for (const QRegularExpressionMatch& m : link.globalMatch(home))
        hrefs << m.captured(1);
    QCOMPARE(hrefs.size(), names.size());
    for (const QString& href : hrefs) {
        const auto page = browser.getEncoded(href);
        QVERIFY(page);
        QVERIFY2(page->status == 200, qPrintable(href));
        QVERIFY(body(page).contains(u"血清"_s));
        const auto csv = browser.getEncoded(href + u".csv"_s);
        QVERIFY(csv);
        QCOMPARE(csv->status, 200);
    }
}

// An address opened without a session comes back after the sign-in, encoded as it was sent, query included.
void TstAwkwardNames::theWayBackAfterSignInIsHonoured()
{
    const QByteArray target = "/view/100%25?x=%E8%A7%86%2C1";
    const RawResponse away = rawRequest(m_server->port(), "GET " + target);
    QCOMPARE(away.status, 303);
    const RawResponse login = rawRequest(m_server->port(), "GET " + away.location);
    QCOMPARE(login.status, 200);
    const QRegularExpressionMatch next =
        QRegularExpression(u"name=\"next\" value=\"([^\"]*)\""_s).match(QString::fromUtf8(login.body));
    QVERIFY(next.hasMatch());
    const QByteArray form = "user=alice&password=alice%27s+password&next=" +
                            QUrl::toPercentEncoding(next.captured(1).replace(u"&amp;"_s, u"&"_s));
    const RawResponse back = rawRequest(m_server->port(), "POST /login", form);
    QCOMPARE(back.status, 303);
    QCOMPARE(back.location, target);
}

// A filter on values the database holds as bytes (no UTF-8, a NUL) counts the same from a saved view as from the
// command line, and both what a GROUP BY on those bytes finds.
void TstAwkwardNames::aViewKeepsValuesOfBytesAndNul()
{
    // The values as the lists show them: undecodable bytes as replacement characters, a NUL as a blank.
    const QString filter = u"疾病=\uFFFD0\uFFFDA,a b"_s;
    const QString direct = m_out.filePath(u"bytes-direct.csv"_s);
    const QString viewed = m_out.filePath(u"bytes-view.csv"_s);
    const QStringList pair{u"--pair"_s, Hospital + u","_s + Department};
    Ran ran = run(u"zks_export"_s, m_root->path(),
                  pair + QStringList{u"--filter"_s, filter, u"--csv"_s, direct, u"--save-view"_s, u"bytes"_s});
    QVERIFY2(ran.status == 0, qPrintable(ran.errors));
    ran = run(u"zks_export"_s, m_root->path(), {u"--view"_s, u"bytes"_s, u"--csv"_s, viewed});
    QVERIFY2(ran.status == 0, qPrintable(ran.errors));
    QFile a(direct);
    QFile b(viewed);
    QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    const Counts expected = groupBy(m_database, u"hex(chr_disease) in ('8130FF41', '61006200')"_s);
    QVERIFY(!expected.isEmpty());
    QCOMPARE(csvCounts(a.readAll()), expected);
    QCOMPARE(csvCounts(b.readAll()), expected);
}

void TstAwkwardNames::anUnreadableViewsFileIsReported_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("garbage") << u"garbage"_s;
    QTest::newRow("FIFO") << u"fifo"_s;
    QTest::newRow("folder") << u"folder"_s;
}

// In place of the views file: --list-views fails with one line naming it, the web's home page says so.
void TstAwkwardNames::anUnreadableViewsFileIsReported()
{
    QFETCH(QString, kind);
    const QString views = m_root->file(u"etc/zks_11004_views.ini"_s);
    const QString aside = views + u".aside"_s;
    QVERIFY(!QFile::exists(aside));
    QFile::rename(views, aside);
    const auto restore = qScopeGuard([&] {
        QDir(views).removeRecursively();
        QFile::remove(views);
        QFile::rename(aside, views);
    });
    if (kind == u"garbage"_s) {
        QFile file(views);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("PK\x03\x04 not a settings file\nname=value\n");
    } else if (kind == u"fifo"_s) {
        QCOMPARE(::mkfifo(QFile::encodeName(views).constData(), 0600), 0);
    } else {
        QVERIFY(QDir().mkpath(views));
    }
    const Ran ran = run(u"zks_export"_s, m_root->path(), {u"--list-views"_s});
    QCOMPARE(ran.status, 3);
    QVERIFY(ran.out.isEmpty());
    QCOMPARE(ran.errors.trimmed().count(u'\n'), 0);
    QVERIFY2(ran.errors.contains(u"zks_11004_views.ini"_s), qPrintable(ran.errors));

    Browser browser(m_server->port());
    QVERIFY(browser.signIn());
    const auto home = browser.get(u"/"_s);
    QVERIFY(home);
    QCOMPARE(home->status, 200);
    QVERIFY2(body(home).contains(u"视图文件不能读取"_s), qPrintable(body(home)));
}

QTEST_GUILESS_MAIN(TstAwkwardNames)
#include "tst_awkwardnames.moc"
