#pragma once

#include "engine/grainedloads.h"
#include "engine/snapshots.h"
#include "platform/uiservices.h"
#include "selection/savedview.h"
#include "selection/selectionstate.h"
#include "selection/valuelists.h"
#include "selection/valueloading.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTableWidget;

namespace zks {

class Env;
class FieldCatalogue;
class SuiteLibs;
class DataRow;
class RemovableEntries;
class Suite;
class ReportPreview;
class SampleListWindow;
class zk_statpic;
struct RunSession;
struct TableFieldInfo;

/// The name of a grouping picker's current entry, as the loads, the run and the stored pair take it: "登记日期@month"
/// for the entry that shows "登记日期（月）", the text itself for a field by its stored values.
QString pickerName(const QComboBox* picker);
/// The picker's entry of that name (or, for older stored names, of that text); -1 when it has none.
int pickerEntryOf(const QComboBox* picker, const QString& name);
/// Gives the picker an entry for a field by a grain it does not offer (a band from a view or the command line), at
/// its end; a name that is an entry already, or no field by a grain that fits it, adds nothing.
void addGrainedEntry(SuiteLibs& libs, const FieldCatalogue& catalogue, QComboBox* picker, const QString& name);

/// The statistics window: the user picks two grouping fields, chooses the first-level values to
/// count and the colours of the second-level values, and starts the report or the chart. The
/// window owns its widgets and the selection state and wires events to routines; the routines'
/// work is done by the layers below.
class zks_frmstat11004 final : public QWidget
{
    Q_OBJECT

public:
    zks_frmstat11004(Suite& suite, UiServices services, QWidget* parent = nullptr);
    ~zks_frmstat11004() override;

    // Start-up and shutdown.
    /// Runs the whole start-up for the command-line argument text.
    void Form_Load(const QString& commandLine);
    /// Runs the shutdown sequence and ends the program.
    void Form_Unload(qint16 cancel);
    /// True once the program has ended (early exit or shutdown); exitCode() is then the process status.
    bool hasEnded() const { return m_ended; }
    int exitCode() const { return m_exitCode; }

    // Initial filling.
    void InitWindowTexts();
    void FillStatWindow(qint32 catalogueStatus, const QString& commandFirst, const QString& commandSecond,
                        const QString& storedFirst, const QString& storedSecond);

    // Grouping-field pickers and value loading.
    void FlushCmbFist();
    void FlushCmbSecond();
    qint16 GetGroupInfo();
    void gGetFirstItemsInfo();
    void OptMode_Click();
    /// Loads the level from its picker's entry: a field's stored values, or its periods or bands.
    LoadReply loadPickedLevel(PairLevel level);

    // Moving values between the lists.
    void cmdSingle1_Click();
    void cmdAll1_Click();
    void cmdSingle2_Click();
    void cmdAll2_Click();

    // Colour grid.
    void MSHFlexGrid1_DblClick();

    // Statistics run.
    qint16 GetGroupSampleInfo();
    qint16 InsertTj();
    void CmdConfirm_Click();
    void cmdPicture_Click();
    /// Stops the run under way (also Esc, and the close box while a run counts).
    void cmdStop_Click();

    // Snapshots of the statistic.
    /// "Compare…": one of the statistic's snapshot days, newest first, whose counts the results then show beside
    /// their own (or none); asks for a run first.
    void cmdCompare_Click();
    /// "Trend": the chart of the statistic over its snapshot days, a line per second-level value.
    void cmdTrend_Click();
    /// The snapshot chosen to compare with, while the window still counts its statistic; none otherwise.
    std::optional<Snapshot> currentComparison() const;

    // Suite menu.
    void FlushMenuButtons();
    void cmdAdd_Click();
    void cmdDeleteFromMenu_Click();

    /// Test seam: runs the report preview instead of showing it modally.
    void setReportPreviewRunner(std::function<void(ReportPreview&)> runner)
    {
        m_reportPreviewRunner = std::move(runner);
    }
    /// Test seam: runs the loaded chart window instead of showing it modally.
    void setChartWindowRunner(std::function<void(zk_statpic&)> runner) { m_chartWindowRunner = std::move(runner); }

