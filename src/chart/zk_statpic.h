#pragma once

#include "chart/chartdatatext.h"
#include "chart/chartdrawing.h"
#include "chart/statpiclayout.h"
#include "exports/exporttable.h"
#include "exports/exportwarnings.h"
#include "platform/result.h"
#include "platform/uiservices.h"
#include "selection/selectionstate.h"

#include <QDialog>

#include <exception>
#include <functional>
#include <optional>
#include <utility>

class QFrame;
class QLabel;
class QMenu;
class QMenuBar;
class QPushButton;

namespace zks {

class SuiteLibs;

class ChartControl;

/// The chart window: a header strip with title and date, the chart of the latest run, a print and a
/// close button, a file menu (copy picture, copy data, print, close) and a menu of the twelve chart
/// kinds. It reads the selection state and changes only its ChartType.
class zk_statpic final : public QDialog
{
    Q_OBJECT

public:
    zk_statpic(SuiteLibs& libs, SelectionState& state, UiServices services, QWidget* owner = nullptr);
    ~zk_statpic() override;

    /// Relabels the window from the language file (for the state's RootPath and LangType), sets
    /// title, date and backdrop, and draws the chart.
    void Form_Load();
    /// Draws the chart from the state in its ChartType.
    void Get_Picture1();
    /// Sets ChartType to a kind of the menu and draws again.
    void mnuPic_Click(qint32 code);
    void mnuCopyPic_Click();
    void mnuCopyData_Click();
    void mnuPrint_Click();
    /// "Print…": the same page through the print dialog (printer, copies, orientation; landscape offered first),
    /// the header strip and the chart scaled to fill the page.
    void mnuPrintSetup_Click();
    /// Draws the chart again in counts or in shares.
    void mnuValues_Click(ChartValues values);
    ChartValues chartValues() const { return m_values; }
    void mnuClose_Click();
    void cmdPrint_Click();
    void cmdClose_Click();
    /// "Save picture as…": the chart as PNG or SVG at a size the user picks, its size on screen at first; the file
    /// written, or "".
    QString mnuSavePicture_Click();
    /// "Export data…": the run's results as XLSX (with the chart kind shown) or CSV; the file written, or "".
    QString mnuExportData_Click();
    /// Lays the parts out again for the window's size.
    void Form_Resize();

    /// Centres the window on its owner and shows it modally; returns when it is closed.
    void showModal();

    const StatPicLayout& placement() const { return m_layout; }
    /// The labels of the two fields, the headings of the exported data's first columns.
    void setExportLabels(const QString& first, const QString& second) { m_exportLabels = {first, second}; }
    /// The title of the run's report, which names and titles the exported files; the window's title when not set.
    void setReportTitle(const QString& title) { m_reportTitle = title; }
    /// The run's filters in words, which the exported data states.
    void setExportFilters(const QString& words) { m_exportFilters = words; }
    /// The snapshot the run is compared with, whose counts then and changes the copied and exported data carry.
    void setComparison(const DataComparison& compared) { m_compared = compared; }
    /// Called when the user clicks the bar, point or slice of a cell: the group's index in FirstItems and
    /// the value's in SecondItems, both from 0.
    using CellHandler = std::function<void(qint32 groupIndex, qint32 valueIndex)>;
    void setCellHandler(CellHandler handler) { m_onCell = std::move(handler); }
    /// Hands the cell of the chart's row and column (from 1) to the cell handler; false when there is none.
    bool openCell(qint16 row, qint16 column);

    // Controls, under their designed names.
    QMenuBar* menuBar = nullptr;
    QMenu* mnuFile = nullptr;
    QAction* mnuCopyPic = nullptr;
    QAction* mnuCopyData = nullptr;
    QAction* mnuPrint = nullptr;
    QAction* mnuPrintSetup = nullptr;
    QAction* mnuClose = nullptr;
    QMenu* mnuPic = nullptr;
    QList<QAction*> kindItems; ///< in menu order, named as the kinds' menu items
    QMenu* mnuChart = nullptr; ///< the chart's context menu
    QAction* mnuSavePicture = nullptr;
    QAction* mnuExportData = nullptr;
    QMenu* mnuValues = nullptr; ///< counts or shares
    QAction* mnuCounts = nullptr;
    QAction* mnuShares = nullptr;
    QAction* mnuCumulative = nullptr; ///< running totals, offered where the first field is by period or band
    QWidget* picTj = nullptr;
    QLabel* lblTitle = nullptr;
    QLabel* lblJYRQ = nullptr;
    QLabel* lblDate = nullptr;
    QFrame* Line1 = nullptr;
    QWidget* picMschart = nullptr;
    ChartControl* MSChart1 = nullptr;
    QPushButton* cmdPrint = nullptr;
    QPushButton* cmdClose = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildControls();
    void buildMenus();
    void applyLayout();
    void yieldMenuAccessKeys();
    qreal dpi() const;
    int toPixels(int twipsValue) const;
    int toTwips(int pixels) const;
    void logFailure(const QString& source, const std::exception& e);
    void printChart(bool withChoices);
    QString valueAxisTitle() const;
    /// Shows the run's title in the width of the window.
    void fitTitle();
    /// The menu entry of a choice of values.
    QAction* valueAction(ChartValues values) const;
    /// The report title, else the window's title.
    QString exportTitle() const;
    /// The name exports are offered under: the report title and the date.
    QString exportBaseName() const;
    SheetChartStyle sheetChartStyle() const;
    /// The file when it is written; else "" after a message saying why. Warnings are shown too.
    QString exported(const QString& file, const Result<ExportWarnings>& written);

    SuiteLibs& m_libs;
    SelectionState& m_state;
    CellHandler m_onCell;
    UiServices m_services;
    QWidget* m_client = nullptr;
    StatPicLayout m_layout;
    ChartValues m_values = ChartValues::Shares;
    std::optional<DataComparison> m_compared;
    std::pair<QString, QString> m_exportLabels;
    QString m_reportTitle;
    QString m_exportFilters;
    QString m_title; ///< the run's whole title, which the label may show shortened
};

} // namespace zks
