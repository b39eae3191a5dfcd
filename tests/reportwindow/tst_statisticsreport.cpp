/*
 * Drives the statistics report from the rows of a run in temp_11004 to the preview window and the
 * files it writes. A test opens a fresh suite root, inserts rows for a host and calls
 * showStatisticsReport with a runner that acts in the user's place: it records the layout, may
 * press buttons, then closes the window. What the runner recorded, the fake dialogs and printer,
 * and the text of the PDF files are checked afterwards. The helpers reach the current root through
 * one global pointer, so openRoot has to run before any of them. Test functions are repeated for
 * SQLite and PostgreSQL.
 */
#include "fakes.h"
#include "platform/profilefile.h"
#include "platform/suitelibs.h"
#include "platform/zkserror.h"
#include "report/dataenvironment.h"
#include "report/reportpainter.h"
#include "report/shapecommand.h"
#include "reporttesthelpers.h"
#include "reportwindow/reportpreview.h"
#include "reportwindow/statisticsreport.h"
#include "services/apifunction.h"
#include "services/env.h"
#include "services/reportconnection.h"
#include "suite/suite.h"
#include "testroot.h"

#include <QComboBox>
#include <QDate>
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSpinBox>
#include <QToolButton>
#include <QtTest>

#include <memory>

using namespace zks;
using test::GroupRows;

namespace {

// The apostrophes and the space make every query that carries the host name depend on correct
// quoting.
const QString Host = QStringLiteral("O'Brien's PC");
const QString OtherHost = QStringLiteral("WS-OTHER");

/// The suite context of the root the current test opened.
Suite* g_suite = nullptr;

// Valid from openRoot until cleanup; outside that span the pointer is null.
Suite& rootSuite()
{
    return *g_suite;
}

// The reference belongs to the data environment of the current root, so it is fetched again for
// each use and must not outlive the root.
DataCommand& temp_tj()
{
    return rootSuite().dataEnvironment().command(QStringLiteral("temp_tj"));
}

// Makes an SQL text literal by doubling apostrophes: O'Brien's PC becomes 'O''Brien''s PC'. The
// inner copy is needed because replace changes the text it is called on.
QString literal(const QString& text)
{
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}

/// Writes rows as a run would, but newest group first and each group's lines backwards,
/// so that only the report's query can put them in order.
void insertRun(const QString& host, const QList<GroupRows>& groups)
{
    // Rows go in backwards but keep their numbers counted from the front: with three groups, the
    // third is written first and still gets num_groupid 3, and its last line still has the highest
    // num_sid.
    for (qsizetype g = groups.size() - 1; g >= 0; --g) {
        const GroupRows& group = groups.at(g);
        for (qsizetype i = group.items.size() - 1; i >= 0; --i) {
            const test::ItemRow& item = group.items.at(i);
            // Placeholders are filled from the lowest number upwards, so the order of the arg
            // calls must follow the order of the columns. The rate is written with seven
            // significant digits, about what a single-precision column can hold.
            rootSuite().env().Conn().execute(
                QStringLiteral("insert into temp_11004(chr_hostname, num_groupid, num_sid, chr_group, chr_name, "
                               "num_storagenum, num_rate) values (%1, %2, %3, %4, %5, %6, %7)")
                    .arg(literal(host))
                    .arg(g + 1)
                    .arg(i + 1)
                    .arg(literal(group.group), literal(item.name))
                    .arg(item.count)
                    .arg(QString::number(item.rate, 'g', 7)));
        }
    }
}

// Removes the rows of one host and leaves those of other hosts in place.
void deleteRun(const QString& host)
{
    rootSuite().env().Conn().execute(QStringLiteral("delete from temp_11004 where chr_hostname = ") + literal(host));
}

ReportInputs inputsFor(const QString& host, qint32 grandTotal)
{
    // The grand total is handed over as it is and printed as it is; tests pass figures that differ
    // from the sum of the rows to prove that.
    ReportInputs inputs;
    inputs.hostName = host;
    inputs.grandTotal = grandTotal;
    inputs.firstShowName = QStringLiteral("样品类型");
    inputs.secondShowName = QStringLiteral("容器");
    inputs.langId = 0;
    return inputs;
}

/// Remembers what a preview showed, then closes it the way the user does.
struct Shown
{
    // Counts across calls and is not set back, so one Shown used for several reports tells how
    // many of them reached a preview.
    int previews = 0;
    // A copy, because the preview is gone by the time the test looks at its pages.
    ReportLayout layout;
    QString caption;
    bool modal = false;
    // The returned function holds a pointer to this object, so the Shown must outlive the call it
    // is passed to. The extra step, if given, runs after the recording and before the window is
    // closed.
    PreviewRunner runner(std::function<void(ReportPreview&)> more = {})
    {
        return [this, more](ReportPreview& preview) {
            ++previews;
            layout = preview.layout();
            caption = preview.windowTitle();
            modal = preview.isModal();
            // The recordset has to stay open while the preview is shown. In a lambda a failed
            // check returns from that lambda alone: here that skips the click below, while one
            // inside the extra step still lets the runner close the window.
            QVERIFY(temp_tj().isRecordsetOpen());
            if (more)
                more(preview);
            preview.cmdClose->click();
        };
    }
};

/// Keeps a picture or a file where $ZKS_KEEP_PAGES names a folder, for a look by eye.
void keep(const QImage& image, const QString& name)
{
    // With the variable unset the text is empty and no picture is kept.
    const QString folder = qEnvironmentVariable("ZKS_KEEP_PAGES");
    if (!folder.isEmpty())
        image.save(folder + QLatin1Char('/') + name);
}
void keepFile(const QString& file, const QString& name)
{
    const QString folder = qEnvironmentVariable("ZKS_KEEP_PAGES");
    if (!folder.isEmpty()) {
        // Copying does not overwrite, so a file kept by an earlier run is removed first.
        QFile::remove(folder + QLatin1Char('/') + name);
        QFile::copy(file, folder + QLatin1Char('/') + name);
    }
}

} // namespace

