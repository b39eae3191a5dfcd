/*
 * Checks the field catalogue that is built from the columns of sample_info and the settings rows
 * of user_define, and the number, identifier and field kind rules it rests on. The database tests
 * make their own demo database, change its tables with plain SQL, and only then load a catalogue
 * on its environment, because a loaded catalogue does not read the tables again. Expected fields
 * are written as short texts, which verifyChecks() takes apart and compares through byName() and
 * member(). The rows of a _data slot feed the slot of the same name, and those with a driver
 * column repeat the test on each engine under test.
 */
#include "catalogue/fieldcatalogue.h"
#include "catalogue/numbers.h"
#include "catalogue/sqlidentifier.h"
#include "demodatabase.h"

#include <QtTest>

using namespace zks;

namespace {

// The sources under which log messages are looked up. settings() compares the whole list under the
// first one; the loader's source must stay empty for a missing table and must name a column that
// was left out.
const QString settingsSource = QStringLiteral("zks_frm_sample_info-GetTableFieldsInfoFromUserDefine()");
const QString loaderSource = QStringLiteral("zksamplef-GetSampleInfoTableFields()");

// Gives a member as text, so that a data row can hold its checks as plain strings; numbers are
// written in decimal.
QString member(const TableFieldInfo& f, const QString& name)
{
    if (name == QLatin1String("Pos"))
        return QString::number(f.Pos);
    if (name == QLatin1String("KeyValue"))
        return QString::number(f.KeyValue);
    if (name == QLatin1String("SelectFlag"))
        return QString::number(f.SelectFlag);
    if (name == QLatin1String("BuiltInFlag1"))
        return QString::number(f.BuiltInFlag1);
    if (name == QLatin1String("Ordinal"))
        return QString::number(f.Ordinal);
    if (name == QLatin1String("ShowName"))
        return f.ShowName;
    if (name == QLatin1String("TypeWord"))
        return f.TypeWord;
    if (name == QLatin1String("TypeLabel"))
        return f.TypeLabel;
    if (name == QLatin1String("LinkTable"))
        return f.LinkTable;
    if (name == QLatin1String("LinkField"))
        return f.LinkField;
    if (name == QLatin1String("LinkShowField"))
        return f.LinkShowField;
    // A misspelt member name in a check gives this text, so the comparison fails and shows the
    // name instead of passing unnoticed.
    return QStringLiteral("<no member %1>").arg(name);
}

// Compares the name exactly, case included. Null means that the catalogue lacks the field, which
// verifyChecks() reports together with the text of the check.
const TableFieldInfo* byName(const FieldCatalogue& catalogue, const QString& fieldName)
{
    for (const TableFieldInfo& f : catalogue.TableFields())
        if (f.FieldName == fieldName)
            return &f;
    return nullptr;
}

/// Checks written as "field.Member=value", or "find:text=field" for the show-name lookup.
void verifyChecks(const FieldCatalogue& catalogue, const QStringList& checks)
{
    // A failing QVERIFY2 or QCOMPARE leaves only this helper, not the test slot that called it.
    // The test is marked as failed, but its later lines still run and must not rely on the checks
    // having held.
    for (const QString& check : checks) {
        // The first equals sign divides the check, so an expected value may hold further ones but
        // a show name after "find:" may not. "col_a.LinkTable=" expects an empty text.
        const qsizetype eq = check.indexOf(QLatin1Char('='));
        const QString left = check.left(eq);
        const QString expected = check.mid(eq + 1);
        if (left.startsWith(QLatin1String("find:"))) {
            // Skips the five characters of "find:". The index found is one-based and 0 means no
            // match: "find:样品类型=num_sampletype" looks up 样品类型 and expects field(index) to be
            // num_sampletype.
            const qint32 index = catalogue.FindFieldByShowName(left.mid(5));
            QVERIFY2(index > 0, qPrintable(check));
            QCOMPARE(catalogue.field(index).FieldName, expected);
            continue;
        }
        // "num_container.Pos=20" has the left side "num_container.Pos", which the first dot splits
        // into the field num_container and the member Pos.
        const qsizetype dot = left.indexOf(QLatin1Char('.'));
        const TableFieldInfo* f = byName(catalogue, left.left(dot));
        QVERIFY2(f, qPrintable(check));
        QCOMPARE(member(*f, left.mid(dot + 1)), expected);
    }
}

QString sqlValue(const QString& text)
{
    // The marker becomes the bare keyword NULL; in quotes it would be stored as an ordinary text.
    if (text == QLatin1String("<null>"))
        return QStringLiteral("NULL");
    QString quoted = text;
    // A quote inside an SQL text is written twice: O'Brien becomes 'O''Brien'. Spaces at the ends
    // are kept, so the trimming seen in the settings cases is done by the catalogue.
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

} // namespace

class TestFieldCatalogue : public QObject
{
    Q_OBJECT

private slots:
    // One row per driver. Other slots that need nothing but a driver call this function for their
    // rows, so the column must keep the name "driver" that they fetch.
    void demoCatalogue_data()
    {
        QTest::addColumn<QString>("driver");
        for (const QString& driver : test::testDrivers())
            QTest::newRow(qPrintable(driver)) << driver;
    }

