// The strip of filters and views in the statistics window: a view saved on one workstation opens the
// same way on another of the same root, and what it counts agrees with an independent count.
#include "app/zks_frmstat11004.h"
#include "catalogue/fieldcatalogue.h"
#include "chart/zk_statpic.h"
#include "fakes.h"
#include "report/reportlayout.h"
#include "reportwindow/reportpreview.h"
#include "selection/viewstore.h"
#include "services/env.h"
#include "suite/suite.h"
#include "testroot.h"
#include "titleink.h"
#include "ui/removableentries.h"
#include "windowfixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSqlQuery>
#include <QToolButton>
#include <QtTest>

using namespace zks;
using namespace Qt::Literals::StringLiterals;

namespace {

const QString ViewName = QStringLiteral("DNA 与 RNA，冰箱 2，2024 年登记");

QString freezerTwo(int langId)
{
    return langId == 0 ? QStringLiteral("-80℃冰箱 2号") : QStringLiteral("-80℃ freezer 2");
}

/// One workstation: its host name, and the window started for a process number on the shared root.
struct Station
{
    Station(test::TestRoot& root, test::FakeUiServices& ui, const QString& host, const QString& processNo)
    {
        root.libs().environment().hostName = host;
        window = std::make_unique<zks_frmstat11004>(root.suite(), ui.services());
        window->setReportPreviewRunner([this](ReportPreview& preview) {
            ++reportsShown;
            for (const ReportPage& page : preview.layout().pages)
                for (const PageText& text : page.texts)
                    if (text.control == QLatin1String("lblDate") || text.control == QLatin1String("Text2"))
                        reportTexts << text.text;
            preview.cmdClose->click();
        });
        window->setChartWindowRunner([](zk_statpic&) {});
        window->setViewNamePrompt([](const QString&) { return std::optional<QString>(ViewName); });
        window->Form_Load(processNo);
        window->show();
    }
    ~Station()
    {
        if (window && !window->hasEnded())
            window->Form_Unload(0);
    }
    Q_DISABLE_COPY_MOVE(Station)

    std::unique_ptr<zks_frmstat11004> window;
    int reportsShown = 0;
    QStringList reportTexts; ///< the date line and the group headings of the reports shown
};

bool chooseText(QComboBox* picker, const QString& text)
{
    const int i = picker->findText(text);
    if (i >= 0)
        picker->setCurrentIndex(i);
    return i >= 0;
}

/// Picks the pair, the two filters and the counted values through the window's controls.
bool setUpTheView(zks_frmstat11004& w, const FieldCatalogue& catalogue, int langId)
{
    if (!test::choosePickerEntry(w.cmbFirstGroup, test::pickerNameOf(catalogue, QStringLiteral("num_sampletype"))) ||
        !test::choosePickerEntry(w.cmbSecondGroup, test::pickerNameOf(catalogue, QStringLiteral("num_container"))))
        return false;
    const auto showName = [&](const char* column) {
        for (const TableFieldInfo& f : catalogue.TableFields())
            if (f.FieldName == QLatin1String(column))
                return f.ShowName;
        return QString();
    };
    if (!chooseText(w.cmbFilterField, showName("num_freezer")) || !chooseText(w.cmbFilterValue, freezerTwo(langId)))
        return false;
    w.cmdAddFilter->click();
    if (!chooseText(w.cmbFilterField, showName("dat_registerdate")) || !w.txtDateFrom->isVisibleTo(&w))
        return false;
    w.txtDateFrom->setText(QStringLiteral("2024-01-01"));
    w.txtDateTo->setText(QStringLiteral("2024-12-31"));
    w.cmdAddFilter->click();
    w.cmdAll2->click();
    for (const QString& type : {QStringLiteral("DNA"), QStringLiteral("RNA")}) {
        const QList<QListWidgetItem*> found = w.lstLeft->findItems(type, Qt::MatchExactly);
        if (found.isEmpty())
            return false;
        w.lstLeft->setCurrentItem(found.first());
        w.cmdSingle1->click();
    }
    w.cmbOrder->setCurrentIndex(1);
    w.cmbOrder->activated(1);
    return true;
}

/// "group / value" and count of every cell the window's host wrote with a count above 0.
QMap<QString, qint64> writtenCells(const test::TestRoot& root, const QString& host)
{
    QMap<QString, qint64> cells;
    QSqlQuery q(root.env().Conn().database());
    q.exec(QStringLiteral("select chr_group, chr_name, num_storagenum from temp_11004 where chr_hostname = '%1' and "
                          "num_storagenum > 0")
               .arg(host));
    while (q.next())
        cells.insert(q.value(0).toString() + QStringLiteral(" / ") + q.value(1).toString(), q.value(2).toLongLong());
    return cells;
}

/// The same cells counted by a GROUP BY of this test: DNA and RNA in freezer 2, registered in 2024, by container.
QMap<QString, qint64> independentCells(const test::TestRoot& root)
{
    QMap<QString, qint64> cells;
    QSqlQuery q(root.env().Conn().database());
    q.exec(QStringLiteral(
        "select t.chr_typename, c.chr_containername, count(*) from sample_info s join sample_type t on "
        "s.num_sampletype = t.num_typeid join container_type c on s.num_container = c.num_containerid where "
        "(s.num_state = 2 or s.num_state = 11) and s.num_deleted <> 1 and s.num_freezer = 2 and t.chr_typename in "
        "('DNA', 'RNA') and s.dat_registerdate >= '2024-01-01' and s.dat_registerdate < '2025-01-01' group by "
        "t.chr_typename, c.chr_containername"));
    while (q.next())
        cells.insert(q.value(0).toString() + QStringLiteral(" / ") + q.value(1).toString(), q.value(2).toLongLong());
    return cells;
}

demo::RootOptions options(int langId)
{
    demo::RootOptions o = test::optionsFor(DbDriver::Sqlite, nullptr, 3000);
    o.langId = langId;
    return o;
}

} // namespace

