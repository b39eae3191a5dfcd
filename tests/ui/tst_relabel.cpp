/*
 * Runs FlushFormByLang and FlushWindow over one hand-built window and checks the texts, log
 * messages and collect file they leave. A flushing test first calls startLanguage, which writes
 * and opens the language lines, then builds a Fixture and flushes it. Flushing with 0 replaces
 * captions by the lines held; flushing with -1 appends the window's captions, each with its key,
 * to language/zkslang.txt. The expected lists follow the order in which Fixture creates its
 * controls, so moving a line in its constructor changes the log and collect results.
 */
#include "platform/codepage.h"
#include "platform/suitelibs.h"
#include "testroot.h"
#include "ui/relabel.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QTabWidget>
#include <QToolBar>
#include <QtTest>

using namespace zks;

namespace {

/// A report with two sections: a title and a rule, then a total.
class FakeReport final : public QObject, public CollectableReport
{
public:
    explicit FakeReport(QObject* parent) : QObject(parent) { setObjectName(QStringLiteral("rptTest")); }
    int sectionCount() const override { return 2; }
    // Sections and controls count from 1: section 1 answers 2 controls, any other number answers
    // 1.
    int controlCount(int section) const override { return section == 1 ? 2 : 1; }
    std::optional<QString> caption(int section, int control) const override
    {
        // Having no caption differs from having an empty one: collecting logs this control as
        // unsupported and writes no rptTest.1.2 line.
        if (section == 1 && control == 2)
            return std::nullopt; // a line has no caption
        return section == 1 ? QStringLiteral("Title") : QStringLiteral("Total");
    }
};

// Builds a child and gives it the object name its language keys are made from; the parent owns it,
// so callers keep plain pointers.
template <typename T> T* named(QWidget* parent, const char* name)
{
    auto* w = new T(parent);
    w->setObjectName(QLatin1String(name));
    return w;
}

QTableWidget* grid(QWidget* parent, const char* name, const QStringList& headers)
{
    auto* g = named<QTableWidget>(parent, name);
    // The columns have to exist first, because setHorizontalHeaderLabels fills only as many
    // headers as the table has columns and would drop the labels of a new, empty table.
    g->setColumnCount(static_cast<int>(headers.size()));
    g->setHorizontalHeaderLabels(headers);
    return g;
}

/// A window with a control of every kind the relabelling knows, in a known order.
struct Fixture
{
    // Owns the whole tree through Qt parents. The pointers below are borrowed from it and die with
    // it.
    QWidget window;
    QGroupBox* frame;
    QLabel* label;
    QPushButton* ok;
    QPushButton* member;
    QPushButton* empty;
    QCheckBox* check;
    QRadioButton* option;
    // A line edit under a name beginning like a label's: its key is formed, then the caption
    // proves to be unsupported, and the flush logs that and goes on.
    QLineEdit* noCaption;
    // Left alone in both directions: neither its held line nor its text of 100% is used, although
    // it is a named label. MSHFlexGrid1 is treated the same way.
    QLabel* progress;
    QTableWidget* flexGrid;
    QTableWidget* colourGrid;
    QTableWidget* dag;
    QTabWidget* tabs;
    QLabel* inside;
    QToolBar* toolbar;
    QAction* toolNew;
    QStatusBar* status;
    QLabel* panel;
    QMenu* menu;
    QAction* menuOpen;