// Members are rebuilt by openRoot for each test, apart from the output folder, which all of them
// share. Files from an earlier test or driver row can therefore still be there and are written
// over.
class TestStatisticsReport : public QObject
{
    Q_OBJECT

private:
    // Stays null on the SQLite rows. Declared before the root, so it is destroyed after it, and
    // the root's connections are gone before their database is.
    std::unique_ptr<test::PgDatabase> m_pg;
    std::unique_ptr<test::TestRoot> m_root;
    QTemporaryDir m_out;
    // Stands in for file dialog, printer and message box, and records what they were asked. A new
    // set is made by each openRoot, so the records start empty.
    std::unique_ptr<test::FakeUiServices> m_fakes;

    /// A suite root on the current row's database, with Env, the language service and the report login set.
    void openRoot(int langId = 0, const QStringList& extraTexts = {})
    {
        // The driver comes from the global rows, so a test calls this without naming its database.
        QFETCH_GLOBAL(int, driver);
        // Taken down from the user to the used: first the pointer, then the root, then the
        // database the root is connected to.
        g_suite = nullptr;
        m_root.reset();
        m_pg.reset();
        // The database must exist before the options are made, as they take a pointer to it, null
        // for SQLite.
        if (DbDriver(driver) == DbDriver::PostgreSql)
            m_pg = std::make_unique<test::PgDatabase>();
        demo::RootOptions options = test::optionsFor(DbDriver(driver), m_pg.get(), 50);
        options.langId = langId;
        m_root = std::make_unique<test::TestRoot>(options);
        g_suite = &m_root->suite();
        QVERIFY2(m_root->isValid(), qPrintable(m_root->error()));
        // The shipped texts are kept and the extra ones appended. Carriage returns are removed
        // first, as splitting at the line feed alone would leave one at the end of each line.
        if (!extraTexts.isEmpty()) {
            QStringList lines =
                QString::fromUtf8(demo::shippedFile(QStringLiteral("language/%1/zks_11004.txt").arg(langId)))
                    .remove(QLatin1Char('\r'))
                    .split(QLatin1Char('\n'));
            m_root->writeLanguage(langId, lines + extraTexts);
        }
        // These steps come after the language file is written, so that the service opened here
        // finds the extra texts. The report login is set last, on the suite's own report
        // connection.
        QCOMPARE(m_root->initEnv(), 0);
        char message[128] = {};
        QCOMPARE(zks_lang_open_proa(rootSuite().libs(), "zks_11004", message, 128), 0);
        QCOMPARE(SetReportLogin(rootSuite().libs(), rootSuite().reportConnection()), 0);
        m_fakes = std::make_unique<test::FakeUiServices>(m_out.path());
    }

    // Needs openRoot first, which creates the fakes. Tests keep the result in a local variable for
    // the length of the call that uses it.
    UiServices services() { return m_fakes->services(); }

private slots:
    // Global rows: every test function runs once with each of them, in combination with its own
    // rows if it has any.
    void initTestCase_data() { test::addDriverRows({DbDriver::Sqlite, DbDriver::PostgreSql}); }

    void cleanup()
    {
        // A test that failed half way may leave the recordset open, and it has to be closed while
        // the data environment still exists. The pointer is null when a test was skipped before it
        // opened a root.
        if (g_suite)
            temp_tj().closeRecordset();
        g_suite = nullptr;
        m_root.reset();
        m_pg.reset();
    }