    // The demo schema gives the same catalogue on every engine.
    void demoCatalogue()
    {
        QFETCH(QString, driver);
        test::DemoDatabase db(driver);
        // QVERIFY2 returns from the slot on failure, so no catalogue is built on a database that
        // could not be set up.
        QVERIFY2(db.isValid(), qPrintable(db.error()));
        FieldCatalogue catalogue(db.root().env());
        QCOMPARE(catalogue.GetSampleInfoTableFields(), 0);
        QVERIFY(catalogue.TableFieldsLoaded());
        QCOMPARE(catalogue.TableName(), QStringLiteral("sample_info"));
        QCOMPARE(catalogue.TableFieldCount(), 34);
        // num_id keeps its default position 10, which the sample type shares.
        QCOMPARE(catalogue.field(1).FieldName, QStringLiteral("num_id"));
        QCOMPARE(catalogue.field(2).FieldName, QStringLiteral("num_sampletype"));
        // Fields are reached from 1 to TableFieldCount(), and Ordinal is the place after sorting,
        // not the column's place in the table.
        for (qint32 i = 1; i <= catalogue.TableFieldCount(); ++i)
            QCOMPARE(catalogue.field(i).Ordinal, i);
        // The quotes around dbInteger and adVarWChar are part of the label. A type code without a
        // word stands for itself: chr_barcode has 200 both as word and as label. num_id shows its
        // own column name.
        verifyChecks(catalogue, {
                                    QStringLiteral("num_sampletype.ShowName=样品类型"),
                                    QStringLiteral("num_sampletype.TypeWord=long"),
                                    QStringLiteral("num_sampletype.TypeLabel=\"dbInteger\""),
                                    QStringLiteral("num_sampletype.LinkTable=sample_type"),
                                    QStringLiteral("num_sampletype.LinkField=num_typeid"),
                                    QStringLiteral("num_sampletype.LinkShowField=chr_typename"),
                                    QStringLiteral("num_sampletype.SelectFlag=1"),
                                    QStringLiteral("num_sampletype.KeyValue=1"),
                                    QStringLiteral("num_container.Pos=20"),
                                    QStringLiteral("num_container.LinkShowField=chr_containername"),
                                    QStringLiteral("num_container.SelectFlag=0"),
                                    QStringLiteral("chr_sex.TypeWord=string"),
                                    QStringLiteral("chr_sex.TypeLabel=\"adVarWChar\""),
                                    QStringLiteral("chr_sex.BuiltInFlag1=0"),
                                    QStringLiteral("num_age.BuiltInFlag1=1"),
                                    QStringLiteral("chr_barcode.TypeWord=200"),
                                    QStringLiteral("chr_barcode.TypeLabel=200"),
                                    QStringLiteral("dat_intime.TypeWord=date"),
                                    QStringLiteral("dat_lastouttime.TypeWord=date"),
                                    QStringLiteral("dat_lastouttime.ShowName=最后出库时间"),
                                    QStringLiteral("num_temperature.TypeWord=double"),
                                    QStringLiteral("num_id.ShowName=num_id"),
                                    QStringLiteral("find:样品类型=num_sampletype"),
                                });
        // 0 can't be mistaken for a field, since places start at 1.
        QCOMPARE(catalogue.FindFieldByShowName(QStringLiteral("no such field")), 0);
    }

