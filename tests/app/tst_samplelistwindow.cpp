/*
 * Tests the sample list that opens from one cell of the statistics: from a report line, from a
 * chart cell, or directly through openSampleList and SampleListModel. The window tests install
 * callbacks for the preview, chart and list windows first, then trigger the statistics window; the
 * callbacks act inside that call and leave what they saw in local variables, which are checked
 * after it returns. Expected samples come from SQL written here, so the list is not compared with
 * its own query. Sorting, filtering, copying, export and the printed pick list are checked on the
 * clipboard, the written files and the text of the PDF.
 */
#include "app/zks_frmstat11004.h"
#include "catalogue/fieldcatalogue.h"
#include "chart/chartcontrol.h"
#include "chart/chartgrid.h"
#include "chart/zk_statpic.h"
#include "engine/naturalorder.h"
#include "fakes.h"
#include "reportwindow/reportpreview.h"
#include "samplewindow/samplelistmodel.h"
#include "samplewindow/samplelistwindow.h"
#include "selection/valueloading.h"
#include "services/apifunction.h"
#include "services/env.h"
#include "suite/suite.h"
#include "testroot.h"
#include "windowfixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

using namespace zks;

namespace {

const QString Host = QStringLiteral("bench-9");

/// The statistics window on a demo root, with sample types against containers loaded.
struct ListFixture
{
    // root must come first in the initializer list and among the members, because ui takes a path
    // from it. Tests check ok before anything else, since the constructor cannot fail a test
    // itself.
    explicit ListFixture(int langId) : root(rootOptions(langId)), ui(root.file(QStringLiteral("print")))
    {
        // ui already holds the path of this folder, but the folder itself is only created here,
        // before the window exists and anything can be printed.
        QDir().mkpath(root.file(QStringLiteral("print")));
        root.libs().environment().hostName = Host;
        window = std::make_unique<zks_frmstat11004>(root.suite(), ui.services());
        window->Form_Load(QStringLiteral("31"));
        window->show();
        // Groups become sample types and values become containers; codesOf relies on exactly this
        // choice.
        ok = test::pickSampleTypesByContainer(*window, root.suite().catalogue());
    }
    ~ListFixture()
    {
        // A window that has already ended is not unloaded a second time. This runs in the
        // destructor's body, while root and ui, which the window uses, are still alive.
        if (window && !window->hasEnded())
            window->Form_Unload(0);
    }
    Q_DISABLE_COPY_MOVE(ListFixture)

    static demo::RootOptions rootOptions(int langId)
    {
        // The function is static because it is called to initialize root, before any member of the
        // fixture exists.
        demo::RootOptions o = test::optionsFor(DbDriver::Sqlite, nullptr, 1500);
        o.langId = langId;
        return o;
    }

    /// The codes of the samples of a cell, found by a query written here.
    QStringList codesOf(const ValueInfo& group, const ValueInfo& value) const
    {
        // The group's Id is matched with num_sampletype and the value's Id with num_container, so
        // the query fits only a selection of sample types against containers. A row whose
        // num_deleted is null is left out, as the comparison with 1 is then not true in SQL.
        QSqlQuery q(root.env().Conn().database());
        q.exec(QStringLiteral("select chr_code from sample_info where num_state in (2, 11) and num_deleted <> 1 and "
                              "num_sampletype = %1 and num_container = %2")
                   .arg(group.Id)
                   .arg(value.Id));
        QStringList codes;
        while (q.next())
            codes << q.value(0).toString();
        // The query has no order by, so the codes are sorted here; callers sort the list's codes
        // the same way before comparing.
        codes.sort();
        return codes;
    }