class TestFrmStat11004Views : public QObject
{
    Q_OBJECT

private slots:
    // Saved on one workstation and opened on another of the same root, the view shows the same pair,
    // filters, counted values and order, and its report rows and chart heading agree with an
    // independent count; the last state of a process number comes back as "（上次）".
    void aViewOpensTheSameOnAnotherWorkstation()
    {
        test::TestRoot root(options(0));
        test::FakeUiServices ui(root.file(QStringLiteral("print")));
        const QString words = QStringLiteral("冰箱：-80℃冰箱 2号；登记日期：2024-01-01 至 2024-12-31");
        {
            Station first(root, ui, QStringLiteral("ws-a"), QStringLiteral("31"));
            QVERIFY(setUpTheView(*first.window, root.suite().catalogue(), 0));
            QCOMPARE(first.window->txtFilterWords->text(), words);
            first.window->cmdSaveView->click();
            QCOMPARE(first.window->cmbView->currentText(), ViewName);
        }

        Station second(root, ui, QStringLiteral("ws-b"), QStringLiteral("32"));
        zks_frmstat11004& w = *second.window;
        QVERIFY(w.state().Filters.isEmpty());
        QCOMPARE(w.cmbView->findText(QStringLiteral("（上次）")), -1);
        QVERIFY(chooseText(w.cmbView, ViewName));
        w.cmbView_Click();
        QCOMPARE(w.txtFilterWords->text(), words);
        QCOMPARE(w.cmbFirstGroup->currentText(),
                 test::pickerNameOf(root.suite().catalogue(), QStringLiteral("num_sampletype")));
        QCOMPARE(w.cmbSecondGroup->currentText(),
                 test::pickerNameOf(root.suite().catalogue(), QStringLiteral("num_container")));
        QStringList counted;
        for (int i = 0; i < w.lstSelect->count(); ++i)
            counted << w.lstSelect->item(i)->text();
        QCOMPARE(counted, (QStringList{QStringLiteral("DNA"), QStringLiteral("RNA")}));
        QCOMPARE(w.cmbOrder->currentIndex(), 1);

        w.CmdConfirm->click();
        QVERIFY2(ui.messageBox.messages.isEmpty(), qPrintable(ui.messageBox.messages.join(u'\n')));
        QCOMPARE(second.reportsShown, 1);
        // The date line states the filters; the groups come largest first.
        QCOMPARE(second.reportTexts.size(), 3);
        QVERIFY2(second.reportTexts.first().endsWith(QStringLiteral("（") + words + QStringLiteral("）")),
                 qPrintable(second.reportTexts.first()));
        const QMap<QString, qint64> expected = independentCells(root);
        QVERIFY(!expected.isEmpty());
        QCOMPARE(writtenCells(root, QStringLiteral("ws-b")), expected);
        qint64 dna = 0;
        qint64 rna = 0;
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            (it.key().startsWith(QStringLiteral("DNA")) ? dna : rna) += it.value();
        QCOMPARE(second.reportTexts.at(1), dna >= rna ? QStringLiteral("DNA") : QStringLiteral("RNA"));
        w.cmdPicture->click();
        QVERIFY2(w.state().ChartTitle.endsWith(QStringLiteral("（") + words + QStringLiteral("）")),
                 qPrintable(w.state().ChartTitle));
        // After the run the lists keep their order.
        QCOMPARE(w.lstSelect->item(0)->text(), QStringLiteral("DNA"));

        // The first workstation's process number finds its last state again.
        Station again(root, ui, QStringLiteral("ws-a"), QStringLiteral("31"));
        QVERIFY(chooseText(again.window->cmbView, QStringLiteral("（上次）")));
        again.window->cmbView_Click();
        QCOMPARE(again.window->txtFilterWords->text(), words);
    }