    void settings_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QStringList>("rows"); // "field|key|value" or "table|field|key|value"; <null> for NULL
        QTest::addColumn<QString>("order");
        QTest::addColumn<QStringList>("checks");
        QTest::addColumn<QStringList>("logs"); // messages under the settings source

        struct Case
        {
            const char* name;
            // Settings to store, in the row format given above for the "rows" column. A value
            // can't hold a vertical bar, because settings() splits the row at each one.
            QStringList rows;
            // The field names in the order expected of the loaded catalogue, joined by commas
            // without spaces.
            QString order;
            QStringList checks;
            // Compared as a whole list, so an empty one demands that the load logs nothing under
            // the settings source.
            QStringList logs;
        };
        // Without a position setting the three columns get 10, 20 and 30 in table order. In
        // "numbers", the position abc leaves col_a at 10 while the key abc gives 0; halves go to
        // the even neighbour, so 12.5 becomes 12 and 13.5 becomes 14; " 5 " is trimmed. The
        // positions 5, 10 and 14 then give the order col_c, col_a, col_b. Keys and field names
        // count only in their exact case. When both link show keys are set, _LINKSHOWNAME_ wins.
        // One refused link name empties the three link members of that field, while col_b keeps
        // its own link.
        const QList<Case> cases = {
            {"no settings for the table",
             {QStringLiteral("other|col_a|_POS_|50"), QStringLiteral("other|col_a|_SHOWNAME_|X")},
             QStringLiteral("col_a,col_b,col_c"),
             {QStringLiteral("col_a.Pos=10"), QStringLiteral("col_b.Pos=20"), QStringLiteral("col_c.Pos=30"),
              QStringLiteral("col_a.ShowName=col_a"), QStringLiteral("col_a.TypeWord=long"),
              QStringLiteral("col_b.TypeWord=string"), QStringLiteral("col_c.TypeWord=200"),
              QStringLiteral("col_c.TypeLabel=200")},
             {}},
            {"equal positions",
             {QStringLiteral("col_a|_POS_|20"), QStringLiteral("col_b|_POS_|20"), QStringLiteral("col_c|_POS_|10")},
             QStringLiteral("col_c,col_b,col_a"),
             {QStringLiteral("col_c.Ordinal=1"), QStringLiteral("col_a.Ordinal=3")},
             {}},
            {"numbers",
             {QStringLiteral("col_a|_POS_|abc"), QStringLiteral("col_a|_KEY_|12.5"), QStringLiteral("col_b|_POS_|13.5"),
              QStringLiteral("col_b|_KEY_|abc"), QStringLiteral("col_c|_POS_| 5 ")},
             QStringLiteral("col_c,col_a,col_b"),
             {QStringLiteral("col_a.Pos=10"), QStringLiteral("col_a.KeyValue=12"), QStringLiteral("col_b.Pos=14"),
              QStringLiteral("col_b.KeyValue=0"), QStringLiteral("col_c.Pos=5")},
             {}},
            {"keys and field names in another case",
             {QStringLiteral("col_a|_pos_|99"), QStringLiteral("COL_B|_POS_|1"), QStringLiteral("col_c|_Pos_|1")},
             QStringLiteral("col_a,col_b,col_c"),
             {QStringLiteral("col_a.Pos=10"), QStringLiteral("col_b.Pos=20")},
             {}},
            {"show names",
             {QStringLiteral("col_a|_SHOWNAME_| O'Brien "), QStringLiteral("col_b|_SHOWNAME_|St. Mary's")},
             QStringLiteral("col_a,col_b,col_c"),
             {QStringLiteral("col_a.ShowName=O'Brien"), QStringLiteral("col_b.ShowName=圣玛丽医院"),
              QStringLiteral("find:O''Brien=col_a"), QStringLiteral("find:圣玛丽医院=col_b")},
             {}},
            {"null values",
             {QStringLiteral("col_a|_SHOWNAME_|<null>"), QStringLiteral("col_a|_TOOLTIP_|<null>"),
              QStringLiteral("col_b|_POS_|<null>")},
             QStringLiteral("col_a,col_b,col_c"),
             {QStringLiteral("col_a.ShowName=甲"), QStringLiteral("col_a.SelectFlag=0"),
              QStringLiteral("col_b.Pos=20")},
             {QStringLiteral("Invalid use of Null"), QStringLiteral("Invalid use of Null")}},
            {"selection marker",
             {QStringLiteral("col_a|_TOOLTIP_|选择"), QStringLiteral("col_b|_TOOLTIP_| 选择"),
              QStringLiteral("col_c|_TOOLTIP_|G_FLAG_SELECT")},
             QStringLiteral("col_a,col_b,col_c"),
             {QStringLiteral("col_a.SelectFlag=1"), QStringLiteral("col_b.SelectFlag=0"),
              QStringLiteral("col_c.SelectFlag=0")},
             {}},
            {"link names",
             {QStringLiteral("col_a|_LINKTABLE_| lt "), QStringLiteral("col_a|_LINKFIELD_|k"),
              QStringLiteral("col_a|_LINKSHOWFIELD_|n1"), QStringLiteral("col_a|_LINKSHOWNAME_|n2")},
             QStringLiteral("col_a,col_b,col_c"),
             {QStringLiteral("col_a.LinkTable=lt"), QStringLiteral("col_a.LinkField=k"),
              QStringLiteral("col_a.LinkShowField=n2")},
             {}},
            {"link name that is not a plain identifier",
             {QStringLiteral("col_a|_LINKTABLE_|lt"), QStringLiteral("col_a|_LINKFIELD_|k;drop table sample_info"),
              QStringLiteral("col_a|_LINKSHOWFIELD_|n"), QStringLiteral("col_b|_LINKTABLE_|lt2")},
             QStringLiteral("col_a,col_b,col_c"),
             {QStringLiteral("col_a.LinkTable="), QStringLiteral("col_a.LinkField="),
              QStringLiteral("col_a.LinkShowField="), QStringLiteral("col_b.LinkTable=lt2")},
             {QStringLiteral("Link setting of col_a refused, not a plain identifier: k;drop table sample_info")}},
        };
        // Crosses the cases with the drivers. The driver is part of the row name, as in "sqlite:
        // equal positions", which keeps the names distinct and lets one combination be run alone.
        for (const QString& driver : test::testDrivers())
            for (const Case& c : cases)
                QTest::addRow("%s: %s", qPrintable(driver), c.name)
                    << driver << c.rows << c.order << c.checks << c.logs;
    }

