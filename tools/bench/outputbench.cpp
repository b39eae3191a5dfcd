/*
 * Measures the two outputs of a statistics run, the report and the charts, on data built here
 * instead of counted. benchReport() writes result rows through a direct connection, then times
 * reading them over the Env connection, laying them out and writing the PDF. benchCharts() needs
 * no database: it fills a SelectionState in memory and draws and renders each chart kind from it.
 * Without ZKS_BENCH_CHART the chart part just reports that it is not available. Both print their
 * details and add one line to the summary.
 */
#include "outputbench.h"

#include "engine/resulttable.h"
#include "measure.h"
#include "platform/suitelibs.h"
#include "report/dataenvironment.h"
#include "report/reportpainter.h"
#include "report/rptstorage.h"
#include "report/shapecommand.h"
#include "services/env.h"

#ifdef ZKS_BENCH_CHART
#include "chart/chartdrawing.h"
#include "chart/chartgrid.h"
#include "chart/chartrenderer.h"
#endif

#include <QDir>
#include <QFileInfo>

#include <stdexcept>

namespace zks::bench {
// Env and root must name the same database, since the rows go in through one connection and are
// read through the other. The separate host name keeps them apart from rows of other hosts in
// temp_11004.
void benchReport(Env& env, const BenchRoot& root, const QString& work, int rounds, QStringList& summary)
{
    constexpr int Groups = 1000;
    constexpr int Lines = 20;
    const QString host = QStringLiteral("zks_bench_report");
    print(QStringLiteral("report rptStorage, %1 groups x %2 lines, rows of temp_11004 on %3:")
              .arg(Groups)
              .arg(Lines)
              .arg(root.label()));

    // The rows a run of that size leaves in temp_11004, written in one go: only the reading is timed.
    const BackslashInLiteral backslash = env.Conn().backslashInLiteral();
    const auto db = DirectDb::open(root);
    // Clears what a run that stopped halfway may have left, which would otherwise add to the 1000
    // groups.
    db->exec(deleteHostRowsSql(host, backslash).toUtf8());
    // One transaction spares a commit for each of the 20,000 inserts. The Env connection sees the
    // rows only after the COMMIT, so it must come before the timing.
    db->exec("BEGIN");
    qint64 grandTotal = 0;
    for (int g = 1; g <= Groups; ++g) {
        const QString group = QStringLiteral("样品组%1").arg(g, 4, 10, QLatin1Char('0'));
        const int total = Lines * (Lines + 1) / 2 + g % 7;
        for (int j = 1; j <= Lines; ++j) {
            const int count = j + (j == 1 ? g % 7 : 0);
            grandTotal += count;
            db->exec(insertResultRowSql(host, g, j, group, QStringLiteral("项目%1").arg(j, 2, 10, QLatin1Char('0')),
                                        count, static_cast<float>(count) / static_cast<float>(total), backslash)
                         .toUtf8());
        }
    }
    db->exec("COMMIT");

    // The captions come from the language texts, as in the program.
    char message[128] = {};
    // Language texts that do not open are not fatal; the flag just makes sure that they are closed
    // later only if they were opened.
    const bool languageOpen = zks_lang_open_proa(env.libs(), "zks_11004", message, sizeof message) >= 0;
    ReportDefinition report = makeRptStorage();
    ReportInputs inputs;
    inputs.hostName = host;
    inputs.grandTotal = static_cast<qint32>(grandTotal);
    inputs.firstShowName = QStringLiteral("样品类型");
    inputs.secondShowName = QStringLiteral("容器");
    setStatisticsCaptions(env.libs(), report, inputs);
    const QString command = buildStatisticsShapeText(host, env.Conn().backslashInLiteral());
    const QString pdf = QDir(work).absoluteFilePath(QStringLiteral("report-1000x20.pdf"));

    Samples read, layout, write;
    // Shared by the three methods: the first fills it and the other two use it. Round 0 runs
    // forwards, so it is filled before its first use; in the reversed rounds layout and PDF work
    // on the data read in the round before.
    ShapedRecordset data;
    int pages = 0;
    alternate(rounds, {[&] {
                           const double start = now();
                           data = runShapeCommand(command, env.Conn(), QStringLiteral("temp_tj"));
                           read.add(now() - start);
                       },
                       [&] {
                           const double start = now();
                           pages = static_cast<int>(layoutReport(report, data).pages.size());
                           layout.add(now() - start);
                       },
                       [&] {
                           const double start = now();
                           // Takes the report and the data, not the pages laid out above, so this
                           // time contains a layout of its own. For that reason the summary does
                           // not add the layout time to it.
                           writeReportPdf(pdf, report, data);
                           write.add(now() - start);
                       }});
    // The rows are removed only after the last round, because each read needs them.
    db->exec(deleteHostRowsSql(host, backslash).toUtf8());
    if (languageOpen)
        zks_lang_close(env.libs());
    print(QStringLiteral("  read the two-level command     ") + read.text());
    print(QStringLiteral("  lay out (%1 pages)          ").arg(pages, 4) + layout.text());
    print(QStringLiteral("  lay out and write the PDF      ") + write.text());
    print(QStringLiteral("  (%1, %2 KiB)").arg(pdf).arg(QFileInfo(pdf).size() / 1024));
    summary << QStringLiteral("report %1 x %2 to PDF: %3 s (target <= 3 s: %4); with reading its rows %5 s")
                   .arg(Groups)
                   .arg(Lines)
                   .arg(write.median(), 0, 'f', 3)
                   .arg(write.median() <= 3.0 ? QStringLiteral("met") : QStringLiteral("MISSED"))
                   .arg(read.median() + write.median(), 0, 'f', 3);
}

void benchCharts(int rounds, QStringList& summary)
{
#ifdef ZKS_BENCH_CHART
    constexpr int Groups = 100;
    constexpr int Series = 20;
    print(QStringLiteral("charts, %1 groups x %2 series, drawn from a run's results and rendered at the chart "
                         "window's size:")
              .arg(Groups)
              .arg(Series));
    SelectionState state;
    for (int j = 1; j <= Series; ++j)
        state.SecondItems.append(
            {j, QStringLiteral("项目%1").arg(j, 2, 10, QLatin1Char('0')), static_cast<qint32>(0x101010 * (j % 15))});
    for (int g = 1; g <= Groups; ++g) {
        GroupInfo group;
        group.Value = {g, QStringLiteral("样品组%1").arg(g, 3, 10, QLatin1Char('0')), 0};
        group.Selected = 1;
        group.ItemCount = Series;
        for (int j = 1; j <= Series; ++j) {
            // A fixed formula instead of random numbers gives each run the same picture: values
            // from 0 to 49, such as 20 for g = 1 and j = 1.
            const qint32 count = (g * 7 + j * 13) % 50;
            group.Total += count;
            group.Items.append({state.SecondItems.at(j - 1), count, 0});
        }
        // The rates need the finished total, hence a second loop over the items. A total of 0
        // gives rates of 0 instead of a division by zero.
        for (GroupItem& item : group.Items)
            item.Rate = group.Total ? static_cast<float>(item.Count) / static_cast<float>(group.Total) : 0.0f;
        state.FirstItems.append(group);
    }
    state.SelectedGroupCount = Groups;
    state.ChartTitle = QStringLiteral("样品库存");

    // The chart area of the chart window as designed (10830 x 5655 twips) at 96 dpi.
    const QSize size(722, 377);
    double slowest = 0;
    QString slowestKind;
    for (const ChartKindItem& kind : chartKindItems()) {
        Samples times;
        for (int i = 0; i < rounds; ++i) {
            // Nothing but the chart type changes between kinds, so their times compare on the same
            // data. Each repetition starts from a new grid, and its time covers both drawing and
            // rendering.
            state.ChartType = kind.code;
            const double start = now();
            ChartGrid grid;
            drawStatisticsChart(state, grid);
            const QImage image = renderChart(grid, size);
            times.add(now() - start);
            if (image.isNull())
                throw std::runtime_error("a chart rendered to nothing");
        }
        print(QStringLiteral("  kind %1  ").arg(kind.code, 2) + times.text() + QStringLiteral("  ") + kind.caption);
        if (times.median() > slowest) {
            slowest = times.median();
            slowestKind = kind.caption;
        }
    }
    summary << QStringLiteral("charts 100 x 20: slowest kind %1 %2 s (target <= 0.5 s each: %3)")
                   .arg(slowestKind)
                   .arg(slowest, 0, 'f', 3)
                   .arg(slowest <= 0.5 ? QStringLiteral("met") : QStringLiteral("MISSED"));
#else
    Q_UNUSED(rounds)
    print(QStringLiteral("charts: not available (this build has no chart layer; the measurement is compiled in "
                         "once src/chart is there)"));
    summary << QStringLiteral("charts: not available (no chart layer in this build)");
#endif
}

} // namespace zks::bench
