/*
 * Tests the zks_frmstat11004 window from its layout to its shutdown. The layout tests construct
 * the window alone and compare it with the tables of designed controls. The others start it
 * through Fixture, which gives each test a suite root of its own to alter before the start:
 * settings, language files, the icon or the database. Results are then read from the window's
 * controls and state, and from what it leaves outside: message boxes, log lines, the settings file
 * and the register of running processes.
 */
#include "app/commandline.h"
#include "app/zks_frmstat11004.h"
#include "app/zks_frmstat11004_controls.h"
#include "catalogue/fieldcatalogue.h"
#include "demoroot.h"
#include "fakes.h"
#include "platform/codepage.h"
#include "platform/profilefile.h"
#include "platform/suitelibs.h"
#include "services/env.h"
#include "suite/suite.h"
#include "testroot.h"
#include "ui/removableentries.h"
#include "ui/widgettwips.h"
#include "windowfixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTableWidget>
#include <QtTest>

using namespace zks;

namespace {

// Start of the window's keys in the language files: a control's caption is under P + name +
// ".Caption", the window's own under P + "Caption".
const QString P = QStringLiteral("zks_11004.zks_frmstat11004.");

/// The captioned controls of the window with their designed captions, in the window's order.
const QList<QPair<QString, QString>>& designedCaptions()
{
    // The order counts: collectModeAppendsTheDesignedCaptions() expects the window to write its
    // keys in just this order. A control added to the window with a caption needs its entry at the
    // matching place.
    static const QList<QPair<QString, QString>> captions = {
        {QStringLiteral("Frame1"), QStringLiteral("统计选择")},
        {QStringLiteral("Label1"), QStringLiteral("一级项目：")},
        {QStringLiteral("Label2"), QStringLiteral("二级项目：")},
        {QStringLiteral("Frame3"), QStringLiteral("图形")},
        {QStringLiteral("lblType"), QStringLiteral("类    型：")},
        {QStringLiteral("cmdCompare"), QStringLiteral("比较…")},
        {QStringLiteral("cmdTrend"), QStringLiteral("趋势")},
        {QStringLiteral("Frame2"), QStringLiteral("待统计")},
        {QStringLiteral("cmdSingle1"), QStringLiteral(">")},
        {QStringLiteral("cmdAll1"), QStringLiteral(">>")},
        {QStringLiteral("cmdSingle2"), QStringLiteral("<")},
        {QStringLiteral("cmdAll2"), QStringLiteral("<<")},
        {QStringLiteral("Frame5"), QStringLiteral("统计")},
        {QStringLiteral("Frame4"), QStringLiteral("颜色设置")},
        {QStringLiteral("CmdConfirm"), QStringLiteral("报表统计(&T)")},
        {QStringLiteral("cmdPicture"), QStringLiteral("图形报表(P)")},
        {QStringLiteral("cmdAdd"), QStringLiteral("添加到菜单(&M)")},
        {QStringLiteral("cmdDeleteFromMenu"), QStringLiteral("从菜单删除(&D)")},
        {QStringLiteral("CmdClose"), QStringLiteral("关闭(&C)")},
        {QStringLiteral("cmdStop"), QStringLiteral("停止")},
        // The strip of filters and views below.
        {QStringLiteral("Frame6"), QStringLiteral("筛选")},
        {QStringLiteral("lblFilterField"), QStringLiteral("筛选项目(&F)：")},
        {QStringLiteral("cmdAddFilter"), QStringLiteral("加入筛选(&J)")},
        {QStringLiteral("cmdClearFilter"), QStringLiteral("清除筛选(&K)")},
        {QStringLiteral("cmdRemoveFilter"), QStringLiteral("移除一项(&V)…")},
        {QStringLiteral("lblOrder"), QStringLiteral("排序(&O)：")},
        {QStringLiteral("chkHideZero"), QStringLiteral("隐藏零行(&Z)")},
        {QStringLiteral("lblMeasure"), QStringLiteral("统计对象(&N)：")},
        {QStringLiteral("cmdDistinctColours"), QStringLiteral("区分色(&U)")},
        {QStringLiteral("Frame7"), QStringLiteral("视图")},
        {QStringLiteral("lblView"), QStringLiteral("视图(&W)：")},
        {QStringLiteral("cmdSaveView"), QStringLiteral("保存视图…")},
        {QStringLiteral("cmdRenameView"), QStringLiteral("重命名视图…")},
        {QStringLiteral("cmdDeleteView"), QStringLiteral("删除视图")},
    };
    return captions;
}

// The cast yields a pointer, null when the widget is of another class, and that becomes the
// answer. A subclass of the expected class passes as well.
bool isOfKind(const QWidget* w, ControlKind kind)
{
    switch (kind) {
    case ControlKind::Frame:
        return qobject_cast<const QGroupBox*>(w);
    case ControlKind::Label:
        return qobject_cast<const QLabel*>(w);
    case ControlKind::ComboBox:
        return qobject_cast<const QComboBox*>(w);
    case ControlKind::List:
        return qobject_cast<const QListWidget*>(w);
    case ControlKind::Grid:
        return qobject_cast<const QTableWidget*>(w);
    case ControlKind::ProgressBar:
        return qobject_cast<const QProgressBar*>(w);
    case ControlKind::Button:
        return qobject_cast<const QPushButton*>(w);
    case ControlKind::CheckBox:
        return qobject_cast<const QCheckBox*>(w);
    case ControlKind::LineEdit:
        return qobject_cast<const QLineEdit*>(w);
    case ControlKind::Entries:
        return qobject_cast<const RemovableEntries*>(w);
    }
    return false;
}

// A null widget passes through all three casts and gives the placeholder too, so a control that
// findChild() does not find shows up as a failed comparison, not as a crash.
QString captionOf(const QWidget* w)
{
    if (auto* label = qobject_cast<const QLabel*>(w))
        return label->text();
    // QAbstractButton takes in the push buttons and the check box alike.
    if (auto* button = qobject_cast<const QAbstractButton*>(w))
        return button->text();
    if (auto* frame = qobject_cast<const QGroupBox*>(w))
        return frame->title();
    return QStringLiteral("<no caption>");
}

// The shipped language file as key and text, read independently of the suite's own lookup so that
// the two can be compared.
QMap<QString, QString> shippedTexts(int langId)
{
    QMap<QString, QString> texts;
    const QString text = QString::fromUtf8(demo::shippedFile(QStringLiteral("language/%1/zks_11004.txt").arg(langId)));
    for (const QString& line : text.split(QStringLiteral("\r\n"))) {
        // Split at the first "=", so a text may contain one itself. A line without "=" or with
        // nothing before it is dropped, as is a comment starting with ";". When a key comes twice,
        // the later text stays.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq > 0 && !line.startsWith(QLatin1Char(';')))
            texts.insert(line.left(eq), line.mid(eq + 1));
    }
    return texts;
}

// Raw bytes, so that tests can check the encoding and the line ends as well. A file that cannot be
// opened gives an empty array.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Needs the process register to be open. While the window runs it is; a test that asks after the
// window has ended calls zks_mwin_open() first and closes it again.
bool registered(SuiteLibs& libs, qint32 processNo)
{
    return zks_mwin_findproc(libs, processNo, 11004) > 0;
}

struct Fixture : test::WindowFixture
{
    explicit Fixture(int langId = 0) : WindowFixture(options(langId)) {}

