/*
 * Measures listing the samples of a group in three ways: a window that shows and reads the list,
 * the program's CSV export and, on SQLite roots, the sqlite3 shell running the same select.
 * groupRequest turns a field name and a value into a request through the first picker's loading;
 * the query built from it serves all three ways, which take turns in rounds. Peak memory is taken
 * in a child process, whose work is probeList, and read back from the line it prints.
 */
#include "samplelistbench.h"

#include "catalogue/fieldcatalogue.h"
#include "engine/samplelist.h"
#include "measure.h"
#include "platform/uiservices.h"
#include "samplewindow/samplelistmodel.h"
#include "samplewindow/samplelistwindow.h"
#include "selection/valueloading.h"
#include "services/env.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>

#include <cstdio>
#include <stdexcept>

namespace zks::bench {
namespace {

[[noreturn]] void fail(const QString& text)
{
    throw std::runtime_error(text.toStdString());
}

/// Services that a window opened for measuring never calls.
class Unused final : public MessageBoxService,
                     public ColorDialogService,
                     public ClipboardService,
                     public PrinterService,
                     public FileDialogService
{
public:
    void information(const QString&) override {}
    std::optional<qint32> chooseColor(qint32) override { return std::nullopt; }
    void clear() override {}
    void setText(const QString&) override {}
    QString text() const override { return {}; }
    void setImage(const QImage&) override {}
    QImage image() const override { return {}; }
    std::unique_ptr<QPagedPaintDevice> open(QWidget*, bool, const QString&) override { return nullptr; }
    QString saveFileName(QWidget*, const QString&, const QString&, const QStringList&, QString*) override { return {}; }
    std::optional<QSize> pictureSize(QWidget*, const QString&, const QSize&) override { return std::nullopt; }
};

/// A group of about the size wanted: a field and one of its values as the program loads them.
struct ListSpec
{
    const char* label;
    const char* field;
    const char* value;
};

// On the demo, of every sample in stock (two thirds of the rows): an age a seventy-third, a project a
// sixth, a sex about half. At a million rows that makes about 9 000, 110 000 and 310 000 samples.
const QList<ListSpec>& listSpecs()
{
    static const QList<ListSpec> specs = {
        {"about 10k", "num_age", "40"},
        {"about 100k", "num_project", "肝癌队列"},
        {"about 300k", "chr_sex", "男"},
    };
    return specs;
}

/// The request for the group, from the values the first picker loads.
SampleListRequest groupRequest(const FieldCatalogue& catalogue, const QString& fieldName, const QString& value)
{
    // Catalogue fields count from 1, so 0 can mean that no field has the name.
    qint32 index = 0;
    for (qint32 i = 1; i <= catalogue.TableFieldCount(); ++i)
        if (catalogue.field(i).FieldName == fieldName)
            index = i;
    if (index == 0)
        fail(QStringLiteral("no field ") + fieldName);
    SelectionState state;
    if (!loadFirstItems(state, catalogue, catalogue.field(index).ShowName).loaded)
        fail(QStringLiteral("the values of %1 do not load").arg(fieldName));
    // The second field only adds its column to the list.
    for (qint32 i = 1; i <= catalogue.TableFieldCount(); ++i)
        if (catalogue.field(i).FieldName == QLatin1String("num_container"))
            state.SecondFieldIndex = i;
    // Items count from 0, unlike the catalogue's fields. The value must be spelt exactly as the
    // picker loads it. An item that yields no request is passed over, and a search without success
    // ends in fail(), which does not return.
    for (qint32 g = 0; g < state.FirstItemCount(); ++g)
        if (state.FirstItems.at(g).Value.Text == value) {
            const std::optional<SampleListRequest> request =
                sampleListRequest(state, catalogue, catalogue.env().Conn(), g, std::nullopt);
            if (request)
                return *request;
        }
    fail(QStringLiteral("no value %1 of %2").arg(value, fieldName));
}

/// The same statement, whole and unpaged, written by SQLite's own shell; the seconds it took.
double bareSelectToCsv(const BenchRoot& root, const QString& sql, const QString& file)
{
    QProcess shell;
    // Set before start(), because QProcess applies it when the process starts. With the rows going
    // to the file, standard error stays free for the failure text.
    shell.setStandardOutputFile(file);
    const double start = now();
    shell.start(QStringLiteral("sqlite3"), {QStringLiteral("-csv"), QStringLiteral("-header"), root.sqliteFile, sql});
    // A shell that cannot be started ends here too, since waitForFinished() then returns false.
    // The limit is 30 * 60 * 1000 = 1,800,000 ms, half an hour.
    if (!shell.waitForFinished(30 * 60 * 1000) || shell.exitCode() != 0)
        fail(QStringLiteral("sqlite3 -csv failed (is Debian's sqlite3 installed?): ") +
             QString::fromLocal8Bit(shell.readAllStandardError()));
    return now() - start;
}

} // namespace

void benchSampleList(FieldCatalogue& catalogue, const BenchRoot& root, int rounds, QStringList& summary)
{
    if (catalogue.GetSampleInfoTableFields() != 0)
        fail(QStringLiteral("the field catalogue cannot be loaded"));
    DbConnection& db = catalogue.env().Conn();
    SuiteLibs& libs = catalogue.env().libs();
    const QString csv = QDir(QDir::tempPath()).filePath(QStringLiteral("zks_bench_list.csv"));
    const QString bareCsv = QDir(QDir::tempPath()).filePath(QStringLiteral("zks_bench_bare.csv"));
    // One object fills all five places, each through a different base class. Declared outside the
    // loop, it outlives the windows.
    Unused unused;
    const UiServices services{unused, unused, unused, unused, unused};

    for (const ListSpec& list : listSpecs()) {
        const SampleListRequest request =
            groupRequest(catalogue, QLatin1String(list.field), QString::fromUtf8(list.value));
        const std::optional<SampleListQuery> query =
            sampleListQuery(request, sampleTableColumns(db), db.backslashInLiteral());
        if (!query)
            fail(QStringLiteral("no sample list for the group"));
        // Counted before the rounds and handed to each window, so the counting is in neither of
        // the window's times.
        const qint64 listed = countListedSamples(db, *query);
        Samples shown, filled, program, bare;
        // Both window times run from the same start, so filled contains shown: rows visible after
        // 0.2 s and a list complete after 1.5 s give 0.2 and 1.5, not 0.2 and 1.3. The window
        // named list hides the loop's ListSpec and is destroyed on return, after the last clock
        // reading.
        const auto openWindow = [&] {
            const double start = now();
            SampleListWindow list(libs, db, *query, sampleListSubject(request), listed, services);
            list.show();
            QApplication::processEvents();
            shown.add(now() - start);
            // No exec() runs here, so the loop itself has to handle events until the model reports
            // that it is complete.
            while (!list.model()->complete())
                QApplication::processEvents();
            filled.add(now() - start);
        };
        const auto writeCsv = [&] {
            const double start = now();
            // A failed export throws before its time is added, so a short time from a broken run
            // cannot enter the samples.
            const Result<ExportWarnings> written = exportSampleList(libs, db, *query, sampleListSubject(request), csv);
            if (!written)
                fail(QStringLiteral("the list cannot be written: ") + written.failure().why);
            program.add(now() - start);
        };
        QList<std::function<void()>> methods = {openWindow, writeCsv};
        // Other drivers leave bare empty, which later gives "-" for the ratio and for the verdict.
        if (root.driver == DbDriver::Sqlite)
            methods << [&] { bare.add(bareSelectToCsv(root, query->selectSql(), bareCsv)); };
        alternate(rounds, methods);

        // The peak memory of a process that writes the list and nothing else.
        QProcess child;
        // The executable starts itself again, with the arguments after the switch in the order of
        // probeList's parameters. A separate process is needed because a peak never falls, and
        // this one has already opened the windows. The child uses the same csv path, which is free
        // once the rounds are over.
        child.start(
            QCoreApplication::applicationFilePath(),
            {QStringLiteral("--probe-list"), root.path, QLatin1String(list.field), QString::fromUtf8(list.value), csv});
        // Stays "?" when the child fails or exceeds its half hour; the benchmark goes on without
        // the figure.
        QString memory = QStringLiteral("?");
        if (child.waitForFinished(30 * 60 * 1000) && child.exitCode() == 0) {
            // Must stay in step with probeList's output: "peak 85.3 MiB (40.1 MiB before the
            // list)" gives 85.3, as the second number has no "peak" before it.
            const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("peak ([0-9.]+) MiB"))
                                                  .match(QString::fromLocal8Bit(child.readAllStandardOutput()));
            memory = m.captured(1);
        }
        QFile::remove(csv);
        QFile::remove(bareCsv);

        const QString what = QStringLiteral("%1, %2 = %3, %4 samples")
                                 .arg(root.label(), request.first.ShowName, request.group.Text)
                                 .arg(listed);
        print(QStringLiteral("-- sample list of %1 (%2)").arg(what, QLatin1String(list.label)));
        print(QStringLiteral("   window: first rows shown  ") + shown.text());
        print(QStringLiteral("   window: whole list read   ") + filled.text());
        print(QStringLiteral("   program, list to CSV      ") + program.text());
        if (!bare.isEmpty())
            print(QStringLiteral("   sqlite3 -csv, same select ") + bare.text());
        print(QStringLiteral("   peak memory of a process writing the list: %1 MiB").arg(memory));
        // The verdict divides medians: 2.4 s by 1.0 s is 2.4 and met, 3.2 s by 1.0 s is missed. An
        // empty bare is tested first, so nothing is divided without a bare time.
        summary << QStringLiteral("%1: list to CSV / sqlite3 -csv %2 (target <= 3: %3), window shows its first rows in "
                                  "%4 s and has read the list in %5 s, peak memory writing it %6 MiB")
                       .arg(what, ratioText(program, bare),
                            bare.isEmpty()                            ? QStringLiteral("-")
                            : program.median() / bare.median() <= 3.0 ? QStringLiteral("met")
                                                                      : QStringLiteral("MISSED"))
                       .arg(shown.median(), 0, 'f', 3)
                       .arg(filled.median(), 0, 'f', 2)
                       .arg(memory);
    }
}

