/*
 * Tests the lookup of language texts by full key, with GetLangMsg2(), and by a key that still
 * lacks the module's prefix, with GetLangMsg(). Before each test init() builds a fresh suite root,
 * writes a small language file into it, starts the environment and opens the language service, in
 * that order; cleanup() drops the root again. The lookups are compared with the held text or the
 * fallback, and log entries are counted where the answer alone does not show what happened.
 */
#include "lang/langmessages.h"
#include "platform/suitelibs.h"
#include "testroot.h"

#include <QtTest>

using namespace zks;

namespace {

// Ten characters, which the length cases count on: a key of 130 characters has 120 without it.
const QString Prefix = QStringLiteral("zks_11004.");

// Fills the key up to length with digits, each its own position modulo 10: after the 12 characters
// of "zks_11004.t." come 2, 3, 4 and so on. A cut key is therefore a plain prefix of the longer
// one.
QString longKey(int length, const QString& item = QStringLiteral("t."))
{
    QString key = Prefix + item;
    while (key.size() < length)
        key += QString::number(key.size() % 10);
    return key;
}

} // namespace

class TestLangMessages : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<test::TestRoot> m_root;

    // Trimming leaves a log entry, so a test compares this count before and after a lookup.
    qsizetype trimTraces() const { return m_root->logMessages(QStringLiteral("zk_function-TRIMCDATA")).size(); }

private slots:
    void init()
    {
        m_root = std::make_unique<test::TestRoot>(test::optionsFor(DbDriver::Sqlite, nullptr, 10));
        QVERIFY2(m_root->isValid(), qPrintable(m_root->error()));
        QVERIFY(m_root->writeSuiteSetting(QStringLiteral("SYSTEM"), QStringLiteral("LogLevel"), QStringLiteral("2")));
        // The long key is stored with its first 127 characters only, so a request of 130
        // characters finds it only when the lookup cuts the request to 127.
        m_root->writeLanguage(
            0, {
                   QStringLiteral("zks_11004.t.held=Held text"),
                   QStringLiteral("zks_11004.t.padded=  padded\ttext  "),
                   QStringLiteral("zks_11004.t.spaces=    "),
                   QStringLiteral("zks_11004.t.empty="),
                   QStringLiteral("zks_11004.t.chinese=中文说明"),
                   longKey(130).left(127) + QStringLiteral("=cut request"),
                   QStringLiteral("zks_11004.") + QString(100, QChar(u'键')) + QStringLiteral("=wide key"),
               });
        QCOMPARE(m_root->initEnv(), 0);
        char message[128] = {};
        QCOMPARE(zks_lang_open_proa(m_root->libs(), "zks_11004", message, 128), 0);
    }

    void cleanup() { m_root.reset(); }

    void lookUp_data()
    {
        QTest::addColumn<bool>("withPrefix");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("defaultText");
        QTest::addColumn<QString>("expected");

        QTest::newRow("held") << false << QStringLiteral("zks_11004.t.held") << QString()
                              << QStringLiteral("Held text");
        QTest::newRow("held, default ignored")
            << false << QStringLiteral("zks_11004.t.held") << QStringLiteral("dflt") << QStringLiteral("Held text");
        QTest::newRow("missing gives the key")
            << false << QStringLiteral("zks_11004.t.none") << QString() << QStringLiteral("zks_11004.t.none");
        QTest::newRow("missing gives the default")
            << false << QStringLiteral("zks_11004.t.none") << QStringLiteral("dflt") << QStringLiteral("dflt");
        QTest::newRow("spaces trimmed, tab kept")
            << false << QStringLiteral("zks_11004.t.padded") << QString() << QStringLiteral("padded\ttext");
        QTest::newRow("only spaces") << false << QStringLiteral("zks_11004.t.spaces") << QString() << QString();
        // A key with nothing after its "=" counts as found; the default is for absent keys only.
        QTest::newRow("held empty beats the default")
            << false << QStringLiteral("zks_11004.t.empty") << QStringLiteral("dflt") << QString();
        QTest::newRow("code page text") << false << QStringLiteral("zks_11004.t.chinese") << QString()
                                        << QStringLiteral("中文说明");
        QTest::newRow("130 characters: looked up by 127")
            << false << longKey(130) << QString() << QStringLiteral("cut request");
        // The cut serves the search alone: the fallback gives back all 130 characters.
        QTest::newRow("130 characters missing: the whole key")
            << false << longKey(130, QStringLiteral("u.")) << QString() << longKey(130, QStringLiteral("u."));
        // The key has 10 + 100 = 110 characters but more than 127 bytes. It is found uncut, so the
        // limit counts characters.
        QTest::newRow("multi-byte key longer than 127 bytes")
            << false << QStringLiteral("zks_11004.") + QString(100, QChar(u'键')) << QString()
            << QStringLiteral("wide key");

        QTest::newRow("prefixed: held") << true << QStringLiteral("t.held") << QString() << QStringLiteral("Held text");
        QTest::newRow("prefixed: missing gives the key without prefix")
            << true << QStringLiteral("t.none") << QString() << QStringLiteral("t.none");
        QTest::newRow("prefixed: missing gives the default")
            << true << QStringLiteral("t.none") << QStringLiteral("dflt") << QStringLiteral("dflt");
        // The request has 120 characters and reaches 130 only with the prefix. Cut before the
        // prefix is added, it would stay whole and miss the stored key of 127.
        QTest::newRow("prefixed: request cut after the prefix is added")
            << true << longKey(130).mid(Prefix.size()) << QString() << QStringLiteral("cut request");
    }

    void lookUp()
    {
        QFETCH(bool, withPrefix);
        QFETCH(QString, key);
        QFETCH(QString, defaultText);
        QFETCH(QString, expected);
        QCOMPARE(withPrefix ? GetLangMsg(m_root->libs(), key, defaultText)
                            : GetLangMsg2(m_root->libs(), key, defaultText),
                 expected);
    }

    void answeredLookupsGoThroughTheCleaner()
    {
        // Taken as a starting point, so that entries logged during init() do not count.
        const qsizetype before = trimTraces();
        GetLangMsg2(m_root->libs(), QStringLiteral("zks_11004.t.none"), QString());
        QCOMPARE(trimTraces(), before);
        GetLangMsg2(m_root->libs(), QStringLiteral("zks_11004.t.held"), QString());
        GetLangMsg(m_root->libs(), QStringLiteral("t.held"), QString());
        // One entry for each of the two answered lookups; the missing key before them added none.
        QCOMPARE(trimTraces(), before + 2);
    }

    void closedServiceGivesTheFallback()
    {
        zks_lang_close(m_root->libs());
        QCOMPARE(GetLangMsg2(m_root->libs(), QStringLiteral("zks_11004.t.held"), QString()),
                 QStringLiteral("zks_11004.t.held"));
        QCOMPARE(GetLangMsg(m_root->libs(), QStringLiteral("t.held"), QStringLiteral("dflt")), QStringLiteral("dflt"));
        // A lookup in the closed service falls back without logging anything under this source.
        QVERIFY(m_root->logMessages(QStringLiteral("zkslang-GetLangMsg2")).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestLangMessages)
#include "tst_langmessages.moc"
