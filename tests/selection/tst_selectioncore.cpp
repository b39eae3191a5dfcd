/*
 * Checks the rules behind a value selection screen without opening a window: which fields a picker
 * offers, how stored text is shown, how values move between two lists, and how colours are chosen.
 * Small builders make a SelectionState, and the tests pass it to free functions that change it in
 * place, together with a ValueLists where moves are involved. List contents, Selected flags and
 * SelectedGroupCount are then compared, since all three must agree after a move. Each test builds
 * its own state; only the library context is shared. Table-driven tests take their rows from the
 * slot of the same name ending in _data, which Qt Test calls first.
 */
#include "fakes.h"
#include "selection/colourgrid.h"
#include "selection/fieldpickers.h"
#include "selection/valuelists.h"
#include "selection/valuetext.h"
#include "services/env.h"

#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

#include <string_view>

using namespace zks;
using namespace std::literals;

namespace {

// Field and type words go through QLatin1String, so they must stay Latin-1. The show name is a
// QString because the tests use Chinese names.
TableFieldInfo record(const char* fieldName, const char* typeWord, const QString& showName)
{
    TableFieldInfo f;
    f.FieldName = QLatin1String(fieldName);
    f.TypeWord = QLatin1String(typeWord);
    f.ShowName = showName;
    return f;
}

// Builds a state in which every value is already chosen, with ids counting from 1 in the order of
// the texts. Texts may repeat, which valuesSharingAText relies on.
SelectionState firstLevel(const QStringList& texts)
{
    SelectionState state;
    qint32 id = 1;
    for (const QString& text : texts) {
        GroupInfo group;
        group.Value = ValueInfo{id++, text, 0};
        group.Selected = 1;
        state.FirstItems << group;
    }
    // The count has to match the number of groups flagged 1. The move tests check it after each
    // change, so a wrong start would spoil every later figure.
    state.SelectedGroupCount = state.FirstItemCount();
    return state;
}

// Returns the Selected flags in load order, whatever order the two lists show. With A, B, C loaded
// and only C chosen, the result is 0, 0, 1.
QList<qint32> flags(const SelectionState& state)
{
    QList<qint32> out;
    for (const GroupInfo& g : state.FirstItems)
        out << g.Selected;
    return out;
}

// Builds second-level values that differ in text and colour only; every id is 0. The size is read
// before the append, so the texts run v1, v2 and so on.
SelectionState secondLevel(const QList<qint32>& colours)
{
    SelectionState state;
    for (qint32 c : colours)
        state.SecondItems << ValueInfo{0, QStringLiteral("v%1").arg(state.SecondItems.size() + 1), c};
    return state;
}

// The two messages tell the directions apart: this one answers a move to the select list with
// nothing highlighted, and the one ending in 2 answers a move to the left list.
const QString selectKey = QStringLiteral("zks_11004.zks_frmstat11004.PlsSelectAGroup");
const QString selectKey2 = QStringLiteral("zks_11004.zks_frmstat11004.PlsSelectAGroup2");

} // namespace

// Qt Test finds the tests through the private slots, so a new test has to be declared there to
// run. A failed check returns from its slot at once, so the later steps of a long scenario are not
// reached.
class TestSelectionCore : public QObject
{
    Q_OBJECT

    // A context with no language file open: messages come back as their keys.
    QTemporaryDir m_root;
    // Must stay below m_root: members are initialised in declaration order, and this one reads the
    // directory's path.
    SuiteLibs m_libs{m_root.path()};

private slots:
    void pickerEntries_data()
    {
        QTest::addColumn<QString>("otherPicker");
        QTest::addColumn<QStringList>("entries");
        QTest::newRow("other picker empty")
            << QString()
            << QStringList{QStringLiteral("样品类型"), QStringLiteral("条码"), QStringLiteral("St. Mary''s"),
                           QStringLiteral("性别"), QStringLiteral("性别")};
        QTest::newRow("other picker's field left out")
            << QStringLiteral("样品类型")
            << QStringList{QStringLiteral("条码"), QStringLiteral("St. Mary''s"), QStringLiteral("性别"),
                           QStringLiteral("性别")};
        QTest::newRow("fields sharing a show name both left out")
            << QStringLiteral("性别")
            << QStringList{QStringLiteral("样品类型"), QStringLiteral("条码"), QStringLiteral("St. Mary''s")};
        // The other picker holds the escaped form, which never equals a stored name with an apostrophe.
        QTest::newRow("escaped name not recognised")
            << QStringLiteral("St. Mary''s")
            << QStringList{QStringLiteral("样品类型"), QStringLiteral("条码"), QStringLiteral("St. Mary''s"),
                           QStringLiteral("性别"), QStringLiteral("性别")};
    }