    // Members are destroyed in reverse order: the window goes first, then the ui services, and the
    // root last.
    test::TestRoot root;
    test::FakeUiServices ui;
    std::unique_ptr<zks_frmstat11004> window;
    bool ok = false;
};

/// What a sample-list window showed when it was opened.
struct ListSeen
{
    // The number of openings adds up, while the other fields hold only the latest one. count
    // starts at -1 so that a list never opened differs from an empty list.
    int opened = 0;
    QString title;
    qint64 count = -1;
    QList<QStringList> rows;
    QStringList headings;
};

// Makes a callback that copies what the list shows into seen and then runs more, if given. seen is
// held by reference and must outlive the window's use of the callback; more is held by copy.
std::function<void(SampleListWindow&)> recorder(ListSeen& seen, const std::function<void(SampleListWindow&)>& more = {})
{
    return [&seen, more](SampleListWindow& list) {
        ++seen.opened;
        seen.title = list.windowTitle();
        seen.count = list.sampleCount();
        seen.rows = list.shownRows();
        seen.headings = list.headings();
        // Runs after the copying, so sorting or filtering done in more does not change what seen
        // recorded.
        if (more)
            more(list);
    };
}

// Every row must have a column c; at() does not tolerate an index out of range.
QStringList column(const QList<QStringList>& rows, int c)
{
    QStringList out;
    for (const QStringList& r : rows)
        out << r.at(c);
    return out;
}

QStringList sortedCodes(const QList<QStringList>& rows)
{
    // Column 0 holds the sample code, as the check of the first two headings in the report test
    // confirms.
    QStringList codes = column(rows, 0);
    codes.sort();
    return codes;
}

/// A point of the preview's page picture on the first detail line, or (-1, -1).
QPoint firstDetailLine(const ReportPreview& preview)
{
    // Walks down the middle of the picture in steps of two pixels and converts each point to page
    // twips, the unit detailAt expects. The point returned stays in picture pixels, so it can be
    // used directly for a mouse event.
    const QSize size = preview.picPage->size();
    for (int y = 0; y < size.height(); y += 2) {
        const QPoint p(size.width() / 2, y);
        if (preview.detailAt(preview.currentPage(), preview.pageTwipsAt(p)))
            return p;
    }
    return {-1, -1};
}

/// A point of the chart on a cell with samples, with the cell's row and column, or nullopt.
std::optional<std::pair<QPoint, std::pair<qint16, qint16>>> cellWithSamples(const zk_statpic& chart,
                                                                            const SelectionState& state)
{
    // The areas are read from the chart as it is now drawn, so the kind and size of the chart must
    // be set and the window shown before this is called.
    const QList<ChartCellArea> areas = chart.MSChart1->cellAreas();
    for (const ChartCellArea& area : areas) {
        // The middle of the area, where nothing drawn later covers it.
        const QPoint middle = area.area.boundingRect().center().toPoint();
        // Another cell may be drawn over the middle of this one. The area is used only if a lookup
        // at that point gives back the same category and series.
        const std::optional<ChartCellArea> there = cellAreaAt(areas, QPointF(middle));
        if (!there || there->category != area.category || there->series != area.series)
            continue;
        // Categories count only the selected groups, from 0. With Selected values 1, 0, 1,
        // category 1 is the group at index 2: the count reaches 2 there, because the unselected
        // group does not advance it. Series index Items directly. A cell with three samples or
        // fewer is passed over. The row and column returned are counted from 1.
        qint32 seen = 0;
        for (const GroupInfo& g : state.FirstItems)
            if (g.Selected == 1 && ++seen == area.category + 1 && g.Items.at(area.series).Count > 3)
                return std::pair{middle, std::pair{qint16(area.category + 1), qint16(area.series + 1)}};
    }
    return std::nullopt;
}

const GroupItem* cellOfDetail(const SelectionState& state, const QString& group, qint32 sid)
{
    // sid counts from 1, so sid 1 is Items.at(0). The pointer returned leads into state and holds
    // only while FirstItems stays unchanged; it is null if no selected group has that text.
    for (const GroupInfo& g : state.FirstItems)
        if (g.Selected == 1 && g.Value.Text == group)
            return &g.Items.at(sid - 1);
    return nullptr;
}

} // namespace

