#include "engine/countqueries.h"
#include "engine/resulttable.h"
#include "engine/statisticsrun.h"

#include <QtTest>

#include <bit>
#include <cstdlib>

using namespace zks;

namespace {

// The pieces the statements are made of, written out here once more so that a slip in either
// copy shows up as a difference.
const QString HEAD = QStringLiteral("select count(*) as num_num from sample_info where ");
const QString HEADP = QStringLiteral("select count(*) as num_num from sample_info where (");
const QString GHEAD =
    QStringLiteral("select count(*) as num_num from sample_info where (num_state = 2 or num_state = 11) and ");
const QString TAIL = QStringLiteral(" and (num_state = 2 or num_state = 11) and num_deleted <> 1");

// The conditions of the entries that stand for more than one stored value.
QString blankOf(const QString& f)
{
    return QStringLiteral("(") + f + QStringLiteral(" is null or replace(replace(replace(replace(") + f +
           QStringLiteral(", ' ', ''), '\t', ''), '\r', ''), '\n', '') = '')");
}
QString nullOf(const QString& f)
{
    return QStringLiteral("(") + f + QStringLiteral(" is null)");
}
QString otherOf(const QString& f, const QString& table, const QString& key)
{
    return QStringLiteral("(") + f + QStringLiteral(" is null or ") + f + QStringLiteral(" not in (select ") + key +
           QStringLiteral(" from ") + table + QStringLiteral(" where ") + key + QStringLiteral(" is not null))");
}

TableFieldInfo field(const char* name, const char* typeWord)
{
    TableFieldInfo f;
    f.FieldName = QLatin1String(name);
    f.TypeWord = QLatin1String(typeWord);
    f.ShowName = f.FieldName;
    return f;
}

ValueInfo value(qint32 id, const QString& text, const QString& stored = {})
{
    return ValueInfo{id, text, 0, stored};
}

TableFieldInfo linked(const char* name, const char* table, const char* key)
{
    TableFieldInfo f = field(name, "long");
    f.LinkTable = QLatin1String(table);
    f.LinkField = QLatin1String(key);
    f.LinkShowField = QStringLiteral("chr_name");
    return f;
}

QString cat(std::initializer_list<QString> pieces)
{
    QString out;
    for (const QString& p : pieces)
        out += p;
    return out;
}

} // namespace

