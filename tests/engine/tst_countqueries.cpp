#include "engine/countqueries.h"
#include "engine/resulttable.h"
#include "engine/statisticsrun.h"
#include "engine/storeddates.h"

#include <QtTest>

#include <bit>
#include <cstdlib>

using namespace zks;

namespace {

// Describes a field without a link table. LinkTable, LinkField and LinkShowField keep their
// defaults, and linked() fills them in for the coded fields.
TableFieldInfo field(const char* name, const char* typeWord)
{
    TableFieldInfo f;
    f.FieldName = QLatin1String(name);
    f.TypeWord = QLatin1String(typeWord);
    f.ShowName = f.FieldName;
    return f;
}

// Leaves BlankForms, ListedKeys and StoredBytes at their defaults; the rows that need them set
// them on a copy afterwards. Without the third argument Stored stays empty and only Id and Text
// describe the value.
ValueInfo value(qint32 id, const QString& text, const QString& stored = {})
{
    return ValueInfo{id, text, 0, stored};
}

// Coded fields are "long" throughout, since the link is by a numeric key.
TableFieldInfo linked(const char* name, const char* table, const char* key)
{
    TableFieldInfo f = field(name, "long");
    f.LinkTable = QLatin1String(table);
    f.LinkField = QLatin1String(key);
    f.LinkShowField = QStringLiteral("chr_name");
    return f;
}

} // namespace