    void settings()
    {
        QFETCH(QString, driver);
        QFETCH(QStringList, rows);
        QFETCH(QString, order);
        QFETCH(QStringList, checks);
        QFETCH(QStringList, logs);
        test::DemoDatabase db(driver, 0);
        QVERIFY2(db.isValid(), qPrintable(db.error()));
        // The cases depend on these three entries. The first makes 选择 the selection marker: only
        // that exact text sets SelectFlag, not one with a leading space and not the key
        // G_FLAG_SELECT. The second is keyed with a doubled quote, though the setting holds St.
        // Mary's with one. The third supplies 甲 when the show name of col_a is null; with no
        // settings for the table at all, the name stays col_a.
        db.setLanguage({QStringLiteral("zks_11004.G_FLAG_SELECT=选择"),
                        QStringLiteral("zks_11004.samples_info.attr.St. Mary''s=圣玛丽医院"),
                        QStringLiteral("zks_11004.samples_info.attr.col_a=甲")});
        // PostgreSQL has no NVARCHAR, so col_b is declared as TEXT there. Both declarations must
        // end as the type word "string" for the same checks to hold on each engine.
        const bool pg = driver == QLatin1String("postgresql");
        // An empty table: only the column descriptions of the result are read.
        QStringList sql = {QStringLiteral("DROP TABLE sample_info"),
                           QStringLiteral("CREATE TABLE sample_info (col_a INTEGER, col_b %1, col_c VARCHAR(8))")
                               .arg(pg ? QStringLiteral("TEXT") : QStringLiteral("NVARCHAR(8)")),
                           QStringLiteral("DELETE FROM user_define")};
        // Can start at 1 because the statement list empties user_define before the first insert.
        int id = 1;
        for (const QString& row : rows) {
            QStringList parts = row.split(QLatin1Char('|'));
            // "col_a|_POS_|20" has three parts and is meant for sample_info;
            // "other|col_a|_POS_|50" has four and names its own table.
            if (parts.size() == 3)
                parts.prepend(QStringLiteral("sample_info"));
            // The last arg() call fills %2 to %5 in one pass, so a percent sign with a digit
            // inside a value is not taken for a placeholder. The values are already SQL literals
            // from sqlValue(), hence no quotes around the placeholders.
            sql << QStringLiteral("INSERT INTO user_define (num_id, chr_tablename, chr_fieldname, chr_keyname, "
                                  "chr_value) VALUES (%1, %2, %3, %4, %5)")
                       .arg(id++)
                       .arg(sqlValue(parts.at(0)), sqlValue(parts.at(1)), sqlValue(parts.at(2)), sqlValue(parts.at(3)));
        }
        // The statements must have run before the load below, which reads the columns and the
        // settings.
        QVERIFY(db.exec(sql));

        FieldCatalogue catalogue(db.root().env());
        QCOMPARE(catalogue.GetSampleInfoTableFields(), 0);
        QStringList names;
        for (const TableFieldInfo& f : catalogue.TableFields())
            names << f.FieldName;
        // Joined into one text, so a missing, extra or misplaced field shows up in a single
        // comparison.
        QCOMPARE(names.join(QLatin1Char(',')), order);
        verifyChecks(catalogue, checks);
        // The order and number of the messages count too: the "null values" case stores three
        // nulls and expects two messages.
        QCOMPARE(db.root().logMessages(settingsSource), logs);
    }

