// Hostile texts (markup, its escapes, controls, lone surrogates, U+FFFE) through every writer of SVG and HTML:
// the SVG picture of the exports, the chart layer's picture, zks_export's chart, the web view's pages with the
// chart inline. Every document is read back by a reader of this test's own (tests/support/markupcheck.h, and
// Python's ElementTree for zks_export's files) and may hold no element or attribute that its writer puts there
// for clean texts; the CSV and the workbook hold the texts as the value lists show them, escaped for no markup.
#include "backends.h"
#include "batch/batchstartup.h"
#include "batch/viewoptions.h"
#include "catalogue/fieldcatalogue.h"
#include "chart/chartgrid.h"
#include "chart/chartpicture.h"
#include "exports/picturefile.h"
#include "exports/xmltext.h"
#include "markupcheck.h"
#include "platform/chartkinds.h"
#include "selection/valueloading.h"
#include "selection/viewstore.h"
#include "services/apifunction.h"
#include "services/env.h"
#include "suite/suite.h"
#include "testroot.h"
#include "web/htmltext.h"
#include "web/suitestocksource.h"
#include "web/webpages.h"
#include "web/webtexts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QtTest>

using namespace zks;
using namespace zks::web;
using namespace Qt::Literals::StringLiterals;

namespace {

/// The hostile texts, one row each, beside the clean text of the same shape.
void addHostileRows(bool storable)
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes"); // what the database holds instead, where no UTF-8 text can say it
    QTest::newRow("script") << u"<script>alert(1)</script>"_s << QByteArray();
    QTest::newRow("end of CDATA") << u"]]><![CDATA[<b>x</b>]]>"_s << QByteArray();
    QTest::newRow("quotes and ampersands") << u"a\"b='c' &amp; &#1; &"_s << QByteArray();
    QTest::newRow("meta refresh") << u"<meta http-equiv=\"refresh\" content=\"0;url=http://example.com/\">"_s
                                  << QByteArray();
    QTest::newRow("control characters") << u"a\u0001b\u001Fc\u000Bd\u007F"_s << QByteArray();
    QTest::newRow("not characters") << u"x\uFFFEy\uFFFF"_s << QByteArray();
    // A lone surrogate is no UTF-8 text: a database holds at most the bytes UTF-16's half would be written as.
    QTest::newRow("lone surrogates") << u"x"_s + QChar(0xD800) + u"y"_s + QChar(0xDC00)
                                     << (storable ? QByteArray("x\xED\xA0\x80y") : QByteArray());
}

const QString Clean = u"x"_s;

QStringList foreign(const QByteArray& document, const QByteArray& clean, bool html)
{
    const test::MarkupNames allowed = html ? test::htmlNames(clean) : test::xmlNames(clean);
    if (!allowed.error.isEmpty())
        return {u"(the clean document does not read: "_s + allowed.error + u')'};
    return test::foreignNames(html ? test::htmlNames(document) : test::xmlNames(document), allowed);
}

#define VERIFY_OWN_MARKUP(document, clean, html)                                                                       \
    do {                                                                                                               \
        const QStringList names = foreign(document, clean, html);                                                      \
        QVERIFY2(names.isEmpty(),                                                                                      \
                 qPrintable(names.join(u", "_s) + u"\n"_s + QString::fromUtf8((document).left(3000))));                \
    } while (false)

/// The exports' picture: the text as its title and drawn.
QByteArray drawnPicture(const QString& text)
{
    return svgPicture(
        QSize(300, 80), [&](QPainter& painter, const QRectF& rect) { painter.drawText(rect, Qt::AlignCenter, text); },
        text);
}

/// The chart layer's picture of a chart whose every text is the text: categories, series, axis titles, heading.
QByteArray chartLayerPicture(const QString& text, qint32 kind)
{
    ChartGrid grid;
    grid.setChartType(kind);
    grid.setRowCount(2);
    grid.setColumnCount(2);
    for (qint16 r = 1; r <= 2; ++r) {
        grid.setRow(r);
        grid.setRowLabel(text + QString::number(r));
        for (qint16 c = 1; c <= 2; ++c) {
            grid.setColumn(c);
            grid.setColumnLabel(text + QString::number(c));
            grid.setData(QString::number(0.25 * (r + c)));
        }
    }
    grid.setAxisTitles(text, text);
    const PictureDocument picture = chartPicture(grid, QSize(640, 400), ChartHeading{text, text});
    return svgPicture(picture.size, picture.paint, picture.title);
}

