/*
 * Drives the zks_frmstat11004 window through its own widgets and checks what the pickers, lists
 * and grid show against the window's state() and against written-out expectations. Each test that
 * opens a window builds its own Fixture, changes the database or the ini file if it needs to, and
 * only then calls start(), because the start-up results depend on both. The helpers at the top
 * turn widgets and state into plain lists, strings and colours, so that one comparison covers
 * content and order together. Names stored at close are read from the ini file after
 * closeWindow().
 */
#include "app/zks_frmstat11004.h"
#include "catalogue/fieldcatalogue.h"
#include "fakes.h"
#include "platform/profilefile.h"
#include "selection/colourgrid.h"
#include "services/env.h"
#include "suite/suite.h"
#include "testroot.h"
#include "ui/widgettwips.h"
#include "windowfixture.h"

#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

#include <algorithm>
#include <optional>

using namespace zks;

namespace {

// Reads the rows in display order, so a comparison fails on a wrong order as well as on a wrong
// entry.
QStringList texts(const QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

QStringList entries(const QComboBox* picker)
{
    QStringList out;
    for (int i = 0; i < picker->count(); ++i)
        out << picker->itemText(i);
    return out;
}

// Takes the values in state order without looking at Selected. The result therefore matches
// lstSelect only while nothing has been moved to lstLeft.
QStringList firstLevelTexts(const SelectionState& state)
{
    QStringList out;
    for (const GroupInfo& g : state.FirstItems)
        out << g.Value.Text;
    return out;
}

// A missing cell gives an invalid QColor, which differs from white, so a colour check also proves
// that the cell exists.
QColor cellColour(const QTableWidget* grid, int row, int column)
{
    const QTableWidgetItem* item = grid->item(row, column);
    return item ? item->background().color() : QColor();
}

// The marker text keeps a missing cell apart from a cell that is there but empty; the check of the
// blank row depends on that difference.
QString cellText(const QTableWidget* grid, int row, int column)
{
    const QTableWidgetItem* item = grid->item(row, column);
    return item ? item->text() : QStringLiteral("<no cell>");
}

/// The grid shows the second-level values with their colours, then the blank white row.
void verifyGridShowsSecondLevel(const QTableWidget* grid, const SelectionState& state)
{
    // Row 0 is the heading, so value i sits in row i and comes from SecondItems index i - 1. With
    // six values the grid has eight rows: the heading, rows 1 to 6, and the blank row 7. A failing
    // QCOMPARE returns from this helper only; the calling test is marked as failed but runs on.
    const qint32 n = state.SecondItemCount();
    QCOMPARE(grid->rowCount(), n + 2);
    for (int i = 1; i <= n; ++i) {
        QCOMPARE(cellText(grid, i, 1), state.SecondItems.at(i - 1).Text);
        QCOMPARE(cellColour(grid, i, 2), colorFromSuite(state.SecondItems.at(i - 1).Color));
    }
    QCOMPARE(cellText(grid, n + 1, 1), QString());
    QCOMPARE(cellColour(grid, n + 1, 2), QColor(255, 255, 255));
}

/// A click, then a double-click, as a person's double-click reaches the view.
void doubleClick(QAbstractItemView* view, const QRect& rect)
{
    // The rectangles passed in come from visualItemRect(), which uses viewport coordinates, so the
    // events must go to the viewport and not to the view itself.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, rect.center());
}

// Owns the test's environment and window, and adds the two ways of preparing data before start():
// SQL through exec() and stored field names through storeNames().
struct Fixture : test::WindowFixture
{
    Fixture() : WindowFixture(test::optionsFor(DbDriver::Sqlite, nullptr, 200)) {}
    // Runs also when a failing check leaves the test early. Tests that close the window themselves
    // reach closeWindow() a second time here, so it has to accept a repeated call.
    ~Fixture() { closeWindow(); }
    Q_DISABLE_COPY_MOVE(Fixture)

    bool exec(const QStringList& statements)
    {
        // The connection belongs to the environment, so that has to be set up before the first
        // statement; a negative result means it failed.
        if (root.initEnv() < 0)
            return false;
        // Statements run in the given order and the first exception ends the loop, leaving the
        // earlier ones executed. Returning false instead of throwing lets the caller report the
        // failure through QVERIFY.
        try {
            for (const QString& sql : statements)
                root.env().Conn().execute(sql);
        } catch (const std::exception& e) {
            qWarning("%s", e.what());
            return false;
        }
        return true;
    }

    // Must be called before start() for the names to take part in the preselection. An empty
    // string stands for a name that was not stored.
    void storeNames(const QString& first, const QString& second) const
    {
        const QString ini = root.file(QStringLiteral("etc/zks_11004.ini"));
        profile::writeString(root.libs(), QStringLiteral("SYSTEM"), QStringLiteral("First"), first, ini);
        profile::writeString(root.libs(), QStringLiteral("SYSTEM"), QStringLiteral("Second"), second, ini);
    }
};

} // namespace

// QtTest runs the private slots as separate tests. A slot ending in _data is not a test itself but
// supplies the rows for the slot of the same name without that ending.
class TestFrmStat11004Selection : public QObject
{
    Q_OBJECT

private slots:
    // Starts with no prepared names or rows and follows the data from the pickers to the lists,
    // the state and the grid.
    void startUpFillsTheWindow()
    {
        Fixture f;
        zks_frmstat11004& w = f.start();
        QVERIFY(!w.hasEnded());
        QCOMPARE(f.ui.messageBox.messages, QStringList());

        QCOMPARE(w.cmbPictype->count(), 12);
        QCOMPARE(w.cmbPictype->currentIndex(), 4);
        QCOMPARE(w.cmbPictype->currentText(), QStringLiteral("2D饼图"));
        QCOMPARE(w.cmbPictype->itemText(11), QStringLiteral("2DXY散点图"));

        // The widths are given in twips, 1440 to the inch, so the pixel values depend on the
        // screen. At 96 dpi one pixel is 15 twips and 2000 twips come to about 133 pixels. Using
        // the grid's own dpi keeps the check valid on other screens.
        const QPointF dpi = twips::logicalDpi(w.MSHFlexGrid1);
        QCOMPARE(w.MSHFlexGrid1->columnCount(), 3);
        QCOMPARE(w.MSHFlexGrid1->columnWidth(0), twips::toPixels(200, dpi.x()));
        QCOMPARE(w.MSHFlexGrid1->columnWidth(1), twips::toPixels(2000, dpi.x()));
        QCOMPARE(w.MSHFlexGrid1->columnWidth(2), twips::toPixels(500, dpi.x()));
        QCOMPARE(cellText(w.MSHFlexGrid1, 0, 2), QStringLiteral("颜色"));
        QCOMPARE(w.MSHFlexGrid1->item(1, 1)->textAlignment(), int(Qt::AlignLeft | Qt::AlignVCenter));

        // The pickers offer the grouping fields; the second leaves out the first's field.
        const QStringList first = entries(w.cmbFirstGroup);
        QCOMPARE(w.cmbFirstGroup->currentText(), QStringLiteral("样品类型"));
        // 条码 is offered although its type cannot be counted; the refusal comes only when it is
        // picked, as pickedFieldThatLoadsNothing() checks.
        QVERIFY(first.contains(QStringLiteral("年龄")) && first.contains(QStringLiteral("条码")));
        QVERIFY(!first.contains(QStringLiteral("登记日期")) && !first.contains(QStringLiteral("样品编号")));
        QVERIFY(!first.contains(QStringLiteral("num_state")) && !first.contains(QStringLiteral("保存温度")));
        // mid(1) drops entry 0, which is the field the first picker currently shows. The remaining
        // fields must keep the same order.
        QCOMPARE(entries(w.cmbSecondGroup), first.mid(1));
        QCOMPARE(w.cmbSecondGroup->currentText(), QStringLiteral("容器"));

        const QStringList sampleTypes = {QStringLiteral("血清"), QStringLiteral("血浆"), QStringLiteral("全血"),
                                         QStringLiteral("尿液"), QStringLiteral("DNA"),  QStringLiteral("RNA"),
                                         QStringLiteral("组织"), QStringLiteral("唾液"), QStringLiteral("_Other")};
        QCOMPARE(texts(w.lstSelect), sampleTypes);
        QCOMPARE(firstLevelTexts(w.state()), sampleTypes);
        QVERIFY(texts(w.lstLeft).isEmpty());
        // All nine values start on the counted side, so the count equals the length of lstSelect.
        QCOMPARE(w.state().SelectedGroupCount, 9);

        QCOMPARE(cellText(w.MSHFlexGrid1, 0, 1), QStringLiteral("容器"));
        QCOMPARE(w.state().SecondItemCount(), 6);
        QCOMPARE(cellText(w.MSHFlexGrid1, 1, 1), QStringLiteral("冻存管 2ml"));
        QCOMPARE(cellText(w.MSHFlexGrid1, 6, 1), QStringLiteral("_Other"));
        // One colour is written out as a literal. The comparison with defaultColours(6) below
        // would not notice a change inside that function, since both sides would change together.
        QCOMPARE(cellColour(w.MSHFlexGrid1, 6, 2), QColor(0, 255, 128));
        QList<qint32> colours;
        for (const ValueInfo& v : w.state().SecondItems)
            colours << v.Color;
        QCOMPARE(colours, defaultColours(6));
        verifyGridShowsSecondLevel(w.MSHFlexGrid1, w.state());
        // "区分色" gives the values colours apart, in the grid as in the state, and leaves the lists as they are.
        w.cmdDistinctColours->click();
        // The list is collected afresh from state() after the click, as it still holds the colours
        // from before it.
        colours.clear();
        for (const ValueInfo& v : w.state().SecondItems)
            colours << v.Color;
        QCOMPARE(colours, distinctColours(6));
        verifyGridShowsSecondLevel(w.MSHFlexGrid1, w.state());
        QCOMPARE(texts(w.lstSelect), sampleTypes);
        // The grid's own context menu offers it under the same caption.
        QCOMPARE(w.MSHFlexGrid1->contextMenuPolicy(), Qt::ActionsContextMenu);
        QCOMPARE(w.MSHFlexGrid1->actions().size(), 1);
        QCOMPARE(w.MSHFlexGrid1->actions().first()->text(), w.cmdDistinctColours->text());
    }