class TestCountQueries : public QObject
{
    Q_OBJECT

private slots:
    // Every kind of count statement against tests/engine/golden/*.sql: each cell case, the blank, NULL and
    // "_Other" entries, stored values that differ from their shown text, quotes in literals.
    // After a deliberate change of a statement, ZKS_UPDATE_GOLDEN=1 writes the files anew for review.
    void goldenStatements_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("sql");
        const TableFieldInfo num1 = field("num_sampletype", "long");
        const TableFieldInfo num2 = field("num_container", "long");
        const TableFieldInfo txt1 = field("chr_hospital", "string");
        // Any word but "long" counts by text in the cell statements.
        const TableFieldInfo txt2 = field("chr_barcode", "200");
        const TableFieldInfo coded1 = linked("num_sampletype", "sample_type", "num_typeid");
        const TableFieldInfo coded2 = linked("num_container", "container_type", "num_containerid");
        const ValueInfo groupNum = value(-7, QStringLiteral("血清"));
        const ValueInfo groupText = value(2, QStringLiteral("O'Neil"));
        const ValueInfo groupBlank = value(4, QStringLiteral("------"));
        const ValueInfo itemNum = value(3, QStringLiteral("96孔板"));
        const ValueInfo itemText = value(1, QStringLiteral("it's"));
        const ValueInfo itemBlank = value(6, QStringLiteral("------"));
        const ValueInfo blank = value(0, QStringLiteral("------"));
        const ValueInfo other = value(0, QStringLiteral("_Other"));
        const auto cell = [](const char* name, const TableFieldInfo& first, const TableFieldInfo& second,
                             const ValueInfo& group, const ValueInfo& item, CellQueryCase expected) {
            QCOMPARE(cellQueryCase(first, second, group, item), expected);
            QTest::newRow(name) << QStringLiteral("%1.sql").arg(QLatin1String(name))
                                << cellCountSql(first, second, group, item, BackslashInLiteral::Literal);
        };
        cell("cell-A", num1, num2, groupNum, itemNum, CellQueryCase::A);
        cell("cell-B", num1, txt2, groupNum, itemText, CellQueryCase::B);
        cell("cell-C", num1, txt2, groupNum, itemBlank, CellQueryCase::C);
        cell("cell-D", txt1, num2, groupText, itemNum, CellQueryCase::D);
        cell("cell-E", txt1, num2, groupBlank, itemNum, CellQueryCase::E);
        cell("cell-F", txt1, txt2, groupText, itemText, CellQueryCase::F);
        cell("cell-G", txt1, txt2, groupText, itemBlank, CellQueryCase::G);
        cell("cell-H", txt1, txt2, groupBlank, itemText, CellQueryCase::H);
        cell("cell-I", txt1, txt2, groupBlank, itemBlank, CellQueryCase::I);
        // Ordinary values keep their statements, with the stored value as the literal.
        cell("cell-F-stored", txt1, txt2, value(2, QStringLiteral("A"), QStringLiteral(" A")),
             value(1, QStringLiteral("AB"), QStringLiteral("A\tB")), CellQueryCase::F);
        // A numeric level without a link table: "------" is NULL, never 0.
        cell("cell-A-null-numbers", num1, num2, blank, blank, CellQueryCase::A);
        cell("cell-A-other", coded1, coded2, other, other, CellQueryCase::A);
        // What a load found makes the special entries seekable: the blank texts by name, "_Other"
        // as the ranges around the listed keys (a fraction between two keys included), a fractional key
        // one of them.
        ValueInfo blankFound = value(6, QStringLiteral("------"));
        blankFound.BlankForms = QStringList{QStringLiteral(""), QStringLiteral("  "), QStringLiteral("\t")};
        ValueInfo nullOnly = value(4, QStringLiteral("------"));
        nullOnly.BlankForms = QStringList{};
        cell("cell-I-blank-texts-found", txt1, txt2, nullOnly, blankFound, CellQueryCase::I);
        ValueInfo otherFound = other;
        otherFound.ListedKeys = QStringList{QStringLiteral("3"), QStringLiteral("1"), QStringLiteral("2"),
                                            QStringLiteral("7"), QStringLiteral("2.5")};
        // With its listed keys "_Other" is counted range by range, each range one count: the second field's
        // number then kept from the index the ranges seek, a text as it is; the same of the second field's
        // "_Other" beside any group, and of both.
        cell("cell-A-other-of-listed-keys", coded1, num2, otherFound, itemNum, CellQueryCase::A);
        cell("cell-B-other-of-listed-keys", coded1, txt2, otherFound, itemText, CellQueryCase::B);
        ValueInfo otherOfTwo = other;
        otherOfTwo.ListedKeys = QStringList{QStringLiteral("2"), QStringLiteral("1")};
        cell("cell-A-value-other-of-listed-keys", num1, coded2, groupNum, otherOfTwo, CellQueryCase::A);
        cell("cell-A-both-other-of-listed-keys", coded1, coded2, otherFound, otherOfTwo, CellQueryCase::A);
        // A number that is no whole 32-bit number and bytes that are no text compare as stored.
        ValueInfo undecodable = value(2, QStringLiteral("你好"), QStringLiteral("你好"));
        undecodable.StoredBytes = QByteArray("\xC4\xE3\xBA\xC3");
        cell("cell-D-exact", txt1, num2, undecodable, value(0, QStringLiteral("0.1"), QStringLiteral("0.1")),
             CellQueryCase::D);
        // A BLOB in a text column equals only that BLOB, an empty one too.
        ValueInfo blob = value(3, QStringLiteral("x''"), QString());
        blob.StoredBlob = true;
        cell("cell-F-blob", txt1, txt2, undecodable, blob, CellQueryCase::F);
        // A coded field's own "------" is a link row like any other.
        cell("cell-A-coded-blank", coded1, num2, value(5, QStringLiteral("------")), itemNum, CellQueryCase::A);

