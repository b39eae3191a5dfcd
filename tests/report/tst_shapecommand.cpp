/*
 * Pins down the nested query text built for a host name and the way it is taken apart again. The
 * builder's output is first compared with complete strings and then fed to the parser, so the
 * quoting written by one has to be understood by the other. A hand-written text covers spellings
 * the builder does not produce, and malformed texts must raise a ZksError that names what was
 * expected. A test with a _data partner runs once for each row of it.
 */
#include "platform/zkserror.h"
#include "report/shapecommand.h"

#include <QtTest>

using namespace zks;

class TestShapeCommand : public QObject
{
    Q_OBJECT

private slots:
    void buildsTheCommandTextExactly_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << QStringLiteral("WS-01")
                               << QStringLiteral(
                                      "SHAPE {select chr_group from temp_11004 where chr_hostname = 'WS-01' "
                                      "group by chr_group order by chr_group} as temp_11004 APPEND ({select * "
                                      "from temp_11004 where chr_hostname = 'WS-01' order by num_sid} as "
                                      "temp_tjxxChild RELATE 'chr_group' TO 'chr_group' )  as temp_tjxxChild");
        // The host stands in both the parent and the child statement, so both need escaping: two
        // apostrophes in the name become four in each literal.
        QTest::newRow("apostrophes doubled")
            << QStringLiteral("O'Brien's PC")
            << QStringLiteral("SHAPE {select chr_group from temp_11004 where chr_hostname = 'O''Brien''s PC' group by "
                              "chr_group order by chr_group} as temp_11004 APPEND ({select * from temp_11004 where "
                              "chr_hostname = 'O''Brien''s PC' order by num_sid} as temp_tjxxChild RELATE 'chr_group' "
                              "TO 'chr_group' )  as temp_tjxxChild");
    }
    void buildsTheCommandTextExactly()
    {
        QFETCH(QString, host);
        QFETCH(QString, expected);
        const QString text = buildStatisticsShapeText(host, BackslashInLiteral::Literal);
        QCOMPARE(text, expected);
        // The full comparison already covers this ending; the line singles out the two blanks
        // before the last "as", which are easily lost in an edit.
        QVERIFY(text.endsWith(QStringLiteral(")  as temp_tjxxChild")));
    }

    void parsesTheBuiltTextIntoItsParts_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("literal");
        QTest::newRow("plain") << QStringLiteral("WS-01") << QStringLiteral("'WS-01'");
        QTest::newRow("apostrophe") << QStringLiteral("O'Brien") << QStringLiteral("'O''Brien'");
        // A host holding a brace and keywords: the parser has to skip quoted text while it looks
        // for the end of a statement, or the parent would stop after 'a.
        QTest::newRow("braces and keywords")
            << QStringLiteral("a} as x APPEND ({b") << QStringLiteral("'a} as x APPEND ({b'");
        QTest::newRow("chinese") << QStringLiteral("化验室-2") << QStringLiteral("'化验室-2'");
    }
    void parsesTheBuiltTextIntoItsParts()
    {
        QFETCH(QString, host);
        QFETCH(QString, literal);
        const ShapeCommand c = parseShapeCommand(buildStatisticsShapeText(host, BackslashInLiteral::Literal));
        // The statements come back without their braces but with the literal still escaped; the
        // parser does not undo the doubled apostrophes.
        QCOMPARE(c.parentSql, QStringLiteral("select chr_group from temp_11004 where chr_hostname = ") + literal +
                                  QStringLiteral(" group by chr_group order by chr_group"));
        QCOMPARE(c.childSql, QStringLiteral("select * from temp_11004 where chr_hostname = ") + literal +
                                 QStringLiteral(" order by num_sid"));
        QCOMPARE(c.parentName, QStringLiteral("temp_11004"));
        QCOMPARE(c.childName, QStringLiteral("temp_tjxxChild"));
        QCOMPARE(c.parentColumn, QStringLiteral("chr_group"));
        QCOMPARE(c.childColumn, QStringLiteral("chr_group"));
        // The chapter is named after the closing bracket, the child inside it. The built text uses
        // one name for both, so it takes the test below, with c and ch, to tell them apart.
        QCOMPARE(c.chapterName, QStringLiteral("temp_tjxxChild"));
    }

    void acceptsOtherSpellingsOfTheSameForm()
    {
        // Departs from the built text in several ways at once: lower-case keywords, names without
        // "as", no blanks around braces, a double-quoted literal, and column names bare or in
        // square brackets.
        const ShapeCommand c = parseShapeCommand(QStringLiteral(
            "shape{select a, b from t}p append({select * from u where x = \"}\"} c relate a to [b])as ch"));
        QCOMPARE(c.parentSql, QStringLiteral("select a, b from t"));
        QCOMPARE(c.parentName, QStringLiteral("p"));
        QCOMPARE(c.childSql, QStringLiteral("select * from u where x = \"}\""));
        QCOMPARE(c.childName, QStringLiteral("c"));
        QCOMPARE(c.parentColumn, QStringLiteral("a"));
        QCOMPARE(c.childColumn, QStringLiteral("b"));
        QCOMPARE(c.chapterName, QStringLiteral("ch"));
    }

    void rejectsATextThatDoesNotParse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // The rows from "no parent name" on damage this text in one place, so parsing gets as far
        // as the damage. They work on a copy because replace() changes the string it is called on.
        const QString good = buildStatisticsShapeText(QStringLiteral("WS"), BackslashInLiteral::Literal);
        QTest::newRow("empty") << QString() << QStringLiteral("expected SHAPE at position 1, found the end");
        QTest::newRow("plain select") << QStringLiteral("select * from temp_11004")
                                      << QStringLiteral("expected SHAPE at position 1");
        QTest::newRow("unclosed statement")
            << QStringLiteral("SHAPE {select 1 as temp_11004") << QStringLiteral("closing \"}\" of the statement");
        // The apostrophe before x is never closed, so the later braces count as quoted text and no
        // closing brace is found.
        QTest::newRow("unclosed literal") << QStringLiteral("SHAPE {select 'x} as p APPEND ({select 1} as c RELATE a "
                                                            "TO a) as c")
                                          << QStringLiteral("closing \"}\"");
        QTest::newRow("empty statement") << QStringLiteral("SHAPE {  } as p") << QStringLiteral("a statement");
        QTest::newRow("no parent name") << QString(good).replace(QStringLiteral("} as temp_11004"), QStringLiteral("}"))
                                        << QStringLiteral("expected a name");
        QTest::newRow("no APPEND") << QString(good).replace(QStringLiteral(" APPEND "), QStringLiteral(" "))
                                   << QStringLiteral("expected APPEND");
        QTest::newRow("no RELATE") << QString(good).replace(QStringLiteral("RELATE"), QStringLiteral("JOIN"))
                                   << QStringLiteral("expected RELATE");
        QTest::newRow("no TO") << QString(good).replace(QStringLiteral(" TO "), QStringLiteral(" = "))
                               << QStringLiteral("expected TO");
        QTest::newRow("unclosed bracket")
            << QString(good).replace(QStringLiteral(" ) "), QStringLiteral("  ")) << QStringLiteral("expected \")\"");
        // The two leading blanks restrict the match to the final name; with one blank the child's
        // name would go too and parsing would fail earlier.
        QTest::newRow("no chapter name") << QString(good).replace(QStringLiteral("  as temp_tjxxChild"), QString())
                                         << QStringLiteral("expected a name");
        QTest::newRow("trailing text") << good + QStringLiteral(" where 1=1")
                                       << QStringLiteral("expected the end of the text");
    }
    void rejectsATextThatDoesNotParse()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        try {
            parseShapeCommand(text);
            QFAIL("parsed");
        } catch (const ZksError& e) {
            QCOMPARE(e.number(), ErrorNumber::SyntaxError);
            QVERIFY2(e.description().startsWith(QStringLiteral("The shape command cannot be parsed: ")),
                     qPrintable(e.description()));
            // A partial match lets a row leave out the position and the rest of the wording.
            QVERIFY2(e.description().contains(expected), qPrintable(e.description()));
        }
    }
};

// Starts without a GUI application, so the test needs no display.
QTEST_GUILESS_MAIN(TestShapeCommand)
#include "tst_shapecommand.moc"