    // A change to the table after a load goes unseen by that catalogue. Code that needs the
    // columns afresh calls reset() first, as pickSampleTypesByContainer() does.
    void loadsOnlyOnce()
    {
        test::DemoDatabase db(QStringLiteral("sqlite"));
        QVERIFY2(db.isValid(), qPrintable(db.error()));
        FieldCatalogue catalogue(db.root().env());
        QCOMPARE(catalogue.GetSampleInfoTableFields(), 0);
        const qint32 count = catalogue.TableFieldCount();
        // Without the table a second statement would fail; a loaded catalogue sends none.
        QVERIFY(db.exec({QStringLiteral("DROP TABLE sample_info")}));
        QCOMPARE(catalogue.GetSampleInfoTableFields(), 0);
        QCOMPARE(catalogue.TableFieldCount(), count);
    }

    void missingTable_data() { demoCatalogue_data(); }

    void missingTable()
    {
        QFETCH(QString, driver);
        test::DemoDatabase db(driver, 0);
        QVERIFY2(db.isValid(), qPrintable(db.error()));
        QVERIFY(db.exec({QStringLiteral("DROP TABLE sample_info")}));
        FieldCatalogue catalogue(db.root().env());
        // A missing table is reported by its own return code, which the caller has to check: the
        // catalogue is then empty, counts as not loaded, and nothing is logged under the loader's
        // source.
        QCOMPARE(catalogue.GetSampleInfoTableFields(), FieldCatalogue::MissingTable);
        QCOMPARE(catalogue.TableFieldCount(), 0);
        QVERIFY(!catalogue.TableFieldsLoaded());
        QCOMPARE(db.root().logMessages(loaderSource), QStringList());
        // A failed load is not remembered: the next request reads the table again.
        QVERIFY(db.exec({QStringLiteral("CREATE TABLE sample_info (num_x INTEGER)")}));
        // The same catalogue object is used again without a reset(), and its one field comes from
        // the table just created.
        QCOMPARE(catalogue.GetSampleInfoTableFields(), 0);
        QCOMPARE(catalogue.TableFieldCount(), 1);
    }