class TestSampleListWindow : public QObject
{
    Q_OBJECT

private slots:
    // A double click on a detail line of the report lists that cell's samples: as many as it counts,
    // the same as a query of its own finds.
    void aReportLineOpensTheListOfItsCell()
    {
        ListFixture f(1);
        QVERIFY(f.ok);
        ListSeen seen;
        QString group;
        qint32 sid = 0;
        // Must be set before CmdConfirm_Click, because the list opens while the preview's callback
        // is still running.
        f.window->setSampleListRunner(recorder(seen));
        // A QVERIFY that fails in here leaves only this callback, not the test. If that happens
        // before the double click, no list opens and the check of seen.opened below fails as well.
        f.window->setReportPreviewRunner([&](ReportPreview& preview) {
            preview.show();
            QVERIFY(QTest::qWaitForWindowExposed(&preview));
            const QPoint line = firstDetailLine(preview);
            QVERIFY(line.x() >= 0);
            // Cannot be null: firstDetailLine returned this point only because the same lookup on
            // the same page found a line there.
            const DataRow* detail = preview.detailAt(preview.currentPage(), preview.pageTwipsAt(line));
            group = detail->value(QStringLiteral("chr_group")).toString();
            sid = detail->value(QStringLiteral("num_sid")).toInt();
            QTest::mouseDClick(preview.picPage, Qt::LeftButton, {}, line);
            // Outside every detail line nothing opens.
            QVERIFY(!preview.activateDetailAt(QPoint(1, 1)));
            preview.cmdClose->click();
        });
        f.window->CmdConfirm_Click();
        QCOMPARE(seen.opened, 1);
        const GroupItem* cell = cellOfDetail(f.window->state(), group, sid);
        QVERIFY(cell);
        QVERIFY(cell->Count > 0);
        QCOMPARE(seen.count, qint64(cell->Count));
        QVERIFY2(seen.title.contains(QStringLiteral("(%1)").arg(cell->Count)), qPrintable(seen.title));
        QCOMPARE(seen.rows.size(), cell->Count);
        // The group itself is needed here, as codesOf takes its Value. A match is certain, since
        // cellOfDetail has already found a group with this text.
        const GroupInfo* g = nullptr;
        for (const GroupInfo& candidate : f.window->state().FirstItems)
            if (candidate.Value.Text == group)
                g = &candidate;
        QCOMPARE(sortedCodes(seen.rows).join(u','), f.codesOf(g->Value, cell->Value).join(u','));
        QCOMPARE(seen.headings.mid(0, 2), (QStringList{QStringLiteral("Sample code"), QStringLiteral("Barcode")}));
        // Volume and registration date are always there (the sample type is counted here, its column the first
        // field's).
        for (const char* heading : {"Volume", "Freezer", "Registration date"})
            QCOMPARE(seen.headings.count(QLatin1String(heading)), 1);
        // The last two columns repeat the group's and the value's text in every row. The expected
        // list is that text, Count times over.
        QCOMPARE(column(seen.rows, seen.headings.size() - 2), QStringList(cell->Count, group));
        QCOMPARE(column(seen.rows, seen.headings.size() - 1), QStringList(cell->Count, cell->Value.Text));
    }