    // The type word alone does not decide what is offered. Of the three long fields only
    // num_sampletype is kept, and chr_pic is dropped although other string fields stay. The date,
    // double and float fields are left out too, while the type word 200 is accepted.
    void pickerEntries()
    {
        QFETCH(QString, otherPicker);
        QFETCH(QStringList, entries);
        const QList<TableFieldInfo> fields = {
            record("num_id", "long", QStringLiteral("编号")),
            record("num_sampletype", "long", QStringLiteral("样品类型")),
            record("num_state", "long", QStringLiteral("状态")),
            record("dat_intime", "date", QStringLiteral("入库时间")),
            record("num_temperature", "double", QStringLiteral("温度")),
            record("num_weight", "float", QStringLiteral("重量")),
            record("chr_barcode", "200", QStringLiteral("条码")),
            record("chr_hospital", "string", QStringLiteral("St. Mary's")),
            record("chr_sex", "string", QStringLiteral("性别")),
            record("chr_sex2", "string", QStringLiteral("性别")),
            record("chr_pic", "string", QStringLiteral("图片")),
        };
        // The zks:: prefix is needed because the slot has the same name and would hide the free
        // function. The expected entries keep field order, and an apostrophe in a show name comes
        // back doubled.
        QCOMPARE(zks::pickerEntries(m_libs, fields, otherPicker), entries);
    }