class TestCountQueries : public QObject
{
    Q_OBJECT

private slots:
    // Statements of values that are neither blank nor "_Other", against tests/engine/golden/*.sql.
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
        const ValueInfo groupNum = value(-7, QStringLiteral("血清"));
        const ValueInfo groupText = value(2, QStringLiteral("O'Neil"));
        const ValueInfo itemNum = value(3, QStringLiteral("96孔板"));
        const ValueInfo itemText = value(1, QStringLiteral("it's"));
        const auto cell = [](const char* name, const TableFieldInfo& first, const TableFieldInfo& second,
                             const ValueInfo& group, const ValueInfo& item, CellQueryCase expected) {
            QCOMPARE(cellQueryCase(first, second, group, item), expected);
            QTest::newRow(name) << QStringLiteral("%1.sql").arg(QLatin1String(name))
                                << cellCountSql(first, second, group, item, BackslashInLiteral::Literal);
        };
        cell("cell-A", num1, num2, groupNum, itemNum, CellQueryCase::A);
        cell("cell-B", num1, txt2, groupNum, itemText, CellQueryCase::B);
        cell("cell-D", txt1, num2, groupText, itemNum, CellQueryCase::D);
        cell("cell-F", txt1, txt2, groupText, itemText, CellQueryCase::F);
        // A linked field counts by Id whatever its text shows.
        QTest::newRow("group-long")
            << QStringLiteral("group-long.sql")
            << groupCountSql(num1, value(-12, QStringLiteral("血清")), BackslashInLiteral::Literal).value_or(QString());
        QTest::newRow("group-string") << QStringLiteral("group-string.sql")
                                      << groupCountSql(txt1, value(5, QStringLiteral("St. Mary's 医院")),
                                                       BackslashInLiteral::Literal)
                                             .value_or(QString());
    }

    void goldenStatements()
    {
        QFETCH(QString, file);
        QFETCH(QString, sql);
        QFile golden(qEnvironmentVariable("ZKS_SOURCE_DIR") + QStringLiteral("/tests/engine/golden/") + file);
        if (qEnvironmentVariableIntValue("ZKS_UPDATE_GOLDEN") == 1) {
            QVERIFY(golden.open(QIODevice::WriteOnly));
            golden.write(sql.toUtf8() + '\n');
            return;
        }
        QVERIFY2(golden.open(QIODevice::ReadOnly), qPrintable(golden.fileName()));
        QString expected = QString::fromUtf8(golden.readAll());
        QVERIFY(expected.endsWith(QLatin1Char('\n')));
        expected.chop(1);
        QCOMPARE(sql, expected);
    }

    void groupQuery_data()
    {
        QTest::addColumn<TableFieldInfo>("first");
        QTest::addColumn<ValueInfo>("group");
        QTest::addColumn<QString>("expected");

        const TableFieldInfo coded = linked("num_sampletype", "sample_type", "num_typeid");
        const TableFieldInfo number = field("num_age", "long");
        const TableFieldInfo text = field("chr_hospital", "string");
        const QString F1 = text.FieldName;
        const QString G = GHEAD + QStringLiteral("num_deleted <> 1 and ");
        QTest::newRow("long _Other") << coded << value(0, QStringLiteral("_Other"))
                                     << cat({G, otherOf(coded.FieldName, QStringLiteral("sample_type"),
                                                        QStringLiteral("num_typeid"))});
        QTest::newRow("long 0") << number << value(0, QStringLiteral("0"))
                                << cat({G, number.FieldName, QStringLiteral(" = "), QStringLiteral("0")});
        QTest::newRow("long NULL") << number << value(0, QStringLiteral("------"))
                                   << cat({G, nullOf(number.FieldName)});
        QTest::newRow("string blank") << text << value(3, QStringLiteral("------")) << cat({G, blankOf(F1)});
        // The stored value is compared, not the cleaned text shown.
        QTest::newRow("string stored") << text
                                       << value(5, QStringLiteral("St.Mary's医院"), QStringLiteral("St. Mary's 医院"))
                                       << cat({G, F1, QStringLiteral("= '"), QStringLiteral("St. Mary''s 医院"),
                                               QStringLiteral("'")});
    }

    void groupQuery()
    {
        QFETCH(TableFieldInfo, first);
        QFETCH(ValueInfo, group);
        QFETCH(QString, expected);
        const std::optional<QString> sql = groupCountSql(first, group, BackslashInLiteral::Literal);
        QVERIFY(sql.has_value());
        QCOMPARE(*sql, expected);
    }

    void groupQueryRefusesOtherTypeWords()
    {
        for (const char* word : {"double", "date", "200", ""})
            QVERIFY(!groupCountSql(field("x", word), value(1, QStringLiteral("1")), BackslashInLiteral::Literal)
                         .has_value());
    }

    void cellQuery_data()
    {
        QTest::addColumn<TableFieldInfo>("first");
        QTest::addColumn<TableFieldInfo>("second");
        QTest::addColumn<ValueInfo>("group");
        QTest::addColumn<ValueInfo>("item");
        QTest::addColumn<int>("expectedCase");
        QTest::addColumn<QString>("expected");

        const TableFieldInfo num1 = field("num_sampletype", "long");
        const TableFieldInfo num2 = field("num_container", "long");
        const TableFieldInfo txt1 = field("chr_hospital", "string");
        // Any word but "long" counts by text in the cell statements.
        const TableFieldInfo txt2 = field("chr_barcode", "200");
        const QString F1n = num1.FieldName, F2n = num2.FieldName, F1t = txt1.FieldName, F2t = txt2.FieldName;
        const ValueInfo groupNum = value(-7, QStringLiteral("血清"));
        const ValueInfo groupText = value(2, QStringLiteral("O'Neil"));
        const ValueInfo groupBlank = value(4, QStringLiteral("------"));
        const ValueInfo itemNum = value(3, QStringLiteral("96孔板"));
        const ValueInfo itemText = value(1, QStringLiteral("it's"));
        const ValueInfo itemBlank = value(6, QStringLiteral("------"));
        const QString T1 = QStringLiteral("O''Neil"), T2 = QStringLiteral("it''s"), B = QStringLiteral("------");
        const QString N1 = QStringLiteral("-7"), N2 = QStringLiteral("3");
        const auto s = [](const char* piece) { return QString::fromUtf8(piece); };

        QTest::newRow("C") << num1 << txt2 << groupNum << itemBlank << int(CellQueryCase::C)
                           << cat({HEAD, blankOf(F2t), s(" and "), F1n, s("= "), N1, TAIL});
        QTest::newRow("E") << txt1 << num2 << groupBlank << itemNum << int(CellQueryCase::E)
                           << cat({HEAD, F2n, s(" = "), N2, s(" and "), blankOf(F1t), TAIL});
        QTest::newRow("G") << txt1 << txt2 << groupText << itemBlank << int(CellQueryCase::G)
                           << cat({HEAD, blankOf(F2t), s(" and "), F1t, s("= '"), T1, s("'"), TAIL});
        QTest::newRow("H") << txt1 << txt2 << groupBlank << itemText << int(CellQueryCase::H)
                           << cat({HEAD, F2t, s(" = '"), T2, s("'"), s(" and "), blankOf(F1t), TAIL});
        QTest::newRow("I") << txt1 << txt2 << groupBlank << itemBlank << int(CellQueryCase::I)
                           << cat({HEAD, blankOf(F2t), s(" and "), blankOf(F1t), TAIL});
        // Ordinary values keep their statements, with the stored value as the literal.
        QTest::newRow("F stored") << txt1 << txt2 << value(2, s("A"), s(" A")) << value(1, s("AB"), s("A\tB"))
                                  << int(CellQueryCase::F)
                                  << cat({HEAD, F2t, s(" = '"), s("A\tB"), s("'"), s(" and "), F1t, s("= '"), s(" A"),
                                          s("'"), TAIL});
        // A numeric level without a link table: "------" is NULL, never 0.
        QTest::newRow("A with NULL numbers") << num1 << num2 << value(0, B) << value(0, B) << int(CellQueryCase::A)
                                             << cat({HEAD, nullOf(F2n), s(" and "), nullOf(F1n), TAIL});
        const TableFieldInfo coded1 = linked("num_sampletype", "sample_type", "num_typeid");
        const TableFieldInfo coded2 = linked("num_container", "container_type", "num_containerid");
        QTest::newRow("A with _Other") << coded1 << coded2 << value(0, s("_Other")) << value(0, s("_Other"))
                                       << int(CellQueryCase::A)
                                       << cat({HEAD, otherOf(F2n, s("container_type"), s("num_containerid")),
                                               s(" and "), otherOf(F1n, s("sample_type"), s("num_typeid")), TAIL});
        // What a load found makes the special entries seekable: the blank texts by name, "_Other"
        // as the ranges around the listed keys (a fraction between two keys included).
        ValueInfo blankFound = value(6, B);
        blankFound.BlankForms = QStringList{s(""), s("  "), s("\t")};
        ValueInfo nullOnly = value(4, B);
        nullOnly.BlankForms = QStringList{};
        QTest::newRow("I with the blank texts found")
            << txt1 << txt2 << nullOnly << blankFound << int(CellQueryCase::I)
            << cat({HEAD, s("(chr_barcode is null or chr_barcode in ('', '  ', '\t'))"), s(" and "),
                    s("(chr_hospital is null)"), TAIL});
        ValueInfo otherFound = value(0, s("_Other"));
        otherFound.ListedKeys = QList<qint32>{3, 1, 2, 7};
        QTest::newRow("A with _Other of listed keys")
            << coded1 << num2 << otherFound << itemNum << int(CellQueryCase::A)
            << cat({HEAD, F2n, s(" = "), N2, s(" and "),
                    s("(num_sampletype is null or num_sampletype < 1 or (num_sampletype > 1 and num_sampletype < 2) "
                      "or (num_sampletype > 2 and num_sampletype < 3) or (num_sampletype > 3 and num_sampletype < "
                      "7) or num_sampletype > 7)"),
                    TAIL});
        // A number that is no whole 32-bit number and bytes that are no text compare as stored.
        ValueInfo fraction = value(0, s("0.1"), s("0.1"));
        ValueInfo undecodable = value(2, s("你好"), s("你好"));
        undecodable.StoredBytes = QByteArray("\xC4\xE3\xBA\xC3");
        QTest::newRow("D exact") << txt1 << num2 << undecodable << fraction << int(CellQueryCase::D)
                                 << cat({HEAD, F2n, s(" = cast(0.1 as real)"), s(" and "), F1t,
                                         s("= cast(x'c4e3bac3' as text)"), TAIL});
        // A coded field's own "------" is a link row like any other.
        QTest::newRow("A coded blank text") << coded1 << num2 << value(5, B) << itemNum << int(CellQueryCase::A)
                                            << cat({HEAD, F2n, s(" = "), N2, s(" and "), F1n, s("= "), s("5"), TAIL});
    }

    void cellQuery()
    {
        QFETCH(TableFieldInfo, first);
        QFETCH(TableFieldInfo, second);
        QFETCH(ValueInfo, group);
        QFETCH(ValueInfo, item);
        QFETCH(int, expectedCase);
        QFETCH(QString, expected);
        QCOMPARE(int(cellQueryCase(first, second, group, item)), expectedCase);
        QCOMPARE(cellCountSql(first, second, group, item, BackslashInLiteral::Literal), expected);
    }

    void resultTableStatements()
    {
        QCOMPARE(deleteHostRowsSql(QStringLiteral("lab'pc"), BackslashInLiteral::Literal),
                 QStringLiteral("delete from temp_11004 where chr_hostname = 'lab''pc'"));
        QCOMPARE(insertResultRowSql(QStringLiteral("lab'pc"), -3, 2, QStringLiteral("St. Mary's 医院"),
                                    QStringLiteral("it's"), 40, 0.25f, BackslashInLiteral::Literal),
                 QStringLiteral("insert into temp_11004(chr_hostname, num_groupid, num_sid, chr_group, chr_name, "
                                "num_storagenum, num_rate) values ('lab''pc', -3, 2, 'St. Mary''s 医院', 'it''s', "
                                "40, 0.25)"));
    }

    void rateLiteralReadsBackAsTheSameFloat_data()
    {
        QTest::addColumn<float>("rate");
        QTest::addColumn<QString>("literal");
        QTest::newRow("0") << 0.0f << QStringLiteral("0");
        QTest::newRow("1") << 1.0f << QStringLiteral("1");
        QTest::newRow("1/4") << 0.25f << QStringLiteral("0.25");
        // Seven significant digits ("0.3333333") would read back as a different float.
        QTest::newRow("1/3") << static_cast<float>(40.0 / 120.0) << QStringLiteral("0.33333334");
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
        QTest::newRow("value _Other, 0") << plain << other << 0 << true;
        QTest::newRow("group _Other, 0") << other << plain << 0 << true;
        QTest::newRow("value _Other, 3") << plain << other << 3 << false;
        QTest::newRow("group _Other, 3") << other << plain << 3 << false;
        QTest::newRow("ordinary, 0") << plain << plain << 0 << false;
        QTest::newRow("blank, 0") << QStringLiteral("------") << QStringLiteral("------") << 0 << false;
    }

    void skipRule()
    {
        QFETCH(QString, groupText);
        QFETCH(QString, valueText);
        QFETCH(int, count);
        QFETCH(bool, skipped);
        GroupInfo group;
        group.Value.Text = groupText;
        GroupItem item;
        item.Value.Text = valueText;
        item.Count = count;
        QCOMPARE(isResultRowSkipped(group, item), skipped);
    }

    void progressAndChartType()
    {
        QList<qint32> bars;
        for (qint32 pos = 3; pos <= 8; ++pos)
            bars << progressPercent(pos, 8);
        QCOMPARE(bars, (QList<qint32>{37, 50, 62, 75, 87, 100}));

        const QList<qint32> codes = {1, 0, 3, 2, 14, 5, 4, 7, 6, 9, 8, 16};
        for (qint32 index = 0; index < codes.size(); ++index)
            QCOMPARE(chartTypeForPickerIndex(index), codes.at(index));
        QCOMPARE(chartTypeForPickerIndex(-1), 16);
    }
};

QTEST_GUILESS_MAIN(TestCountQueries)
#include "tst_countqueries.moc"