    /// Test seam: runs the sample-list window instead of showing it modally.
    void setSampleListRunner(std::function<void(SampleListWindow&)> runner) { m_sampleListRunner = std::move(runner); }

    // Filters, order and views.
    /// Fills the strip's pickers once the catalogue is loaded and shows the filters in words.
    void FillFilterStrip();
    void cmbFilterField_Click();
    void cmdAddFilter_Click();
    void cmdClearFilter_Click();
    /// Takes the filter on one field off, the others stay.
    void removeFilter(const QString& fieldName);
    void cmbOrder_Click();
    void chkHideZero_Click();
    /// Shows a word in the progress line, over the bar's width, while no run counts.
    void showNotice(const QString& text);
    /// Gives the second-level values colours that tell neighbours apart.
    void cmdDistinctColours_Click();
    /// Counts the stock or every registered sample, and loads the levels again among those samples.
    void cmbMeasure_Click();
    void cmdSaveView_Click();
    void cmdRenameView_Click();
    void cmdDeleteView_Click();
    /// Opens the view at the picker's entry (the last state, or a saved view by name).
    void cmbView_Click();
    /// Opens a view: its pair, filters, counted values, colours, order, zeros and chart kind.
    void openView(const SavedView& view);
    /// The window's state as a view under the name.
    SavedView currentView(const QString& name) const;
    /// Test seam: answers the question for a view's name instead of a dialog; nullopt for cancel.
    void setViewNamePrompt(std::function<std::optional<QString>(const QString& initial)> prompt)
    {
        m_viewNamePrompt = std::move(prompt);
    }

    /// Opens the list of the samples of the last run's group at `groupIndex` of FirstItems and, unless nullopt,
    /// the value at `valueIndex` of SecondItems, modal to the window in front.
    void openSampleList(qint32 groupIndex, std::optional<qint32> valueIndex);
    /// Opens the list of the cell of a detail line of the report (a row of temp_11004).
    void openReportDetail(const DataRow& detail);

    /// The two value lists as they are shown.
    ValueLists shownValueLists() const;
    SelectionState& state() { return m_state; }
    const SelectionState& state() const { return m_state; }
    Env& env() { return m_env; }
    Suite& suite() { return m_suite; }
    UiServices& services() { return m_services; }