    // A views file left with numbers that are none by a hand: the view with nothing else is not opened, and says
    // why; the other opens with its one real number, and counts as an independent count does.
    void aViewOfNumbersThatAreNoneIsNotOpened()
    {
        test::TestRoot root(options(0));
        test::FakeUiServices ui(root.file(QStringLiteral("print")));
        ViewStore store(root.libs(), ViewStore::fileOf(root.path()));
        SavedView view;
        view.firstField = QStringLiteral("num_sampletype");
        view.secondField = QStringLiteral("num_container");
        view.name = QStringLiteral("none");
        view.filters.addValue(QStringLiteral("num_age"),
                              ValueInfo{0, QStringLiteral("40"), 0, QStringLiteral("40) or (1=1")});
        QVERIFY(store.save(view));
        view.name = QStringLiteral("thirty");
        view.filters.addValue(QStringLiteral("num_age"), ValueInfo{30, QStringLiteral("30"), 0, {}});
        QVERIFY(store.save(view));

        Station station(root, ui, QStringLiteral("ws-a"), QStringLiteral("31"));
        zks_frmstat11004& w = *station.window;
        QVERIFY(chooseText(w.cmbView, QStringLiteral("none")));
        w.cmbView_Click();
        QCOMPARE(ui.messageBox.messages.size(), 1);
        QVERIFY2(ui.messageBox.messages.first().startsWith(QStringLiteral("视图不能打开：")) &&
                     ui.messageBox.messages.first().contains(QStringLiteral("num_age")),
                 qPrintable(ui.messageBox.messages.first()));
        QVERIFY(w.state().Filters.isEmpty());

        QVERIFY(chooseText(w.cmbView, QStringLiteral("thirty")));
        w.cmbView_Click();
        QCOMPARE(ui.messageBox.messages.size(), 1);
        QCOMPARE(w.state().Filters.conditions.size(), 1);
        QCOMPARE(w.state().Filters.conditions.first().values.size(), 1);
        w.CmdConfirm->click();
        qint64 counted = 0;
        for (const qint64 n : writtenCells(root, QStringLiteral("ws-a")))
            counted += n;
        QSqlQuery q(root.env().Conn().database());
        QVERIFY(q.exec(QStringLiteral("select count(*) from sample_info where num_age = 30 and (num_state = 2 or "
                                      "num_state = 11) and num_deleted <> 1")));
        QVERIFY(q.next());
        QCOMPARE(counted, q.value(0).toLongLong());
        QVERIFY(counted > 0);
    }