    // At start-up the values to be counted are those of the samples in stock; a picker change lists all.
    void startUpListsTheValuesInStock()
    {
        Fixture f;
        // The changed _POS_ value brings 疾病 to the front of the first picker, so it is the field
        // loaded at start-up. Each inserted row breaks one stock condition only: 900001 has a
        // state that does not count, and 900002 has state 2 but is marked deleted. Each condition
        // is thus tested on its own.
        QVERIFY(f.exec({
            QStringLiteral("UPDATE user_define SET chr_value = '1' WHERE chr_fieldname = 'chr_disease' AND "
                           "chr_keyname = '_POS_'"),
            QStringLiteral("INSERT INTO sample_info (num_id, num_state, num_deleted, chr_disease) VALUES "
                           "(900001, 1, 0, '已出库病种')"),
            QStringLiteral("INSERT INTO sample_info (num_id, num_state, num_deleted, chr_disease) VALUES "
                           "(900002, 2, 1, '已删除病种')"),
        }));
        // The values in stock, worked out from the rows themselves: NULL first, then in byte order.
        QList<std::optional<QString>> inStock;
        {
            // The inner block ends the recordset's life before the window is started.
            Recordset rows;
            rows.open(QStringLiteral("select num_state, num_deleted, chr_disease from sample_info"),
                      f.root.env().Conn());
            for (; !rows.eof(); rows.moveNext()) {
                const int state = rows.field(QStringLiteral("num_state")).toInt();
                const QVariant deleted = rows.field(QStringLiteral("num_deleted"));
                const QVariant disease = rows.field(QStringLiteral("chr_disease"));
                // In stock means state 2 or 11 and a deleted mark that is neither NULL nor 1. A
                // NULL mark excludes the row, just as an SQL comparison with NULL would. A NULL
                // state reads as 0 and is excluded too.
                if ((state != 2 && state != 11) || deleted.isNull() || deleted.toInt() == 1)
                    continue;
                // The optional keeps NULL apart from an empty string, which matters for the sort
                // order and for counting the blank forms.
                const std::optional<QString> value =
                    disease.isNull() ? std::nullopt : std::optional<QString>(disease.toString());
                // Duplicates are dropped on the raw value, before trimming, so two values that
                // differ only in outer spaces would both stay.
                if (!inStock.contains(value))
                    inStock << value;
            }
        }
        // Comparing UTF-8 bytes avoids a locale's sort order. Two NULLs compare as not less in
        // either direction, as std::sort requires of equal elements.
        std::sort(inStock.begin(), inStock.end(), [](const auto& a, const auto& b) {
            return a.has_value() != b.has_value() ? !a.has_value() : a && a->toUtf8() < b->toUtf8();
        });
        // Every blank form is the one entry "------", where the first of them stands.
        QStringList expected;
        // For example NULL, an empty string, two spaces and "x" give "------" and "x", with
        // blankForms at 3.
        int blankForms = 0;
        for (const std::optional<QString>& v : inStock) {
            if (v && !v->trimmed().isEmpty())
                expected << v->trimmed();
            else if (blankForms++ == 0)
                expected << QStringLiteral("------");
        }
        // With fewer than two blank forms the merging into one entry would not be tested at all,
        // so the demo data is checked first.
        QVERIFY2(blankForms >= 2, "the demo rows hold several kinds of blank");

        zks_frmstat11004& w = f.start();
        QCOMPARE(w.cmbFirstGroup->currentText(), QStringLiteral("疾病"));
        QCOMPARE(texts(w.lstSelect), expected);
        QCOMPARE(firstLevelTexts(w.state()), expected);

        // Setting the index a combo box already has sends no change signal, so the picker has to
        // leave entry 0 and come back for the field to be loaded again.
        w.cmbFirstGroup->setCurrentIndex(1);
        w.cmbFirstGroup->setCurrentIndex(0);
        const QStringList all = texts(w.lstSelect);
        QCOMPARE(all.count(QStringLiteral("------")), 1);
        // The two inserted values, absent at start-up, must now appear, which shows that the stock
        // conditions apply only to the first load.
        QVERIFY(all.contains(QStringLiteral("已出库病种")) && all.contains(QStringLiteral("已删除病种")));
        QCOMPARE(firstLevelTexts(w.state()), all);
    }