    // Static because its result is the base class's constructor argument, needed before this
    // object exists.
    static demo::RootOptions options(int langId)
    {
        demo::RootOptions o = test::optionsFor(DbDriver::Sqlite, nullptr, 20);
        o.langId = langId;
        return o;
    }

    // Call it before start(): the window reads its settings while it loads.
    void setSystem(const QString& key, const QString& value) const
    {
        root.writeSuiteSetting(QStringLiteral("SYSTEM"), key, value);
    }

    // Where the window keeps the texts of its two pickers, as First and Second of section SYSTEM.
    QString moduleIni() const { return root.file(QStringLiteral("etc/zks_11004.ini")); }
};

} // namespace

class TestFrmStat11004 : public QObject
{
    Q_OBJECT

private slots:
    // One row for each control, named after it, so a failure points at the control directly.
    void controlsAtTheirPlaces_data()
    {
        QTest::addColumn<DesignedControl>("designed");
        // The strip's controls below the designed ones, which keep their places.
        for (const DesignedControl& designed : designedControls() + filterStripControls())
            QTest::newRow(qPrintable(designed.name)) << designed;
    }

    // Form_Load is not called, so the control has the caption and place the constructor gave it,
    // with no language file involved.
    void controlsAtTheirPlaces()
    {
        QFETCH(DesignedControl, designed);
        test::FakeUiServices ui(QDir::tempPath());
        Suite suite(QDir::tempPath());
        zks_frmstat11004 window(suite, ui.services());
        auto* control = window.findChild<QWidget*>(designed.name);
        QVERIFY(control);
        // On failure the message gives the class the control really has.
        QVERIFY2(isOfKind(control, designed.kind), control->metaObject()->className());
        // An empty parent in the table stands for the window itself.
        QCOMPARE(control->parentWidget()->objectName(),
                 designed.parent.isEmpty() ? QStringLiteral("zks_frmstat11004") : designed.parent);
        const QRect place = designed.place;
        // The table is in twips, 1440 to the inch, and the window in pixels. Converting with the
        // window's own resolution keeps the test independent of the screen: 1440 twips are 96
        // pixels at 96 dpi.
        QCOMPARE(control->geometry(),
                 twips::toPixels(place.x(), place.y(), place.width(), place.height(), twips::logicalDpi(&window)));
        // Controls listed without a caption, such as lists, are checked for kind and place only.
        if (!designed.caption.isEmpty())
            QCOMPARE(captionOf(control), designed.caption);
    }