/// The pages of the web view for a table, cell list and views whose every text is the text.
QList<QByteArray> pagesOf(const WebTexts& texts, const QString& text, const QByteArray& chart)
{
    const PageFrame frame{&texts, WebLanguage::Chinese, text};
    CountTable table;
    table.title = table.firstLabel = table.secondLabel = table.filtersInWords = text;
    table.groups = {text, text + u'2'};
    table.values = {text};
    table.counts = {{3}, {4}};
    table.groupTotals = {3, 4};
    table.total = 7;
    const QString svg = QString::fromUtf8(chart);
    table.chartSvg = svg.mid(svg.indexOf(u"<svg"_s));
    CountQuery query;
    query.first = query.second = text;
    query.filters = {text + u'=' + text};
    CountQuery view;
    view.view = text;
    SamplePage samples;
    samples.title = text;
    samples.headings = {text, text};
    samples.rows = {{text, text}};
    samples.total = 250;
    samples.page = 1;
    const QString cell = u"/cell?"_s + queryString(query) + u"&cell="_s + urlPart(text);
    return {countPage(frame, table, query, u"/count?"_s + queryString(query)),
            countPage(frame, table, view, u"/view/"_s + urlPart(text)),
            cellPage(frame, samples, cell, u"1"_s),
            homePage(frame, {text}, {text, text}),
            loginPage(PageFrame{&texts, WebLanguage::English, {}}, text, text),
            errorPage(frame, text)};
}

struct Ran
{
    int status = -1;
    QString errors;
};

Ran zksExport(const QStringList& arguments)
{
    QProcess process;
    static const QTemporaryDir runtime;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!environment.contains(u"XDG_RUNTIME_DIR"_s))
        environment.insert(u"XDG_RUNTIME_DIR"_s, runtime.path());
    process.setProcessEnvironment(environment);
    process.start(qEnvironmentVariable("ZKS_BIN_DIR") + u"/zks_export"_s, arguments);
    Ran ran;
    if (!process.waitForFinished(120000))
        return ran;
    ran.errors = QString::fromLocal8Bit(process.readAllStandardError());
    ran.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return ran;
}

/// The files read back by tests/exports/readback.py: Python's csv module, zipfile and ElementTree.
QJsonObject readBack(const QStringList& files)
{
    const QString python = QStandardPaths::findExecutable(u"python3"_s);
    if (python.isEmpty())
        return {};
    QProcess process;
    process.start(python,
                  QStringList{qEnvironmentVariable("ZKS_SOURCE_DIR") + u"/tests/exports/readback.py"_s} + files);
    process.waitForFinished(120000);
    return QJsonDocument::fromJson(process.readAllStandardOutput()).object();
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString sqlText(const QString& text)
{
    return u"'"_s + QString(text).replace(u'\'', u"''"_s) + u"'"_s;
}

} // namespace