    void preselection_data()
    {
        // The first three columns are the input, the last two the fields the pickers must show.
        // The command line holds a number, then optionally the first and the second name,
        // separated by commas.
        QTest::addColumn<QString>("commandLine");
        QTest::addColumn<QString>("storedFirst");
        QTest::addColumn<QString>("storedSecond");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::newRow("stored names") << QStringLiteral("0") << QStringLiteral("性别") << QStringLiteral("来源医院")
                                      << QStringLiteral("性别") << QStringLiteral("来源医院");
        // Names on the command line win over stored ones: 项目 and 冰箱 are ignored here. In the next
        // row the empty first name does not fall back on the stored 项目 either.
        QTest::newRow("command line first")
            << QStringLiteral("0,容器,性别") << QStringLiteral("项目") << QStringLiteral("冰箱")
            << QStringLiteral("容器") << QStringLiteral("性别");
        // An empty or unknown name leaves the picker on its own current entry.
        QTest::newRow("command line, empty first")
            << QStringLiteral("0,,性别") << QStringLiteral("项目") << QStringLiteral("冰箱")
            << QStringLiteral("样品类型") << QStringLiteral("性别");
        QTest::newRow("nothing stored") << QStringLiteral("0") << QString() << QString() << QStringLiteral("样品类型")
                                        << QStringLiteral("容器");
        // The names are applied independently: the unknown first one does not stop 年龄 from
        // reaching the second picker.
        QTest::newRow("unknown stored name")
            << QStringLiteral("0") << QStringLiteral("no such field") << QStringLiteral("年龄")
            << QStringLiteral("样品类型") << QStringLiteral("年龄");
        // The second picker does not list the field the first showed while it was filled; a pair
        // that would leave both pickers on one field keeps the second picker's own entry.
        QTest::newRow("command line, second not listed") << QStringLiteral("7,容器,样品类型") << QString() << QString()
                                                         << QStringLiteral("样品类型") << QStringLiteral("容器");
        // Both names ask for 性别. The second picker ends on it and the first stays on 样品类型, so the
        // two do not show the same field.
        QTest::newRow("stored, one field twice")
            << QStringLiteral("0") << QStringLiteral("性别") << QStringLiteral("性别") << QStringLiteral("样品类型")
            << QStringLiteral("性别");
    }