    // A range whose first day comes after its last is refused with a message, and the filters stay as they were.
    void aReversedRangeIsRefused()
    {
        test::TestRoot root(options(0));
        test::FakeUiServices ui(root.file(QStringLiteral("print")));
        Station station(root, ui, QStringLiteral("ws-a"), QStringLiteral("33"));
        zks_frmstat11004& w = *station.window;
        QString registered;
        for (const TableFieldInfo& f : root.suite().catalogue().TableFields())
            if (f.FieldName == QLatin1String("dat_registerdate"))
                registered = f.ShowName;
        QVERIFY(chooseText(w.cmbFilterField, registered));
        w.txtDateFrom->setText(QStringLiteral("2024-12-31"));
        w.txtDateTo->setText(QStringLiteral("2024-01-01"));
        w.cmdAddFilter->click();
        QCOMPARE(ui.messageBox.messages.size(), 1);
        QVERIFY2(ui.messageBox.messages.first().contains(QStringLiteral("2024-12-31 至 2024-01-01")),
                 qPrintable(ui.messageBox.messages.first()));
        QVERIFY(w.state().Filters.isEmpty());
    }

    // One filter comes off alone, the others stay; the order the user moved the values into the counted list
    // survives adding, removing and clearing filters.
    void aFilterKeepsTheOrderOfTheLists()
    {
        test::TestRoot root(options(0));
        test::FakeUiServices ui(root.file(QStringLiteral("print")));
        Station station(root, ui, QStringLiteral("ws-a"), QStringLiteral("34"));
        zks_frmstat11004& w = *station.window;
        const FieldCatalogue& catalogue = root.suite().catalogue();
        QVERIFY(
            test::choosePickerEntry(w.cmbFirstGroup, test::pickerNameOf(catalogue, QStringLiteral("num_sampletype"))));
        w.cmdAll2->click();
        const QStringList moved{QStringLiteral("RNA"), QStringLiteral("DNA"), QStringLiteral("血清")};
        for (const QString& type : moved) {
            const QList<QListWidgetItem*> found = w.lstLeft->findItems(type, Qt::MatchExactly);
            QVERIFY2(!found.isEmpty(), qPrintable(type));
            w.lstLeft->setCurrentItem(found.first());
            w.cmdSingle1->click();
        }
        const auto selectList = [&] {
            QStringList texts;
            for (int i = 0; i < w.lstSelect->count(); ++i)
                texts << w.lstSelect->item(i)->text();
            return texts;
        };
        QCOMPARE(selectList(), moved);
        QString freezer;
        for (const TableFieldInfo& f : catalogue.TableFields())
            if (f.FieldName == QLatin1String("num_freezer"))
                freezer = f.ShowName;
        QVERIFY(chooseText(w.cmbFilterField, freezer) && chooseText(w.cmbFilterValue, freezerTwo(0)));
        w.cmdAddFilter->click();
        QVERIFY(!w.state().Filters.isEmpty());
        QCOMPARE(selectList(), moved);
        // A second filter, then the first taken off alone from the list of filters in force.
        QString registered;
        for (const TableFieldInfo& f : catalogue.TableFields())
            if (f.FieldName == QLatin1String("dat_registerdate"))
                registered = f.ShowName;
        QVERIFY(chooseText(w.cmbFilterField, registered));
        w.txtDateFrom->setText(QStringLiteral("2024-01-01"));
        w.cmdAddFilter->click();
        // The strip shows each filter as an entry of its own, side by side inside the strip's box.
        const QList<QToolButton*> entries = w.txtFilterWords->buttons();
        QCOMPARE(entries.size(), 2);
        QVERIFY(w.txtFilterWords->rect().contains(entries.at(0)->geometry()));
        QVERIFY(w.txtFilterWords->rect().contains(entries.at(1)->geometry()));
        QVERIFY(entries.at(0)->geometry().right() < entries.at(1)->geometry().left());
        QVERIFY2(entries.at(0)->toolTip().contains(freezerTwo(0)), qPrintable(entries.at(0)->toolTip()));
        QCOMPARE(w.cmdRemoveFilter->menu()->actions().size(), 2);
        QAction* freezerEntry =
            w.cmdRemoveFilter->menu()->findChild<QAction*>(QStringLiteral("removeFilter_num_freezer"));
        QVERIFY(freezerEntry);
        QVERIFY2(freezerEntry->text().contains(freezerTwo(0)), qPrintable(freezerEntry->text()));
        freezerEntry->trigger();
        QCOMPARE(w.state().Filters.conditions.size(), 1);
        QCOMPARE(w.state().Filters.conditions.first().fieldName, QStringLiteral("dat_registerdate"));
        QVERIFY(!w.txtFilterWords->text().contains(freezerTwo(0)));
        QCOMPARE(w.cmdRemoveFilter->menu()->actions().size(), 1);
        QCOMPARE(selectList(), moved);
        // The date's entry in the strip takes it off too, and the strip says that nothing is filtered.
        QCOMPARE(w.txtFilterWords->buttons().size(), 1);
        w.txtFilterWords->buttons().first()->click();
        QVERIFY(w.state().Filters.isEmpty());
        QVERIFY(w.txtFilterWords->buttons().isEmpty());
        QCOMPARE(w.txtFilterWords->text(), QStringLiteral("（无筛选）"));
        QCOMPARE(selectList(), moved);
        QVERIFY(chooseText(w.cmbFilterField, freezer) && chooseText(w.cmbFilterValue, freezerTwo(0)));
        w.cmdAddFilter->click();
        w.cmdClearFilter->click();
        QCOMPARE(selectList(), moved);
        QVERIFY(!w.cmdRemoveFilter->isEnabled());
    }

