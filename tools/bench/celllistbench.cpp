/*
 * Times the export of one cell's sample list, as CSV and as a workbook, against two bare ways of
 * writing the same rows. bareSelect opens the root once to get the list's SQL and row count and
 * shuts it down again; that SQL then feeds the sqlite3 shell and libraryWorkbook. External
 * programs go through runTimed, which takes the wall time and the peak memory, while the library's
 * workbook is written and timed inside this process. Roots that are not on SQLite are passed over.
 */
#include "celllistbench.h"

#include "batch/batchstartup.h"
#include "batch/celllist.h"
#include "batch/runfiles.h"
#include "measure.h"
#include "platform/entryenvironment.h"
#include "services/env.h"
#include "suite/suite.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <sqlite3.h>
#include <xlsxwriter.h>

#include <stdexcept>

namespace zks::bench {
namespace {

[[noreturn]] void fail(const QString& text)
{
    throw std::runtime_error(text.toStdString());
}

// The pair and the cell: about a third of the samples of the demo in stock.
const char* const Pair = "性别,样品类型";
const char* const Cell = "男";

struct Timed
{
    double seconds = 0;
    double peakMiB = 0;
};

/// Runs a program under /usr/bin/time, which reports the peak memory of that process alone.
Timed runTimed(const QString& program, const QStringList& arguments, const QProcessEnvironment& env,
               const QString& output = {})
{
    QProcess child;
    child.setProcessEnvironment(env);
    if (!output.isEmpty())
        child.setStandardOutputFile(output);
    const double start = now();
    // The word zks-peak marks the figure, because time writes it to standard error, where the
    // program's own messages may stand as well.
    child.start(QStringLiteral("/usr/bin/time"),
                QStringList{QStringLiteral("-f"), QStringLiteral("zks-peak %M")} + QStringList{program} + arguments);
    if (!child.waitForFinished(30 * 60 * 1000) || child.exitCode() != 0)
        fail(program + QStringLiteral(" failed: ") + QString::fromLocal8Bit(child.readAllStandardError()));
    // The clock is read before the output is parsed. The time includes starting the process, for
    // the program and the sqlite3 shell alike.
    Timed t{now() - start, 0};
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("zks-peak (\\d+)"))
                                          .match(QString::fromLocal8Bit(child.readAllStandardError()));
    // time reports %M in KiB, so 51200 becomes 50.0 MiB. If the marker is not found, the captured
    // text is empty and the peak is 0.
    t.peakMiB = m.captured(1).toDouble() / 1024.0;
    return t;
}

/// The list's select without its pages, as the program reads the cell.
QString bareSelect(const BenchRoot& root, qint64* listed)
{
    Suite suite(root.path, EntryEnvironment::fromProcess());
    if (const Result<void> started = batch::startUp(suite, -1); !started)
        fail(QStringLiteral("cannot open the root: ") + started.failure().text());
    const QStringList pair = QString::fromUtf8(Pair).split(QLatin1Char(','));
    const Result<SelectionState> loaded = batch::loadPairValues(suite, pair.at(0), pair.at(1));
    if (!loaded)
        fail(loaded.failure().text());
    const Result<batch::CellSamples> samples = batch::cellSamples(suite, *loaded, QString::fromUtf8(Cell));
    if (!samples)
        fail(samples.failure().text());
    *listed = countListedSamples(suite.env().Conn(), samples->query);
    const QString sql = samples->query.selectSql();
    // The SQL text is taken out before the suite shuts down, so nothing of this connection is
    // needed during the timed rounds.
    batch::shutDown(suite);
    return sql;
}

/// The same rows written by the workbook library itself in its constant-memory mode, every value as a text, read
/// straight through sqlite3: the floor of a workbook of the list.
void libraryWorkbook(const QString& database, const QString& sql, const QString& file)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(database).constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        fail(QStringLiteral("cannot open ") + database);
    sqlite3_stmt* stmt = nullptr;
    const QByteArray text = sql.toUtf8();
    sqlite3_prepare_v2(db, text.constData(), int(text.size()), &stmt, nullptr);
    lxw_workbook_options options = {};
    // In this mode the library keeps just the current row in memory and writes it out when the
    // next one begins, so cells must be written row by row from the top, as the loops below do.
    options.constant_memory = LXW_TRUE;
    lxw_workbook* book = workbook_new_opt(QFile::encodeName(file).constData(), &options);
    lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
    const int columns = sqlite3_column_count(stmt);
    for (int c = 0; c < columns; ++c)
        worksheet_write_string(sheet, 0, lxw_col_t(c), sqlite3_column_name(stmt, c), nullptr);
    lxw_row_t row = 1;
    // Rows count from 0 and the header took row 0. A sheet holds 1048576 rows, so the last usable
    // index is 1048575 and at most 1048575 samples are written; a longer list is cut there.
    while (sqlite3_step(stmt) == SQLITE_ROW && row < 1048576) {
        // A NULL comes back as a null pointer and leaves its cell empty.
        for (int c = 0; c < columns; ++c)
            if (const unsigned char* value = sqlite3_column_text(stmt, c))
                worksheet_write_string(sheet, row, lxw_col_t(c), reinterpret_cast<const char*>(value), nullptr);
        ++row;
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    // Closing is what assembles the file and frees the workbook, so it belongs inside the timed
    // part.
    if (workbook_close(book) != LXW_NO_ERROR)
        fail(QStringLiteral("the library's own workbook was not written"));
}

} // namespace