    // In 1/1440 inch, every control lies inside what it sits in and clear of its neighbours.
    void controlsFitTheirParentsWithoutOverlap()
    {
        const QList<DesignedControl> controls = designedControls() + filterStripControls();
        // Looked up by name to find the size of a control's parent.
        QHash<QString, QRect> places;
        for (const DesignedControl& c : controls)
            places.insert(c.name, c.place);
        // The value picker and the two dates take turns in one place, by the kind of the filter's field.
        const auto takeTurns = [](const QString& a, const QString& b) {
            const QStringList turns = {QStringLiteral("cmbFilterValue"), QStringLiteral("txtDateFrom"),
                                       QStringLiteral("txtDateTo")};
            // The Stop button takes the Close button's place while a run counts; never both.
            const QStringList stop = {QStringLiteral("CmdClose"), QStringLiteral("cmdStop")};
            if (stop.contains(a) && stop.contains(b))
                return true;
            // The overlap is allowed only when one of the pair is cmbFilterValue, the first entry.
            // The two date fields stand side by side, so txtDateFrom and txtDateTo must still be
            // clear of each other.
            return turns.contains(a) && turns.contains(b) && (a == turns.first() || b == turns.first());
        };
        // The filter strip adds to the height alone; the designed width stays.
        const QSize window = DesignedClientSize + QSize(0, FilterStripHeight);
        for (qsizetype i = 0; i < controls.size(); ++i) {
            const DesignedControl& c = controls.at(i);
            // A place is relative to the control's parent, so the room begins at 0,0 and only the
            // parent's size matters.
            const QSize room = c.parent.isEmpty() ? window : places.value(c.parent).size();
            // A parent missing from the tables would give an empty room, and the next check would
            // then blame the control's place.
            QVERIFY2(c.parent.isEmpty() || places.contains(c.parent), qPrintable(c.name));
            QVERIFY2(QRect(QPoint(0, 0), room).contains(c.place), qPrintable(c.name));
            // Starting after i takes each pair once. Controls with different parents are passed
            // over, as their coordinates have different origins.
            for (qsizetype j = i + 1; j < controls.size(); ++j) {
                const DesignedControl& other = controls.at(j);
                // QRect counts whole units, so controls that merely touch are fine: one at 0 with
                // width 100 covers 0 to 99 and does not intersect its neighbour at 100.
                if (other.parent == c.parent && !takeTurns(c.name, other.name))
                    QVERIFY2(!c.place.intersects(other.place), qPrintable(c.name + QStringLiteral(" / ") + other.name));
            }
        }
    }