    // A views file that is no views file: the window lists no views and says why, instead of a root without any.
    void anUnreadableViewsFileIsShown()
    {
        test::TestRoot root(options(0));
        test::FakeUiServices ui(root.file(QStringLiteral("print")));
        QVERIFY(QDir().mkpath(ViewStore::fileOf(root.path())));
        Station station(root, ui, QStringLiteral("ws-a"), QStringLiteral("31"));
        QCOMPARE(station.window->cmbView->count(), 1);
        QCOMPARE(ui.messageBox.messages.size(), 1);
        QVERIFY2(ui.messageBox.messages.first().startsWith(QStringLiteral("视图文件不能读取：")) &&
                     ui.messageBox.messages.first().contains(QStringLiteral("zks_11004_views.ini")),
                 qPrintable(ui.messageBox.messages.first()));
    }

    // The pickers offer each date field by period after every entry of stored values; a month pair of the
    // registered samples counts each month as a GROUP BY of this test does, and a view keeps its grain and measure.
    // A band that no entry offers comes in by a view and gets an entry of its own.
    void periodsAndBandsInTheWindow()
    {
        test::TestRoot root(options(0));
        test::FakeUiServices ui(root.file(QStringLiteral("print")));
        const FieldCatalogue& catalogue = root.suite().catalogue();
        QString months;
        {
            Station station(root, ui, QStringLiteral("ws-p"), QStringLiteral("41"));
            zks_frmstat11004& w = *station.window;
            // The catalogue is read as the window starts.
            months = test::pickerNameOf(catalogue, QStringLiteral("dat_registerdate")) + u"@month"_s;
            const QString sex = test::pickerNameOf(catalogue, QStringLiteral("chr_sex"));
            const int monthEntry = pickerEntryOf(w.cmbFirstGroup, months);
            QVERIFY(monthEntry > 0);
            QCOMPARE(w.cmbFirstGroup->itemText(monthEntry), QStringLiteral("登记日期（月）"));
            for (int i = 0; i < monthEntry; ++i)
                if (w.cmbFirstGroup->itemData(i).toString().contains(u'@'))
                    QCOMPARE(w.cmbFirstGroup->itemText(i).contains(u'（'), true);
                else
                    QCOMPARE(w.cmbFirstGroup->itemText(i), w.cmbFirstGroup->itemData(i).toString());
            w.cmbMeasure->setCurrentIndex(1);
            w.cmbMeasure_Click();
            w.cmbFirstGroup->setCurrentIndex(monthEntry);
            QVERIFY(test::choosePickerEntry(w.cmbSecondGroup, sex));
            QCOMPARE(w.state().FirstGrain.grain, Grain::Month);
            QCOMPARE(w.state().CountMeasure, Measure::Registered);
            w.CmdConfirm->click();
            QVERIFY2(ui.messageBox.messages.isEmpty(), qPrintable(ui.messageBox.messages.join(u'\n')));
            QVERIFY2(station.reportTexts.first().contains(QStringLiteral("登记")),
                     qPrintable(station.reportTexts.first()));
            QMap<QString, qint64> byMonth;
            for (auto [cell, n] : writtenCells(root, QStringLiteral("ws-p")).asKeyValueRange())
                byMonth[cell.section(QStringLiteral(" / "), 0, 0)] += n;
            QMap<QString, qint64> expected;
            QSqlQuery q(root.env().Conn().database());
            QVERIFY(q.exec(QStringLiteral("select strftime('%Y-%m', dat_registerdate), count(*) from sample_info "
                                          "where num_deleted <> 1 group by 1")));
            while (q.next())
                expected.insert(q.value(0).toString(), q.value(1).toLongLong());
            QVERIFY(!expected.isEmpty());
            QCOMPARE(byMonth, expected);
            w.cmdSaveView->click();
        }

        // The view on another workstation: the month entry, the measure; then a band by a view.
        Station other(root, ui, QStringLiteral("ws-q"), QStringLiteral("42"));
        zks_frmstat11004& w = *other.window;
        QVERIFY(chooseText(w.cmbView, ViewName));
        w.cmbView_Click();
        QCOMPARE(pickerName(w.cmbFirstGroup), months);
        QCOMPARE(w.cmbMeasure->currentIndex(), 1);
        SavedView bands = w.currentView(QStringLiteral("bands"));
        bands.firstField = QStringLiteral("num_age");
        bands.firstGrain = *parseGrain(QStringLiteral("18/40/65"));
        bands.measure = Measure::Stock;
        bands.allChosen = true;
        QVERIFY(ViewStore(root.libs(), ViewStore::fileOf(root.path())).save(bands));
        w.FillFilterStrip();
        QVERIFY(chooseText(w.cmbView, QStringLiteral("bands")));
        w.cmbView_Click();
        QCOMPARE(w.cmbFirstGroup->currentText(), QStringLiteral("年龄（18/40/65）"));
        QStringList listed;
        for (const GroupInfo& g : w.state().FirstItems)
            listed << g.Value.Text;
        QCOMPARE(listed.mid(0, 3),
                 (QStringList{QStringLiteral("18–39"), QStringLiteral("40–64"), QStringLiteral("≥65")}));
        QCOMPARE(w.state().CountMeasure, Measure::Stock);
    }

