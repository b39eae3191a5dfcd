#pragma once

#include "engine/runview.h"
#include "selection/selectionstate.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace zks {
class DataEnvironment;
class DbConnection;
class FieldCatalogue;
class Suite;
struct RunSession;
} // namespace zks

/// The statistics run of the program without its window: the same loading, counting, writing and
/// report reading, with a view that records what the window would have shown, and checks that
/// every count equals one GROUP BY over the same database, and that what the database and the
/// report give back is exactly what the run wrote.
namespace zks::headless {

/// One row of temp_11004.
struct ResultRow
{
    QString host;
    qint32 groupId = 0;
    qint32 sid = 0;
    QString group;
    QString name;
    qint32 count = 0;
    float rate = 0.0f;

    bool operator==(const ResultRow&) const = default;
};

/// The rows a run's results call for: one per counted cell the writer does not skip, in writing order.
QList<ResultRow> expectedRows(const SelectionState& state, const QString& host);

/// The host's rows of temp_11004 as a connection reads them back.
QList<ResultRow> storedRows(DbConnection& connection, const QString& host);

/// What the report's data environment reads for a host.
struct ReportRows
{
    QStringList groups;    ///< the parent rows' chr_group, in the order the report shows them
    QList<ResultRow> rows; ///< the child rows, parent after parent, each parent's children in order
    QStringList problems;  ///< a child under the wrong parent, children out of num_sid order, a parent twice
};

/// Gives the command temp_tj of deTjPrint the statistics report's text for the host, opens its record
/// set as the report does, copies the rows and closes the record set again. Throws ZksError as the report would.
ReportRows readReportRows(DataEnvironment& data, const QString& host);

/// A short fingerprint of a set of rows, independent of their order.
QString digest(const QList<ResultRow>& rows);

/// What a window shows, recorded instead. Messages also go to standard error.
class HeadlessView final : public RunView
{
public:
    void setRunInProgress(bool running) override { runInProgress = running; }
    void setProgressVisible(bool visible) override { progressVisible = visible; }
    void setProgressBar(qint32 value) override { bar = value; }
    void setProgressLabel(const QString& text) override { label = text; }
    void processEvents() override;
    void showMessage(const QString& text) override;
    QString secondPickerText() const override { return secondText; }
    void focusSecondPicker() override {}
    qint32 chartPickerIndex() const override { return 4; }
    void showReport() override;
    void showChart() override {}

    QString secondText;
    /// Called at every event pass of the run with the progress label as it stands ("1%", "2%", ...).
    std::function<void(const QString& label)> onEvents;
    /// Called in place of showing the report.
    std::function<void()> onReport;

    QStringList messages;
    /// Whether the messages also go to standard error as they come.
    bool echo = true;
    bool reportShown = false;
    bool runInProgress = false;
    bool progressVisible = false;
    qint32 bar = -1;
    QString label;
};

/// One run and what came back.
struct RunOutcome
{
    bool loaded = false;      ///< both fields were found and their values loaded
    bool reportShown = false; ///< the run got to the report
    QStringList messages;     ///< message boxes of the loads and the run, in order
    qint32 grandTotal = 0;
    QList<ResultRow> written; ///< what the run's results call for
    QList<ResultRow> stored;  ///< the host's rows read back on the suite connection after the run
    ReportRows report;        ///< what the report read
    QStringList mismatches;   ///< every count unlike the GROUP BY, every difference between the three
    QString failure;          ///< what stopped the driver itself (a load, reading the rows back)
    SelectionState state;     ///< the selection state the run left, as the chart window would read it

    bool stopped = false; ///< a stop ended the run while it counted; nothing was written
    bool ok() const { return loaded && reportShown && messages.isEmpty() && mismatches.isEmpty() && failure.isEmpty(); }
};

/// Hooks into a run, for tests that break something at a given moment and for commands that choose what to count.
struct RunHooks
{
    /// After the values are loaded: picks the groups to count; a non-empty answer stops the run with that failure.
    std::function<QString(SelectionState& state)> chooseGroups;
    /// After the values are loaded, before the run command: the window stands idle there.
    std::function<void()> beforeRun;
    /// At every event pass of the run, with the progress label.
    std::function<void(const QString& label)> onEvents;
    /// Once the counting has returned, before the first row is written; the connection is free then.
    std::function<void()> afterCounting;
    /// Whether the messages of the loads and the run also go to standard error as they come; a command that
    /// reports them itself turns it off.
    bool echoMessages = true;
    /// The Stop command of the run (a batch command's signals); none when null.
    RunSession* session = nullptr;
};

/// Loads the values of the two fields (by their display names) with the selection core, runs the
/// report command of the engine on the suite's environment, reads the report's rows and compares.
RunOutcome runStatistics(Suite& suite, const QString& firstField, const QString& secondField,
                         const RunHooks& hooks = {});

/// The program's start-up without its window, on the suite context: Env on its root, the language file (the
/// suite's LangId setting when langId is negative), the user check, the report login and the field catalogue of
/// sample_info. Messages go to standard error.
enum class StartUp {
    Ready,
    EnvFailed,       ///< Env cannot be initialised; `failure` says why
    CatalogueFailed, ///< the field catalogue cannot be read
    UserRefused,     ///< the user-rights service knows no user
};
StartUp startUp(Suite& suite, qint32 langId, QString* failure);
/// Closes what startUp() opened.
void shutDown(Suite& suite);

/// One line that names the run and the fingerprints of what was written, stored and reported.
QString summaryLine(int run, const QString& host, const QString& firstField, const QString& secondField,
                    const RunOutcome& outcome);

} // namespace zks::headless