    void windowFrameAndProgressLabel()
    {
        test::FakeUiServices ui(QDir::tempPath());
        Suite suite(QDir::tempPath());
        zks_frmstat11004 window(suite, ui.services());
        QCOMPARE(window.objectName(), QStringLiteral("zks_frmstat11004"));
        QCOMPARE(window.windowTitle(), QStringLiteral("选择项目库存统计"));
        // The two directions are converted separately, since a screen's horizontal and vertical
        // resolution may differ. At 96 dpi the width of 9720 is 648 pixels, and the 6105 without
        // the strip are 407.
        const QPointF dpi = twips::logicalDpi(&window);
        // Taller by the strip of filters and views than the designed client area.
        const QSize client(twips::toPixels(9720, dpi.x()), twips::toPixels(6105 + FilterStripHeight, dpi.y()));
        // Equal minimum and maximum sizes are what keeps the user from resizing the window.
        QCOMPARE(window.minimumSize(), client);
        QCOMPARE(window.maximumSize(), client);
        const Qt::WindowFlags flags = window.windowFlags();
        QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
        // The available geometry leaves out taskbars and panels, so the centre is that of the
        // usable area.
        QCOMPARE(window.frameGeometry().center(), window.screen()->availableGeometry().center());

        // Asked with isHidden(), not isVisible(): the window itself is not shown here, so
        // isVisible() would be false for all its children and prove nothing.
        QVERIFY(window.labProgress->isHidden());
        QCOMPARE(window.labProgress->text(), QStringLiteral("100%"));
        QCOMPARE(window.labProgress->font().family(), QStringLiteral("宋体"));
        QCOMPARE(window.labProgress->font().pointSize(), 9);
        QVERIFY(window.labProgress->font().bold());
        QCOMPARE(window.labProgress->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    }

    // The text is a number, a comma, the first name, a comma and the second name. Each row gives
    // the text and the three parts expected from it; what cannot be read as a number in range
    // counts as 0 and does not harm the names.
    void commandLine_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("processNo");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        const QString A = QStringLiteral("A");
        const QString B = QStringLiteral("B");
        QTest::newRow("empty") << QString() << 0 << QString() << QString();
        QTest::newRow("number") << QStringLiteral("123") << 123 << QString() << QString();
        QTest::newRow("both names") << QStringLiteral("123,A,B") << 123 << A << B;
        // Names are taken only when there are two commas, so this "A" is dropped instead of
        // becoming the first name.
        QTest::newRow("no second comma") << QStringLiteral("123,A") << 123 << QString() << QString();
        QTest::newRow("not a number") << QStringLiteral("x,A,B") << 0 << A << B;
        // Only the first two commas separate; the rest belongs to the second name.
        QTest::newRow("commas in the second name") << QStringLiteral("123,A,B,C") << 123 << A << QStringLiteral("B,C");
        QTest::newRow("empty first name") << QStringLiteral("123,,B") << 123 << QString() << B;
        QTest::newRow("two empty names") << QStringLiteral("7,,") << 7 << QString() << QString();
        QTest::newRow("out of range") << QStringLiteral("99999999999,A,B") << 0 << A << B;
        // One more than 2147483647, the largest 32-bit signed number, so the result is 0 and not a
        // wrapped negative number.
        QTest::newRow("just past 32 bits") << QStringLiteral("2147483648") << 0 << QString() << QString();
        // Some number parsers accept "inf" as a floating-point value, but no integer corresponds
        // to it.
        QTest::newRow("infinity") << QStringLiteral("inf,A,B") << 0 << A << B;
        QTest::newRow("rounded") << QStringLiteral("41.6") << 42 << QString() << QString();
        // A half goes to the even neighbour: 42.5 becomes 42, where rounding halves up would give
        // 43.
        QTest::newRow("half to even") << QStringLiteral("42.5,A,B") << 42 << A << B;
        // Blanks before and after the number are ignored, while the one inside the first name is
        // kept.
        QTest::newRow("blanks and sign") << QStringLiteral(" -8 ,样品 类型,容器") << -8 << QStringLiteral("样品 类型")
                                         << QStringLiteral("容器");
    }

