// The lists of texts of the command lines and the web's addresses: quoted texts hold commas and quotes, plain ones
// read as they always did, and every list written is read back as it was.
#include "batch/valuelist.h"

#include <QTest>

using namespace zks::batch;
using namespace Qt::Literals::StringLiterals;

class TstValueList : public QObject
{
    Q_OBJECT

private slots:
    void readsQuotedAndPlainTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("plain") << u"血清,血浆"_s << QStringList{u"血清"_s, u"血浆"_s};
        QTest::newRow("one") << u"X"_s << QStringList{u"X"_s};
        // An empty text is a list of one empty text, not a list without texts.
        QTest::newRow("empty") << QString() << QStringList{QString()};
        QTest::newRow("empty texts kept") << u"a,,b,"_s << QStringList{u"a"_s, QString(), u"b"_s, QString()};
        QTest::newRow("comma in quotes") << u"\"X,Y\",Y"_s << QStringList{u"X,Y"_s, u"Y"_s};
        // The text read is "say ""hi""",b. Inside quotes a doubled quote stands for one, so of the
        // three quotes after hi the first two give a quote and the third closes the text.
        QTest::newRow("doubled quote") << u"\"say \"\"hi\"\"\",b"_s << QStringList{u"say \"hi\""_s, u"b"_s};
        QTest::newRow("only a quote") << u"\"\"\"\""_s << QStringList{u"\""_s};
        QTest::newRow("quote inside a plain text")
            << u"------ \"------\",a'b"_s << QStringList{u"------ \"------\""_s, u"a'b"_s};
        // A quote opens a quoted text only as its first character. The space before "b" makes that
        // text plain, so its space and both quotes are kept.
        QTest::newRow("spaces kept") << u" a , \"b\""_s << QStringList{u" a "_s, u" \"b\""_s};
    }
    void readsQuotedAndPlainTexts()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, texts);
        const zks::Result<QStringList> read = parseValueList(text);
        QVERIFY2(read, qPrintable(read ? QString() : read.failure().text()));
        QCOMPARE(*read, texts);
        // Both writers must give a text that reads back as the same list, however each of them
        // quotes it.
        QCOMPARE(*parseValueList(valueListText(texts)), texts);
        QCOMPARE(*parseValueList(quotedValueList(texts)), texts);
    }

    void refusesABrokenQuote_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("not closed") << u"a,\"b,c"_s;
        // After a closing quote only a comma or the end may follow; here a b does.
        QTest::newRow("text after the quote") << u"\"a\"b,c"_s;
    }
    void refusesABrokenQuote()
    {
        QFETCH(QString, text);
        QVERIFY(!parseValueList(text));
    }
};

QTEST_GUILESS_MAIN(TstValueList)
#include "tst_valuelist.moc"