    // The main path from table to paper: rows of two hosts go in out of order, and the report must
    // hold this host's rows alone, in order, on screen and in the PDF.
    void showsThisHostsRunInOrder()
    {
        openRoot();
        // Names the order expected in print; insertRun writes the rows the other way round.
        const QList<GroupRows> mine = {
            {QStringLiteral("O'Hara"), {{QStringLiteral("冻存管"), 3, 1.0}, {QStringLiteral("EP管"), 0, 0}}},
            {QStringLiteral("全血"), {{QStringLiteral("冻存管"), 1, 0.125}, {QStringLiteral("EP管"), 7, 0.875}}},
            {QStringLiteral("血清"), {{QStringLiteral("冻存管"), 0, 0}, {QStringLiteral("EP管"), 0, 0}}}};
        insertRun(Host, mine);
        // Another workstation's rows, one group sharing a name with ours.
        insertRun(OtherHost, {{QStringLiteral("别人的组"), {{QStringLiteral("他人项目"), 9, 1.0}}},
                              {QStringLiteral("血清"), {{QStringLiteral("他人项目"), 5, 1.0}}}});

        Shown shown;
        // Given without a suffix on purpose: exportPdf must add .pdf and return the full name.
        const QString pdf = m_out.filePath(QStringLiteral("report"));
        UiServices ui = services();
        // The call returns after the runner has closed the preview, so what the lambda does
        // happens while the report is still open, and the checks below see the state left behind.
        const qint32 status = showStatisticsReport(
            rootSuite().libs(), rootSuite().dataEnvironment(), inputsFor(Host, 12345), ui, nullptr,
            shown.runner([&](ReportPreview& preview) {
                preview.setPdfFileChooser([&](QWidget*) { return pdf; });
                QCOMPARE(preview.exportPdf(), pdf + QStringLiteral(".pdf"));
                keep(renderReportPage(preview.layout(), 0, 96), QStringLiteral("statistics-page1.png"));
            }));
        QCOMPARE(status, 0);
        QCOMPARE(shown.previews, 1);
        QCOMPARE(shown.caption, QStringLiteral("Report"));
        QVERIFY(shown.modal);
        // The runner found the recordset open; after the call it must be closed again.
        QVERIFY(!temp_tj().isRecordsetOpen());
        // The text depends on the connection too: whether a backslash is special inside a literal
        // is asked of the database in use, so that the host name is quoted to match.
        QCOMPARE(temp_tj().commandText(),
                 buildStatisticsShapeText(Host, rootSuite().env().Conn().backslashInLiteral()));

        QCOMPARE(test::printedLines(shown.layout), test::linesOf(mine));
        QCOMPARE(shown.layout.pages.size(), 1);
        const ReportPage& page = shown.layout.pages.first();
        // The whole set of captions as the layout printed them. The rows add up to 11, so 12345 in
        // labNum shows that the total is the one passed in.
        const QList<QPair<QString, QString>> captions = {
            {QStringLiteral("lblTitle"), QStringLiteral("样品类型-容器统计报表")},
            {QStringLiteral("lblDate"), QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))},
            {QStringLiteral("Label10"), QStringLiteral("统计日期：")},
            {QStringLiteral("Label6"), QStringLiteral("样品类型")},
            {QStringLiteral("labName"), QStringLiteral("容器")},
            {QStringLiteral("Label4"), QStringLiteral("库存数量")},
            {QStringLiteral("Label5"), QStringLiteral("库存百分比")},
            {QStringLiteral("Label7"), QStringLiteral("小计：")},
            {QStringLiteral("Label15"), QStringLiteral("共:")},
            {QStringLiteral("Label14"), QStringLiteral("1")},
            {QStringLiteral("Label16"), QStringLiteral("页")},
            {QStringLiteral("Label17"), QStringLiteral("第:")},
            {QStringLiteral("Label19"), QStringLiteral("1")},
            {QStringLiteral("Label18"), QStringLiteral("页")},
            {QStringLiteral("Label20"), QStringLiteral("合计：")},
            {QStringLiteral("labNum"), QStringLiteral("12345")}};
        for (const auto& [control, text] : captions)
            QCOMPARE(test::textOf(page, control), text);

        static const QRegularExpression spaces(QStringLiteral("\\s+"));
        // Without white space the columns run together: the count 3 and the rate 100.00% read as
        // 3100.00%.
        const QString text = test::pdfText(pdf + QStringLiteral(".pdf")).remove(spaces);
        for (const QString& expected :
             {QStringLiteral("样品类型-容器统计报表"), QStringLiteral("O'Hara冻存管3100.00%EP管00.00%小计：3"),
              QStringLiteral("全血冻存管112.50%EP管787.50%小计：8"), QStringLiteral("合计：12345"),
              QStringLiteral("共:1页第:1页")})
            QVERIFY2(text.contains(expected), qPrintable(expected + QStringLiteral(" not in ") + text));
        // The other host's group 血清 shares its name with one of ours, so a leak would show in its
        // item name, which begins with 他人.
        QVERIFY(!text.contains(QStringLiteral("他人")));
        QVERIFY(!text.contains(QStringLiteral("别人的组")));
    }

    // Compared with a snapshot, every line says its count then (0 for a cell the snapshot lacks) and the change,
    // and the preview's files carry both columns.
    void comparedLinesShowTheCountThenAndTheChange()
    {
        openRoot();
        const QList<GroupRows> mine = {
            {QStringLiteral("O'Hara"), {{QStringLiteral("冻存管"), 3, 1.0}, {QStringLiteral("EP管"), 0, 0}}},
            {QStringLiteral("全血"), {{QStringLiteral("冻存管"), 1, 0.125}, {QStringLiteral("EP管"), 7, 0.875}}}};
        insertRun(Host, mine);
        ReportInputs inputs = inputsFor(Host, 11);
        // Counts from the snapshot, keyed by group and item. The first differs from today's count,
        // the second equals it, and the third belongs to a group that has no line in this run.
        inputs.countsThen = CountsThen{{{QStringLiteral("O'Hara"), QStringLiteral("冻存管")}, 5},
                                       {{QStringLiteral("全血"), QStringLiteral("EP管")}, 7},
                                       {{QStringLiteral("血清"), QStringLiteral("EP管")}, 4}};
        Shown shown;
        const QString pdf = m_out.filePath(QStringLiteral("compared"));
        const QString csv = m_out.filePath(QStringLiteral("compared.csv"));
        UiServices ui = services();
        QCOMPARE(showStatisticsReport(rootSuite().libs(), rootSuite().dataEnvironment(), inputs, ui, nullptr,
                                      shown.runner([&](ReportPreview& preview) {
                                          preview.setPdfFileChooser([&](QWidget*) { return pdf; });
                                          QCOMPARE(preview.exportPdf(), pdf + QStringLiteral(".pdf"));
                                          keep(renderReportPage(preview.layout(), 0, 96),
                                               QStringLiteral("statistics-compared.png"));
                                      })),
                 0);
        static const QRegularExpression spaces(QStringLiteral("\\s+"));
        const QString text = test::pdfText(pdf + QStringLiteral(".pdf")).remove(spaces);
        // After the rate come the count then and the change, now minus then. 3 against 5 reads
        // 5-2; a line missing from the snapshot counts as 0 then, so 1 reads 01; 7 against 7 reads
        // 70.
        for (const QString& expected : {QStringLiteral("库存数量库存百分比对比数量变化"),
                                        QStringLiteral("O'Hara冻存管3100.00%5-2EP管00.00%00小计：3"),
                                        QStringLiteral("全血冻存管112.50%01EP管787.50%70小计：8")})
            QVERIFY2(text.contains(expected), qPrintable(expected + QStringLiteral(" not in ") + text));
        // No column of the headings or the lines takes another's place.
        for (const ReportPage& page : shown.layout.pages)
            for (const PageText& a : page.texts)
                for (const PageText& b : page.texts)
                    if (&a != &b && a.section == b.section && a.box.top() == b.box.top() &&
                        (a.section == QLatin1String("pgHead") || a.section == QLatin1String("secDetail")))
                        QVERIFY2(!a.box.intersects(b.box), qPrintable(a.control + u' ' + b.control));
    }

    // Two reports in one root with different rows in between: the second must query again and not
    // show what the first one read.
    void readsTheLatestRunEachTime()
    {
        openRoot();
        const QList<GroupRows> first = {{QStringLiteral("第一次"), {{QStringLiteral("A"), 2, 1.0}}}};
        const QList<GroupRows> second = {
            {QStringLiteral("第二次"), {{QStringLiteral("B"), 5, 0.5}, {QStringLiteral("C"), 5, 0.5}}}};
        UiServices ui = services();
        // Used for both reports: the layout is replaced by the second, while the number of
        // previews goes on to 2.
        Shown shown;
        insertRun(Host, first);
        QCOMPARE(showStatisticsReport(rootSuite().libs(), rootSuite().dataEnvironment(), inputsFor(Host, 2), ui,
                                      nullptr, shown.runner()),
                 0);
        QCOMPARE(test::printedLines(shown.layout), test::linesOf(first));

        // Both runs use the same host name, so the old rows have to go or the second report would
        // show them as well.
        deleteRun(Host);
        insertRun(Host, second);
        QCOMPARE(showStatisticsReport(rootSuite().libs(), rootSuite().dataEnvironment(), inputsFor(Host, 10), ui,
                                      nullptr, shown.runner()),
                 0);
        QCOMPARE(test::printedLines(shown.layout), test::linesOf(second));
        QCOMPARE(test::textOf(shown.layout.pages.first(), QStringLiteral("labNum")), QStringLiteral("10"));
        QCOMPARE(shown.previews, 2);
    }

    void titleAndHeadingsFollowTheLanguage_data()
    {
        QTest::addColumn<int>("langId");
        // Lines added to the language file, written as key=text. The Chinese row needs none,
        // because its show names are printed as they are.
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QString>("firstShowName");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("firstHeading");
        QTest::addColumn<QString>("secondHeading");
        QTest::addColumn<QString>("footer");
        const QStringList english = {QStringLiteral("样品类型=Sample type"), QStringLiteral("容器=Container")};
        // The footer is written as its six places joined by bars, so that one text checks both
        // wording and order.
        QTest::newRow("Chinese, no space")
            << 0 << QStringList() << QStringLiteral("样品类型") << QStringLiteral("样品类型-容器统计报表")
            << QStringLiteral("样品类型") << QStringLiteral("容器") << QStringLiteral("共:|1|页|第:|1|页");
        // English fills four of the six places. The two empty ones still leave their bars, which
        // is why the text ends in two of them.
        QTest::newRow("English, one space")
            << 1 << english << QStringLiteral("样品类型") << QStringLiteral("Sample type-Container Statistics Report")
            << QStringLiteral("Sample type") << QStringLiteral("Container") << QStringLiteral("Page|1|of|1||");
        // A name without an entry in the language file is printed itself, with each apostrophe
        // doubled, so O'Neil's appears as O''Neil''s.
        QTest::newRow("no language entry, apostrophe escaped")
            << 1 << english << QStringLiteral("O'Neil's") << QStringLiteral("O''Neil''s-Container Statistics Report")
            << QStringLiteral("O''Neil''s") << QStringLiteral("Container") << QStringLiteral("Page|1|of|1||");
    }
    void titleAndHeadingsFollowTheLanguage()
    {
        QFETCH_GLOBAL(int, driver);
        // Skipped before openRoot, so no PostgreSQL database is created for nothing; cleanup copes
        // with the missing root.
        if (DbDriver(driver) != DbDriver::Sqlite)
            QSKIP("captions do not depend on the database");
        QFETCH(int, langId);
        QFETCH(QStringList, texts);
        QFETCH(QString, firstShowName);
        QFETCH(QString, title);
        QFETCH(QString, firstHeading);
        QFETCH(QString, secondHeading);
        QFETCH(QString, footer);
        openRoot(langId, texts);
        insertRun(Host, {{QStringLiteral("g"), {{QStringLiteral("x"), 1, 1.0}}}});
        ReportInputs inputs = inputsFor(Host, 1234567);
        inputs.firstShowName = firstShowName;
        // Set in two places that must agree: openRoot chooses the language of the root, the inputs
        // that of the report.
        inputs.langId = langId;
        UiServices ui = services();
        Shown shown;
        QCOMPARE(showStatisticsReport(rootSuite().libs(), rootSuite().dataEnvironment(), inputs, ui, nullptr,
                                      shown.runner()),
                 0);
        const ReportPage& page = shown.layout.pages.first();
        QCOMPARE(test::textOf(page, QStringLiteral("lblTitle")), title);
        QCOMPARE(test::textOf(page, QStringLiteral("Label6")), firstHeading);
        QCOMPARE(test::textOf(page, QStringLiteral("labName")), secondHeading);
        QCOMPARE(test::textOf(page, QStringLiteral("labNum")), QStringLiteral("1234567"));
        // The footer's six places from left to right: English names the page before the count.
        QStringList places;
        for (const char* label : {"Label15", "Label14", "Label16", "Label17", "Label19", "Label18"})
            places << test::textOf(page, QLatin1String(label));
        QCOMPARE(places.join(QLatin1Char('|')), footer);
    }

    // Breaks the report in two ways, with a working report in between, to show that an error
    // leaves neither an open recordset nor an open connection to get in the way of the next one.
    void failuresReachTheCallerAndLeaveNothingOpen()
    {
        openRoot();
        insertRun(Host, {{QStringLiteral("g"), {{QStringLiteral("x"), 1, 1.0}}}});
        UiServices ui = services();
        Shown shown;

        // The row is in place and the root is open; the missing table is the one thing that can
        // fail.
        rootSuite().env().Conn().execute(QStringLiteral("drop table temp_11004"));
        try {
            showStatisticsReport(rootSuite().libs(), rootSuite().dataEnvironment(), inputsFor(Host, 1), ui, nullptr,
                                 shown.runner());
            // Reached only when the report did not throw; it ends the test at once.
            QFAIL("shown");
        } catch (const ZksError& e) {
            QCOMPARE(e.number(), ErrorNumber::TableNotFound);
            QVERIFY(!e.description().isEmpty());
        }
        // An exception skips the normal end of the report, so closing has to happen on that way
        // out too.
        QVERIFY(!temp_tj().isRecordsetOpen());
        QVERIFY(!rootSuite().dataEnvironment().cnTjPrint().isOpen());

        // Once the table is back, the next report reads it afresh.
        rootSuite().env().Conn().execute(
            QStringLiteral("CREATE TABLE temp_11004 (chr_hostname VARCHAR(64), num_groupid INTEGER, num_sid INTEGER, "
                           "chr_group VARCHAR(64), chr_name VARCHAR(64), num_storagenum INTEGER, num_rate FLOAT)"));
        insertRun(Host, {{QStringLiteral("又有了"), {{QStringLiteral("y"), 4, 1.0}}}});
        QCOMPARE(showStatisticsReport(rootSuite().libs(), rootSuite().dataEnvironment(), inputsFor(Host, 4), ui,
                                      nullptr, shown.runner()),
                 0);
        QCOMPARE(test::printedLines(shown.layout), QStringList({QStringLiteral("又有了|y|4|100.00%")}));

        // Ends the suite's database session while the root itself stays. The report must then
        // refuse with a message of its own.
        rootSuite().env().Terminate();
        try {
            showStatisticsReport(rootSuite().libs(), rootSuite().dataEnvironment(), inputsFor(Host, 1), ui, nullptr,
                                 shown.runner());
            QFAIL("shown");
        } catch (const ZksError& e) {
            QVERIFY2(e.description().contains(QStringLiteral("suite database is not open")),
                     qPrintable(e.description()));
        }
        // Three reports were asked for, and only the middle one got as far as a preview.
        QCOMPARE(shown.previews, 1);
    }

    // First checks the settings as plain values, without a server, then the connection of a real
    // root, and last, on PostgreSQL, a login that is refused.
    void reportConnectionLogsInWithTheReportLogin()
    {
        QFETCH_GLOBAL(int, driver);
        const DbSettings suite{DbDriver(driver),
                               QStringLiteral("db"),
                               QStringLiteral("h"),
                               5433,
                               QStringLiteral("zksamples"),
                               QStringLiteral("suite-user"),
                               QStringLiteral("suite-pw")};
        // Server, port, database and data source are taken over from the suite; user and password
        // are replaced. The password holds a semicolon, the sign that separates the parts of a
        // connection string, and must still arrive whole.
        const DbSettings report = DataConnection::settingsFor(suite, QStringLiteral("rpt"), QStringLiteral("p;w"));
        QCOMPARE(report.database, suite.database);
        QCOMPARE(report.host, suite.host);
        QCOMPARE(report.port, suite.port);
        QCOMPARE(report.dsn, suite.dsn);
        // SQLite has no logins, so the user and password handed in are left out there.
        const bool sqlite = DbDriver(driver) == DbDriver::Sqlite;
        QCOMPARE(report.user, sqlite ? QString() : QStringLiteral("rpt"));
        QCOMPARE(report.password, sqlite ? QString() : QStringLiteral("p;w"));

        openRoot();
        QCOMPARE(rootSuite().dataEnvironment().cnTjPrint().description(), ReportConnection::designedConnectionString());
        QVERIFY(rootSuite().dataEnvironment().cnTjPrint().connectionString().startsWith(QStringLiteral("UID=")));
        // Needs a server that can turn a login down, so SQLite is left out.
        if (!sqlite) {
            // A login the server refuses fails the report and never shows the password.
            rootSuite().reportConnection().setConnectionString(QStringLiteral("UID=no_such_role;Password=secret-pw"));
            UiServices ui = services();
            Shown shown;
            try {
                showStatisticsReport(rootSuite().libs(), rootSuite().dataEnvironment(), inputsFor(Host, 1), ui, nullptr,
                                     shown.runner());
                QFAIL("shown");
            } catch (const ZksError& e) {
                // The message must name the failed connection without repeating the string it was
                // opened with, as that contains the password.
                QVERIFY2(e.description().contains(QStringLiteral("report connection cannot be opened")),
                         qPrintable(e.description()));
                QVERIFY(!e.description().contains(QStringLiteral("secret-pw")));
            }
            QCOMPARE(shown.previews, 0);
        }
    }

    // Works through the preview the way a user would: paging, zoom, print and export, all inside
    // the runner while the window exists. What came out is checked after the call, from the fakes
    // and the files.
    void previewNavigatesZoomsPrintsAndExports()
    {
        openRoot();
        const QList<GroupRows> groups = test::manyGroups(40, 5);
        insertRun(Host, groups);
        UiServices ui = services();
        Shown shown;
        int pages = 0;
        QString exported;
        QCOMPARE(showStatisticsReport(
                     rootSuite().libs(), rootSuite().dataEnvironment(), inputsFor(Host, 600), ui, nullptr,
                     shown.runner([&](ReportPreview& preview) {
                         pages = preview.pageCount();
                         // The steps below go to page 3 and expect pages on either side of it, so
                         // a shorter report would not do.
                         QVERIFY(pages > 3);
                         QCOMPARE(preview.currentPage(), 1);
                         // The buttons are disabled at the ends of the report: Previous on the
                         // first page, Next on the last.
                         QVERIFY(!preview.cmdPrevious->isEnabled());
                         preview.cmdNext->click();
                         QCOMPARE(preview.currentPage(), 2);
                         preview.cmdLast->click();
                         QCOMPARE(preview.currentPage(), pages);
                         QVERIFY(!preview.cmdNext->isEnabled());
                         // Typing a number and pressing the buttons must lead to the same current
                         // page.
                         preview.spnPage->setValue(3);
                         QCOMPARE(preview.currentPage(), 3);
                         preview.cmdFirst->click();
                         QCOMPARE(preview.currentPage(), 1);

                         // Opened fitted to the width of the view; the whole page fits on command.
                         preview.show();
                         // The size of the view is settled once the window is on screen, so it is
                         // read after this wait.
                         QVERIFY(QTest::qWaitForWindowExposed(&preview));
                         const QSize view = preview.scrPage->viewport()->size();
                         QVERIFY(preview.cmdFitWidth->isChecked());
                         const int fitted = preview.picPage->pixmap().width();
                         // The fitted page may not be wider than the view but must use more than
                         // nine tenths of it: in a view of 800 pixels, 721 to 800.
                         QVERIFY2(fitted <= view.width() && fitted > view.width() * 9 / 10,
                                  qPrintable(QStringLiteral("%1 in %2").arg(fitted).arg(view.width())));
                         // Fitting the whole page makes the height decide, so the picture gets
                         // narrower than before, and the width button must let go.
                         preview.cmdFitPage->click();
                         QVERIFY(!preview.cmdFitWidth->isChecked());
                         QVERIFY(preview.picPage->pixmap().height() <= preview.scrPage->viewport()->height());
                         QVERIFY(preview.picPage->pixmap().width() < fitted);
                         preview.setZoom(100);
                         const int width100 = preview.picPage->pixmap().width();
                         // The entry is found by its value of 200, not by its place in the list,
                         // so entries may be added or moved. Each picture is rounded to whole
                         // pixels, hence the allowance of 2.
                         preview.cmbZoom->setCurrentIndex(preview.cmbZoom->findData(200));
                         QCOMPARE(preview.zoom(), 200);
                         QVERIFY(qAbs(preview.picPage->pixmap().width() - 2 * width100) <= 2);
                         preview.cmdFitWidth->click();
                         keep(preview.grab().toImage(), QStringLiteral("preview.png"));

                         // A cancelled print returns false without a message and without a file.
                         // The second attempt goes through the button and is the one that writes.
                         m_fakes->printer.cancel = true;
                         QVERIFY(!preview.printReport());
                         m_fakes->printer.cancel = false;
                         preview.cmdPrint->click();

                         // An empty path is how a file chooser says it was cancelled; nothing is
                         // exported and the result is empty as well.
                         preview.setPdfFileChooser([](QWidget*) { return QString(); });
                         QCOMPARE(preview.exportPdf(), QString());
                         exported = m_out.filePath(QStringLiteral("exported.pdf"));
                         preview.setPdfFileChooser([&](QWidget*) { return exported; });
                         preview.cmdExport->click();
                     })),
                 0);
        // Two dialogs were shown, one for each attempt, but the cancelled one left no file.
        QCOMPARE(m_fakes->printer.dialogs, QList<bool>({true, true}));
        QCOMPARE(m_fakes->printer.files.size(), 1);
        QVERIFY(m_fakes->messageBox.messages.isEmpty());

        static const QRegularExpression spaces(QStringLiteral("\\s+"));
        for (const QString& file : {m_fakes->printer.files.first(), exported}) {
            const int filePages = test::pdfPageCount(file);
            // Printing follows the printer's paper, which can shift the count by a page either
            // way: for 8 pages in the preview, 7 to 9 are accepted. The export uses the preview's
            // own layout and must match exactly, as checked below.
            QVERIFY(filePages >= pages - 1 && filePages <= pages + 1);
            for (int p = 1; p <= filePages; ++p) {
                const QString text = test::pdfText(file, p).remove(spaces);
                // The page figures must agree with the number of pages in that file, not with the
                // preview's.
                QVERIFY2(text.contains(QStringLiteral("共:%1页第:%2页").arg(filePages).arg(p)), qPrintable(text));
            }
            // One subtotal per group over the whole file, so 40 of them, however the pages are
            // broken.
            QCOMPARE(test::pdfText(file).remove(spaces).count(QStringLiteral("小计：")), groups.size());
        }
        QCOMPARE(test::pdfPageCount(exported), pages);
        keepFile(exported, QStringLiteral("many-groups.pdf"));
    }

    // Presses the export buttons six times against scripted answers, then checks what each dialog
    // offered, which folder was remembered and what the files contain.
    void exportCommandWritesEachFormatAndRemembersTheFolder()
    {
        openRoot();
        // One item name holds a comma and the other is in quotation marks, the two things a CSV
        // field has to be quoted for.
        const QList<GroupRows> groups = {
            {QStringLiteral("血清"), {{QStringLiteral("冻存管, 2ml"), 3, 0.75}, {QStringLiteral("\"盒\""), 1, 0.25}}},
            {QStringLiteral("DNA"), {{QStringLiteral("冻存管, 2ml"), 2, 1.0}}},
        };
        insertRun(Host, groups);
        UiServices ui = services();
        test::ScriptedFileDialog& dialog = m_fakes->fileDialog;
        const QString folder = m_out.filePath(QStringLiteral("exports"));
        QVERIFY(QDir().mkpath(folder));
        const QString pdfFolder = m_out.filePath(QStringLiteral("pdfs"));
        QVERIFY(QDir().mkpath(pdfFolder));
        // One answer per dialog, in order: cancelled, Excel, CSV and a name without suffix for the
        // Export command, then two for the PDF button. Adding a click means adding an answer.
        dialog.answers << QString() << folder + QStringLiteral("/run.xlsx") << folder + QStringLiteral("/run.csv")
                       << folder + QStringLiteral("/run") << pdfFolder + QStringLiteral("/quick")
                       << pdfFolder + QStringLiteral("/again.pdf");
        Shown shown;
        showStatisticsReport(rootSuite().libs(), rootSuite().dataEnvironment(), inputsFor(Host, 6), ui, nullptr,
                             shown.runner([&](ReportPreview& preview) {
                                 QCOMPARE(preview.cmdExportFile->text(), QStringLiteral("导出…"));
                                 // Uses up the first four answers. The first is empty, so that
                                 // click must export nothing and raise no message.
                                 for (int i = 0; i < 4; ++i)
                                     preview.cmdExportFile->click();
                                 // The PDF button asks in the same way, offering PDF only, and is remembered too.
                                 preview.cmdExport->click();
                                 preview.cmdExport->click();
                             }));
        QCOMPARE(dialog.captions.size(), 6);
        // Positions count from 0: dialog 4 is the PDF button's first and starts where the Export
        // command last wrote, dialog 5 starts in the folder of the PDF just before it.
        QCOMPARE(QFileInfo(dialog.startPaths.at(4)).absolutePath(), folder);
        QCOMPARE(QFileInfo(dialog.startPaths.at(5)).absolutePath(), pdfFolder);
        QCOMPARE(dialog.filters.at(4).size(), 1);
        QVERIFY(test::pdfPageCount(pdfFolder + QStringLiteral("/quick.pdf")) >= 1);
        QVERIFY(test::pdfPageCount(pdfFolder + QStringLiteral("/again.pdf")) >= 1);
        // Cut down to the four dialogs of the Export command, so that first and last below mean
        // that command's. The checks on dialogs 4 and 5 have to come before this.
        dialog.startPaths = dialog.startPaths.mid(0, 4);
        dialog.filters = dialog.filters.mid(0, 4);
        QVERIFY(m_fakes->messageBox.messages.isEmpty());
        // The Export command offers three formats, with Excel second; the PDF button offered one.
        QCOMPARE(dialog.filters.first().size(), 3);
        QVERIFY(dialog.filters.first().at(1).contains(QStringLiteral("*.xlsx")));
        // The first dialog starts in the root's export folder, made for it, the later ones where the last export
        // went.
        QCOMPARE(QFileInfo(dialog.startPaths.first()).absolutePath(), m_root->file(QStringLiteral("export")));
        QVERIFY(QFileInfo(m_root->file(QStringLiteral("export"))).isDir());
        // The last of the four dialogs, after files had been written to that folder.
        QCOMPARE(QFileInfo(dialog.startPaths.last()).absolutePath(), folder);
        // The folder is kept in the root's own ini file. The PDF button wrote last, so its folder
        // is the one stored at the end.
        QCOMPARE(profile::readString(rootSuite().libs(), QStringLiteral("Export"), QStringLiteral("LastFolder"),
                                     QString(), m_root->file(QStringLiteral("etc/zks_11004.ini")), 4096),
                 pdfFolder);

        // Files are offered under the report's title and date, and the PDF carries them as its title; the
        // preview window keeps its own caption.
        const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
        // The suggested name joins title and date with a hyphen; the title inside the PDF, checked
        // below, has a space there.
        QCOMPARE(QFileInfo(dialog.startPaths.first()).fileName(),
                 QStringLiteral("样品类型-容器统计报表-") + today + QStringLiteral(".pdf"));
        QCOMPARE(shown.caption, QStringLiteral("Report"));
        QProcess info;
        // Runs the external program pdfinfo, which has to be installed on the machine that runs
        // the tests.
        info.start(QStringLiteral("pdfinfo"), {folder + QStringLiteral("/run.pdf")});
        QVERIFY(info.waitForFinished(30000));
        QVERIFY2(QString::fromUtf8(info.readAllStandardOutput())
                     .contains(QRegularExpression(QStringLiteral("Title:\\s+样品类型-容器统计报表 ") + today)),
                 "the PDF's title");
        // The file without a suffix took the first format, PDF.
        QVERIFY(test::pdfPageCount(folder + QStringLiteral("/run.pdf")) >= 1);
        QFile csv(folder + QStringLiteral("/run.csv"));
        QVERIFY(csv.open(QIODevice::ReadOnly));
        // The file starts with a byte order mark and ends its lines with CR LF. For the line with
        // 3, the group holds 3 + 1 = 4 and the report 6, so the shares are 0.75 and 0.5,
        // unrounded. A field with a comma is put in quotation marks, and quotation marks inside a
        // field are doubled as well.
        QCOMPARE(csv.readAll(), QStringLiteral("\uFEFF样品类型,容器,数量,组合计,组内占比,总数占比\r\n"
                                               "DNA,\"冻存管, 2ml\",2,2,1,0.3333333333333333\r\n"
                                               "血清,\"冻存管, 2ml\",3,4,0.75,0.5\r\n"
                                               "血清,\"\"\"盒\"\"\",1,4,0.25,0.16666666666666666\r\n")
                                    .toUtf8());
        // The workbook is only checked for having content.
        QVERIFY(QFileInfo(folder + QStringLiteral("/run.xlsx")).size() > 0);
    }

    void screenshotsOfTheExportCommand_data()
    {
        QTest::addColumn<int>("langId");
        QTest::newRow("zh") << 0;
        QTest::newRow("en") << 1;
        // Same language as the row above; the test tells them apart by the row's name and uses a
        // longer show name here.
        QTest::newRow("en-long-title") << 1;
    }

    void screenshotsOfTheExportCommand()
    {
        // Makes pictures for people to look at and compares nothing, so it is skipped unless a
        // folder is named.
        const QString shots = qEnvironmentVariable("ZKS_REPORT_SHOTS");
        if (shots.isEmpty())
            QSKIP("set ZKS_REPORT_SHOTS to a folder to keep pictures of the preview's Export command");
        QFETCH(int, langId);
        openRoot(langId);
        insertRun(Host, test::manyGroups(6, 4));
        UiServices ui = services();
        ReportInputs inputs = inputsFor(Host, 120);
        inputs.langId = langId;
        if (langId == 1) {
            inputs.firstShowName = QStringLiteral("Sample type");
            // Both sides are compared by content, as one of them is a QByteArray; two plain
            // character pointers would compare addresses.
            inputs.secondShowName = QTest::currentDataTag() == QByteArray("en") ? QStringLiteral("Container")
                                                                                : QStringLiteral("Storage position");
        }
        Shown shown;
        showStatisticsReport(
            rootSuite().libs(), rootSuite().dataEnvironment(), inputs, ui, nullptr,
            shown.runner([&](ReportPreview& preview) {
                // A fixed size keeps pictures from different runs comparable.
                preview.resize(900, 640);
                preview.show();
                QVERIFY(QTest::qWaitForWindowExposed(&preview));
                // Draws the button as pressed without clicking it, so no file dialog opens.
                preview.cmdExportFile->setDown(true);
                // The name carries the row but not the driver, so the second database's run
                // replaces the pictures of the first.
                preview.grab().save(
                    shots + QStringLiteral("/preview-export-%1.png").arg(QLatin1String(QTest::currentDataTag())));
            }));
    }

    // Unlike a cancelled print, a failed one must tell the user and leave a trace in the log.
    void aFailedPrintJobIsShownAndLogged()
    {
        QFETCH_GLOBAL(int, driver);
        if (DbDriver(driver) != DbDriver::Sqlite)
            QSKIP("printing does not depend on the database");
        openRoot();
        // A second set of fakes whose output folder does not exist, so the print file cannot be
        // written.
        test::FakeUiServices broken(m_out.filePath(QStringLiteral("no-such-folder")));
        const ReportDefinition report = makeRptStorage();
        const ShapedRecordset data = test::statisticsData(test::manyGroups(2, 2));
        // Built directly from data in memory, so neither rows in the table nor a runner are
        // needed; the root supplies the libraries and the log.
        ReportPreview preview(rootSuite().libs(), report, data, broken.services());
        QVERIFY(!preview.printReport());
        QCOMPARE(broken.messageBox.messages.size(), 1);
        QVERIFY(broken.messageBox.messages.first().contains(QStringLiteral("cannot be printed")));
        // The log must hold the same single message the user saw, filed under the name of the
        // print routine.
        QCOMPARE(m_root->logMessages(QStringLiteral("rptStorage-PrintReport()")), broken.messageBox.messages);
    }
};

// The preview is a window with widgets, so the tests need the application object this macro
// creates.
QTEST_MAIN(TestStatisticsReport)
#include "tst_statisticsreport.moc"