int probeList(const QString& rootPath, const QString& fieldName, const QString& value, const QString& file)
{
    SuiteLibs libs(rootPath);
    Env env(libs);
    // A failed Init() returns 1 and prints nothing here; benchSampleList takes a figure only from
    // a child that exits with 0.
    if (env.Init() < 0)
        return 1;
    try {
        FieldCatalogue catalogue(env);
        if (catalogue.GetSampleInfoTableFields() < 0)
            fail(QStringLiteral("the field catalogue does not load"));
        const SampleListRequest request = groupRequest(catalogue, fieldName, value);
        const std::optional<SampleListQuery> query =
            sampleListQuery(request, sampleTableColumns(env.Conn()), env.Conn().backslashInLiteral());
        // Taken after the values are loaded and the query is built, so the rise to the final peak
        // belongs to the export: 85.3 - 40.1 = 45.2 MiB. The process's own peak is used because
        // getrusage's figure would carry over the size of the parent.
        const double before = ownPeakMemoryMiB();
        if (!query)
            fail(QStringLiteral("no sample list for the group"));
        const Result<ExportWarnings> written =
            exportSampleList(libs, env.Conn(), *query, sampleListSubject(request), file);
        if (!written)
            fail(QStringLiteral("the list cannot be written: ") + written.failure().why);
        std::printf("peak %.1f MiB (%.1f MiB before the list)\n", ownPeakMemoryMiB(), before);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    env.Terminate();
    return 0;
}

} // namespace zks::bench
