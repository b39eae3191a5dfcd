/*
 * Runs the three value loaders against a small fixture table and checks both what they load and
 * what they leave alone. A data function pairs each driver with each case, the test rebuilds the
 * fixture tables, fills a field catalogue from them, and then calls the loader picked by name on a
 * SelectionState. The same name selects the log source to count and the level to print, so the
 * three helpers for it must agree. Fixture rows, link settings and expected strings are tied
 * together: changing a row or a link table changes the expected lists and log counts.
 */
#include "catalogue/fieldcatalogue.h"
#include "demodatabase.h"
#include "selection/colourgrid.h"
#include "selection/valueloading.h"

#include <QtTest>

#include <functional>

using namespace zks;

namespace {

using Loader = std::function<LoadReply(SelectionState&, const FieldCatalogue&, const QString&)>;

// The name must be startup, first or second. Anything else falls through to the second-level
// loader, while listed() would then print the first level, so a misspelt case compares the wrong
// list.
Loader loaderNamed(const QString& name)
{
    if (name == QLatin1String("startup"))
        return [](SelectionState& s, const FieldCatalogue& c, const QString& t) { return loadStartUpGroups(s, c, t); };
    if (name == QLatin1String("first"))
        return [](SelectionState& s, const FieldCatalogue& c, const QString& t) { return loadFirstItems(s, c, t); };
    return [](SelectionState& s, const FieldCatalogue& c, const QString& t) { return loadSecondItems(s, c, t); };
}

// The source under which a loader writes its log lines. The tests pass it to logMessages() to
// count only that loader's lines, so the strings must match what the loaders log character for
// character.
QString sourceOf(const QString& loader)
{
    if (loader == QLatin1String("startup"))
        return QStringLiteral("zks_frmstat11004-GetGroupInfo()");
    if (loader == QLatin1String("first"))
        return QStringLiteral("zks_frmstat11004-gGetFirstItemsInfo()");
    return QStringLiteral("zks_frmstat11004-OptMode_Click()");
}

/// "id:text|id:text|..." of the level the loader fills.
QString listed(const SelectionState& state, const QString& loader)
{
    QStringList out;
    // The start-up loader and the first picker both fill FirstItems; only the second loader fills
    // SecondItems. Just id and text are printed, so selection and colour need checks of their own.
    // An empty level gives an empty string.
    if (loader == QLatin1String("second"))
        for (const ValueInfo& v : state.SecondItems)
            out << QStringLiteral("%1:%2").arg(v.Id).arg(v.Text);
    else
        for (const GroupInfo& g : state.FirstItems)
            out << QStringLiteral("%1:%2").arg(g.Value.Id).arg(g.Value.Text);
    return out.join(QLatin1Char('|'));
}

/// A small sample table with a coded, a numeric, a text and an unsupported column, and link tables;
/// one of them a view whose 4th row cannot be read.
bool buildFixture(test::DemoDatabase& db, const QString& driver)
{
    // SQLite reads the view row by row in key order and fails at k = 4 with an integer overflow;
    // PostgreSQL fails there with a division by zero.
    const QString failingName = driver != QLatin1String("sqlite")
                                    ? QStringLiteral("CASE WHEN k = 4 THEN (1 / (k - 4))::text ELSE n END")
                                    : QStringLiteral("CASE WHEN k = 4 THEN abs(k - 4 - 9223372036854775807 - 1) "
                                                     "ELSE n END");
    // The order matters: the view lt_fail selects from lt6, so it is dropped before that table and
    // created after it. sample_info is dropped without IF EXISTS and so must already be there. In
    // SQLite the failing row computes 4 - 4 - 9223372036854775807 - 1 = -9223372036854775808,
    // whose absolute value does not fit a signed 64-bit integer. The DELETE clears the link
    // settings, so that only those added below apply.
    QStringList sql = {
        // The ODBC data source's database outlives a test: what an earlier run made goes first.
        QStringLiteral("DROP VIEW IF EXISTS lt_fail"),
        QStringLiteral("DROP TABLE IF EXISTS lt3"),
        QStringLiteral("DROP TABLE IF EXISTS lt_bad"),
        QStringLiteral("DROP TABLE IF EXISTS lt6"),
        QStringLiteral("DROP TABLE sample_info"),
        QStringLiteral("CREATE TABLE sample_info (num_state INTEGER, num_deleted INTEGER, num_code INTEGER, "
                       "num_n INTEGER, chr_t TEXT, flg_v BOOLEAN, num_bad INTEGER, num_gone INTEGER, "
                       "num_fail INTEGER)"),
        QStringLiteral("CREATE TABLE lt3 (k INTEGER, n TEXT)"),
        QStringLiteral("INSERT INTO lt3 (k, n) VALUES (3, 'c')"),
        QStringLiteral("INSERT INTO lt3 (k, n) VALUES (1, 'a')"),
        QStringLiteral("INSERT INTO lt3 (k, n) VALUES (2, NULL)"),
        QStringLiteral("CREATE TABLE lt_bad (k TEXT, n TEXT)"),
        QStringLiteral("INSERT INTO lt_bad (k, n) VALUES ('1', 'a')"),
        QStringLiteral("INSERT INTO lt_bad (k, n) VALUES ('x', 'b')"),
        QStringLiteral("CREATE TABLE lt6 (k INTEGER PRIMARY KEY, n TEXT)"),
        QStringLiteral("INSERT INTO lt6 (k, n) VALUES (1, 'a'), (2, 'b'), (3, 'c'), (4, 'd'), (5, 'e'), (6, 'f')"),
        QStringLiteral("CREATE VIEW lt_fail AS SELECT k, ") + failingName + QStringLiteral(" AS n FROM lt6"),
        QStringLiteral("DELETE FROM user_define"),
    };
    // Each inner list holds one string, the whole VALUES list in the order state, deleted, code,
    // n, text, flag. States 2 and 11 count as in stock. The last two rows are what separates the
    // start-up lists from the others: 9 and Z come from the row not in stock, 5 and Y from the
    // deleted one.
    const QList<QStringList> rows = {
        {QStringLiteral("2, 0, 1, 3, NULL, TRUE")},   {QStringLiteral("11, 0, 2, 7, '', TRUE")},
        {QStringLiteral("2, 0, 3, NULL, 'A', TRUE")}, {QStringLiteral("2, 0, 1, 3, 'A B', TRUE")},
        {QStringLiteral("2, 0, 1, 3, ' A', TRUE")},   {QStringLiteral("11, 0, 2, 7, 'A ', TRUE")},
        {QStringLiteral("1, 0, 2, 9, 'Z', TRUE")}, // not in stock
        {QStringLiteral("2, 1, 1, 5, 'Y', TRUE")}, // deleted
    };
    // The columns num_bad, num_gone and num_fail are not named here and stay NULL in every row;
    // the tests on them depend on their link tables alone.
    for (const QStringList& r : rows)
        sql << QStringLiteral("INSERT INTO sample_info (num_state, num_deleted, num_code, num_n, chr_t, flg_v) "
                              "VALUES (%1)")
                   .arg(r.first());
    int id = 1;
    // Writes the three settings that tie a column to its link table, one user_define row per
    // setting. The counter runs on across calls, so the four links below take ids 1 to 12.
    const auto link = [&](const char* field, const char* table, const char* key, const char* name) {
        const QList<std::pair<const char*, const char*>> keys = {
            {"_LINKTABLE_", table}, {"_LINKFIELD_", key}, {"_LINKSHOWFIELD_", name}};
        // The id is filled in first, which leaves %2 to %4 for the call with three arguments. That
        // call replaces them in one pass, so a percent sign inside a name would not be taken for a
        // place marker.
        for (const auto& [k, v] : keys)
            sql << QStringLiteral("INSERT INTO user_define (num_id, chr_tablename, chr_fieldname, chr_keyname, "
                                  "chr_value) VALUES (%1, 'sample_info', '%2', '%3', '%4')")
                       .arg(id++)
                       .arg(QLatin1String(field), QLatin1String(k), QLatin1String(v));
    };
    link("num_code", "lt3", "k", "n");
    link("num_bad", "lt_bad", "k", "n");
    // No statement above creates lt_missing, so reading this field's link table fails from the
    // start.
    link("num_gone", "lt_missing", "k", "n");
    // Keys 1 to 3 read normally before key 4 fails. A loader that took the error for the end of
    // the rows would show a list of three, and one that filled the state while reading would leave
    // it half changed.
    link("num_fail", "lt_fail", "k", "n");
    return db.exec(sql);
}

/// The drivers of the other loading tests, and ODBC when a data source is named.
QStringList drivers()
{
    QStringList out = test::testDrivers();
    // Every driver other than sqlite takes the PostgreSQL branches in this file, the ::text cast
    // and the NULL-last lists included, so the data source named for ODBC has to understand that
    // dialect.
    if (test::driverWanted(DbDriver::Odbc))
        out << QStringLiteral("odbc");
    return out;
}

} // namespace