    Fixture()
    {
        window.setObjectName(QStringLiteral("frmTest"));
        window.setWindowTitle(QStringLiteral("测试窗口"));
        frame = named<QGroupBox>(&window, "Frame1");
        frame->setTitle(QStringLiteral("Frame one"));
        // Placed inside the frame, not directly in the window. The flush goes down into a control
        // before its next sibling, so lblName and txtName come between Frame1 and cmdOk in the
        // log.
        label = named<QLabel>(frame, "lblName");
        label->setText(QStringLiteral("名称："));
        named<QLineEdit>(frame, "txtName")->setText(QStringLiteral("not a caption"));
        ok = named<QPushButton>(&window, "cmdOk");
        ok->setText(QStringLiteral("&OK"));
        member = named<QPushButton>(&window, "cmdX");
        member->setText(QStringLiteral("Two"));
        SetCtlIndex(member, 2);
        empty = named<QPushButton>(&window, "cmdEmpty");
        check = named<QCheckBox>(&window, "chkAll");
        check->setText(QStringLiteral("All"));
        option = named<QRadioButton>(&window, "optA");
        option->setText(QStringLiteral("A"));
        noCaption = named<QLineEdit>(&window, "lblBad");
        noCaption->setText(QStringLiteral("edit"));
        progress = named<QLabel>(&window, "labProgress");
        progress->setText(QStringLiteral("100%"));
        flexGrid = grid(&window, "MSHFlexGrid1", {QStringLiteral("a"), QStringLiteral("b")});
        colourGrid = grid(&window, "gridColours", {QStringLiteral("Value"), QStringLiteral("Colour")});
        dag = grid(&window, "Dag_itemtz", {QStringLiteral("Item")});
        tabs = named<QTabWidget>(&window, "tabPages");
        // The page starts without a parent and addTab hands it to the tab widget. Tabs are
        // numbered from 1 in keys, so this one, at index 0, is tabPages.1.
        tabs->addTab(new QWidget, QStringLiteral("General"));
        auto* page = new QWidget;
        tabs->addTab(page, QStringLiteral("More"));
        inside = named<QLabel>(page, "lblInside");
        inside->setText(QStringLiteral("Inside"));
        toolbar = named<QToolBar>(&window, "Toolbar1");
        toolNew = toolbar->addAction(QStringLiteral("New"));
        toolNew->setObjectName(QStringLiteral("keyNew"));
        // Set explicitly, because a QAction without a tooltip of its own answers with its text,
        // and the two keys could not be told apart.
        toolNew->setToolTip(QStringLiteral("Create"));
        toolbar->addSeparator();
        status = named<QStatusBar>(&window, "stbarMain");
        panel = named<QLabel>(status, "pnlState");
        panel->setText(QStringLiteral("Ready"));
        status->addWidget(panel);
        // No pointer is kept, as the window owns the report and the flush finds it there.
        new FakeReport(&window);
        auto* bar = new QMenuBar(&window);
        menu = named<QMenu>(bar, "mnuFile");
        menu->setTitle(QStringLiteral("&File"));
        bar->addMenu(menu);
        menuOpen = new QAction(QStringLiteral("&Open"), menu);
        menuOpen->setObjectName(QStringLiteral("mnuOpen"));
        menu->addAction(menuOpen);
    }
};

// Common start of the keys: the name startLanguage opens, then the window's object name.
const QString P = QStringLiteral("zks_11004.frmTest");

// Serves for bare keys and whole lines alike: key("Caption=Test window") gives
// zks_11004.frmTest.Caption=Test window.
QString key(const QString& rest)
{
    return P + QLatin1Char('.') + rest;
}

} // namespace

class TestRelabel : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<test::TestRoot> m_root;

    // Prepares a flush: the lines go to disk under number 0, which the replacing calls pass on,
    // before the environment and the program's language are opened.
    void startLanguage(const QStringList& lines)
    {
        m_root->writeLanguage(0, lines);
        QCOMPARE(m_root->initEnv(), 0);
        char message[128] = {};
        QCOMPARE(zks_lang_open_proa(m_root->libs(), "zks_11004", message, 128), 0);
    }

    // Reads the collect file back as lines, decoded with the root's code page. Failures come back
    // as a marker line instead of an empty list, so a failed comparison shows the cause.
    QStringList collected() const
    {
        QFile f(m_root->file(QStringLiteral("language/zkslang.txt")));
        if (!f.open(QIODevice::ReadOnly))
            return {QStringLiteral("<no file>")};
        const QByteArray bytes = f.readAll();
        if (!bytes.endsWith("\r\n"))
            return {QStringLiteral("<no CR LF at the end>")};
        // Dropping the last CR LF before splitting avoids a trailing empty entry: two ended lines
        // give two strings, not three.
        return m_root->libs().codePage().decode(bytes.chopped(2)).split(QStringLiteral("\r\n"));
    }

    QStringList flushLog() const { return m_root->logMessages(QStringLiteral("zkslang-FlushFormByLang")); }