    void preselection()
    {
        QFETCH(QString, commandLine);
        QFETCH(QString, storedFirst);
        QFETCH(QString, storedSecond);
        QFETCH(QString, first);
        QFETCH(QString, second);
        Fixture f;
        f.storeNames(storedFirst, storedSecond);
        zks_frmstat11004& w = f.start(commandLine);
        QCOMPARE(w.cmbFirstGroup->currentText(), first);
        QCOMPARE(w.cmbSecondGroup->currentText(), second);
        // What the pickers show is what is loaded and listed.
        const FieldCatalogue& catalogue = f.root.suite().catalogue();
        // The state holds an index into the catalogue, so the field is looked up there and
        // compared by the name the picker displays.
        QCOMPARE(catalogue.field(w.state().FirstFieldIndex).ShowName, first);
        QCOMPARE(catalogue.field(w.state().SecondFieldIndex).ShowName, second);
        QCOMPARE(texts(w.lstSelect), firstLevelTexts(w.state()));
        QVERIFY(texts(w.lstLeft).isEmpty());
        QCOMPARE(cellText(w.MSHFlexGrid1, 0, 1), second);
        verifyGridShowsSecondLevel(w.MSHFlexGrid1, w.state());
        QCOMPARE(f.ui.messageBox.messages, QStringList());
        // The names are written at close, so the window must be closed before the ini file is
        // read. In the "nothing stored" row the file then holds 样品类型 and 容器 in place of the empty
        // names.
        f.closeWindow();
        const QString ini = f.root.file(QStringLiteral("etc/zks_11004.ini"));
        QCOMPARE(profile::readString(f.root.libs(), QStringLiteral("SYSTEM"), QStringLiteral("FIRST"), QString(), ini),
                 first);
        QCOMPARE(profile::readString(f.root.libs(), QStringLiteral("SYSTEM"), QStringLiteral("SECOND"), QString(), ini),
                 second);
    }