    // Each text is read twice, once by parseCommandLine() alone and once by a window started with
    // it, so that the window cannot drift away from the parser.
    void commandLine()
    {
        QFETCH(QString, text);
        QFETCH(int, processNo);
        QFETCH(QString, first);
        QFETCH(QString, second);
        const CommandLine parsed = parseCommandLine(text);
        QCOMPARE(parsed.processNo, processNo);
        QCOMPARE(parsed.firstName, first);
        QCOMPARE(parsed.secondName, second);

        // The window registers under the number it read.
        Fixture f;
        zks_frmstat11004& window = f.start(text);
        QVERIFY(!window.hasEnded());
        QCOMPARE(window.state().ProcessNo, processNo);
        // Holds for the rows that read as 0 as well: a window without a usable number still
        // registers.
        QVERIFY(registered(f.root.libs(), processNo));
    }

    void environmentFailureEndsAtOnce()
    {
        test::FakeUiServices ui(QDir::tempPath());
        // The root must not exist, which makes the environment fail at the first step of
        // Form_Load. Fixture is of no use here because it supplies a working root.
        Suite suite(QStringLiteral("/nonexistent/zks-root"));
        zks_frmstat11004 window(suite, ui.services());
        window.Form_Load(QStringLiteral("5,A,B"));
        QVERIFY(window.hasEnded());
        // A failed start ends with 1; closingStoresThePickersTexts() expects 0 for a normal end.
        QCOMPARE(window.exitCode(), 1);
        // The first line as the suite has always shown it, then what to fix.
        QCOMPARE(ui.messageBox.messages,
                 QStringList{QStringLiteral("Env类环境初始化失败\nsuite root not found: /nonexistent/zks-root")});
        // Nothing after the environment was opened, nothing of the shutdown ran.
        QVERIFY(zks_lang_close(suite.libs()) < 0);
        QVERIFY(zks_mwin_close(suite.libs()) < 0);
    }

    void closingStoresThePickersTexts()
    {
        Fixture f;
        zks_frmstat11004& window = f.start(QStringLiteral("3"));
        QVERIFY(registered(f.root.libs(), 3));
        // The entries are put in by the test, so what is stored on closing can be compared with
        // known texts.
        window.cmbFirstGroup->addItem(QStringLiteral("样品类型"));
        window.cmbSecondGroup->addItem(QStringLiteral("容器"));
        // Shown first, so that the check for an invisible window after the click means something.
        window.show();
        window.CmdClose->click();
        QVERIFY(window.hasEnded());
        QCOMPARE(window.exitCode(), 0);
        QVERIFY(!window.isVisible());
        QVERIFY(!f.root.env().isInitialised());

        const QByteArray ini = fileBytes(f.moduleIni());
        // The raw bytes show that the file is written in the suite's code page, with the keys in
        // capitals. The reads below ask for "First" and "Second", so they also show that keys are
        // found without regard to case.
        QVERIFY(ini.contains(f.root.libs().codePage().encode(QStringLiteral("FIRST=样品类型"))));
        QVERIFY(ini.contains(f.root.libs().codePage().encode(QStringLiteral("SECOND=容器"))));
        const QString section = QStringLiteral("SYSTEM");
        QCOMPARE(profile::readString(f.root.libs(), section, QStringLiteral("First"), QString(), f.moduleIni()),
                 QStringLiteral("样品类型"));
        QCOMPARE(profile::readString(f.root.libs(), section, QStringLiteral("Second"), QString(), f.moduleIni()),
                 QStringLiteral("容器"));
        // An empty list: the unload logged no error.
        QCOMPARE(f.root.logMessages(QStringLiteral("zks_frmstat11004-Form_Unload()")), QStringList());
        // Deregistered: a new start for the same number runs.
        QVERIFY(zks_mwin_open(f.root.libs()) >= 0);
        // Closing the window also closed the register, which is why it had to be opened again for
        // this question.
        QVERIFY(!registered(f.root.libs(), 3));
        zks_mwin_close(f.root.libs());
    }

