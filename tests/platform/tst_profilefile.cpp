/*
 * Writes settings files as exact bytes into one temporary directory and checks what the profile
 * and settings functions make of them. The first tests cover reading: matching of names, quotes,
 * numbers and the 127-byte limit. The later ones compare whole files after a write, then look at
 * replacement, refusal, byte-order marks and parallel writers. All tests share m_libs, whose code
 * page initTestCase sets before any of them runs, and each test keeps to file names of its own, so
 * they do not depend on one another's files.
 */
#include "platform/codepage.h"
#include "platform/profilefile.h"
#include "platform/settingkeys.h"
#include "platform/suitelibs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <thread>

#include <sys/stat.h>

using namespace zks;

namespace {

// Settings files are in the code page; the tests write their fixtures as UTF-8 text converted to it.
QByteArray gbk(const QString& text)
{
    // The bytes suit m_libs only while this default is the same code page that initTestCase sets
    // there.
    const CodePage gbk; // the default code page
    return gbk.encode(text);
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    // A failed QVERIFY leaves this helper only: the failure is recorded, but the calling test runs
    // on. Truncating matters because the rows of one test reuse a file name, and the file is
    // flushed and closed on return, so the caller can read it at once.
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

QByteArray readBytes(const QString& path)
{
    // A file that cannot be opened gives the same empty array as an empty file, so compare the
    // result with expected content that is not empty.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestProfileFile : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Must stay declared after m_dir: members are initialised in order of declaration, and this
    // one takes the directory's path.
    SuiteLibs m_libs{m_dir.path()};
    QString path(const QString& name) const { return m_dir.filePath(name); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(m_libs.codePage().setName(QStringLiteral("GBK")));
    }

    void readsText_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");

        QTest::newRow("section and key ignore case")
            << u"[system]\r\nfirst=样品类型\r\n"_qs << u"SYSTEM"_qs << u"First"_qs << u"样品类型"_qs;
        QTest::newRow("first key wins") << u"[SYSTEM]\nFirst=A\nFIRST=B\n"_qs << u"SYSTEM"_qs << u"first"_qs << u"A"_qs;
        // Sections of the same name are not merged. Second stands only in the later [System], so
        // the search ends in the first one and gives the default.
        QTest::newRow("first section wins") << u"[SYSTEM]\nFirst=A\n[OTHER]\nx=1\n[System]\nFirst=B\nSecond=C\n"_qs
                                            << u"SYSTEM"_qs << u"Second"_qs << u"(default)"_qs;
        QTest::newRow("missing key") << u"[SYSTEM]\nFirst=A\n"_qs << u"SYSTEM"_qs << u"Second"_qs << u"(default)"_qs;
        QTest::newRow("key of another section")
            << u"[A]\nFirst=A\n[SYSTEM]\n"_qs << u"SYSTEM"_qs << u"First"_qs << u"(default)"_qs;
        // "[broken" has no closing bracket and so starts no section; if it did, the First line
        // after it would no longer belong to SYSTEM. Blanks around both key and value are dropped.
        QTest::newRow("junk and comments ignored")
            << u"junk before any section\n[SYSTEM]\nno equals sign here\n;First=commented\n=orphan value\n[broken\n"
               u"  First  =  spaced value  \n"_qs
            << u"SYSTEM"_qs << u"FIRST"_qs << u"spaced value"_qs;
        // Blanks outside the quotes go, those inside stay, so quoting is how a value keeps its
        // padding.
        QTest::newRow("enclosing quotes removed")
            << u"[SYSTEM]\nFirst=\"  padded \"\n"_qs << u"SYSTEM"_qs << u"First"_qs << u"  padded "_qs;
        // Just the outer pair is removed; the doubled quote inside is not folded into one.
        QTest::newRow("enclosing single quotes removed")
            << u"[SYSTEM]\nFirst='it''s'\n"_qs << u"SYSTEM"_qs << u"First"_qs << u"it''s"_qs;
        QTest::newRow("unmatched quotes stay")
            << u"[SYSTEM]\nFirst=\"x'\n"_qs << u"SYSTEM"_qs << u"First"_qs << u"\"x'"_qs;
        // The default stands for a missing key only. Numbers differ: readInt gives the default for
        // an empty value too.
        QTest::newRow("empty value is not the default")
            << u"[SYSTEM]\nFirst=\n"_qs << u"SYSTEM"_qs << u"First"_qs << QString();
    }

    void readsText()
    {
        QFETCH(QString, content);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        const QString file = path(QStringLiteral("read.ini"));
        writeBytes(file, gbk(content));
        QCOMPARE(profile::readString(m_libs, section, key, QStringLiteral("(default)"), file), expected);
    }

    void missingFileReadsAsDefaults()
    {
        // Here the folder is missing as well as the file, and both read functions must still
        // answer with the default.
        const QString file = path(QStringLiteral("absent/none.ini"));
        QCOMPARE(profile::readString(m_libs, u"SYSTEM"_qs, u"First"_qs, u"dflt"_qs, file), u"dflt"_qs);
        QCOMPARE(profile::readInt(m_libs, u"SYSTEM"_qs, u"LangType"_qs, -7, file), -7);
    }

    void readsSignedIntegers_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("expected");
        QTest::newRow("minus one") << u"LangType=-1"_qs << -1;
        QTest::newRow("empty gives the default") << u"LangType="_qs << 99;
        QTest::newRow("missing gives the default") << u"Other=5"_qs << 99;
        // Reading skips the leading blank and stops at the first character that is no digit.
        QTest::newRow("leading digits") << u"LangType= 42abc"_qs << 42;
        // Text without digits gives 0, not the default of 99; only an empty or missing value gives
        // that.
        QTest::newRow("no digits") << u"LangType=abc"_qs << 0;
        QTest::newRow("plus sign") << u"LangType=+5"_qs << 5;
        QTest::newRow("quoted") << u"LangType=\"-3\""_qs << -3;
        // The magnitude 2147483648 fits only with the minus sign; the same digits without it are
        // the "too large" row and give 0. A range check must therefore take the sign into account.
        QTest::newRow("lowest 32-bit") << u"LangType=-2147483648"_qs << INT32_MIN;
        QTest::newRow("too large") << u"LangType=2147483648"_qs << 0;
        // Thirty digits overflow 64 bits too, so a wider integer type alone would not be enough to
        // get this row right.
        QTest::newRow("many digits") << u"LangType=123456789012345678901234567890"_qs << 0;
    }