    void columnNamesThatAreNoPlainIdentifiersAreLeftOut_data() { demoCatalogue_data(); }

    // A column name goes into the count statements as it is: one that is not a plain identifier
    // would rewrite them, so it never reaches the catalogue.
    void columnNamesThatAreNoPlainIdentifiersAreLeftOut()
    {
        QFETCH(QString, driver);
        test::DemoDatabase db(driver, 0);
        QVERIFY2(db.isValid(), qPrintable(db.error()));
        // A delimited identifier may hold spaces and an equals sign, so the database accepts this
        // as a column name. It holds no quote itself and can therefore be put between quotes in
        // both statements below.
        const QString hostile = QStringLiteral("chr_sex or 1=1 or chr_sex");
        // The column also gets a show name, so the test can tell that neither its name nor its
        // setting reaches the catalogue.
        QVERIFY(db.exec({QStringLiteral("ALTER TABLE sample_info ADD COLUMN \"%1\" VARCHAR(8)").arg(hostile),
                         QStringLiteral("INSERT INTO user_define (num_id, chr_tablename, chr_fieldname, chr_keyname, "
                                        "chr_value) VALUES (9001, 'sample_info', '%1', '_SHOWNAME_', '坏列')")
                             .arg(hostile)}));
        FieldCatalogue catalogue(db.root().env());
        QCOMPARE(catalogue.GetSampleInfoTableFields(), 0);
        QVERIFY(catalogue.TableFieldCount() > 0);
        for (const TableFieldInfo& field : catalogue.TableFields()) {
            QVERIFY(field.FieldName != hostile);
            QVERIFY(field.ShowName != QStringLiteral("坏列"));
        }
        // Leaving one column out must not end the load: the field shown as 性别 is still found.
        QVERIFY(catalogue.FindFieldByShowName(QStringLiteral("性别")) > 0);
        const QStringList logged = db.root().logMessages(loaderSource);
        QVERIFY(!logged.isEmpty());
        // The refusal has to be the last message of the loader and must quote the column name, so
        // that a user can see why the column is missing.
        QVERIFY2(logged.last().contains(hostile), qPrintable(logged.last()));
    }

    void kinds_data()
    {
        QTest::addColumn<int>("typeCode");
        QTest::addColumn<QString>("linkTable");
        QTest::addColumn<QString>("linkField");
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("counted");
        QTest::addColumn<bool>("byId");
        QTest::addColumn<bool>("dates");
        // The kind is stored as an int to fit its column; kinds() converts its own result in the
        // same way before comparing.
        const auto row = [](const char* name, int code, const char* table, const char* key, FieldKind kind,
                            bool counted, bool byId, bool dates) {
            QTest::newRow(name) << code << QString::fromLatin1(table) << QString::fromLatin1(key) << int(kind)
                                << counted << byId << dates;
        };
        row("integer", 3, "", "", FieldKind::Numeric, true, true, false);
        // A numeric field becomes Coded when it has both a link table and a key column that are
        // usable names. The next three rows each spoil one of these and fall back to Numeric.
        row("integer, linked", 3, "lt_freezer", "num_key", FieldKind::Coded, true, true, false);
        // The counts name the key column in "_Other": a link table without one is no link table.
        row("integer, link without key", 3, "lt_freezer", "", FieldKind::Numeric, true, true, false);
        row("integer, blank link", 3, "  ", "num_key", FieldKind::Numeric, true, true, false);
        row("integer, unsafe link", 3, "lt x", "num_key", FieldKind::Numeric, true, true, false);
        row("real", 4, "", "", FieldKind::Numeric, true, true, false);
        row("nvarchar", 202, "", "", FieldKind::Text, true, false, false);
        // A link does not turn a text field into a coded one: it stays Text and is not counted by
        // id.
        row("nvarchar, linked", 202, "lt_freezer", "num_key", FieldKind::Text, true, false, false);
        // The suite's table gives these no counting word.
        row("varchar", 200, "", "", FieldKind::Other, false, false, false);
        row("bigint", 20, "", "", FieldKind::Other, false, false, false);
        // Type 5 is a Fraction and not counted, whereas type 4 above is Numeric and counted, so
        // not every floating type behaves alike.
        row("double", 5, "", "", FieldKind::Fraction, false, false, false);
        row("float", 21, "", "", FieldKind::Fraction, false, false, false);
        row("timestamp", 135, "", "", FieldKind::DateTime, false, false, true);
        row("dbDate", 8, "", "", FieldKind::DateTime, false, false, true);
        row("date", 133, "", "", FieldKind::Date, false, false, true);
    }