    void failedUserCheckKeepsTheStoredNames()
    {
        Fixture f;
        // Names from an earlier session, which a start that fails must leave alone.
        profile::writeString(f.root.libs(), QStringLiteral("SYSTEM"), QStringLiteral("First"),
                             QStringLiteral("样品类型"), f.moduleIni());
        profile::writeString(f.root.libs(), QStringLiteral("SYSTEM"), QStringLiteral("Second"), QStringLiteral("容器"),
                             f.moduleIni());
        const QByteArray before = fileBytes(f.moduleIni());
        // Changed before start(), so that the look-up of the user fails during loading.
        f.root.libs().environment().rightsUser = QStringLiteral("zks-no-such-account");
        zks_frmstat11004& window = f.start(QStringLiteral("4"));
        QVERIFY(window.hasEnded());
        QCOMPARE(window.exitCode(), 1);
        QCOMPARE(f.ui.messageBox.messages, QStringList{QStringLiteral("取得用户信息失败")});
        // The whole file is compared. Had the failing start gone through the normal store on
        // closing, the pickers' texts would have been written over these names.
        QCOMPARE(fileBytes(f.moduleIni()), before);
        QVERIFY(!f.root.env().isInitialised());
        QVERIFY(zks_mwin_open(f.root.libs()) >= 0);
        // A start that fails leaves no entry behind, or a later one for process 4 would find
        // itself already running.
        QVERIFY(!registered(f.root.libs(), 4));
        zks_mwin_close(f.root.libs());
    }

    void unknownKeysKeepTheDesignedCaptions()
    {
        Fixture f;
        // The language file is there but holds none of the window's keys, so each look-up has to
        // fall back on its default.
        f.root.writeLanguage(0, {QStringLiteral("zks_11004.other=x")});
        zks_frmstat11004& window = f.start();
        QVERIFY(!window.hasEnded());
        QCOMPARE(window.windowTitle(), QStringLiteral("选择项目库存统计"));
        // lblType is left out because its text does not come from the common relabelling; its own
        // look-up is checked after the loop.
        for (const auto& [name, caption] : designedCaptions())
            if (name != u"lblType")
                QCOMPARE(captionOf(window.findChild<QWidget*>(name)), caption);
        // Its own lookup with an empty default shows the key.
        QCOMPARE(window.lblType->text(), P + QStringLiteral("lblType"));
        QCOMPARE(window.labProgress->text(), QStringLiteral("100%"));
        QVERIFY(window.labProgress->isHidden());
        // A missing key is no error to the user, unlike a missing language file, which
        // missingLanguageFileIsReportedAndStartUpGoesOn() expects to be reported.
        QVERIFY(f.ui.messageBox.messages.isEmpty());
        QVERIFY(!window.windowIcon().isNull());
    }

    void shippedLanguages_data()
    {
        QTest::addColumn<int>("langId");
        QTest::newRow("Chinese") << 0;
        QTest::newRow("English") << 1;
    }

