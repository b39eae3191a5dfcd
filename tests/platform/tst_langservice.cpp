/*
 * Drives the suite's language calls the way a client with plain char buffers does: open a
 * project's text file, ask for texts by key, close again. Every test builds its own TestRoot, so
 * the files it changes and the state of the library are not shared with the next test. Keys and
 * answers pass through lookUp, which turns QString into code page bytes and back. A lookup answers
 * only between a successful open and the close; before and after that its status is negative.
 */
#include "platform/codepage.h"
#include "platform/profilefile.h"
#include "platform/suitelibs.h"
#include "testroot.h"

#include <QFile>
#include <QtTest>

#include <sys/stat.h>

using namespace zks;

namespace {

struct Lookup
{
    qint32 status;
    QString text;
};

// The key is cut to fit the request buffer, as copyToBuffer writes at most 127 bytes and a
// terminator. The answer buffer starts full of 'Z', so an answer left without its terminator
// decodes with stray letters and fails the comparison. The second output, text2, is passed because
// the call takes it, but is not looked at.
Lookup lookUp(SuiteLibs& libs, const QString& key)
{
    char request[profile::BufferSize] = {};
    libs.codePage().copyToBuffer(key, request, profile::BufferSize);
    char text[profile::BufferSize];
    char text2[profile::BufferSize];
    std::memset(text, 'Z', sizeof text);
    const qint32 status = zks_lang_getmsgA(libs, request, text, profile::BufferSize, text2, profile::BufferSize);
    return {status, libs.codePage().fromBuffer(text, profile::BufferSize)};
}

} // namespace