private slots:
    void init()
    {
        m_root = std::make_unique<test::TestRoot>(test::optionsFor(DbDriver::Sqlite, nullptr, 10));
        QVERIFY2(m_root->isValid(), qPrintable(m_root->error()));
        QVERIFY(m_root->writeSuiteSetting(QStringLiteral("SYSTEM"), QStringLiteral("LogLevel"), QStringLiteral("2")));
    }

    void cleanup() { m_root.reset(); }

    // Besides lines to be applied, the file holds some that must have no effect: cmdX.Caption
    // without the index, and those for labProgress and MSHFlexGrid1.
    void relabelReplacesEveryElementInOrder()
    {
        startLanguage({
            key(QStringLiteral("Caption=Test window")),
            key(QStringLiteral("Frame1.Caption=Frame relabelled")),
            key(QStringLiteral("lblName.Caption=Name:")),
            key(QStringLiteral("cmdOk.Caption=&Accept")),
            key(QStringLiteral("cmdX.2.Caption=Member two")),
            key(QStringLiteral("cmdX.Caption=not the member key")),
            key(QStringLiteral("chkAll.Caption=Everything")),
            key(QStringLiteral("optA.Caption=")),
            key(QStringLiteral("labProgress.Caption=touched")),
            key(QStringLiteral("MSHFlexGrid1.0.Caption=touched")),
            key(QStringLiteral("gridColours.1.Caption=Color")),
            key(QStringLiteral("Dag_itemtz.0.Caption=Entry")),
            key(QStringLiteral("tabPages.2=Extra")),
            key(QStringLiteral("lblInside.Caption=Within")),
            key(QStringLiteral("Toolbar1.keyNew.Caption=Create")),
            key(QStringLiteral("Toolbar1.keyNew.ToolTipText=Make a new one")),
            key(QStringLiteral("stbarMain.pnlState.Text=Idle")),
            key(QStringLiteral("mnuFile.Caption=&Datei")),
            key(QStringLiteral("mnuOpen.Caption=打开(&O)")),
        });
        Fixture f;
        FlushFormByLang(m_root->libs(), &f.window, m_root->path(), 0);

        QCOMPARE(f.window.windowTitle(), QStringLiteral("Test window"));
        QCOMPARE(f.frame->title(), QStringLiteral("Frame relabelled"));
        QCOMPARE(f.label->text(), QStringLiteral("Name:"));
        QCOMPARE(f.ok->text(), QStringLiteral("&Accept"));
        QCOMPARE(f.member->text(), QStringLiteral("Member two"));
        QCOMPARE(f.check->text(), QStringLiteral("Everything"));
        QCOMPARE(f.option->text(), QString()); // held empty: the caption becomes empty
        // Without a held line and without a text of its own, the button shows the key itself; a
        // control that has a text keeps it, as the first header and first tab below do.
        QCOMPARE(f.empty->text(), key(QStringLiteral("cmdEmpty.Caption")));
        QCOMPARE(f.noCaption->text(), QStringLiteral("edit"));
        QCOMPARE(f.progress->text(), QStringLiteral("100%"));
        QCOMPARE(f.flexGrid->horizontalHeaderItem(0)->text(), QStringLiteral("a"));
        QCOMPARE(f.colourGrid->horizontalHeaderItem(0)->text(), QStringLiteral("Value"));
        // Header keys count from 0, so gridColours.1 reaches the second column, while tabPages.2
        // reaches the tab at index 1.
        QCOMPARE(f.colourGrid->horizontalHeaderItem(1)->text(), QStringLiteral("Color"));
        QCOMPARE(f.dag->horizontalHeaderItem(0)->text(), QStringLiteral("Entry"));
        QCOMPARE(f.tabs->tabText(0), QStringLiteral("General"));
        QCOMPARE(f.tabs->tabText(1), QStringLiteral("Extra"));
        QCOMPARE(f.inside->text(), QStringLiteral("Within"));
        QCOMPARE(f.toolNew->text(), QStringLiteral("Create"));
        QCOMPARE(f.toolNew->toolTip(), QStringLiteral("Make a new one"));
        QCOMPARE(f.panel->text(), QStringLiteral("Idle"));
        QCOMPARE(f.menu->title(), QStringLiteral("&Datei"));
        QCOMPARE(f.menuOpen->text(), QStringLiteral("打开(&O)"));

        const QString c = QStringLiteral("Control:");
        // Each control logs its bare name, then one entry for each key looked up for it. The
        // skipped controls and the report log their name alone, and the window's own title logs
        // nothing. An index shows only in the key: cmdX, then cmdX.2.Caption.
        const QStringList expected = {
            QStringLiteral("start"),
            c + QStringLiteral("Frame1"),
            c + key(QStringLiteral("Frame1.Caption")),
            c + QStringLiteral("lblName"),
            c + key(QStringLiteral("lblName.Caption")),
            c + QStringLiteral("txtName"),
            c + QStringLiteral("cmdOk"),
            c + key(QStringLiteral("cmdOk.Caption")),
            c + QStringLiteral("cmdX"),
            c + key(QStringLiteral("cmdX.2.Caption")),
            c + QStringLiteral("cmdEmpty"),
            c + key(QStringLiteral("cmdEmpty.Caption")),
            c + QStringLiteral("chkAll"),
            c + key(QStringLiteral("chkAll.Caption")),
            c + QStringLiteral("optA"),
            c + key(QStringLiteral("optA.Caption")),
            c + QStringLiteral("lblBad"),
            c + key(QStringLiteral("lblBad.Caption")),
            QStringLiteral("Object doesn't support this property or method: lblBad.Caption"),
            c + QStringLiteral("labProgress"),
            c + QStringLiteral("MSHFlexGrid1"),
            c + QStringLiteral("gridColours"),
            c + key(QStringLiteral("gridColours.0.Caption")),
            c + key(QStringLiteral("gridColours.1.Caption")),
            c + QStringLiteral("Dag_itemtz"),
            c + key(QStringLiteral("Dag_itemtz.0.Caption")),
            c + QStringLiteral("tabPages"),
            c + key(QStringLiteral("tabPages.1")),
            c + key(QStringLiteral("tabPages.2")),
            c + QStringLiteral("lblInside"),
            c + key(QStringLiteral("lblInside.Caption")),
            c + QStringLiteral("Toolbar1"),
            c + key(QStringLiteral("Toolbar1.keyNew.Caption")),
            c + key(QStringLiteral("Toolbar1.keyNew.ToolTipText")),
            c + QStringLiteral("stbarMain"),
            c + key(QStringLiteral("stbarMain.pnlState.Text")),
            c + QStringLiteral("rptTest"),
            c + QStringLiteral("mnuFile"),
            c + key(QStringLiteral("mnuFile.Caption")),
            c + QStringLiteral("mnuOpen"),
            c + key(QStringLiteral("mnuOpen.Caption")),
            QStringLiteral("end"),
        };
        QCOMPARE(flushLog(), expected);
    }

    // The only line held is for the same program but for no control of the window, so the lookups
    // miss and existing texts stay.
    void unknownKeysKeepTheTexts()
    {
        startLanguage({QStringLiteral("zks_11004.other=x")});
        Fixture f;
        FlushFormByLang(m_root->libs(), &f.window, m_root->path(), 0);
        QCOMPARE(f.window.windowTitle(), QStringLiteral("测试窗口"));
        QCOMPARE(f.label->text(), QStringLiteral("名称："));
        QCOMPARE(f.member->text(), QStringLiteral("Two"));
        QCOMPARE(f.tabs->tabText(1), QStringLiteral("More"));
        QCOMPARE(f.colourGrid->horizontalHeaderItem(1)->text(), QStringLiteral("Colour"));
        QCOMPARE(f.toolNew->toolTip(), QStringLiteral("Create"));
        QCOMPARE(f.menuOpen->text(), QStringLiteral("&Open"));
    }

    void collectAppendsEveryTextWithItsKey()
    {
        // A held line must not leak into the result: the collected text for this key is the
        // window's own.
        startLanguage({key(QStringLiteral("lblName.Caption=never used"))});
        // The title comes first, then the controls in creation order. The empty cmdEmpty still
        // gets a line, ending in the equals sign; txtName, lblBad, labProgress, MSHFlexGrid1 and
        // Dag_itemtz get none, although Dag_itemtz is relabelled when replacing.
        const QStringList once = {
            key(QStringLiteral("Caption=测试窗口")),
            key(QStringLiteral("Frame1.Caption=Frame one")),
            key(QStringLiteral("lblName.Caption=名称：")),
            key(QStringLiteral("cmdOk.Caption=&OK")),
            key(QStringLiteral("cmdX.2.Caption=Two")),
            key(QStringLiteral("cmdEmpty.Caption=")),
            key(QStringLiteral("chkAll.Caption=All")),
            key(QStringLiteral("optA.Caption=A")),
            key(QStringLiteral("gridColours.0.Caption=Value")),
            key(QStringLiteral("gridColours.1.Caption=Colour")),
            key(QStringLiteral("tabPages.1=General")),
            key(QStringLiteral("tabPages.2=More")),
            key(QStringLiteral("lblInside.Caption=Inside")),
            key(QStringLiteral("Toolbar1.keyNew.Caption=New")),
            key(QStringLiteral("Toolbar1.keyNew.ToolTipText=Create")),
            key(QStringLiteral("stbarMain.pnlState.Text=Ready")),
            key(QStringLiteral("rptTest.1.1=Title")),
            key(QStringLiteral("rptTest.2.1=Total")),
            key(QStringLiteral("mnuFile.Caption=&File")),
            key(QStringLiteral("mnuOpen.Caption=&Open")),
        };
        {
            Fixture f;
            FlushFormByLang(m_root->libs(), &f.window, m_root->path(), -1);
            QCOMPARE(f.label->text(), QStringLiteral("名称："));
        }
        QCOMPARE(collected(), once);
        // The code page on disk, not UTF-8.
        QFile f(m_root->file(QStringLiteral("language/zkslang.txt")));
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The first line carries the Chinese title, whose bytes differ between GBK and UTF-8; a
        // plain ASCII line would pass in either.
        QVERIFY(f.readAll().startsWith(m_root->libs().codePage().encode(once.first() + QStringLiteral("\r\n"))));
        QCOMPARE(m_root->libs().codePage().name(), QStringLiteral("GBK"));

        Fixture again;
        FlushFormByLang(m_root->libs(), &again.window, m_root->path(), -1);
        // Lines are appended without looking for ones already there, so an equal window gives its
        // twenty lines again.
        QCOMPARE(collected(), once + once);
        // Collecting logs no Control entries and no end, just the start and the two captions that
        // do not exist. The log also keeps growing, hence the list twice.
        const QStringList expectedLog = {
            QStringLiteral("start"),
            QStringLiteral("Object doesn't support this property or method: lblBad.Caption"),
            QStringLiteral("Object doesn't support this property or method: rptTest.Sections(1).Controls(2).Caption"),
        };
        QCOMPARE(flushLog(), expectedLog + expectedLog);
    }

    void collectFileThatDoesNotOpenIsLogged()
    {
        startLanguage({});
        // Opening a missing file to append would create it, so the folder itself has to go for the
        // open to fail.
        QVERIFY(QDir(m_root->file(QStringLiteral("language"))).removeRecursively());
        Fixture f;
        FlushFormByLang(m_root->libs(), &f.window, m_root->path(), -1);
        const QStringList log = flushLog();
        QCOMPARE(log.size(), 4); // start, the file, and the two controls without a caption
        // The failed open comes right after the start and does not stop the walk, which still logs
        // both missing captions.
        QVERIFY2(log.at(1).contains(QStringLiteral("zkslang.txt")), qPrintable(log.at(1)));
    }

    // The collect file is the suite's own: one that is a link is refused, named in the log, and what it names is
    // left as it was.
    void collectFileThatIsALinkIsRefused()
    {
        startLanguage({});
        const QString collect = m_root->file(QStringLiteral("language/zkslang.txt"));
        const QString elsewhere = m_root->file(QStringLiteral("elsewhere.txt"));
        // QFile::link fails when the name is taken, so a collect file already there has to be
        // removed first.
        QFile::remove(collect);
        {
            QFile target(elsewhere);
            QVERIFY(target.open(QIODevice::WriteOnly) && target.write("kept\n") == 5);
        }
        QVERIFY(QFile::link(elsewhere, collect));
        Fixture f;
        FlushFormByLang(m_root->libs(), &f.window, m_root->path(), -1);
        const QStringList log = flushLog();
        QVERIFY(log.size() >= 2);
        QVERIFY2(log.at(1).contains(collect) && log.at(1).contains(QStringLiteral("symbolic link")),
                 qPrintable(log.at(1)));
        // The link itself has to survive: replacing it by a regular file would leave the target
        // intact but fail here.
        QCOMPARE(QFile::symLinkTarget(collect), elsewhere);
        QFile target(elsewhere);
        QVERIFY(target.open(QIODevice::ReadOnly));
        QCOMPARE(target.readAll(), QByteArray("kept\n"));
        QFile::remove(collect);
    }

    // An index is stored as a property of a QObject and read back as text for the key. An empty
    // string stands for none, so 0 is a real index, while a property that is no number, or a null
    // object, counts as having none.
    void controlIndex()
    {
        QObject plain;
        QCOMPARE(GetCtlIndex(&plain), QString());
        SetCtlIndex(&plain, 0);
        QCOMPARE(GetCtlIndex(&plain), QStringLiteral("0"));
        SetCtlIndex(&plain, 12);
        QCOMPARE(GetCtlIndex(&plain), QStringLiteral("12"));
        plain.setProperty(ControlIndexProperty, QStringLiteral("abc"));
        QCOMPARE(GetCtlIndex(&plain), QString());
        QCOMPARE(GetCtlIndex(nullptr), QString());
    }

    void flushWindowSetsTheIconThenRelabels()
    {
        startLanguage({key(QStringLiteral("Caption=Test window"))});
        Fixture f;
        QVERIFY(f.window.windowIcon().isNull());
        FlushWindow(m_root->libs(), &f.window, m_root->path(), 0);
        QVERIFY(!f.window.windowIcon().isNull());
        QCOMPARE(f.window.windowTitle(), QStringLiteral("Test window"));
        QVERIFY(m_root->logMessages(QStringLiteral("zk_function-FlushWindow")).isEmpty());
    }

    void flushWindowWithoutIcon_data()
    {
        QTest::addColumn<QByteArray>("iconBytes"); // empty: no file
        QTest::addColumn<QString>("message");
        QTest::newRow("missing") << QByteArray() << QStringLiteral("53: File not found: ");
        QTest::newRow("not a picture") << QByteArray("not an icon") << QStringLiteral("481: Invalid picture: ");
    }

    // The icon comes first, and its failure ends FlushWindow before relabelling: the title stays
    // although a line for it is held, and FlushFormByLang logs not even its start.
    void flushWindowWithoutIcon()
    {
        QFETCH(QByteArray, iconBytes);
        QFETCH(QString, message);
        startLanguage({key(QStringLiteral("Caption=Test window"))});
        const QString icon = m_root->file(QStringLiteral("pic/zksamples.ico"));
        QVERIFY(QFile::remove(icon));
        if (!iconBytes.isEmpty()) {
            QFile f(icon);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(iconBytes);
        }
        Fixture f;
        FlushWindow(m_root->libs(), &f.window, m_root->path(), 0);
        QCOMPARE(f.window.windowTitle(), QStringLiteral("测试窗口"));
        const QStringList log = m_root->logMessages(QStringLiteral("zk_function-FlushWindow"));
        QCOMPARE(log.size(), 1);
        QCOMPARE(log.first(), message + icon);
        QVERIFY(flushLog().isEmpty());
    }
};

QTEST_MAIN(TestRelabel)
#include "tst_relabel.moc"