    void shippedLanguages()
    {
        QFETCH(int, langId);
        // Read straight from the shipped file, so the expected texts do not depend on the code
        // that relabels the window.
        const QMap<QString, QString> texts = shippedTexts(langId);
        Fixture f(langId);
        zks_frmstat11004& window = f.start();
        QCOMPARE(window.state().LangId, langId);
        QCOMPARE(window.windowTitle(), texts.value(P + QStringLiteral("Caption")));
        for (const auto& [name, caption] : designedCaptions()) {
            const QString shown = captionOf(window.findChild<QWidget*>(name));
            QCOMPARE(shown, texts.value(P + name + QStringLiteral(".Caption")));
            // The Chinese file must repeat the designed captions exactly. The English one has no
            // such model, so it is enough that no Chinese character is left in a caption.
            if (langId == 0)
                QCOMPARE(shown, caption);
            else
                QVERIFY2(!shown.contains(QRegularExpression(QStringLiteral("\\p{Han}"))), qPrintable(name));
        }
        // Every caption fits its designed place in the window's own fonts, with a button's and a
        // frame's margins, and the colour heading fits its column inside the cell's padding.
        const auto fits = [](const QWidget* w, QString text, int room) {
            // "&" marks the shortcut letter and is not drawn, so it must not count towards the
            // width: "关闭(&C)" is measured as "关闭(C)".
            text.remove(QLatin1Char('&'));
            const int needed = QFontMetrics(w->font()).horizontalAdvance(text);
            // Empty for a text that fits, otherwise a line for the report. All misfits are
            // gathered first, so a single run names each of them.
            return needed <= room
                       ? QString()
                       : QStringLiteral("%1 \"%2\" needs %3 of %4 px").arg(w->objectName(), text).arg(needed).arg(room);
        };
        QStringList tooWide;
        for (const QPushButton* b : window.findChildren<QPushButton*>())
            tooWide << fits(b, b->text(), b->width() - 4);
        // Labels hidden within the window are skipped. isVisibleTo() answers as if the window were
        // shown, so the check does not depend on whether it is.
        for (const QLabel* l : window.findChildren<QLabel*>())
            if (l->isVisibleTo(&window))
                tooWide << fits(l, l->text(), l->width());
        for (const QGroupBox* g : window.findChildren<QGroupBox*>())
            tooWide << fits(g, g->title(), g->width() - 16);
        // Row 0 holds the grid's headings, and column 2 is the colour column.
        tooWide << fits(window.MSHFlexGrid1, window.MSHFlexGrid1->item(0, 2)->text(),
                        window.MSHFlexGrid1->columnWidth(2) - 6);
        // Drops the empty answers of the texts that fit, leaving only the misfits.
        tooWide.removeAll(QString());
        QVERIFY2(tooWide.isEmpty(), qPrintable(tooWide.join(QStringLiteral("; "))));
    }

    void collectModeAppendsTheDesignedCaptions()
    {
        Fixture f;
        // With LangType -1 the window writes its keys and designed captions to a file as it
        // starts, as raw material for a translation.
        f.setSystem(QStringLiteral("LangType"), QStringLiteral("-1"));
        // The window's own title comes first, then the controls in the order of
        // designedCaptions().
        QStringList expected = {P + QStringLiteral("Caption=选择项目库存统计")};
        for (const auto& [name, caption] : designedCaptions())
            expected << P + name + QStringLiteral(".Caption=") + caption;
        const QString file = f.root.file(QStringLiteral("language/zkslang.txt"));

        zks_frmstat11004& window = f.start();
        QCOMPARE(window.state().LangType, -1);
        QByteArray bytes = fileBytes(file);
        // Compared as bytes before decoding: the file begins with the first key, in the suite's
        // code page, and its lines end in CR LF.
        QVERIFY(bytes.startsWith(f.root.libs().codePage().encode(expected.first() + QStringLiteral("\r\n"))));
        QCOMPARE(f.root.libs().codePage().decode(bytes),
                 expected.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
        QCOMPARE(window.windowTitle(), QStringLiteral("选择项目库存统计"));
        // Ends the first run properly, so that the second start below finds neither an open
        // environment nor a registered process.
        window.Form_Unload(0);

        // A second start adds the full list again: the file is appended to, neither replaced nor
        // searched for keys it already has.
        f.start();
        bytes = fileBytes(file);
        QCOMPARE(f.root.libs().codePage().decode(bytes),
                 (expected + expected).join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));

        // The shipped files answer every key the window is relabelled under.
        for (int langId : {0, 1}) {
            const QMap<QString, QString> texts = shippedTexts(langId);
            for (const QString& line : std::as_const(expected)) {
                // Cut at the first "=", the same way shippedTexts() splits its lines.
                const QString key = line.left(line.indexOf(QLatin1Char('=')));
                QVERIFY2(texts.contains(key), qPrintable(key));
                if (langId == 0)
                    QCOMPARE(P + key.mid(P.size()) + QLatin1Char('=') + texts.value(key), line);
            }
        }
    }