    void pickedFieldThatLoadsNothing_data()
    {
        // Two causes of failure are each tried on both pickers; secondPicker says which one is
        // changed.
        QTest::addColumn<bool>("secondPicker");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("message");
        QTest::newRow("first, unsupported type")
            << false << QStringLiteral("条码") << QStringLiteral("项目“条码”的类型不能统计，仍按原项目统计！");
        QTest::newRow("second, unsupported type")
            << true << QStringLiteral("条码") << QStringLiteral("项目“条码”的类型不能统计，仍按原项目统计！");
        QTest::newRow("first, lookup table gone")
            << false << QStringLiteral("项目") << QStringLiteral("读取项目“项目”的值失败，仍按原项目统计！");
        QTest::newRow("second, lookup table gone")
            << true << QStringLiteral("项目") << QStringLiteral("读取项目“项目”的值失败，仍按原项目统计！");
    }

    // The picker goes back to the field whose values are listed and says why; the lists, the run
    // and the names stored at close stay on that field.
    void pickedFieldThatLoadsNothing()
    {
        QFETCH(bool, secondPicker);
        QFETCH(QString, field);
        QFETCH(QString, message);
        Fixture f;
        // The table is dropped before start-up, but the stored fields 性别 and 容器 load without it,
        // so the window opens with no message and the failure appears only when 项目 is picked.
        QVERIFY(f.exec({QStringLiteral("DROP TABLE project_info")}));
        f.storeNames(QStringLiteral("性别"), QStringLiteral("容器"));
        zks_frmstat11004& w = f.start();
        QCOMPARE(f.ui.messageBox.messages, QStringList());
        QComboBox* picker = secondPicker ? w.cmbSecondGroup : w.cmbFirstGroup;
        // What is shown and loaded is recorded before the change, as the refused choice must leave
        // it all as it was.
        const QString listed = picker->currentText();
        const QStringList listedValues = texts(w.lstSelect);
        const QString gridHeading = cellText(w.MSHFlexGrid1, 0, 1);
        const qint32 firstIndex = w.state().FirstFieldIndex;
        const qint32 secondIndex = w.state().SecondFieldIndex;

        // The checks follow at once, so the refusal and the return to the old field must be
        // finished by the time setCurrentIndex() returns.
        picker->setCurrentIndex(picker->findText(field));
        QCOMPARE(picker->currentText(), listed);
        // Exactly one message is expected: putting the picker back changes its index again, and
        // that must not be reported as another choice.
        QCOMPARE(f.ui.messageBox.messages, QStringList{message});
        QCOMPARE(texts(w.lstSelect), listedValues);
        QCOMPARE(cellText(w.MSHFlexGrid1, 0, 1), gridHeading);
        QCOMPARE(w.state().FirstFieldIndex, firstIndex);
        QCOMPARE(w.state().SecondFieldIndex, secondIndex);

        f.closeWindow();
        const QString ini = f.root.file(QStringLiteral("etc/zks_11004.ini"));
        QCOMPARE(profile::readString(f.root.libs(), QStringLiteral("SYSTEM"), QStringLiteral("FIRST"), QString(), ini),
                 QStringLiteral("性别"));
        QCOMPARE(profile::readString(f.root.libs(), QStringLiteral("SYSTEM"), QStringLiteral("SECOND"), QString(), ini),
                 QStringLiteral("容器"));
    }