// Three tests: loads that succeed, loads that stop and must leave the state untouched, and a link
// table name that is refused. Each run builds its own database object, catalogue and state, so
// rows do not depend on one another.
class TestValueLoading : public QObject
{
    Q_OBJECT

private slots:
    void loads_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QString>("loader");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("expectedPg"); // empty: as expected; PostgreSQL sorts NULL last
        QTest::addColumn<int>("logLines");

        struct Case
        {
            const char* name;
            const char* loader;
            const char* field;
            const char* expected;
            const char* expectedPg;
            int logLines;
        };
        // Coded fields list the link table by key, though its rows go in as 3, 1, 2; the NULL name
        // shows as a space, and _Other with id 0 closes the list. Numeric entries use the value as
        // id, text entries their position from 1. In the text lists ' A' sorts first and shows as
        // plain A, so 'A' becomes A "A" and 'A ' becomes A "A ".
        const QList<Case> cases = {
            {"coded at start-up", "startup", "num_code", "1:a|2: |3:c|0:_Other", "", 0},
            {"coded on the first picker", "first", "num_code", "1:a|2: |3:c|0:_Other", "", 0},
            // A text key is the number it reads as; one that reads as none names no code, and the log says so.
            {"coded, a key that is no number", "second", "num_bad", "1:a|0:_Other", "", 1},
            // NULL is an entry of its own, apart from a real 0.
            {"numeric in stock", "startup", "num_n", "0:------|3:3|7:7", "3:3|7:7|0:------", 0},
            {"numeric, every sample", "first", "num_n", "0:------|3:3|5:5|7:7|9:9", "3:3|5:5|7:7|9:9|0:------", 0},
            // NULL and '' are the one blank entry at start-up too.
            // Values that cleaning makes look alike: every one after the first says its stored form.
            {"text in stock", "startup", "chr_t", R"(1:------|2:A|3:A "A"|4:A "A "|5:A B)", "", 0},
            {"text, every sample", "first", "chr_t", R"(1:------|2:A|3:A "A"|4:A "A "|5:A B|6:Y|7:Z)", "", 0},
            {"text, second level", "second", "chr_t", R"(1:------|2:A|3:A "A"|4:A "A "|5:A B|6:Y|7:Z)", "", 0},
        };
        for (const QString& driver : drivers())
            for (const Case& c : cases)
                QTest::addRow("%s: %s", qPrintable(driver), c.name)
                    << driver << QString::fromLatin1(c.loader) << QString::fromLatin1(c.field)
                    << QString::fromLatin1(c.expected) << QString::fromLatin1(c.expectedPg) << c.logLines;
    }

    void loads()
    {
        QFETCH(QString, driver);
        QFETCH(QString, loader);
        QFETCH(QString, field);
        QFETCH(QString, expected);
        QFETCH(QString, expectedPg);
        QFETCH(int, logLines);
        test::DemoDatabase db(driver, 0);
        QVERIFY2(db.isValid(), qPrintable(db.error()));
        QVERIFY(buildFixture(db, driver));
        // Filled only after buildFixture(), so that the catalogue describes the rebuilt
        // sample_info and its new link settings.
        FieldCatalogue catalogue(db.root().env());
        QCOMPARE(catalogue.GetSampleInfoTableFields(), 0);

        SelectionState state;
        const LoadReply reply = loaderNamed(loader)(state, catalogue, field);
        QVERIFY(reply.loaded);
        QVERIFY(reply.loaded);
        QVERIFY(reply.messages.isEmpty());
        // An empty expectedPg means that both orders agree. Only the numeric cases set it:
        // 0:------|3:3|7:7 on SQLite is 3:3|7:7|0:------ elsewhere.
        QCOMPARE(listed(state, loader),
                 driver != QLatin1String("sqlite") && !expectedPg.isEmpty() ? expectedPg : expected);
        QCOMPARE(db.root().logMessages(sourceOf(loader)).size(), logLines);
        // The loader must record the same index that the catalogue gives for the name, since the
        // state refers to its field by that number.
        const qint32 index = catalogue.FindFieldByShowName(field);
        // A load fills one level only. The state started empty, so the other level must still be
        // empty afterwards.
        if (loader == QLatin1String("second")) {
            QCOMPARE(state.SecondFieldIndex, index);
            QList<qint32> colours;
            for (const ValueInfo& v : state.SecondItems)
                colours << v.Color;
            // Colours are given out by position and number of entries, so the whole list is
            // compared with the default list for that count.
            QCOMPARE(colours, defaultColours(state.SecondItemCount()));
            QVERIFY(state.FirstItems.isEmpty());
        } else {
            QCOMPARE(state.FirstFieldIndex, index);
            // A fresh first level starts with every group selected, and the stored count has to
            // agree with the flags.
            QCOMPARE(state.SelectedGroupCount, state.FirstItemCount());
            for (const GroupInfo& g : state.FirstItems)
                QCOMPARE(g.Selected, 1);
            QVERIFY(state.SecondItems.isEmpty());
        }
    }

    void stoppedLoads_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QString>("loader");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<bool>("focus");
        QTest::addColumn<int>("logLines");
        QTest::addColumn<QString>("logged");
        struct Case
        {
            const char* name;
            const char* loader;
            const char* field;
            QStringList messages;
            bool focus;
            int logLines;
            const char* logged =
                ""; ///< what each log line says: the field, the row's key, the error apart from its number
        };
        // The loaders differ in how they report. For an unsupported type or an unknown field the
        // start-up loader returns a message, while the other two return none. An unknown or empty
        // name asks for focus on the picker and logs nothing; a type or read failure logs one line
        // and leaves the focus alone.
        const QList<Case> cases = {
            // The log names the field and its type.
            {"start-up, unsupported type",
             "startup",
             "flg_v",
             {QStringLiteral("The type of field :11 no support!")},
             false,
             1,
             "field flg_v (flg_v) is not counted: its type boolean (code 11)"},
            {"start-up, no such field",
             "startup",
             "no such",
             {QStringLiteral("Please Select the First Item!")},
             true,
             0},
            {"start-up, missing link table", "startup", "num_gone", {}, false, 1},
            {"first, unsupported type", "first", "flg_v", {}, false, 1, "field flg_v (flg_v) is not counted"},
            {"first, no such field", "first", "no such", {}, true, 0},
            {"second, unsupported type", "second", "flg_v", {}, false, 1, "field flg_v (flg_v) is not counted"},
            {"second, empty picker", "second", "", {}, true, 0},
            // A failed read is a failed load, not a shorter list.
            {"second, missing link table", "second", "num_gone", {}, false, 1, "field num_gone of lt_missing: "},
            {"start-up, 4th row fails", "startup", "num_fail", {}, false, 1},
            {"first, 4th row fails", "first", "num_fail", {}, false, 1},
            {"second, 4th row fails", "second", "num_fail", {}, false, 1},
        };
        for (const QString& driver : drivers())
            for (const Case& c : cases)
                QTest::addRow("%s: %s", qPrintable(driver), c.name)
                    << driver << QString::fromLatin1(c.loader) << QString::fromLatin1(c.field) << c.messages << c.focus
                    << c.logLines << QString::fromLatin1(c.logged);
    }

    // A load that does not get to its end changes nothing: values, selection and field index stay together.
    void stoppedLoads()
    {
        QFETCH(QString, driver);
        QFETCH(QString, loader);
        QFETCH(QString, field);
        QFETCH(QStringList, messages);
        QFETCH(bool, focus);
        QFETCH(int, logLines);
        QFETCH(QString, logged);
        test::DemoDatabase db(driver, 0);
        QVERIFY2(db.isValid(), qPrintable(db.error()));
        QVERIFY(buildFixture(db, driver));
        FieldCatalogue catalogue(db.root().env());
        QCOMPARE(catalogue.GetSampleInfoTableFields(), 0);

        // Both levels are loaded first, so that there is something to lose. These loads must log
        // nothing themselves, because the count below covers every line of the source since the
        // database was opened.
        SelectionState state;
        QVERIFY(loadFirstItems(state, catalogue, QStringLiteral("num_code")).loaded);
        QVERIFY(loadSecondItems(state, catalogue, QStringLiteral("num_n")).loaded);
        // Values that a fresh load would not produce. num_code gives four groups, a, the blank, c
        // and _Other, so with one deselected the count of 3 stays consistent; the colour 42 marks
        // the second level.
        state.FirstItems[0].Selected = 0;
        state.SelectedGroupCount = 3;
        state.SecondItems[0].Color = 42;
        // Taken after the edits and before the failing call. The listing leaves out Selected,
        // SelectedGroupCount and Color, which is why these are compared separately at the end.
        const QString firstBefore = listed(state, QStringLiteral("first"));
        const QString secondBefore = listed(state, QStringLiteral("second"));
        const qint32 firstIndex = state.FirstFieldIndex;
        const qint32 secondIndex = state.SecondFieldIndex;

        const LoadReply reply = loaderNamed(loader)(state, catalogue, field);
        QVERIFY(!reply.loaded);
        QVERIFY(!reply.loaded);
        QCOMPARE(reply.messages, messages);
        QCOMPARE(reply.focusPicker, focus);
        QCOMPARE(db.root().logMessages(sourceOf(loader)).size(), logLines);
        // Cases without a logged text have an empty prefix, which every line starts with, so for
        // them only the number of lines is checked.
        for (const QString& line : db.root().logMessages(sourceOf(loader)))
            QVERIFY2(line.startsWith(logged), qPrintable(line));
        QCOMPARE(listed(state, QStringLiteral("first")), firstBefore);
        QCOMPARE(listed(state, QStringLiteral("second")), secondBefore);
        QCOMPARE(state.FirstFieldIndex, firstIndex);
        QCOMPARE(state.SecondFieldIndex, secondIndex);
        QCOMPARE(state.FirstItems.at(0).Selected, 0);
        QCOMPARE(state.SelectedGroupCount, 3);
        QCOMPARE(state.SecondItems.at(0).Color, 42);
    }

    // A link setting that is not a plain identifier never reaches a statement, however the catalogue got it.
    void refusedLinkName()
    {
        test::DemoDatabase db(QStringLiteral("sqlite"), 0);
        QVERIFY2(db.isValid(), qPrintable(db.error()));
        QVERIFY(buildFixture(db, QStringLiteral("sqlite")));
        // This catalogue only supplies a valid field list to alter. The altered list goes into a
        // second catalogue through setFields(), so the name does not pass through the reading of
        // user_define.
        FieldCatalogue loaded(db.root().env());
        QCOMPARE(loaded.GetSampleInfoTableFields(), 0);
        QList<TableFieldInfo> fields = loaded.TableFields();
        // FindFieldByShowName() counts from 1, the list from 0. Put into a statement as it is,
        // this text would turn the link query into one that yields the single row 1, 'x'.
        fields[loaded.FindFieldByShowName(QStringLiteral("num_code")) - 1].LinkTable =
            QStringLiteral("lt3 where 1 = 0 union select 1, 'x' --");
        FieldCatalogue catalogue(db.root().env());
        catalogue.setFields(fields);

        SelectionState state;
        // The refusal does not stop the load: the field is listed as if it had no link table, by
        // the distinct codes stored in the samples. These are 1, 2 and 3, each shown as its own
        // text, with no NULL entry and no _Other.
        QVERIFY(loadFirstItems(state, catalogue, QStringLiteral("num_code")).loaded);
        QCOMPARE(listed(state, QStringLiteral("first")), QStringLiteral("1:1|2:2|3:3"));
        const QStringList logs = db.root().logMessages(QStringLiteral("zks_frmstat11004-gGetFirstItemsInfo()"));
        QCOMPARE(logs.size(), 1);
        QVERIFY2(logs.first().contains(QStringLiteral("refused")), qPrintable(logs.first()));
    }
};

// The guiless main runs the tests without a display. The moc file is included at the end because
// the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestValueLoading)
#include "tst_valueloading.moc"