    void shownTexts_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        // Views keep the NULs that a plain literal would end at.
        const auto row = [](const char* name, std::u16string_view stored, std::u16string_view shown) {
            // The explicit size makes fromUtf16 copy the whole view; without it the copy would
            // stop at the first NUL.
            QTest::newRow(name) << QString::fromUtf16(stored.data(), qsizetype(stored.size()))
                                << QString::fromUtf16(shown.data(), qsizetype(shown.size()));
        };
        row("English words", u"Healthy control"sv, u"Healthy control"sv);
        row("English run of spaces", u"Healthy   control"sv, u"Healthy control"sv);
        row("ends trimmed", u"  Ruijin Hospital  "sv, u"Ruijin Hospital"sv);
        row("tab inside", u"West\tChina"sv, u"West China"sv);
        row("CR LF inside", u"West\r\nChina"sv, u"West China"sv);
        row("NUL inside", u"West\0China"sv, u"West China"sv);
        row("no-break space", u"West\u00A0China"sv, u"West China"sv);
        row("ideographic space between words", u"West\u3000China"sv, u"West China"sv);
        row("Chinese blank removed", u"血 清"sv, u"血清"sv);
        row("Chinese mixed blanks removed", u"血\t\u3000 \u00A0清"sv, u"血清"sv);
        // The full-width bracket counts as Chinese here, so the space before it goes, whereas a
        // space between Chinese and Latin text stays.
        row("Chinese full-width punctuation", u"血清 （冻存）"sv, u"血清（冻存）"sv);
        row("Chinese then Latin keeps a space", u"冻存管 2ml"sv, u"冻存管 2ml"sv);
        row("Latin then Chinese keeps a space", u"HBV 阳性"sv, u"HBV 阳性"sv);
        // Covers all the rules in one value: blanks at both ends go, the one between the two
        // Chinese characters goes, and the runs before Ruijin and before Hospital shrink to one
        // space each.
        row("mixed runs", u"\u3000 血 清\t  Ruijin\r\n Hospital \0"sv, u"血清 Ruijin Hospital"sv);
        row("blanks only", u" \t\u3000\u00A0\0"sv, u""sv);
    }

    // What a value shows: words kept apart, Chinese closed up, the stored text untouched by the caller.
    void shownTexts()
    {
        // Both functions must give the same text for every row, so a change to the blank handling
        // in one has to hold for the other.
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        QCOMPARE(valueShownText(stored), shown);
        QCOMPARE(gTrimDataPro(m_libs, stored), shown);
    }

    // A user names a value by what it shows, by what is stored, or by a text that shows the same.
    void valuesNamedByShownOrStoredText()
    {
        ValueInfo value;
        value.Stored = QStringLiteral("Healthy  control ");
        value.Text = valueShownText(value.Stored);
        QVERIFY(valueNamedBy(value, QStringLiteral("Healthy control")));
        QVERIFY(valueNamedBy(value, QStringLiteral("Healthy  control ")));
        QVERIFY(valueNamedBy(value, QStringLiteral("Healthy\tcontrol")));
        // Blanks may differ in kind and number but not vanish: this name shows as one word, the
        // value as two.
        QVERIFY(!valueNamedBy(value, QStringLiteral("Healthycontrol")));
        // A name made of blanks alone shows as nothing and must not match this value.
        QVERIFY(!valueNamedBy(value, QStringLiteral("   ")));
        // Stored is never set here, so the match has to come from Text. The second check shows
        // that the beginning of a text is not enough.
        ValueInfo coded;
        coded.Text = QStringLiteral("冻存管 2ml");
        QVERIFY(valueNamedBy(coded, QStringLiteral("冻存管 2ml")));
        QVERIFY(!valueNamedBy(coded, QStringLiteral("冻存管")));
    }

    void valueTexts()
    {
        QCOMPARE(gTrimDataPro(m_libs, QVariant()), QString());
        QCOMPARE(gTrimDataPro(m_libs, 12), QStringLiteral("12"));
        // Each code is followed by a bar, the last one included: A is 65 and B is 66.
        QCOMPARE(GetShowString(m_libs, QStringLiteral("AB")), QStringLiteral("65|66|"));
        QCOMPARE(GetShowString(m_libs, QString()), QString());
        // 中 is D6 D0 in the code page: one signed 16-bit code.
        QCOMPARE(GetShowString(m_libs, QStringLiteral("中A")), QStringLiteral("-10544|65|"));
    }

    void defaultColours()
    {
        QCOMPARE(zks::defaultColours(0), QList<qint32>());
        QCOMPARE(zks::defaultColours(1), QList<qint32>{suiteRgb(0, 255, 128)});
        // The expected values fit a gradient that ends on (0, 255, 128) and starts one step in,
        // not at pure red. For two colours the first is halfway: 127.5, 127.5 and 64, rounded to
        // 128, 128, 64.
        QCOMPARE(zks::defaultColours(2), (QList<qint32>{suiteRgb(128, 128, 64), suiteRgb(0, 255, 128)}));
        QCOMPARE(zks::defaultColours(4).first(), suiteRgb(191, 64, 32)); // 191.25, 63.75, 32
    }

    // The 73 ages of a wide run: every colour differs (the grid refuses a colour used twice), and each value's
    // neighbour differs from it clearly, which the initial gradient does not give for many values.
    void distinctColoursTellNeighboursApart_data()
    {
        QTest::addColumn<int>("n");
        for (const int n : {1, 2, 12, 13, 73, 400})
            QTest::addRow("%d", n) << n;
    }

    // Only adjacent entries are held to the minimum distance; colours further apart in the list
    // need only be unequal.
    void distinctColoursTellNeighboursApart()
    {
        QFETCH(int, n);
        const QList<qint32> colours = distinctColours(n);
        QCOMPARE(colours.size(), qsizetype(n));
        // A set drops duplicates, so its size equals n only if no colour occurs twice.
        QCOMPARE(QSet<qint32>(colours.cbegin(), colours.cend()).size(), qsizetype(n));
        // Straight-line distance between two packed colours, one byte per channel. A difference of
        // 40 in each channel gives about 69 and passes the limit of 60; 30 in each gives about 52
        // and fails.
        const auto distance = [](qint32 a, qint32 b) {
            double sum = 0;
            for (const int shift : {0, 8, 16}) {
                const int d = ((a >> shift) & 0xFF) - ((b >> shift) & 0xFF);
                sum += double(d) * d;
            }
            return std::sqrt(sum);
        };
        // Starts at 1 to compare each colour with the one before it, so n = 1 makes no comparison.
        for (int i = 1; i < n; ++i)
            QVERIFY2(distance(colours.at(i - 1), colours.at(i)) >= 60.0, qPrintable(QString::number(i)));
        if (n == 73) {
            const QList<qint32> gradient = zks::defaultColours(n);
            QVERIFY(distance(gradient.at(0), gradient.at(1)) < 10.0); // why the command is there
        }
    }

    void gridRows()
    {
        SelectionState state = secondLevel({suiteRgb(1, 2, 3), suiteRgb(4, 5, 6)});
        // One row comes back per value plus a blank white one at the end, so two values give three
        // rows and an empty state still gives one.
        const QList<ColourGridRow> rows = colourGridRows(state);
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows.at(1).text, QStringLiteral("v2"));
        QCOMPARE(rows.at(1).colour, suiteRgb(4, 5, 6));
        QCOMPARE(rows.at(2).text, QString());
        QCOMPARE(rows.at(2).colour, suiteRgb(255, 255, 255));
        QCOMPARE(colourGridRows(SelectionState{}).size(), 1);

        Env env(m_libs);
        FieldCatalogue catalogue(env);
        catalogue.setFields({record("chr_hospital", "string", QStringLiteral("St. Mary's"))});
        // The field index counts from 1: with a single field in the catalogue, 1 selects it. The
        // heading doubles the apostrophe just as the picker entries do.
        state.SecondFieldIndex = 1;
        QCOMPARE(colourGridHeading(state, catalogue), QStringLiteral("St. Mary''s"));
    }

    // One long scenario in which each step starts from the lists the previous one left, so the
    // order of the moves matters.
    void singleMoves()
    {
        SelectionState state = firstLevel({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
        ValueLists lists = valueListsAfterLoad(state);
        QCOMPARE(lists.select, (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));

        // Nothing to move: no message.
        MoveReply reply = moveOneToSelect(m_libs, lists, state);
        QVERIFY(!reply.changed);
        QVERIFY(reply.message.isEmpty());
        // Entries but none highlighted: the message, nothing moves.
        reply = moveOneToLeft(m_libs, lists, state);
        QVERIFY(!reply.changed);
        QCOMPARE(reply.message, selectKey2);
        QCOMPARE(state.SelectedGroupCount, 3);

        lists.selectCurrent = 0;
        QVERIFY(moveOneToLeft(m_libs, lists, state).changed);
        QCOMPARE(lists.selectCurrent, 0); // B took A's place
        QVERIFY(moveOneToLeft(m_libs, lists, state).changed);
        QCOMPARE(lists.left, (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
        QCOMPARE(lists.select, QStringList{QStringLiteral("C")});
        QCOMPARE(flags(state), (QList<qint32>{0, 0, 1}));
        QCOMPARE(state.SelectedGroupCount, 1);

        // Entries that arrived in the left list were not highlighted by the moves, so this asks
        // for a selection instead of moving one.
        reply = moveOneToSelect(m_libs, lists, state);
        QCOMPARE(reply.message, selectKey);
        lists.leftCurrent = 0;
        QVERIFY(moveOneToSelect(m_libs, lists, state).changed);
        // A went right and lands at the end; moved back it lands at the end of lstLeft.
        QCOMPARE(lists.select, (QStringList{QStringLiteral("C"), QStringLiteral("A")}));
        lists.selectCurrent = 1;
        QVERIFY(moveOneToLeft(m_libs, lists, state).changed);
        QCOMPARE(lists.left, (QStringList{QStringLiteral("B"), QStringLiteral("A")}));
        // The moved entry was the last one, so the highlight falls back from 1 to the entry that
        // remains, at 0.
        QCOMPARE(lists.selectCurrent, 0);
        QCOMPARE(state.SelectedGroupCount, 1);
    }

    void bulkMoves()
    {
        SelectionState state = firstLevel({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
        ValueLists lists = valueListsAfterLoad(state);
        // ">>" needs entries in lstLeft, whatever lstSelect holds.
        QVERIFY(!moveAllToSelect(m_libs, lists, state).changed);
        QVERIFY(moveAllToLeft(m_libs, lists, state).changed);
        QCOMPARE(lists.left, (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
        QVERIFY(lists.select.isEmpty());
        QCOMPARE(flags(state), (QList<qint32>{0, 0, 0}));
        QCOMPARE(state.SelectedGroupCount, 0);
        QVERIFY(!moveAllToLeft(m_libs, lists, state).changed);

        // Moving C before A puts the select list out of load order on purpose. Appending the
        // remaining B would then give C, A, B, which the check after the bulk move would reject.
        lists.leftCurrent = 2;
        moveOneToSelect(m_libs, lists, state);
        lists.leftCurrent = 0;
        moveOneToSelect(m_libs, lists, state);
        QCOMPARE(lists.select, (QStringList{QStringLiteral("C"), QStringLiteral("A")}));
        // ">>" puts back the load order.
        QVERIFY(moveAllToSelect(m_libs, lists, state).changed);
        QCOMPARE(lists.select, (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
        QVERIFY(lists.left.isEmpty());
        // The left list is now empty, so its highlight must be cleared; an old index would point
        // at no entry.
        QCOMPARE(lists.leftCurrent, -1);
        QCOMPARE(flags(state), (QList<qint32>{1, 1, 1}));
        QCOMPARE(state.SelectedGroupCount, 3);
    }

    // Entries that show the same text stand for values in the list they are moved from.
    void valuesSharingAText()
    {
        SelectionState state = firstLevel({QStringLiteral("T"), QStringLiteral("U"), QStringLiteral("T")});
        ValueLists lists = valueListsAfterLoad(state);
        // The last T is highlighted, yet the first value loses its flag: the entry is matched by
        // text to the first value still flagged as being in that list. The lists look the same
        // either way.
        lists.selectCurrent = 2;
        QVERIFY(moveOneToLeft(m_libs, lists, state).changed);
        QCOMPARE(flags(state), (QList<qint32>{0, 1, 1}));
        QCOMPARE(state.SelectedGroupCount, 2);
        // The first value is already 0, so the search passes over it and clears the third.
        lists.selectCurrent = 0; // the other T
        QVERIFY(moveOneToLeft(m_libs, lists, state).changed);
        QCOMPARE(lists.left, (QStringList{QStringLiteral("T"), QStringLiteral("T")}));
        QCOMPARE(flags(state), (QList<qint32>{0, 1, 0}));
        QCOMPARE(state.SelectedGroupCount, 1);
        // The same rule holds in the other direction: the second T in the left list is
        // highlighted, but the first unselected T, value one, is set again.
        lists.leftCurrent = 1;
        QVERIFY(moveOneToSelect(m_libs, lists, state).changed);
        QCOMPARE(flags(state), (QList<qint32>{1, 1, 0}));
        QCOMPARE(state.SelectedGroupCount, 2);
    }

    // Grid rows count from 0 with the heading on top, so the two values sit on rows 1 and 2 and
    // row 3 is the spare one. The colours column holds what the state must contain afterwards,
    // which differs from the start only when a new colour is applied.
    void colourPick_data()
    {
        QTest::addColumn<qint32>("row");
        QTest::addColumn<qint32>("answer"); // -1: the user cancels
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QList<qint32>>("colours");
        const qint32 red = suiteRgb(255, 0, 0), green = suiteRgb(0, 255, 0), blue = suiteRgb(0, 0, 255);
        QTest::newRow("heading row") << 0 << blue << int(ColourPick::NotAValueRow) << QList<qint32>{red, green};
        QTest::newRow("spare row") << 3 << blue << int(ColourPick::NotAValueRow) << QList<qint32>{red, green};
        QTest::newRow("cancelled") << 1 << -1 << int(ColourPick::Cancelled) << QList<qint32>{red, green};
        QTest::newRow("colour of another row")
            << 1 << green << int(ColourPick::ColourUsed) << QList<qint32>{red, green};
        // Choosing the colour the row already has must be accepted, so the check for used colours
        // has to leave out the row itself.
        QTest::newRow("own colour") << 2 << green << int(ColourPick::Applied) << QList<qint32>{red, green};
        QTest::newRow("new colour") << 2 << blue << int(ColourPick::Applied) << QList<qint32>{red, blue};
    }

    void colourPick()
    {
        QFETCH(qint32, row);
        QFETCH(qint32, answer);
        QFETCH(int, outcome);
        QFETCH(QList<qint32>, colours);
        const QList<qint32> before = {suiteRgb(255, 0, 0), suiteRgb(0, 255, 0)};
        SelectionState state = secondLevel(before);
        test::ScriptedColorDialog dialog;
        // An empty optional makes the scripted dialog act as if cancelled; any other answer is the
        // colour it returns.
        dialog.answers << (answer < 0 ? std::nullopt : std::optional<qint32>(answer));
        const ColourPick pick = pickColour(m_libs, state, row, dialog);
        QCOMPARE(int(pick.outcome), outcome);
        const bool valueRow = outcome != ColourPick::NotAValueRow;
        // A row without a value must be turned away before the dialog opens, so the scripted
        // answer stays unused there.
        QCOMPARE(dialog.opened, valueRow ? 1 : 0);
        if (valueRow)
            QCOMPARE(dialog.lastInitial, before.at(row - 1)); // the dialog starts on the row's colour
        QCOMPARE(pick.message, outcome == ColourPick::ColourUsed
                                   ? QStringLiteral("zks_11004.zks_frmstat11004.ColorUsed")
                                   : QString());
        // Read back from the state, not from the reply, to prove that refused and cancelled picks
        // leave every colour as it was.
        QList<qint32> now;
        for (const ValueInfo& v : state.SecondItems)
            now << v.Color;
        QCOMPARE(now, colours);
    }
};

// Runs on a core application without a GUI, so code under test must not create widgets; this is
// why the colour dialog is scripted.
QTEST_GUILESS_MAIN(TestSelectionCore)
#include "tst_selectioncore.moc"