    void movesBetweenTheLists()
    {
        Fixture f;
        zks_frmstat11004& w = f.start();
        w.show();
        // The window is shown so that the lists are laid out; the double-clicks below need real
        // item rectangles.
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const QStringList all = texts(w.lstSelect);
        QCOMPARE(all.size(), 9);

        // ">" with nothing in lstLeft: no message.
        w.cmdSingle1->click();
        QVERIFY(f.ui.messageBox.messages.isEmpty());
        // "<" with nothing highlighted: the message, nothing moves.
        w.cmdSingle2->click();
        QCOMPARE(f.ui.messageBox.messages, QStringList{QStringLiteral("请先在“统计”中选择一个项目！")});
        QCOMPARE(texts(w.lstSelect), all);

        // Nothing has been moved yet, so row 1 of lstSelect is also index 1 in FirstItems. Moving
        // it clears the Selected flag there and lowers the count from 9 to 8, while FirstItems
        // keeps its order.
        w.lstSelect->setCurrentRow(1);
        w.cmdSingle2->click();
        QCOMPARE(texts(w.lstLeft), QStringList{all.at(1)});
        QCOMPARE(w.state().FirstItems.at(1).Selected, 0);
        QCOMPARE(w.state().SelectedGroupCount, 8);
        // The next entry is highlighted now, so a second click moves it too.
        w.cmdSingle2->click();
        QCOMPARE(texts(w.lstLeft), (QStringList{all.at(1), all.at(2)}));
        QCOMPARE(w.state().SelectedGroupCount, 7);

        // lstLeft has entries but none is highlighted, and that calls for a message, unlike the
        // empty list at the beginning.
        w.lstLeft->clearSelection();
        w.cmdSingle1->click();
        QCOMPARE(f.ui.messageBox.messages.last(), QStringLiteral("请先在“待统计”中选择一个项目！"));

        // A double-click moves the entry back to the end of the other list.
        doubleClick(w.lstLeft, w.lstLeft->visualItemRect(w.lstLeft->item(0)));
        QCOMPARE(texts(w.lstLeft), QStringList{all.at(2)});
        QCOMPARE(texts(w.lstSelect).last(), all.at(1));
        // The entry is now last in lstSelect but still index 1 in FirstItems, so a list row cannot
        // be used as an index into the state.
        QCOMPARE(w.state().FirstItems.at(1).Selected, 1);
        QCOMPARE(w.state().SelectedGroupCount, 8);
        // Row 0 of lstSelect is still the first value. It is added after the third one, which
        // lstLeft already holds, and the count falls back to 7.
        doubleClick(w.lstSelect, w.lstSelect->visualItemRect(w.lstSelect->item(0)));
        QCOMPARE(texts(w.lstLeft), (QStringList{all.at(2), all.at(0)}));
        QCOMPARE(w.state().SelectedGroupCount, 7);

        w.cmdAll2->click();
        // Just before this, lstLeft held the third and the first value and lstSelect ended with
        // the second. The result must still be in the original order, so appending the remaining
        // entries would not be enough.
        QCOMPARE(texts(w.lstLeft), all);
        QVERIFY(texts(w.lstSelect).isEmpty());
        QCOMPARE(w.state().SelectedGroupCount, 0);
        w.cmdAll1->click();
        QCOMPARE(texts(w.lstSelect), all);
        QVERIFY(texts(w.lstLeft).isEmpty());
        QCOMPARE(w.state().SelectedGroupCount, 9);
        for (const GroupInfo& g : w.state().FirstItems)
            QCOMPARE(g.Selected, 1);
        // The two messages are those for "<" and ">" with nothing highlighted; the moves
        // themselves add none.
        QCOMPARE(f.ui.messageBox.messages.size(), 2);
    }