class TestHostileTexts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_root = std::make_unique<test::TestRoot>();
        QVERIFY2(m_root->isValid(), qPrintable(m_root->error()));
        m_out = std::make_unique<QTemporaryDir>();
        m_suite = std::make_unique<Suite>(m_root->path());
        const Result<void> started = batch::startUp(*m_suite, -1);
        QVERIFY2(started, qPrintable(started ? QString() : started.failure().text()));
        m_texts = std::make_unique<WebTexts>(m_suite->libs());
        // The clean department of the same shape: one department, one disease, three samples; its documents,
        // made before any hostile text is in the database, are what the writers put there themselves.
        QVERIFY(addSamples(Clean, {}));
        const std::optional<QString> clean = shownText(Clean, {});
        QVERIFY(clean);
        const QString problem = exported(*clean, u"clean"_s);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        m_cleanSvg = fileBytes(m_out->filePath(u"clean.svg"_s));
        const Result<QByteArray> pages = webPages(*clean, u"clean view"_s);
        QVERIFY2(pages, qPrintable(pages ? QString() : pages.failure().text()));
        m_cleanPages = *pages;
    }

    void cleanupTestCase()
    {
        if (m_suite)
            batch::shutDown(*m_suite);
    }

    void theSvgPictureHoldsTextsAsText_data() { addHostileRows(false); }

    // The exports' SVG picture: the title (which QSvgGenerator would copy as it stands) and the drawn texts stay
    // text, and the title reads back as given, less the characters XML cannot hold.
    void theSvgPictureHoldsTextsAsText()
    {
        QFETCH(QString, text);
        const QByteArray svg = drawnPicture(text);
        VERIFY_OWN_MARKUP(svg, drawnPicture(Clean), false);
        QCOMPARE(test::xmlTexts(svg, u"title"_s), QStringList{xmlSafeText(text)});
    }

    void theChartLayersPictureHoldsTextsAsText_data() { addHostileRows(false); }

    // The chart layer's picture (zks_export's and the web view's) in a kind drawn flat and one with depth.
    void theChartLayersPictureHoldsTextsAsText()
    {
        QFETCH(QString, text);
        for (const qint32 kind : {ChartKind::Bar2d, ChartKind::Bar3d, ChartKind::Pie2d}) {
            const QByteArray svg = chartLayerPicture(text, kind);
            VERIFY_OWN_MARKUP(svg, chartLayerPicture(Clean, kind), false);
            QCOMPARE(test::xmlTexts(svg, u"title"_s), QStringList{xmlSafeText(text)});
        }
    }

    void thePagesHoldTextsAsText_data() { addHostileRows(false); }

    // Every page of the web view, the chart inline, with every text of the page the hostile one.
    void thePagesHoldTextsAsText()
    {
        QFETCH(QString, text);
        const QList<QByteArray> pages = pagesOf(*m_texts, text, chartLayerPicture(text, ChartKind::Bar2d));
        const QList<QByteArray> clean = pagesOf(*m_texts, Clean, chartLayerPicture(Clean, ChartKind::Bar2d));
        for (qsizetype i = 0; i < pages.size(); ++i)
            VERIFY_OWN_MARKUP(pages.at(i), clean.at(i), true);
    }

    void theDatabasesTextsStayTextInEveryWriter_data() { addHostileRows(true); }

    // Samples whose department and disease hold the hostile text, counted under a filter on it: zks_export's
    // chart, and the web view's count page (the chart inline), the page of a saved view filtering on it, the
    // cell's samples and the home page all hold the writers' own markup only; the CSV and the workbook hold the
    // text as the lists show it.
    void theDatabasesTextsStayTextInEveryWriter()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QVERIFY(addSamples(text, bytes));
        const std::optional<QString> shown = shownText(text, bytes);
        QVERIFY2(shown, "the value is not listed");

        // zks_export's chart, CSV and workbook.
        const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-');
        const QString problem = exported(*shown, tag);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        const QString svg = m_out->filePath(tag + u".svg"_s);
        VERIFY_OWN_MARKUP(fileBytes(svg), m_cleanSvg, false);
        const QStringList titles = test::xmlTexts(fileBytes(svg), u"title"_s);
        QVERIFY2(titles.size() == 1 && titles.first().contains(xmlSafeText(*shown)), qPrintable(titles.join(u'|')));

        const QString csv = m_out->filePath(tag + u".csv"_s);
        const QString xlsx = m_out->filePath(tag + u".xlsx"_s);
        const QJsonObject read = readBack({csv, xlsx, svg});
        if (read.isEmpty())
            ZKS_SKIP_OR_FAIL("python3 is not installed");
        for (const QString& file : {csv, xlsx, svg})
            QVERIFY2(read.value(file).toObject().value(u"errors"_s).toArray().isEmpty(),
                     QJsonDocument(read.value(file).toObject()).toJson().constData());
        // The one cell: the department and the disease as the lists show them, its three samples.
        const QJsonArray csvRows = read.value(csv).toObject().value(u"rows"_s).toArray();
        QCOMPARE(csvRows.size(), 2);
        QCOMPARE(csvRows.at(1).toArray().at(0).toString(), *shown);
        QCOMPARE(csvRows.at(1).toArray().at(1).toString(), *shown);
        QCOMPARE(csvRows.at(1).toArray().at(2).toString(), u"3"_s);
        const QJsonArray sheetRows =
            read.value(xlsx).toObject().value(u"sheets"_s).toArray().at(0).toObject().value(u"rows"_s).toArray();
        // The data sheet states the filter, the text within it, above its headings and the one cell.
        QCOMPARE(sheetRows.size(), 3);
        QVERIFY(sheetRows.at(0).toArray().at(0).toArray().at(0).toString().contains(*shown));
        QCOMPARE(sheetRows.at(2).toArray().at(0).toArray().at(0).toString(), *shown);
        QCOMPARE(sheetRows.at(2).toArray().at(1).toArray().at(0).toString(), *shown);
        QCOMPARE(sheetRows.at(2).toArray().at(2).toArray().at(0).toString().toDouble(), 3.0);

        // The web view on the same stock, and a saved view that filters on the text and is named by it (a view's
        // name is a text of the views file, which holds no lone surrogate either: the shown text).
        const Result<QByteArray> page = webPages(*shown, *shown);
        QVERIFY2(page, qPrintable(page ? QString() : page.failure().text()));
        VERIFY_OWN_MARKUP(*page, m_cleanPages, true);
    }

    // A views file with numbers that are none, as any window user can leave it, opened by zks_export and by the
    // web view: the view whose filter holds nothing else is refused, naming the field; the other counts its one
    // real number, as a GROUP BY of this test's own counts it.
    void aViewsNumbersThatAreNoneNeverCount()
    {
        ViewStore store(m_suite->libs(), ViewStore::fileOf(m_suite->env().AppPath()));
        SavedView view;
        view.firstField = u"chr_sex"_s;
        view.secondField = u"chr_department"_s;
        view.name = u"numbers that are none"_s;
        for (const char* none : {"40) or (1=1", "1; drop table x", "(select 1)", "1e999"})
            view.filters.addValue(u"num_age"_s, ValueInfo{0, QLatin1String(none), 0, QLatin1String(none)});
        QVERIFY(store.save(view));
        view.name = u"thirty and none"_s;
        view.filters.addValue(u"num_age"_s, ValueInfo{30, u"30"_s, 0, {}});
        QVERIFY(store.save(view));

        SuiteStockSource source(*m_suite);
        CountQuery refused;
        refused.view = u"numbers that are none"_s;
        const Result<CountTable> table = source.count(refused);
        QVERIFY(!table);
        QVERIFY2(table.failure().text().contains(u"num_age"_s), qPrintable(table.failure().text()));
        const Ran ran = zksExport({u"--view"_s, refused.view, u"--csv"_s, m_out->filePath(u"refused.csv"_s)});
        QCOMPARE(ran.status, 3);
        QVERIFY2(ran.errors.contains(u"num_age"_s), qPrintable(ran.errors));
        QVERIFY(!QFile::exists(m_out->filePath(u"refused.csv"_s)));

        const QString csv = m_out->filePath(u"thirty.csv"_s);
        const Ran counted = zksExport({u"--view"_s, u"thirty and none"_s, u"--csv"_s, csv});
        QVERIFY2(counted.status == 0, qPrintable(counted.errors));
        const QJsonObject read = readBack({csv});
        if (read.isEmpty())
            ZKS_SKIP_OR_FAIL("python3 is not installed");
        QMap<std::pair<QString, QString>, qint64> expected;
        for (const QVariantList& r :
             rows(u"select chr_sex, chr_department, count(*) from sample_info where num_age = 30 "
                  "and num_state in (2, 11) and num_deleted <> 1 group by chr_sex, "
                  "chr_department"_s))
            expected[{r.at(0).toString(), r.at(1).toString()}] += r.at(2).toLongLong();
        qint64 total = 0;
        const QJsonArray records = read.value(csv).toObject().value(u"rows"_s).toArray();
        for (qsizetype i = 1; i < records.size(); ++i) {
            const QJsonArray r = records.at(i).toArray();
            const qint64 n = r.at(2).toString().toLongLong();
            total += n;
            if (r.at(0).toString() != u"------"_s && r.at(1).toString() != u"------"_s)
                QVERIFY2(expected.value({r.at(0).toString(), r.at(1).toString()}) == n,
                         qPrintable(r.at(0).toString() + u'|' + r.at(1).toString()));
        }
        qint64 expectedTotal = 0;
        for (const qint64 n : expected)
            expectedTotal += n;
        QVERIFY(expectedTotal > 0);
        QCOMPARE(total, expectedTotal);
        QCOMPARE(rows(u"select count(*) from sample_info"_s).value(0).value(0).toLongLong() > 0, true);
    }