    // One kind per field from the type word table, and what loads, counts and takes a range follows from it.
    void kinds()
    {
        QFETCH(int, typeCode);
        QFETCH(QString, linkTable);
        QFETCH(QString, linkField);
        // Filled by hand, without a database. The type word has to come from typeWordFor(), as the
        // kind follows from that word; left empty, the field would not match its type code.
        TableFieldInfo f;
        f.FieldName = QStringLiteral("col_a");
        f.TypeCode = typeCode;
        f.TypeWord = typeWordFor(typeCode);
        f.LinkTable = linkTable;
        f.LinkField = linkField;
        // QTEST compares with the named column of the current data row, so these four columns need
        // no QFETCH.
        QTEST(int(fieldKindOf(f)), "kind");
        QTEST(isCounted(f), "counted");
        QTEST(countsById(f), "byId");
        QTEST(isDateField(f), "dates");
        // The shortcut must agree with the kind on every row, not only on the linked integer.
        QCOMPARE(isCodedField(f), fieldKindOf(f) == FieldKind::Coded);
    }

    void numbersAndIdentifiers()
    {
        // Halves go to the even neighbour, also below zero: -2.5 gives -2, while 127.5 gives 128.
        // The positions and keys in settings() round the same way.
        QCOMPARE(roundHalfEven(12.5), 12.0);
        QCOMPARE(roundHalfEven(13.5), 14.0);
        QCOMPARE(roundHalfEven(-2.5), -2.0);
        QCOMPARE(roundHalfEven(127.5), 128.0);
        QVERIFY(!parseDecimal(QStringLiteral("1 2")));
        QVERIFY(!parseDecimal(QStringLiteral("")));
        // A leading zero is not required. If the text were refused, value_or() would give 0 and
        // the comparison would fail.
        QCOMPARE(parseDecimal(QStringLiteral("-.5")).value_or(0), -0.5);
        // 3e9 lies above 2147483647, the largest 32-bit signed value, and must give no result
        // instead of a wrapped number.
        QVERIFY(!roundToInt32(3e9));
        for (const char* good : {"sample_type", "_x1", "T"})
            QVERIFY2(isPlainIdentifier(QLatin1String(good)), good);
        // The dot is refused as well, so a name qualified by its table does not pass, and neither
        // does the letter 表. The list is read as UTF-8 because of that last entry.
        for (const char* bad : {"", "1abc", "a b", "a;b", "a.b", "\"a\"", "a--", "表"})
            QVERIFY2(!isPlainIdentifier(QString::fromUtf8(bad)), bad);
    }
};

// Runs the slots under a QCoreApplication, so no display is needed. The moc include after it is
// required because the Q_OBJECT class is declared in a source file.
QTEST_GUILESS_MAIN(TestFieldCatalogue)
#include "tst_fieldcatalogue.moc"