    void aClickOnTheChartOpensTheListOfItsCell_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("2D bar") << ChartKind::Bar2d;
        QTest::newRow("3D bar") << ChartKind::Bar3d;
        QTest::newRow("2D line") << ChartKind::Line2d;
        QTest::newRow("2D pie") << ChartKind::Pie2d;
        QTest::newRow("3D step") << ChartKind::Step3d;
    }

    // A click on a bar, point or slice lists the samples of the cell drawn there.
    void aClickOnTheChartOpensTheListOfItsCell()
    {
        QFETCH(int, kind);
        ListFixture f(1);
        QVERIFY(f.ok);
        ListSeen seen;
        f.window->setSampleListRunner(recorder(seen));
        // Rows and columns count from 1, so 0 means that no cell was clicked; the search below
        // then finds no group and the test fails.
        std::pair<qint16, qint16> clicked{0, 0};
        f.window->setChartWindowRunner([&](zk_statpic& chart) {
            // The kind and the size come before cellWithSamples, because both decide where the
            // cells are drawn.
            chart.mnuPic_Click(kind);
            chart.resize(900, 600);
            chart.show();
            QVERIFY(QTest::qWaitForWindowExposed(&chart));
            const auto hit = cellWithSamples(chart, f.window->state());
            QVERIFY(hit);
            clicked = hit->second;
            // The event goes to MSChart1 itself, since the point is in the coordinates of its cell
            // areas.
            QTest::mouseClick(chart.MSChart1, Qt::LeftButton, {}, hit->first);
            chart.cmdClose->click();
        });
        f.window->cmdPicture_Click();
        QCOMPARE(seen.opened, 1);
        // Turns the clicked row back into a group by the counting used in cellWithSamples: only
        // selected groups count, so row 2 of Selected values 1, 0, 1 is the group at index 2.
        qint32 row = 0;
        const GroupInfo* group = nullptr;
        for (const GroupInfo& g : f.window->state().FirstItems)
            if (g.Selected == 1 && ++row == clicked.first)
                group = &g;
        QVERIFY(group);
        const GroupItem& cell = group->Items.at(clicked.second - 1);
        QCOMPARE(seen.count, qint64(cell.Count));
        QCOMPARE(sortedCodes(seen.rows).join(u','), f.codesOf(group->Value, cell.Value).join(u','));
    }

    // The list's commands: sorting, filtering, copying the selected rows, exporting and printing what is shown.
    void theListsCommands()
    {
        ListFixture f(1);
        QVERIFY(f.ok);
        QTemporaryDir out;
        const QString csvPath = out.filePath(QStringLiteral("list.csv"));
        const QString xlsxPath = out.filePath(QStringLiteral("list.xlsx"));
        // The folder no-folder is never created, so writing this file has to fail.
        const QString unwritable = out.filePath(QStringLiteral("no-folder/list.xlsx"));
        // Each click on cmdExport takes the next answer: the first writes the CSV file, the second
        // the XLSX file and the third fails.
        f.ui.fileDialog.answers = {csvPath, xlsxPath, unwritable};
        ListSeen seen;
        QList<QStringList> sorted;
        QList<QStringList> filtered;
        QString copied;
        f.window->setSampleListRunner(recorder(seen, [&](SampleListWindow& list) {
            list.sortBy(0, Qt::DescendingOrder);
            sorted = list.shownRows();
            list.grdSamples->selectRow(0);
            // Adds the third row to the selection without clearing the first. The second row stays
            // unselected, so the copy shows that a gap in the selection is respected.
            list.grdSamples->selectionModel()->select(list.grdSamples->model()->index(2, 0),
                                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
            list.cmdCopy->click();
            copied = f.ui.clipboard.text();
            list.cmdExport->click();
            list.cmdExport->click();
            list.cmdExport->click();
            list.cmdPrint->click();
            // The filter comes last because the exports and the printout above are expected to
            // hold all rows. The code of the second row is typed in, which must leave just that
            // row.
            list.txtFilter->setText(sorted.at(1).at(0));
            filtered = list.shownRows();
        }));
        // The biggest group of the run, against every container.
        f.window->CmdConfirm_Click();
        // Finds the index of the group with the highest Total; of equal ones the first is kept, as
        // only a greater Total replaces it.
        qint32 biggest = 0;
        for (qint32 i = 0; i < f.window->state().FirstItemCount(); ++i)
            if (f.window->state().FirstItems.at(i).Total > f.window->state().FirstItems.at(biggest).Total)
                biggest = i;
        // Without a value the list covers the whole group, so its count has to equal the group's
        // Total rather than the Count of one cell.
        f.window->openSampleList(biggest, std::nullopt);
        QCOMPARE(seen.opened, 1);
        QCOMPARE(seen.count, qint64(f.window->state().FirstItems.at(biggest).Total));
        QCOMPARE(seen.rows.size(), seen.count);

        QStringList codes = column(seen.rows, 0);
        std::sort(codes.begin(), codes.end(), std::greater<>());
        QCOMPARE(column(sorted, 0), codes);
        // Cells are parted by tabs, and every row ends with a newline, the last one too.
        QCOMPARE(copied, sorted.at(0).join(u'\t') + u'\n' + sorted.at(2).join(u'\t') + u'\n');
        QCOMPARE(filtered, QList<QStringList>{sorted.at(1)});

        QFile csv(csvPath);
        QVERIFY(csv.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = csv.readAll().split('\n');
        // The file starts with the UTF-8 byte order mark, by which spreadsheet programs recognise
        // the encoding.
        QVERIFY(lines.first().startsWith("\xEF\xBB\xBF"
                                         "Sample code,Barcode,"));
        QCOMPARE(lines.size(), sorted.size() + 2); // the headings, the rows, and the end of the last line
        // The freezers' "-20℃ freezer", a number and words, is written as it is, with no apostrophe to see.
        QVERIFY(sorted.at(0).join(u',').contains(QStringLiteral(",-20℃")));
        // trimmed() drops a carriage return left by the split at newlines. Joining with plain
        // commas matches the file only because no cell of this row needs quotes.
        QCOMPARE(QString::fromUtf8(lines.at(1).trimmed()), sorted.at(0).join(u','));
        QFile xlsx(xlsxPath);
        QVERIFY(xlsx.open(QIODevice::ReadOnly));
        // An XLSX file is a ZIP archive, and those begin with the letters PK.
        QCOMPARE(xlsx.read(2), QByteArray("PK"));
        // A file that cannot be written is said, with the reason.
        QCOMPARE(f.ui.messageBox.messages.size(), 1);
        QVERIFY2(f.ui.messageBox.messages.first().contains(unwritable) &&
                     f.ui.messageBox.messages.first().contains(QStringLiteral("No such file")),
                 qPrintable(f.ui.messageBox.messages.first()));

        // The pick list: as many pages as it says, each with its number.
        QCOMPARE(f.ui.printer.files.size(), 1);
        QProcess text;
        text.start(QStringLiteral("pdftotext"),
                   {QStringLiteral("-layout"), f.ui.printer.files.first(), QStringLiteral("-")});
        QVERIFY(text.waitForFinished(20000));
        const QString printed = QString::fromUtf8(text.readAllStandardOutput());
        // pdftotext ends each page with a form feed, so their number is the number of pages.
        const qsizetype pages = printed.count(QLatin1Char('\f'));
        QVERIFY2(pages >= 1, qPrintable(QString::fromUtf8(text.readAllStandardError())));
        QVERIFY2(printed.contains(QStringLiteral("Page 1 of %1").arg(pages)), qPrintable(printed.left(400)));
        QVERIFY(printed.contains(QStringLiteral("Page %1 of %1").arg(pages)));
        for (const QStringList& row : std::as_const(sorted))
            QVERIFY2(printed.contains(row.at(0)), qPrintable(row.at(0)));
    }

    // A printed pick list of four freezers lists each freezer's samples together in natural order, whatever
    // the screen's sort; row numbers follow the shown order; a filter says how many of how many it shows.
    void aPickListIsPrintedFreezerByFreezer()
    {
        ListFixture f(0);
        QVERIFY(f.ok);
        QList<QStringList> printed, asShown, shown;
        QStringList headings;
        QString filteredTitle;
        int freezerColumn = -1;
        f.window->setSampleListRunner([&](SampleListWindow& list) {
            list.shownRows();
            headings = list.headings();
            freezerColumn = int(headings.indexOf(QStringLiteral("冰箱")));
            list.sortBy(0, Qt::DescendingOrder);
            // The row numbers are read after the descending sort: the row shown first must be 1,
            // whatever its place was before.
            QCOMPARE(list.model()->headerData(0, Qt::Vertical, Qt::DisplayRole).toInt(), 1);
            QCOMPARE(list.model()->headerData(1, Qt::Vertical, Qt::DisplayRole).toInt(), 2);
            shown = list.shownRows();
            QVERIFY(list.printList());
            printed = list.printedRows();
            // With the box checked, printedRows gives the screen's order instead of the order by
            // freezer. It stays checked for the second printout.
            list.chkPrintAsShown->setChecked(true);
            asShown = list.printedRows();
            list.setFilter(shown.at(3).at(0));
            filteredTitle = list.lblTitle->text();
            // Printed with the filter: the heading counts the one sample listed and the filter is named.
            QVERIFY(list.printList());
        });
        f.window->CmdConfirm_Click();
        f.window->openSampleList(0, std::nullopt);
        QVERIFY(freezerColumn >= 0);
        const int position = int(headings.indexOf(QStringLiteral("存储位置")));
        QVERIFY(position >= 0);
        QCOMPARE(asShown, shown);
        // Only the number of rows is compared here; their order is checked below on the text of
        // the printed page.
        QCOMPARE(printed.size(), shown.size());
        QVERIFY2(filteredTitle.contains(QStringLiteral("（显示 1 / 共 %1 个）").arg(shown.size())),
                 qPrintable(filteredTitle));

        // The first file is the whole list by freezer, the last is the filtered one.
        QCOMPARE(f.ui.printer.files.size(), 2);
        {
            QProcess text;
            text.start(QStringLiteral("pdftotext"), {f.ui.printer.files.last(), QStringLiteral("-")});
            QVERIFY(text.waitForFinished(20000));
            const QString page = QString::fromUtf8(text.readAllStandardOutput());
            QVERIFY2(page.contains(filteredTitle), qPrintable(page.left(300)));
            QVERIFY2(page.contains(QStringLiteral("共 1 个样品（筛选：%1）").arg(shown.at(3).at(0))),
                     qPrintable(page.left(300)));
        }
        // On paper: a heading per freezer, each once, and under it that freezer's samples by position.
        QProcess text;
        text.start(QStringLiteral("pdftotext"),
                   {QStringLiteral("-layout"), f.ui.printer.files.first(), QStringLiteral("-")});
        QVERIFY(text.waitForFinished(20000));
        const QStringList lines = QString::fromUtf8(text.readAllStandardOutput()).split(QLatin1Char('\n'));
        // Maps each code to its freezer as the screen showed it, so that a printed sample can be
        // checked against the heading it stands under.
        QHash<QString, QString> freezerOf;
        for (const QStringList& row : std::as_const(shown))
            freezerOf.insert(row.at(0), row.at(freezerColumn));
        // Matches a printed sample line: S with eight digits, then further on a position such as
        // F1-R2-B10. The first capture is the code, the second the position.
        const QRegularExpression sample(QStringLiteral("(S\\d{8})\\s.*(F\\d+-R\\d+-B\\d+)"));
        QStringList freezers;
        QString lastPosition;
        qsizetype samples = 0;
        for (const QString& line : lines) {
            const QString trimmed = line.trimmed();
            if (trimmed.startsWith(QStringLiteral("冰箱："))) {
                // The heading's label with its full-width colon is three characters long, so
                // mid(3) leaves the freezer's name. Positions start anew under each freezer, hence
                // the clearing of lastPosition.
                freezers << trimmed.mid(3);
                lastPosition.clear();
                continue;
            }
            const QRegularExpressionMatch m = sample.match(line);
            if (!m.hasMatch())
                continue;
            ++samples;
            QVERIFY(!freezers.isEmpty());
            QCOMPARE(freezerOf.value(m.captured(1)), freezers.last());
            // Natural order compares numbers by value, so B2 comes before B10, which plain text
            // order would reverse. Equal positions are allowed.
            QVERIFY2(naturalCompare(lastPosition, m.captured(2)) <= 0, qPrintable(lastPosition + u' ' + m.captured(2)));
            lastPosition = m.captured(2);
        }
        QCOMPARE(samples, shown.size());
        // Four headings in all also means that none is printed twice, for instance after a page
        // break.
        QCOMPARE(freezers.size(), 4);
        QStringList inOrder = freezers;
        std::sort(inOrder.begin(), inOrder.end(),
                  [](const QString& a, const QString& b) { return naturalCompare(a, b) < 0; });
        QCOMPARE(freezers, inOrder);
    }

    // A list longer than a page: the first page shows at once, the order and filter chosen before the rest
    // arrives hold for the rows read later, and a row keeps its selection while others come in around it.
    void aLongListFillsInTheOrderAndFilterChosen()
    {
        // Works on the model without a window, and with more samples than ListFixture asks for, so
        // that the men's list is longer than one page.
        test::TestRoot root(test::optionsFor(DbDriver::Sqlite, nullptr, 6000));
        QVERIFY2(root.isValid(), qPrintable(root.error()));
        QCOMPARE(root.initEnv(), 0);
        FieldCatalogue& catalogue = root.suite().catalogue();
        QCOMPARE(catalogue.GetSampleInfoTableFields(), 0);
        SelectionState state;
        QVERIFY(loadFirstItems(state, catalogue, QStringLiteral("性别")).loaded);
        QVERIFY(loadSecondItems(state, catalogue, QStringLiteral("容器")).loaded);
        qint32 male = -1;
        for (qint32 g = 0; g < state.FirstItemCount(); ++g)
            if (state.FirstItems.at(g).Value.Text == QStringLiteral("男"))
                male = g;
        const std::optional<SampleListRequest> request =
            sampleListRequest(state, catalogue, root.env().Conn(), male, std::nullopt);
        QVERIFY(request);
        DbConnection& db = root.env().Conn();
        const std::optional<SampleListQuery> query =
            sampleListQuery(*request, sampleTableColumns(db), db.backslashInLiteral());
        QVERIFY(query);

        SampleListModel model(root.libs(), db, *query);
        // The constructor alone has read the first page; the remaining rows wait for startFilling.
        QCOMPARE(model.rowCount(), int(SamplePageSize));
        QVERIFY(!model.complete());
        // The columns are found by kind, as their places depend on the query; -1 stays if one is
        // missing.
        int code = -1, position = -1;
        for (int c = 0; c < query->columns.size(); ++c) {
            if (query->columns.at(c).kind == SampleColumn::Code)
                code = c;
            if (query->columns.at(c).kind == SampleColumn::Position)
                position = c;
        }
        QVERIFY(code >= 0 && position >= 0);
        // Filter and order are set while only the first page is loaded, so every later row must be
        // filtered and sorted into place as it arrives.
        model.setFilter(QStringLiteral("R1-"));
        model.sortBy(position, Qt::DescendingOrder);
        // A persistent index moves with its row only if the model announces its insertions
        // properly. Still reading the same code at the end shows that it does.
        const QPersistentModelIndex kept = model.index(0, code);
        const QString keptCode = kept.data().toString();
        model.startFilling();
        // Runs the event loop while it waits, and fails if the list is not complete within the
        // time limit.
        QTRY_VERIFY(model.complete());
        QCOMPARE(kept.data().toString(), keptCode);

        QSqlQuery q(db.database());
        // Repeats the filter in SQL. The hyphen matters: R1- is found in F1-R1-B2 but not in
        // F1-R11-B2. The model's filter may therefore not find the text in some other column, or
        // the lists would differ.
        QVERIFY(q.exec(QStringLiteral("select chr_code from sample_info where chr_sex = '男' and num_state in (2, 11) "
                                      "and num_deleted <> 1 and chr_querypos like '%R1-%'")));
        QStringList expected;
        while (q.next())
            expected << q.value(0).toString();
        expected.sort();
        // Keeps the comparison from passing on an empty or very short list.
        QVERIFY(expected.size() > int(SamplePageSize) / 6);
        QStringList listed;
        for (int r = 0; r < model.rowCount(); ++r) {
            listed << model.shownRow(r).at(code);
            QCOMPARE(model.headerData(r, Qt::Vertical, Qt::DisplayRole).toInt(), r + 1);
            // Descending order: each position must be at or after the one below it, with equal
            // ones allowed.
            if (r > 0)
                QVERIFY(naturalCompare(model.shownRow(r - 1).at(position), model.shownRow(r).at(position)) >= 0);
        }
        listed.sort();
        QCOMPARE(listed, expected);
        root.env().Terminate();
    }

    void screenshots_data()
    {
        QTest::addColumn<int>("langId");
        QTest::newRow("zh") << 0;
        QTest::newRow("en") << 1;
    }

    // Pictures of the list opened from the report and from the chart, and a pick list printed.
    void screenshots()
    {
        // The folder has to exist already, since saving a picture does not create it.
        const QString shots = qEnvironmentVariable("ZKS_SAMPLE_SHOTS");
        if (shots.isEmpty())
            QSKIP("set ZKS_SAMPLE_SHOTS to a folder to keep pictures of the sample list");
        QFETCH(int, langId);
        const QString tag = QLatin1String(QTest::currentDataTag());
        ListFixture f(langId);
        QVERIFY(f.ok);
        // Builds a callback for the list window. name and print are copied because they end with
        // the call to snap, while shots and tag live as long as the test.
        const auto snap = [&](const QString& name, bool print) {
            return [&, name, print](SampleListWindow& list) {
                list.resize(980, 520);
                list.show();
                QVERIFY(QTest::qWaitForWindowExposed(&list));
                list.grdSamples->resizeColumnsToContents();
                list.grdSamples->selectRow(1);
                list.grab().save(shots + QStringLiteral("/samplelist-%1-%2.png").arg(name, tag));
                if (print) {
                    // Printed before the filter is set, so the pick list holds every sample.
                    list.printList();
                    // Filtered: the title tells how many of how many it shows.
                    list.setFilter(QStringLiteral("R1-B1"));
                    list.grab().save(shots + QStringLiteral("/samplelist-filtered-%1.png").arg(tag));
                }
            };
        };
        f.window->setSampleListRunner(snap(QStringLiteral("report"), true));
        f.window->setReportPreviewRunner([&](ReportPreview& preview) {
            preview.show();
            QVERIFY(QTest::qWaitForWindowExposed(&preview));
            QTest::mouseDClick(preview.picPage, Qt::LeftButton, {}, firstDetailLine(preview));
            preview.cmdClose->click();
        });
        f.window->CmdConfirm_Click();
        // Replaces the callback once the report is done, so that the chart's list gets its own
        // file name and is not printed.
        f.window->setSampleListRunner(snap(QStringLiteral("chart"), false));
        f.window->setChartWindowRunner([&](zk_statpic& chart) {
            chart.resize(900, 600);
            chart.show();
            QVERIFY(QTest::qWaitForWindowExposed(&chart));
            const auto hit = cellWithSamples(chart, f.window->state());
            QVERIFY(hit);
            QTest::mouseClick(chart.MSChart1, Qt::LeftButton, {}, hit->first);
            chart.cmdClose->click();
        });
        f.window->cmdPicture_Click();
        QCOMPARE(f.ui.printer.files.size(), 1);
        // QFile::copy does not overwrite, so a pick list kept from an earlier run has to go first.
        QFile::remove(shots + QStringLiteral("/picklist-%1.pdf").arg(tag));
        QVERIFY(QFile::copy(f.ui.printer.files.first(), shots + QStringLiteral("/picklist-%1.pdf").arg(tag)));
    }
};

// The test class is declared in a source file, so the output of moc for it has to be included
// below.
QTEST_MAIN(TestSampleListWindow)
#include "tst_samplelistwindow.moc"