        const auto group = [](const char* name, const TableFieldInfo& first, const ValueInfo& value) {
            QTest::newRow(name) << QStringLiteral("%1.sql").arg(QLatin1String(name))
                                << groupCountSql(first, value, BackslashInLiteral::Literal).value_or(QString());
        };
        // A linked field counts by Id whatever its text shows.
        group("group-long", num1, value(-12, QStringLiteral("血清")));
        group("group-string", txt1, value(5, QStringLiteral("St. Mary's 医院")));
        group("group-long-other", coded1, other);
        group("group-long-other-of-listed-keys", coded1, otherOfTwo);
        ValueInfo otherOfNone = other;
        otherOfNone.ListedKeys = QStringList{};
        group("group-long-other-of-no-keys", coded1, otherOfNone);
        group("group-long-zero", field("num_age", "long"), value(0, QStringLiteral("0")));
        group("group-long-null", field("num_age", "long"), blank);
        group("group-string-blank", txt1, value(3, QStringLiteral("------")));
        // The stored value is compared, not the cleaned text shown.
        group("group-string-stored", txt1,
              value(5, QStringLiteral("St.Mary's医院"), QStringLiteral("St. Mary's 医院")));

        // A period or band stands as its range, which an index of the column seeks; the registered samples are those
        // not deleted, whatever their state.
        ValueInfo month = value(2, QStringLiteral("2024-02"));
        month.Bucket = BucketEntry{
            dayRangeCondition(DateColumn{QStringLiteral("dat_registerdate")}, QDate(2024, 2, 1), QDate(2024, 2, 29)),
            QStringLiteral("2024-02")};
        QTest::newRow("group-period-registered") << QStringLiteral("group-period-registered.sql")
                                                 << groupCountSql(field("dat_registerdate", "date"), month,
                                                                  BackslashInLiteral::Literal, {}, Measure::Registered)
                                                        .value_or(QString());
        ValueInfo band = value(2, QStringLiteral("18–39"));
        band.Bucket = BucketEntry{QStringLiteral("(num_age >= 18 and num_age < 40)"), QStringLiteral("2")};
        cell("cell-band", txt1, field("num_age", "long"), groupText, band, CellQueryCase::D);
    }

    void goldenStatements()
    {
        QFETCH(QString, file);
        QFETCH(QString, sql);
        // If ZKS_SOURCE_DIR is not set, the path starts at /tests, the file is normally not found,
        // and the failure message below names the path that was tried.
        QFile golden(qEnvironmentVariable("ZKS_SOURCE_DIR") + QStringLiteral("/tests/engine/golden/") + file);
        if (qEnvironmentVariableIntValue("ZKS_UPDATE_GOLDEN") == 1) {
            // Opening for writing empties the old file. An update run compares nothing, so its
            // passing says nothing about the statements; the difference in the files has to be
            // read.
            QVERIFY(golden.open(QIODevice::WriteOnly));
            golden.write(sql.toUtf8() + '\n');
            return;
        }
        QVERIFY2(golden.open(QIODevice::ReadOnly), qPrintable(golden.fileName()));
        QString expected = QString::fromUtf8(golden.readAll());
        // Exactly one newline was added on writing and exactly one is taken off here. A file whose
        // line ends were changed to "\r\n" keeps the "\r" and fails the comparison.
        QVERIFY(expected.endsWith(QLatin1Char('\n')));
        expected.chop(1);
        QCOMPARE(sql, expected);
    }

    void numbersReachAStatementOnlyAsNumbers_data()
    {
        QTest::addColumn<qint32>("id");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("literal"); // what numberLiteral() writes
        QTest::newRow("whole number by its id") << 40 << QString() << QStringLiteral("40");
        QTest::newRow("negative id") << -7 << QString() << QStringLiteral("-7");
        QTest::newRow("fraction") << 40 << QStringLiteral("40.5") << QStringLiteral("cast(40.5 as real)");
        QTest::newRow("written again") << 0 << QStringLiteral("+040.50") << QStringLiteral("cast(40.5 as real)");
        QTest::newRow("point alone") << 0 << QStringLiteral(".5") << QStringLiteral("cast(0.5 as real)");
        QTest::newRow("beyond 32 bits") << 0 << QStringLiteral("3000000000") << QStringLiteral("3000000000");
        QTest::newRow("beyond 64 bits") << 0 << QStringLiteral("18446744073709551616")
                                        << QStringLiteral("18446744073709551616");
        QTest::newRow("negative zero") << 0 << QStringLiteral("-0.0") << QStringLiteral("0");
        // Anything else equals no sample: never the text.
        QTest::newRow("sql after a number") << 0 << QStringLiteral("40) or (1=1") << QStringLiteral("null");
        QTest::newRow("a statement") << 0 << QStringLiteral("1; drop table x") << QStringLiteral("null");
        QTest::newRow("a subquery") << 0 << QStringLiteral("(select 1)") << QStringLiteral("null");
        QTest::newRow("too large") << 0 << QStringLiteral("1e999") << QStringLiteral("null");
        QTest::newRow("an exponent") << 0 << QStringLiteral("1e3") << QStringLiteral("null");
        QTest::newRow("a sign alone") << 0 << QStringLiteral("-") << QStringLiteral("null");
        QTest::newRow("two points") << 0 << QStringLiteral("1.2.3") << QStringLiteral("null");
        QTest::newRow("blanks") << 0 << QStringLiteral(" 40") << QStringLiteral("null");
        QTest::newRow("not finite") << 0 << QStringLiteral("Infinity") << QStringLiteral("null");
        QTest::newRow("a digit of another script") << 0 << QStringLiteral("\u0664\u0660") << QStringLiteral("null");
        QTest::newRow("310 digits") << 0 << QString(310, QLatin1Char('9')) << QStringLiteral("null");
    }

    // A numeric value's literal is a number formatted by the one literal builder, whatever its stored text; the
    // statements that take it carry nothing else of the text.
    void numbersReachAStatementOnlyAsNumbers()
    {
        QFETCH(qint32, id);
        QFETCH(QString, stored);
        QFETCH(QString, literal);
        const ValueInfo v = value(id, QStringLiteral("shown"), stored);
        QCOMPARE(numberLiteral(v), literal);
        const QString sql = cellCountSql(field("num_age", "long"), field("num_container", "long"), v,
                                         value(2, QStringLiteral("2")), BackslashInLiteral::Literal);
        QVERIFY2(sql.contains(QStringLiteral("num_age= ") + literal), qPrintable(sql));
        if (literal == QLatin1String("null") && !stored.isEmpty())
            QVERIFY2(!sql.contains(stored), qPrintable(sql));
    }

    // A group total needs "long" or "string" in the rows above. "200" is refused here although the
    // cell statements count it as text, so the two builders do not share one rule for type words.
    void groupQueryRefusesOtherTypeWords()
    {
        for (const char* word : {"double", "date", "200", ""})
            QVERIFY(!groupCountSql(field("x", word), value(1, QStringLiteral("1")), BackslashInLiteral::Literal)
                         .has_value());
    }

    void resultTableStatements()
    {
        // The quote inside the host name is doubled, lab'pc becoming 'lab''pc'; undoubled, it
        // would end the literal early.
        QCOMPARE(deleteHostRowsSql(QStringLiteral("lab'pc"), BackslashInLiteral::Literal),
                 QStringLiteral("delete from temp_11004 where chr_hostname = 'lab''pc'"));
        // All three texts contain a quote, so forgetting to double any one of them shows. The
        // numbers stand bare, the negative group id included.
        QCOMPARE(insertResultRowSql(QStringLiteral("lab'pc"), -3, 2, QStringLiteral("St. Mary's 医院"),
                                    QStringLiteral("it's"), 40, 0.25f, BackslashInLiteral::Literal),
                 QStringLiteral("insert into temp_11004(chr_hostname, num_groupid, num_sid, chr_group, chr_name, "
                                "num_storagenum, num_rate) values ('lab''pc', -3, 2, 'St. Mary''s 医院', 'it''s', "
                                "40, 0.25)"));
    }

    void rateLiteralReadsBackAsTheSameFloat_data()
    {
        // An empty literal means that the digits are not fixed and only the way back to the float
        // is checked.
        QTest::addColumn<float>("rate");
        QTest::addColumn<QString>("literal");
        QTest::newRow("0") << 0.0f << QStringLiteral("0");
        QTest::newRow("1") << 1.0f << QStringLiteral("1");
        QTest::newRow("1/4") << 0.25f << QStringLiteral("0.25");
        // Seven significant digits ("0.3333333") would read back as a different float.
        QTest::newRow("1/3") << static_cast<float>(40.0 / 120.0) << QStringLiteral("0.33333334");
        // About 0.0000033, small enough that common number formatting would switch to an exponent,
        // which the test forbids.
        QTest::newRow("tiny") << static_cast<float>(1.0 / 300000.0) << QString();
        QTest::newRow("2/3") << static_cast<float>(2.0 / 3.0) << QString();
        // Its shortest text, read as a double, lies nearer to the neighbouring float.
        QTest::newRow("double rounding") << std::bit_cast<float>(quint32(0x15ae43fd)) << QString();
    }

    void rateLiteralReadsBackAsTheSameFloat()
    {
        QFETCH(float, rate);
        QFETCH(QString, literal);
        const QString text = rateLiteral(rate);
        if (!literal.isEmpty())
            QCOMPARE(text, literal);
        // A comma would split the number into two entries of the insert's value list.
        QVERIFY2(!text.contains(QLatin1Char('e')) && !text.contains(QLatin1Char(',')), qPrintable(text));
        // Databases read the literal as a double; the stored double must round to the same float.
        const double stored = std::strtod(text.toLatin1().constData(), nullptr);
        QCOMPARE(static_cast<float>(stored), rate);
    }

    void skipRule_data()
    {
        QTest::addColumn<QString>("groupText");
        QTest::addColumn<QString>("valueText");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("skipped");
        const QString other = QStringLiteral("_Other");
        const QString plain = QStringLiteral("血清");
        // Skipping takes both conditions: a count of 0 and "_Other" on either side. With a count
        // of 3 the same pairs stay, and so does an ordinary pair with 0.
        QTest::newRow("value _Other, 0") << plain << other << 0 << true;
        QTest::newRow("group _Other, 0") << other << plain << 0 << true;
        QTest::newRow("value _Other, 3") << plain << other << 3 << false;
        QTest::newRow("group _Other, 3") << other << plain << 3 << false;
        QTest::newRow("ordinary, 0") << plain << plain << 0 << false;
        // "------" is an entry of its own, not a form of "_Other", so its zero row is kept.
        QTest::newRow("blank, 0") << QStringLiteral("------") << QStringLiteral("------") << 0 << false;
    }

    void skipRule()
    {
        QFETCH(QString, groupText);
        QFETCH(QString, valueText);
        QFETCH(int, count);
        QFETCH(bool, skipped);
        // Only the texts and the count are filled in; the rule must not need Ids or totals.
        GroupInfo group;
        group.Value.Text = groupText;
        GroupItem item;
        item.Value.Text = valueText;
        item.Count = count;
        QCOMPARE(isResultRowSkipped(group, item), skipped);
    }

    void progressAndChartType()
    {
        // The percentage is cut off, not rounded: 3 of 8 is 37.5 and gives 37, 7 of 8 is 87.5 and
        // gives 87. The last step reaches exactly 100.
        QList<qint32> bars;
        for (qint32 pos = 3; pos <= 8; ++pos)
            bars << progressPercent(pos, 8);
        QCOMPARE(bars, (QList<qint32>{37, 50, 62, 75, 87, 100}));

        // The position in this list is the picker index. The codes are not in order, as index 0
        // gives 1 and index 1 gives 0, so an index must not be passed on as a code.
        const QList<qint32> codes = {1, 0, 3, 2, 14, 5, 4, 7, 6, 9, 8, 16};
        for (qint32 index = 0; index < codes.size(); ++index)
            QCOMPARE(chartTypeForPickerIndex(index), codes.at(index));
        // An index below the first entry gives 16, the same code as the last entry.
        QCOMPARE(chartTypeForPickerIndex(-1), 16);
    }
};

QTEST_GUILESS_MAIN(TestCountQueries)
#include "tst_countqueries.moc"