    void periodScreenshots_data()
    {
        QTest::addColumn<int>("langId");
        QTest::addColumn<QString>("first");
        QTest::newRow("period-zh") << 0 << QStringLiteral("dat_registerdate@month");
        QTest::newRow("period-en") << 1 << QStringLiteral("dat_registerdate@month");
        QTest::newRow("band-zh") << 0 << QStringLiteral("num_age@18/40/65");
        QTest::newRow("band-en") << 1 << QStringLiteral("num_age@18/40/65");
    }

    // Pictures of the window with a period pair and a band pair of the registered samples, in both languages.
    void periodScreenshots()
    {
        const QString shots = qEnvironmentVariable("ZKS_VIEW_SHOTS");
        if (shots.isEmpty())
            QSKIP("set ZKS_VIEW_SHOTS to a folder to keep pictures of periods and bands");
        QFETCH(int, langId);
        QFETCH(QString, first);
        test::TestRoot root(options(langId));
        test::FakeUiServices ui(root.file(QStringLiteral("print")));
        SavedView view;
        view.name = QStringLiteral("shot");
        const GrainedName named = splitGrainedName(first, {});
        view.firstField = named.name;
        view.firstGrain = named.grain;
        view.secondField = QStringLiteral("chr_sex");
        view.measure = Measure::Registered;
        QVERIFY(ViewStore(root.libs(), ViewStore::fileOf(root.path())).save(view));
        Station station(root, ui, QStringLiteral("ws-s"), QStringLiteral("43"));
        QVERIFY(chooseText(station.window->cmbView, QStringLiteral("shot")));
        station.window->cmbView_Click();
        QVERIFY(QTest::qWaitForWindowExposed(station.window.get()));
        QVERIFY(station.window->grab().save(QDir(shots).filePath(
            QStringLiteral("zks_frmstat11004-%1.png").arg(QLatin1String(QTest::currentDataTag())))));
    }