    // Controls, under their designed names.
    QGroupBox* Frame1 = nullptr;
    QLabel* Label1 = nullptr;
    QComboBox* cmbFirstGroup = nullptr;
    QLabel* Label2 = nullptr;
    QComboBox* cmbSecondGroup = nullptr;
    QGroupBox* Frame3 = nullptr;
    QLabel* lblType = nullptr;
    QComboBox* cmbPictype = nullptr;
    QPushButton* cmdCompare = nullptr;
    QPushButton* cmdTrend = nullptr;
    QGroupBox* Frame2 = nullptr;
    QListWidget* lstLeft = nullptr;
    QPushButton* cmdSingle1 = nullptr;
    QPushButton* cmdAll1 = nullptr;
    QPushButton* cmdSingle2 = nullptr;
    QPushButton* cmdAll2 = nullptr;
    QGroupBox* Frame5 = nullptr;
    QListWidget* lstSelect = nullptr;
    QGroupBox* Frame4 = nullptr;
    QTableWidget* MSHFlexGrid1 = nullptr;
    QLabel* labProgress = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QPushButton* CmdConfirm = nullptr;
    QPushButton* cmdPicture = nullptr;
    QPushButton* cmdAdd = nullptr;
    QPushButton* cmdDeleteFromMenu = nullptr;
    QPushButton* CmdClose = nullptr;
    QPushButton* cmdStop = nullptr;
    // The strip below: filters, order, zeros and views.
    QGroupBox* Frame6 = nullptr;
    QLabel* lblFilterField = nullptr;
    QComboBox* cmbFilterField = nullptr;
    QComboBox* cmbFilterValue = nullptr;
    QLineEdit* txtDateFrom = nullptr;
    QLineEdit* txtDateTo = nullptr;
    QPushButton* cmdAddFilter = nullptr;
    QPushButton* cmdClearFilter = nullptr;
    RemovableEntries* txtFilterWords = nullptr; ///< the filters in force, each removable
    QLabel* lblOrder = nullptr;
    QComboBox* cmbOrder = nullptr;
    QCheckBox* chkHideZero = nullptr;
    QPushButton* cmdDistinctColours = nullptr;
    QPushButton* cmdRemoveFilter = nullptr; ///< its menu holds one entry per filter in force
    QLabel* lblMeasure = nullptr;
    QComboBox* cmbMeasure = nullptr;
    QGroupBox* Frame7 = nullptr;
    QLabel* lblView = nullptr;
    QComboBox* cmbView = nullptr;
    QPushButton* cmdSaveView = nullptr;
    QPushButton* cmdRenameView = nullptr;
    QPushButton* cmdDeleteView = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    void connectEvents();
    void cmbFirstGroup_Click();
    void cmbSecondGroup_Click();
    /// True when both pickers show the fields whose values are loaded.
    bool pickersShowLoadedFields() const;
    /// Blocks the commands that would change what a run reads, while a run is in progress.
    void setRunInProgress(bool running);
    /// Hand-over of a finished run to the report (report command) and to the chart window (chart command).
    void showReport();
    /// The catalogue record of a chosen field; throws when the index names none.
    const TableFieldInfo& chosenField(qint32 index) const;
    void showChart();
    /// The run's filters in words, and the day compared with where there is one.
    QString shownFilterWords() const;
    /// The condition of the state's filters for the value loads; "" for none, or when a filter names a field
    /// the catalogue lacks (logged; the count then refuses to run).
    QString filterSql() const;
    void connectStripEvents();
    /// The value lists and the colour grid shown again from the state.
    void relistValues();
    /// Relists the values after a reload, each list in the order it had `before` (shownValueLists()).
    void relistValuesInOrderOf(const ValueLists& before);
    /// Loads both levels again under the current filters, keeping the counted values and colours by text.
    void reloadUnderFilters();
    void showFilterWords();
    void refillViewPicker();
    std::optional<QString> askViewName(const QString& initial);
    /// Keeps the window's state as the last view of its process number.
    void storeLastView();
    friend class WindowRunView;
    /// The handle under which the window registry knows this window.
    quintptr registryHandle() const { return reinterpret_cast<quintptr>(this); }
    /// Brings the window back when another start for the same process number asks for it.
    void bringToFront();
    /// Ends the program: hides the window and leaves the event loop with the status.
    void endProgram(int exitCode);
    /// The two early exits of the start-up: shutdown without storing the pickers' texts.
    void earlyExit(int exitCode);

    Suite& m_suite;
    Env& m_env;
    UiServices m_services;
    SelectionState m_state;
    bool m_ended = false;
    int m_exitCode = 0;
    bool m_runInProgress = false;
    bool m_closeAfterRun = false; ///< a close asked for while a run was in progress
    std::unique_ptr<RunSession> m_runSession;
    std::function<void(ReportPreview&)> m_reportPreviewRunner;
    std::function<void(zk_statpic&)> m_chartWindowRunner;
    std::function<void(SampleListWindow&)> m_sampleListRunner;
    std::function<std::optional<QString>(const QString&)> m_viewNamePrompt;
    QList<ValueInfo> m_filterValues;    ///< the values listed in cmbFilterValue
    std::optional<Snapshot> m_compared; ///< the snapshot "Compare…" chose, of the statistic counted then
    bool m_chartShares = true;          ///< the chart's counts/shares choice of the view last opened
    bool m_storeNamesOnUnload = true;
    bool m_restoreHandlerInstalled = false;
};

} // namespace zks