    void missingIconLeavesTheWindowUnrelabelled()
    {
        // English on purpose: in Chinese the shipped captions equal the designed ones, and a
        // window left without relabelling would look no different.
        Fixture f(1);
        QVERIFY(QFile::remove(f.root.file(QStringLiteral("pic/zksamples.ico"))));
        zks_frmstat11004& window = f.start();
        QVERIFY(!window.hasEnded());
        // Exactly one line: the missing icon ends the relabelling with a logged error, and
        // start-up goes on.
        const QStringList log = f.root.logMessages(QStringLiteral("zk_function-FlushWindow"));
        QCOMPARE(log.size(), 1);
        QVERIFY2(log.first().startsWith(QStringLiteral("53")), qPrintable(log.first()));
        QCOMPARE(window.windowTitle(), QStringLiteral("选择项目库存统计"));
        QCOMPARE(window.CmdClose->text(), QStringLiteral("关闭(&C)"));
        // English although the other captions stayed Chinese, because this label is looked up
        // separately from the relabelling that failed.
        QCOMPARE(window.lblType->text(), QStringLiteral("Type:"));
    }

    // A database without the sample table says so, instead of asking for a first item to pick.
    void missingSampleTableIsNamed()
    {
        Fixture f;
        // The environment is opened just to drop the table and closed again before the window
        // starts, since the window opens it for itself.
        QCOMPARE(f.root.initEnv(), 0);
        f.root.env().Conn().execute(QStringLiteral("DROP TABLE sample_info"));
        f.root.env().Terminate();
        zks_frmstat11004& window = f.start();
        QVERIFY(!window.hasEnded());
        QCOMPARE(
            f.ui.messageBox.messages,
            QStringList{QStringLiteral("数据库中没有样品表 sample_info，请检查 etc/zksamples.ini 中的数据库设置。")});
        // Without the table there is nothing to offer as a first item, yet the window stays open.
        QCOMPARE(window.cmbFirstGroup->count(), 0);
    }

    void missingLanguageFileIsReportedAndStartUpGoesOn()
    {
        Fixture f;
        // The whole file is removed here, so opening the language fails, whereas
        // unknownKeysKeepTheDesignedCaptions() has a file without the keys.
        QVERIFY(QFile::remove(f.root.file(QStringLiteral("language/0/zks_11004.txt"))));
        zks_frmstat11004& window = f.start(QStringLiteral("6"));
        QVERIFY(!window.hasEnded());
        QCOMPARE(f.root.logMessages(QStringLiteral("zks_frmstat11004-Form_Load")),
                 QStringList{QStringLiteral("zks_lang_open Error!")});
        QCOMPARE(f.ui.messageBox.messages.size(), 1);
        // Only the file's name is looked for, so the wording of the message may change.
        QVERIFY(f.ui.messageBox.messages.first().contains(QStringLiteral("zks_11004.txt")));
        QCOMPARE(window.CmdConfirm->text(), QStringLiteral("报表统计(&T)"));
        // Being registered shows that loading went on past the language step.
        QVERIFY(registered(f.root.libs(), 6));
    }
};

// Supplies main() with a QApplication, which widgets need. The moc output is included below
// because the Q_OBJECT class is defined in this .cpp and not in a header.
QTEST_MAIN(TestFrmStat11004)
#include "tst_frmstat11004.moc"