private:
    /// The rows of a query, by a connection of this test's own to the root's database.
    QList<QVariantList> rows(const QString& sql) const
    {
        QList<QVariantList> out;
        const QString name = u"reference"_s;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
            db.setDatabaseName(m_root->file(u"data/zksamples.db"_s));
            if (db.open()) {
                QSqlQuery q(db);
                q.exec(sql);
                while (q.next()) {
                    QVariantList row;
                    for (int c = 0; c < q.record().count(); ++c)
                        row << q.value(c);
                    out << row;
                }
            }
        }
        QSqlDatabase::removeDatabase(name);
        return out;
    }

    /// zks_export's chart, CSV and workbook of the department's samples, under the name given; the errors or "".
    QString exported(const QString& value, const QString& name) const
    {
        const QString base = m_out->filePath(name);
        const Ran ran = zksExport({u"--pair"_s, u"科室,疾病"_s, u"--filter"_s, u"科室="_s + value, u"--chart"_s,
                                   base + u".svg"_s, u"--csv"_s, base + u".csv"_s, u"--xlsx"_s, base + u".xlsx"_s});
        return ran.status == 0 ? QString() : ran.errors;
    }

    /// The web view's count page of the department's samples, the page of a view saved with that filter, the
    /// cell's samples and the home page, one after the other.
    Result<QByteArray> webPages(const QString& value, const QString& viewName) const
    {
        SuiteStockSource source(*m_suite);
        CountQuery query;
        query.first = u"科室"_s;
        query.second = u"疾病"_s;
        query.filters = {u"科室="_s + value};
        const Result<FieldFilter> filter = batch::valueFilterOf(m_suite->catalogue(), query.filters.first());
        if (!filter)
            return filter.failure();
        SavedView saved;
        saved.name = viewName;
        saved.firstField = u"chr_department"_s;
        saved.secondField = u"chr_disease"_s;
        saved.filters.conditions << *filter;
        ViewStore store(m_suite->libs(), ViewStore::fileOf(m_suite->env().AppPath()));
        if (const Result<void> done = store.save(saved); !done)
            return done.failure();
        const PageFrame frame{m_texts.get(), WebLanguage::Chinese, viewName};
        const Result<CountTable> table = source.count(query);
        if (!table)
            return table.failure();
        CountQuery byView;
        byView.view = viewName;
        const Result<CountTable> viewed = source.count(byView);
        if (!viewed)
            return viewed.failure();
        if (viewed->chartSvg.isEmpty() || !table->groups.contains(value) || viewed->groups != table->groups ||
            viewed->counts != table->counts)
            return fail(viewName, u"the view does not count what its filter counts"_s);
        const Result<SamplePage> samples = source.samples(query, value, PagePlace{}, {}, WebLanguage::Chinese);
        if (!samples)
            return samples.failure();
        if (samples->total != 3)
            return fail(value, u"the cell lists %1 samples, not 3"_s.arg(samples->total));
        return countPage(frame, *table, query, u"/count?"_s + queryString(query)) +
               countPage(frame, *viewed, byView, u"/view/"_s + urlPart(viewName)) +
               cellPage(frame, *samples, u"/cell?"_s + queryString(query) + u"&cell="_s + urlPart(value), {}) +
               homePage(frame, {viewName}, source.fields());
    }

    /// Three samples in stock whose department and disease hold the text (or the bytes).
    bool addSamples(const QString& text, const QByteArray& bytes)
    {
        const QString value =
            bytes.isEmpty() ? sqlText(text) : u"cast(x'"_s + QString::fromLatin1(bytes.toHex()) + u"' as text)"_s;
        for (int i = 0; i < 3; ++i) {
            try {
                m_suite->env().Conn().execute(
                    u"insert into sample_info (num_id, num_state, num_deleted, num_sampletype, num_container, "
                    "chr_department, chr_disease) values (%1, 2, 0, 1, 1, %2, %2)"_s.arg(m_nextId++)
                        .arg(value));
            } catch (const std::exception& e) {
                qWarning("%s", e.what());
                return false;
            }
        }
        return true;
    }

    /// The department as the value lists show it: the entry that holds the stored text or bytes.
    std::optional<QString> shownText(const QString& text, const QByteArray& bytes) const
    {
        const FieldValues read =
            readFieldValues(m_suite->catalogue(), GetSQLStrJR(m_suite->libs(), u"科室"_s), firstItemsRules());
        for (const ValueInfo& v : read.values)
            if (bytes.isEmpty() ? (v.StoredBytes.isEmpty() && (v.Stored.isEmpty() ? v.Text : v.Stored) == text)
                                : v.StoredBytes == bytes)
                return v.Text;
        return std::nullopt;
    }

    std::unique_ptr<test::TestRoot> m_root;
    std::unique_ptr<QTemporaryDir> m_out;
    std::unique_ptr<Suite> m_suite;
    std::unique_ptr<WebTexts> m_texts;
    qint32 m_nextId = 900000;
    QByteArray m_cleanSvg;
    QByteArray m_cleanPages;
};

QTEST_MAIN(TestHostileTexts)
#include "tst_hostiletexts.moc"