class TestLangService : public QObject
{
    Q_OBJECT

private slots:
    // Texts by key from language/<LangId>/<project>.txt in the code page.
    void answersKeys_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("text");
        QTest::newRow("held") << u"zks_11004.a"_qs << 0 << u"样品类型"_qs;
        QTest::newRow("held empty") << u"zks_11004.empty"_qs << 0 << QString();
        QTest::newRow("spaces kept for the caller to trim") << u"zks_11004.padded"_qs << 0 << u"  x  "_qs;
        QTest::newRow("lacking") << u"zks_11004.nothing"_qs << -1 << QString();
        QTest::newRow("first of two wins") << u"zks_11004.twice"_qs << 0 << u"first"_qs;
        // Each character takes two bytes, so 63 of them fill 126 of the 127 bytes; a 64th would
        // need 128. The file holds 70, or 140 bytes.
        QTest::newRow("cut to 127 bytes on a character") << u"zks_11004.long"_qs << 0 << QString(63, QChar(u'长'));
        QTest::newRow("comment is no key") << u";zks_11004.a"_qs << -1 << QString();
    }

    void answersKeys()
    {
        QFETCH(QString, key);
        QFETCH(int, status);
        QFETCH(QString, text);
        test::TestRoot root;
        // LangId picks the folder under language/, so it is set before the open; the tests that
        // leave it alone work with language/0.
        QVERIFY(root.writeSuiteSetting(u"SYSTEM"_qs, u"LangId"_qs, u"1"_qs));
        root.writeLanguage(1, {u"; comment"_qs, u"zks_11004.a=样品类型"_qs, u"zks_11004.empty="_qs,
                               u"zks_11004.padded=  x  "_qs, u"zks_11004.twice=first"_qs, u"zks_11004.twice=second"_qs,
                               u"zks_11004.long="_qs + QString(70, QChar(u'长')), u"junk line"_qs});
        char message[profile::BufferSize] = {};
        QCOMPARE(zks_lang_open_proa(root.libs(), "zks_11004", message, profile::BufferSize), 0);
        QCOMPARE(zks_lang_getlangid(root.libs()), 1);
        const Lookup found = lookUp(root.libs(), key);
        QCOMPARE(found.status, status);
        // For a key that is lacking only the status is compared; what the buffer then holds is
        // left open.
        if (status == 0)
            QCOMPARE(found.text, text);
    }

    void missingFileIsNamed()
    {
        test::TestRoot root;
        // The removal must succeed, which also shows that the root had the file and that the
        // failure below comes from its absence.
        QVERIFY(QFile::remove(root.file(u"language/0/zks_11004.txt"_qs)));
        char message[profile::BufferSize] = {};
        QVERIFY(zks_lang_open_proa(root.libs(), "zks_11004", message, profile::BufferSize) < 0);
        QVERIFY2(root.libs().codePage().fromBuffer(message, profile::BufferSize).contains(u"zks_11004.txt"_qs),
                 message);
        QVERIFY(lookUp(root.libs(), u"zks_11004.zks_frmstat11004.NoData"_qs).status < 0);
        // The project name becomes part of a file path, so a name with path parts in it must not
        // open.
        QVERIFY(zks_lang_open_proa(root.libs(), "../etc/zksamples", message, profile::BufferSize) < 0);
    }

    // A FIFO or a device in place of the file is refused at once, never read; a byte-order mark
    // before the first key does not hide it.
    void oddFilesAreRefusedOrRead_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("fifo") << u"fifo"_qs;
        QTest::newRow("link to /dev/zero") << u"device"_qs;
        QTest::newRow("byte-order mark") << u"bom"_qs;
    }

    void oddFilesAreRefusedOrRead()
    {
        QFETCH(QString, kind);
        test::TestRoot root;
        QCOMPARE(root.initEnv(), 0); // for the log
        const QString path = root.file(u"language/0/zks_11004.txt"_qs);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The content is kept so that the byte-order mark case can put it back behind its new
        // first key.
        const QByteArray content = file.readAll();
        file.close();
        QVERIFY(QFile::remove(path));
        // Opening a FIFO to read waits for a writer and /dev/zero has no end, so code that simply
        // opened and read either one would hang this test.
        if (kind == u"fifo"_qs)
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else if (kind == u"device"_qs)
            QVERIFY(QFile::link(u"/dev/zero"_qs, path));
        else {
            // The mark is UTF-8 but the text after it is still in the code page, so the mark must
            // not change how values are decoded.
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The shipped file begins with a comment line: put a key first, right behind the mark.
            file.write(QByteArrayLiteral("\xEF\xBB\xBFzks_11004.first=") + root.libs().codePage().encode(u"第一"_qs) +
                       QByteArrayLiteral("\r\n") + content);
            file.close();
        }
        char message[profile::BufferSize] = {};
        if (kind == u"bom"_qs) {
            QCOMPARE(zks_lang_open_proa(root.libs(), "zks_11004", message, profile::BufferSize), 0);
            QCOMPARE(lookUp(root.libs(), u"zks_11004.first"_qs).text, u"第一"_qs);
            // A key from the old content shows that the lines after the inserted one are still
            // found.
            QCOMPARE(lookUp(root.libs(), u"zks_11004.zks_frmstat11004.NoData"_qs).status, 0);
            return;
        }
        QVERIFY(zks_lang_open_proa(root.libs(), "zks_11004", message, profile::BufferSize) < 0);
        QVERIFY2(root.libs().codePage().fromBuffer(message, profile::BufferSize).contains(u"zks_11004.txt"_qs),
                 message);
        // The caller's message need only name the file, while the log entry must hold its full
        // path.
        const QStringList logged = root.logMessages(u"zks_lang-open"_qs);
        QVERIFY(!logged.isEmpty());
        QVERIFY2(logged.last().contains(path), qPrintable(logged.last()));
    }

    void shippedTextsAnswer()
    {
        test::TestRoot root;
        char message[profile::BufferSize] = {};
        QCOMPARE(zks_lang_open_proa(root.libs(), "zks_11004", message, profile::BufferSize), 0);
        const Lookup found = lookUp(root.libs(), u"zks_11004.zks_frmstat11004.NoData"_qs);
        QCOMPARE(found.status, 0);
        QVERIFY(!found.text.isEmpty());
        // The same key that was just answered must fail once the project is closed.
        QCOMPARE(zks_lang_close(root.libs()), 0);
        QVERIFY(lookUp(root.libs(), u"zks_11004.zks_frmstat11004.NoData"_qs).status < 0);
    }
};

QTEST_GUILESS_MAIN(TestLangService)
#include "tst_langservice.moc"