void benchCellList(const BenchRoot& root, const QString& work, int rounds, QStringList& summary)
{
    if (root.driver != DbDriver::Sqlite)
        return;
    qint64 listed = 0;
    const QString sql = bareSelect(root, &listed);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The child takes its root from the environment it is given, so this names the benchmark's
    // root in place of one set for the user.
    env.insert(QStringLiteral("ZKS_ROOT"), root.path);
    const QString exporter = QCoreApplication::applicationDirPath() + QStringLiteral("/zks_export");
    const QString csv = QDir(work).filePath(QStringLiteral("celllist.csv"));
    const QString bare = QDir(work).filePath(QStringLiteral("celllist-bare.csv"));
    const QString xlsx = QDir(work).filePath(QStringLiteral("celllist.xlsx"));
    const QString own = QDir(work).filePath(QStringLiteral("celllist-library.xlsx"));
    const auto list = [&](const QString& file) {
        return QStringList{QStringLiteral("--pair"), QString::fromUtf8(Pair),     QStringLiteral("--cell"),
                           QString::fromUtf8(Cell),  QStringLiteral("--samples"), file,
                           QStringLiteral("--quiet")};
    };
    Samples programCsv, shellCsv, programXlsx, libraryXlsx;
    double csvPeak = 0, xlsxPeak = 0;
    alternate(rounds,
              {[&] {
                   // The time of each round is added to the samples, while of the memory only the
                   // highest peak of the rounds is kept.
                   const Timed t = runTimed(exporter, list(csv), env);
                   programCsv.add(t.seconds);
                   csvPeak = std::max(csvPeak, t.peakMiB);
               },
               [&] {
                   shellCsv.add(runTimed(QStringLiteral("sqlite3"),
                                         {QStringLiteral("-csv"), QStringLiteral("-header"), root.sqliteFile, sql}, env,
                                         bare)
                                    .seconds);
               },
               [&] {
                   const Timed t = runTimed(exporter, list(xlsx), env);
                   programXlsx.add(t.seconds);
                   xlsxPeak = std::max(xlsxPeak, t.peakMiB);
               },
               [&] {
                   const double start = now();
                   libraryWorkbook(root.sqliteFile, sql, own);
                   libraryXlsx.add(now() - start);
               }});
    for (const QString& file : {csv, bare, xlsx, own})
        QFile::remove(file);
    const QString what = QStringLiteral("%1, zks_export --pair %2 --cell %3 --samples alone, %4 samples")
                             .arg(root.label(), QString::fromUtf8(Pair), QString::fromUtf8(Cell))
                             .arg(listed);
    print(QStringLiteral("-- ") + what);
    print(QStringLiteral("   program, list to CSV        ") + programCsv.text() +
          QStringLiteral(", peak %1 MiB").arg(csvPeak, 0, 'f', 1));
    print(QStringLiteral("   sqlite3 -csv, bare select   ") + shellCsv.text());
    print(QStringLiteral("   program, list to XLSX       ") + programXlsx.text() +
          QStringLiteral(", peak %1 MiB").arg(xlsxPeak, 0, 'f', 1));
    print(QStringLiteral("   the library's own workbook  ") + libraryXlsx.text() +
          QStringLiteral(" (constant memory, the same rows read straight through sqlite3)"));
    // The target is held against the ratio of the medians: 1.8 s against 1.0 s gives 1.8, which
    // meets the 2.0 set for CSV but would miss the 1.5 set for the workbook.
    const auto verdict = [](const Samples& a, const Samples& b, double target) {
        return QStringLiteral("%1 (target <= %2: %3)")
            .arg(ratioText(a, b), QString::number(target),
                 a.median() / b.median() <= target ? QStringLiteral("met") : QStringLiteral("MISSED"));
    };
    summary << QStringLiteral("%1: CSV / sqlite3 -csv %2; XLSX / the library's own %3, peak %4 MiB (target <= 100)")
                   .arg(what, verdict(programCsv, shellCsv, 2.0), verdict(programXlsx, libraryXlsx, 1.5))
                   .arg(xlsxPeak, 0, 'f', 1);
}

} // namespace zks::bench