    void colourPick()
    {
        Fixture f;
        zks_frmstat11004& w = f.start();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTableWidget* grid = w.MSHFlexGrid1;
        const qint32 n = w.state().SecondItemCount();
        // A copy taken before the first click, so later colours can be compared with the starting
        // ones.
        const QList<ValueInfo> before = w.state().SecondItems;
        // Double-clicks the colour column. It needs a cell in the given row, which the heading and
        // the spare row have as well.
        const auto clickRow = [&](int row) { doubleClick(grid, grid->visualItemRect(grid->item(row, 2))); };

        // The heading and the spare row open no dialog.
        clickRow(0);
        clickRow(n + 1);
        QCOMPARE(f.ui.colorDialog.opened, 0);

        // The dialog hands out these answers in order, one per opening: the colour of row 2, a
        // cancel, a new colour, and that same colour again. The clicks below must keep to this
        // sequence.
        f.ui.colorDialog.answers = {before.at(1).Color, std::nullopt, suiteRgb(1, 2, 3), suiteRgb(1, 2, 3)};
        clickRow(1);
        QCOMPARE(f.ui.messageBox.messages, QStringList{QStringLiteral("该颜色已被其他项目使用，请选择其他颜色！")});
        // The refused colour belongs to row 2, so row 1 keeps its old one.
        QCOMPARE(cellColour(grid, 1, 2), colorFromSuite(before.at(0).Color));
        clickRow(1);
        // The second opening is the cancelled one; it counts as opened but changes neither the
        // state nor the messages.
        QCOMPARE(f.ui.colorDialog.opened, 2);
        QCOMPARE(w.state().SecondItems.at(0).Color, before.at(0).Color);
        clickRow(1);
        QCOMPARE(w.state().SecondItems.at(0).Color, suiteRgb(1, 2, 3));
        QCOMPARE(cellColour(grid, 1, 2), QColor(1, 2, 3));
        // Its own colour again is accepted without a message.
        clickRow(1);
        // The check for a colour already in use must leave out the row being edited; otherwise
        // this fourth answer would bring up a second message.
        QCOMPARE(f.ui.colorDialog.opened, 4);
        QCOMPARE(f.ui.messageBox.messages.size(), 1);
        // Rows 2 to n are compared with the copy, since a change to row 1 must not touch the other
        // values.
        for (int i = 2; i <= n; ++i)
            QCOMPARE(w.state().SecondItems.at(i - 1).Color, before.at(i - 1).Color);
        verifyGridShowsSecondLevel(grid, w.state());
    }
};

// Supplies main() with the application object that widgets need. The moc output is included below
// because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TestFrmStat11004Selection)
#include "tst_frmstat11004_selection.moc"