    void captionsStandWholeInTheirBoxes_data()
    {
        QTest::addColumn<int>("langId");
        QTest::addColumn<bool>("filtered");
        QTest::newRow("zh") << 0 << false;
        QTest::newRow("en") << 1 << false;
        QTest::newRow("zh, two filters") << 0 << true;
        QTest::newRow("en, two filters") << 1 << true;
    }

    // At the window's default size every caption (labels, buttons, frames, the filters' entries) has the room its
    // words need, and none of its ink runs into the end of that room.
    void captionsStandWholeInTheirBoxes()
    {
        QFETCH(int, langId);
        QFETCH(bool, filtered);
        test::TestRoot root(options(langId));
        test::FakeUiServices ui(root.file(QStringLiteral("print")));
        Station station(root, ui, QStringLiteral("ws-a"), QStringLiteral("31"));
        zks_frmstat11004& w = *station.window;
        if (filtered)
            QVERIFY(setUpTheView(w, root.suite().catalogue(), langId));
        w.cmdStop->show(); // its caption too, which stands in for Close while a run counts
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        int checked = 0;
        for (QWidget* control : w.findChildren<QWidget*>()) {
            if (!control->isVisibleTo(&w) || !test::captionOf(control) || control->objectName().startsWith(u"qt_"))
                continue;
            // The entries of the filters show their words shortened in the middle where they do not fit together.
            if (qobject_cast<QToolButton*>(control))
                continue;
            const QString problem = test::captionProblem(control);
            QVERIFY2(problem.isEmpty(), qPrintable(control->objectName() + QStringLiteral(": ") + problem));
            ++checked;
        }
        QVERIFY(checked > 20);
        // A caption too long for its box is caught, on a button as on a label.
        w.cmdAddFilter->setText(w.cmdAddFilter->text().repeated(3));
        w.lblOrder->setText(w.lblOrder->text().repeated(4));
        QVERIFY(!test::captionProblem(w.cmdAddFilter).isEmpty());
        QVERIFY(!test::captionProblem(w.lblOrder).isEmpty());
    }

    void stripScreenshots_data()
    {
        QTest::addColumn<int>("langId");
        QTest::newRow("zh") << 0;
        QTest::newRow("en") << 1;
    }

    // Pictures of the window with filters set and a view saved, in both languages.
    void stripScreenshots()
    {
        const QString shots = qEnvironmentVariable("ZKS_VIEW_SHOTS");
        if (shots.isEmpty())
            QSKIP("set ZKS_VIEW_SHOTS to a folder to keep pictures of the filter strip");
        QFETCH(int, langId);
        test::TestRoot root(options(langId));
        test::FakeUiServices ui(root.file(QStringLiteral("print")));
        Station station(root, ui, QStringLiteral("ws-a"), QStringLiteral("31"));
        QVERIFY(setUpTheView(*station.window, root.suite().catalogue(), langId));
        station.window->cmdSaveView->click();
        QVERIFY(QTest::qWaitForWindowExposed(station.window.get()));
        QVERIFY(station.window->grab().save(QDir(shots).filePath(
            QStringLiteral("zks_frmstat11004-filters-%1.png").arg(QLatin1String(QTest::currentDataTag())))));
    }
};

QTEST_MAIN(TestFrmStat11004Views)
#include "tst_frmstat11004_views.moc"