    void readsSignedIntegers()
    {
        QFETCH(QString, line);
        QFETCH(int, expected);
        const QString file = path(QStringLiteral("int.ini"));
        writeBytes(file, gbk(u"[SYSTEM]\r\n"_qs + line + u"\r\n"_qs));
        QCOMPARE(profile::readInt(m_libs, u"system"_qs, u"langtype"_qs, 99, file), expected);
    }

    // A value longer than the 128-byte buffer comes back as at most 127 bytes, never half a character.
    // A number that must be one (a port, a log level): its default when left out, no number when it is none.
    void checkedNumbersSayWhenTheyAreNone_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("expected"); // -1: not a number
        QTest::newRow("missing") << u"Host=x"_qs << 5432;
        QTest::newRow("empty") << u"Port= "_qs << 5432;
        QTest::newRow("a number") << u"port=6543"_qs << 6543;
        // Digits followed by other text still count as a number, as with readInt; only a value
        // without leading digits or out of range is none.
        QTest::newRow("leading digits") << u"Port=65x"_qs << 65;
        QTest::newRow("no digits") << u"Port=abc"_qs << -1;
        QTest::newRow("too large") << u"Port=99999999999"_qs << -1;
    }

    void checkedNumbersSayWhenTheyAreNone()
    {
        QFETCH(QString, line);
        QFETCH(int, expected);
        // The snapshot is parsed straight from bytes, so this test needs no file on disk.
        const profile::Snapshot file =
            profile::Snapshot::fromBytes(m_libs, gbk(u"[database]\r\n"_qs + line + u"\r\n"_qs));
        QString text;
        // An empty optional becomes -1 for the comparison, which works because no row holds a real
        // -1. When there is no number, text receives the value as written, "abc" for "Port=abc",
        // so that a caller can show it.
        const std::optional<qint32> port = settings::readChecked(file, settings::Port, &text);
        QCOMPARE(port.value_or(-1), expected);
        if (!port)
            QCOMPARE(text, line.section(QLatin1Char('='), 1));
    }

    void aPairOfKeysIsWrittenInOneSection()
    {
        const QString file = path(QStringLiteral("pair.ini"));
        writeBytes(file, gbk(u"[Export]\r\nLastFolder=/tmp\r\n"_qs));
        QVERIFY(settings::write(m_libs, {{settings::FirstField, u"样品类型"_qs}, {settings::SecondField, u"容器"_qs}},
                                file));
        // One snapshot taken after the write serves all four reads. The export folder shows that
        // the section already there survived, and the data source name, which the file lacks,
        // comes back as its default.
        const profile::Snapshot written(m_libs, file);
        QCOMPARE(settings::read(written, settings::FirstField), u"样品类型"_qs);
        QCOMPARE(settings::read(written, settings::SecondField), u"容器"_qs);
        QCOMPARE(settings::read(written, settings::LastExportFolder), u"/tmp"_qs);
        QCOMPARE(settings::read(written, settings::Dsn), u"zksamples"_qs);
    }

    void cutsAt127BytesOnACharacterBoundary_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");
        // At two bytes each, 64 characters make 128 bytes, one too many, and a cut at exactly 127
        // would split the last one. So 63 remain, or 126 bytes. With a single-byte "a" in front, 1
        // + 126 fills the limit exactly, and the last row shows that such a value is not cut.
        const QString hanzi64 = QString(64, QChar(u'样'));
        QTest::newRow("ascii") << QString(200, QLatin1Char('x')) << QString(127, QLatin1Char('x'));
        QTest::newRow("64 double-byte characters") << hanzi64 << hanzi64.left(63);
        QTest::newRow("odd byte before them") << u"a"_qs + hanzi64 << u"a"_qs + hanzi64.left(63);
        QTest::newRow("exactly 127 bytes") << u"a"_qs + hanzi64.left(63) << u"a"_qs + hanzi64.left(63);
    }

    void cutsAt127BytesOnACharacterBoundary()
    {
        QFETCH(QString, value);
        QFETCH(QString, expected);
        const QString file = path(QStringLiteral("long.ini"));
        writeBytes(file, gbk(u"[SYSTEM]\r\nFirst="_qs + value + u"\r\n"_qs));
        const QString read = profile::readString(m_libs, u"SYSTEM"_qs, u"First"_qs, QString(), file);
        QCOMPARE(read, expected);
        // The limit counts encoded bytes, not characters, so the text is converted back before it
        // is measured.
        QVERIFY(gbk(read).size() <= 127);

        // The suite's text buffers cut the same way.
        char buffer[profile::BufferSize];
        // The filler makes a missing terminator visible: fromBuffer would read on into the 'Z'
        // bytes.
        std::memset(buffer, 'Z', sizeof buffer);
        m_libs.codePage().copyToBuffer(value, buffer, profile::BufferSize);
        QCOMPARE(m_libs.codePage().fromBuffer(buffer, profile::BufferSize), expected);
    }

    // A write changes one line and leaves every other byte of the file as it was.
    void writeKeepsOtherLines_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("after");

        // A line with bytes that are not GBK at all, to show such lines survive untouched.
        const QByteArray invalid = QByteArrayLiteral("Raw=\xFF\xFE\x80 end");
        const QByteArray before =
            gbk(u"; 模块设置\r\n[SYSTEM]\r\nFirst=旧值\r\nSecond=容器\r\n\r\n[OTHER]\r\nkey=1\r\n"_qs) + invalid +
            QByteArrayLiteral("\r\n");
        // The names are matched without regard to case, but the line keeps "First" as the file
        // spells it, not the caller's "FIRST".
        QTest::newRow("replace, key keeps its spelling")
            << before << u"system"_qs << u"FIRST"_qs << u"样品类型"_qs
            << gbk(u"; 模块设置\r\n[SYSTEM]\r\nFirst=样品类型\r\nSecond=容器\r\n\r\n[OTHER]\r\nkey=1\r\n"_qs) +
                   invalid + QByteArrayLiteral("\r\n");
        // The new line goes right after the last line of the section that is not blank, so the
        // empty line still separates it from [OTHER].
        QTest::newRow("add to a section before its blank line")
            << before << u"SYSTEM"_qs << u"Third"_qs << u"x"_qs
            << gbk(u"; 模块设置\r\n[SYSTEM]\r\nFirst=旧值\r\nSecond=容器\r\nThird=x\r\n\r\n[OTHER]\r\nkey=1\r\n"_qs) +
                   invalid + QByteArrayLiteral("\r\n");
        // A new section is set off by an empty line and, like the rest of this file, uses CRLF.
        QTest::newRow("add a section at the end")
            << before << u"NEW"_qs << u"k"_qs << u"v"_qs << before + QByteArrayLiteral("\r\n[NEW]\r\nk=v\r\n");
        // The added line takes over the file's own "\n". It also lands after "#junk", which means
        // nothing to the reader but still counts as a line of the section.
        QTest::newRow("unix line ends stay") << QByteArrayLiteral("[A]\nx=1\n#junk\n") << u"A"_qs << u"y"_qs << u"2"_qs
                                             << QByteArrayLiteral("[A]\nx=1\n#junk\ny=2\n");
        // Each break, "\n" as well as "\r\n", turns into one blank. Written as it is, this value
        // would start a section [B] with a key y.
        QTest::newRow("line break in a value stays on one line")
            << QByteArrayLiteral("[A]\r\n") << u"A"_qs << u"x"_qs << u"1\n[B]\r\ny=2"_qs
            << QByteArrayLiteral("[A]\r\nx=1 [B] y=2\r\n");
    }

    void writeKeepsOtherLines()
    {
        QFETCH(QByteArray, before);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QByteArray, after);
        const QString file = path(QStringLiteral("write.ini"));
        writeBytes(file, before);
        QVERIFY(profile::writeString(m_libs, section, key, value, file));
        // Raw bytes are compared, since decoding could hide a change in the line that is not valid
        // GBK.
        QCOMPARE(readBytes(file), after);
    }

    void writeCreatesFileAndReadsBackUnderAnyCase()
    {
        const QString file = path(QStringLiteral("created.ini"));
        // The result is ignored because the file need not exist; what counts is that it is gone
        // before the first write.
        QFile::remove(file);
        QVERIFY(profile::writeString(m_libs, u"SYSTEM"_qs, u"FIRST"_qs, u"样品类型"_qs, file));
        QVERIFY(profile::writeString(m_libs, u"SYSTEM"_qs, u"SECOND"_qs, u"容器"_qs, file));
        // A file made from nothing starts with its section, with no empty line before it, and uses
        // CRLF. The second write joins the section that the first one made.
        QCOMPARE(readBytes(file), gbk(u"[SYSTEM]\r\nFIRST=样品类型\r\nSECOND=容器\r\n"_qs));
        QCOMPARE(profile::readString(m_libs, u"System"_qs, u"First"_qs, QString(), file), u"样品类型"_qs);
        QCOMPARE(profile::readString(m_libs, u"System"_qs, u"Second"_qs, QString(), file), u"容器"_qs);
        // The file is created when missing, but its folders are not: the write reports failure.
        QVERIFY(
            !profile::writeString(m_libs, u"SYSTEM"_qs, u"x"_qs, u"y"_qs, path(QStringLiteral("no/such/dir/f.ini"))));
    }

    // The file is replaced by a rename: its mode stays, no temporary file is left, and a reader
    // running alongside the writer always sees a whole file.
    void writeReplacesAtomically()
    {
        const QString file = path(QStringLiteral("atomic.ini"));
        // The closing "Last=yes" tells a whole file from a cut one, and some 50 KB of filler make
        // it likely that a reader would catch a file being rewritten in place.
        QByteArray big = QByteArrayLiteral("[SYSTEM]\r\nCounter=0\r\n[DATA]\r\n");
        for (int i = 0; i < 2000; ++i)
            big += QByteArrayLiteral("Line") + QByteArray::number(i) + QByteArrayLiteral("=some filler text\r\n");
        big += QByteArrayLiteral("[END]\r\nLast=yes\r\n");
        writeBytes(file, big);
        // A mode of 0600 is narrower than what new files usually get, so a replacement that did
        // not copy the mode would show up below.
        QVERIFY(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner));
        // A handle opened before the writes keeps reading the old file when the new one is renamed over it.
        QFile old(file);
        QVERIFY(old.open(QIODevice::ReadOnly));

        std::atomic<bool> done{false};
        std::atomic<int> partial{0};
        std::thread reader([&] {
            while (!done) {
                QFile f(file);
                // Only an opened file with the wrong ending counts as partial; a failed open is
                // not counted.
                if (f.open(QIODevice::ReadOnly) && !f.readAll().endsWith("Last=yes\r\n"))
                    ++partial;
            }
        });
        for (int i = 1; i <= 100; ++i)
            QVERIFY(profile::writeString(m_libs, u"SYSTEM"_qs, u"Counter"_qs, QString::number(i), file));
        done = true;
        // The reader ends once it sees done, and joining it before partial is loaded makes the
        // count final.
        reader.join();
        QCOMPARE(partial.load(), 0);

        QCOMPARE(profile::readInt(m_libs, u"SYSTEM"_qs, u"Counter"_qs, -1, file), 100);
        QCOMPARE(profile::readString(m_libs, u"END"_qs, u"Last"_qs, QString(), file), u"yes"_qs);
        // This handle has not been read until now, so getting the content with Counter=0 shows
        // that the old file was replaced and not changed in place.
        QCOMPARE(old.readAll(), big);
        struct stat st
        {
        };
        // The mask drops the file type bits that st_mode also carries, leaving the permissions to
        // compare with 0600.
        QCOMPARE(::stat(QFile::encodeName(file).constData(), &st), 0);
        QCOMPARE(st.st_mode & 0777, 0600u);
        // Beside the file only its lock file, which stays for the next writer.
        QCOMPARE(QDir(m_dir.path()).entryList({QStringLiteral("atomic.ini*")}, QDir::Files | QDir::Hidden),
                 QStringList({QStringLiteral("atomic.ini"), QStringLiteral("atomic.ini.lock")}));
    }

    // What is not a regular file of a sane size is refused at once, named, never blocks a read
    // and is never written over.
    void refusesWhatIsNotASmallRegularFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("fifo") << u"fifo"_qs;
        QTest::newRow("directory") << u"directory"_qs;
        QTest::newRow("link to /dev/zero") << u"device"_qs;
        QTest::newRow("over 4 MiB") << u"big"_qs;
    }

    void refusesWhatIsNotASmallRegularFile()
    {
        QFETCH(QString, kind);
        // Each kind has its own name, because a FIFO, directory or link left by one row could not
        // be set up again as something else.
        const QString file = path(u"odd-"_qs + kind + u".ini"_qs);
        // Apart from its size this would be a good file: it is 19 bytes over 4 MiB, begins with a
        // real First=x and goes on as a comment. A reader that took only the first part would
        // answer "x" instead of the default.
        const QByteArray big = QByteArrayLiteral("[SYSTEM]\r\nFirst=x\r\n") + QByteArray(4 * 1024 * 1024, ';');
        if (kind == u"fifo"_qs)
            QCOMPARE(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
        else if (kind == u"directory"_qs)
            QVERIFY(QDir().mkpath(file));
        else if (kind == u"device"_qs)
            QVERIFY(QFile::link(u"/dev/zero"_qs, file));
        else
            writeBytes(file, big);

        QCOMPARE(profile::readString(m_libs, u"SYSTEM"_qs, u"First"_qs, u"default"_qs, file), u"default"_qs);
        QCOMPARE(profile::readInt(m_libs, u"SYSTEM"_qs, u"NUM"_qs, 7, file), 7);
        const profile::Snapshot snapshot(m_libs, file);
        // The read functions answer with the default here just as for a missing file, so the
        // snapshot is what tells a caller that the file was refused, and its text names the path.
        QVERIFY(snapshot.refused());
        QVERIFY2(snapshot.refusal().contains(file), qPrintable(snapshot.refusal()));
        // Replacing by rename would put a regular file where the FIFO or the link was, so the
        // write has to refuse before it gets that far. The checks below look for what was there
        // before.
        QVERIFY(!profile::writeString(m_libs, u"SYSTEM"_qs, u"First"_qs, u"y"_qs, file));
        const QFileInfo after(file);
        if (kind == u"big"_qs)
            QCOMPARE(readBytes(file), big);
        else if (kind == u"device"_qs)
            QCOMPARE(after.symLinkTarget(), u"/dev/zero"_qs);
        else
            QVERIFY(!after.isFile());
    }

    // Some editors begin a file with a UTF-8 byte-order mark: the first section stays visible,
    // and a write keeps the mark and every line.
    void byteOrderMarkIsIgnoredAndKept()
    {
        const QString file = path(u"bom.ini"_qs);
        const QByteArray mark = QByteArrayLiteral("\xEF\xBB\xBF");
        writeBytes(file, mark + QByteArrayLiteral("[DATABASE]\r\nDriver=postgresql\r\n"));
        // Were the mark taken as part of the first line, "[DATABASE]" would not be seen as a
        // section and the answer would be "sqlite". Both ways of reading are checked, as is a
        // write that has to find the section.
        QCOMPARE(profile::readString(m_libs, u"DATABASE"_qs, u"Driver"_qs, u"sqlite"_qs, file), u"postgresql"_qs);
        QCOMPARE(profile::Snapshot(m_libs, file).readString(u"DATABASE"_qs, u"Driver"_qs, u"sqlite"_qs),
                 u"postgresql"_qs);
        QVERIFY(profile::writeString(m_libs, u"DATABASE"_qs, u"Host"_qs, u"db1"_qs, file));
        QCOMPARE(readBytes(file), mark + QByteArrayLiteral("[DATABASE]\r\nDriver=postgresql\r\nHost=db1\r\n"));
    }

    // Threads that write keys of their own into one file at once all land: each write reads the
    // file under the lock that the others wait for.
    void concurrentWritersKeepEachOthersKeys()
    {
        // The file does not exist yet, so the first writers also compete to create it.
        const QString file = path(u"shared.ini"_qs);
        constexpr int Writers = 4;
        constexpr int Keys = 25;
        std::vector<std::thread> threads;
        // The loop variable w is captured by value because it changes while the threads run; the
        // file name can be a reference, as it outlives the joins below.
        for (int w = 0; w < Writers; ++w)
            threads.emplace_back([this, w, &file] {
                for (int k = 0; k < Keys; ++k)
                    profile::writeString(m_libs, u"SYSTEM"_qs, QStringLiteral("W%1_%2").arg(w).arg(k),
                                         QString::number(k), file);
            });
        for (std::thread& t : threads)
            t.join();
        // Read only after every thread has joined. The results of the writes are not checked in
        // the threads, so a failed or overwritten one shows here as -1 in place of its number; 4
        // writers with 25 keys each make 100 keys to find.
        const profile::Snapshot snapshot(m_libs, file);
        for (int w = 0; w < Writers; ++w)
            for (int k = 0; k < Keys; ++k)
                QCOMPARE(snapshot.readInt(u"SYSTEM"_qs, QStringLiteral("W%1_%2").arg(w).arg(k), -1), k);
    }
};

// Runs the private slots under a QCoreApplication, so no display is needed. The class is declared
// in a .cpp, which is why the moc output has to be included after it.
QTEST_GUILESS_MAIN(TestProfileFile)
#include "tst_profilefile.moc"
