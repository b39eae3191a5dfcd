#pragma once

#include "exports/exporttable.h"
#include "exports/exportwarnings.h"
#include "platform/result.h"
#include "platform/uiservices.h"
#include "report/reportlayout.h"

#include <QDialog>

#include <functional>

class QComboBox;
class QLabel;
class QScrollArea;
class QSpinBox;
class QToolButton;

namespace zks {

class SuiteLibs;

/// The report's preview window ("Report"): one page at a time with zoom and page navigation,
/// printing through the printer service and export to a PDF file.
class ReportPreview final : public QDialog
{
    Q_OBJECT

public:
    /// Lays the report out on A4 pages; throws ZksError when the report cannot be laid out.
    ReportPreview(SuiteLibs& libs, const ReportDefinition& report, const ShapedRecordset& data, UiServices services,
                  QWidget* parent = nullptr);
    ~ReportPreview() override;

    int pageCount() const { return static_cast<int>(m_layout.pages.size()); }
    /// The page shown, counted from 1.
    int currentPage() const { return m_page; }
    void showPage(int page);
    /// The zoom in percent of the page's real size.
    int zoom() const { return m_zoom; }
    void setZoom(int percent);
    /// The zoom at which the page fills the width of the view, or the whole page fits in it; kept
    /// when the window changes its size, until a zoom step is chosen.
    void fitToWidth();
    void fitToPage();
    const ReportLayout& layout() const { return m_layout; }

    /// Prints every page through the printer service with its dialog; false when the user cancelled.
    bool printReport();
    /// Asks for a file and writes the report there as PDF; the file written, or "" when cancelled.
    QString exportPdf();
    /// "Export…": asks for a file through the file-dialog service and writes the report there as PDF, or its rows as
    /// XLSX or CSV, by the format chosen; the file written, or "" when cancelled or failed.
    QString exportFile();
    /// The headings and title the XLSX and CSV exports write.
    void setExportTexts(ExportTexts texts) { m_exportTexts = std::move(texts); }
    /// The run's total, which the XLSX and CSV exports take the shares of the grand total of.
    void setExportGrandTotal(qint64 total) { m_exportGrandTotal = total; }
    /// Called with the record of a detail line when the user double-clicks it.
    using DetailHandler = std::function<void(const DataRow& detail)>;
    void setDetailHandler(DetailHandler handler) { m_onDetail = std::move(handler); }
    /// The detail record printed at a place of a page (counted from 1, the place in 1/1440 inch from the
    /// page's top-left corner); nullptr when no detail line is there.
    const DataRow* detailAt(int page, const QPoint& twips) const;
    /// The place on the shown page, in 1/1440 inch, of a point of the page picture picPage.
    QPoint pageTwipsAt(const QPoint& picturePos) const;
    /// Hands the detail line under a point of picPage to the detail handler; false when there is none.
    bool activateDetailAt(const QPoint& picturePos);

    /// Replaces the save-file dialog of exportPdf(): returns the chosen file, or "" to cancel.
    void setPdfFileChooser(std::function<QString(QWidget*)> chooser) { m_chooseFile = std::move(chooser); }

    // Controls.
    QToolButton* cmdFirst = nullptr;
    QToolButton* cmdPrevious = nullptr;
    QSpinBox* spnPage = nullptr;
    QLabel* lblPageCount = nullptr;
    QToolButton* cmdNext = nullptr;
    QToolButton* cmdLast = nullptr;
    QLabel* lblZoom = nullptr;
    QComboBox* cmbZoom = nullptr;
    QToolButton* cmdFitWidth = nullptr;
    QToolButton* cmdFitPage = nullptr;
    QToolButton* cmdPrint = nullptr;
    QToolButton* cmdExport = nullptr;
    QToolButton* cmdExportFile = nullptr;
    QToolButton* cmdClose = nullptr;
    QScrollArea* scrPage = nullptr;
    QLabel* picPage = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    enum class Fit { None, Width, Page };

    void buildControls();
    void applyFit();
    void showZoom();
    void connectEvents();
    void refreshPage();
    void reportFailure(const QString& routine, const QString& text);
    /// The file when it is written; else "" after a message saying why. Warnings are shown too.
    QString exported(const QString& file, const Result<ExportWarnings>& written);

    SuiteLibs& m_libs;
    const ReportDefinition& m_report;
    const ShapedRecordset& m_data;
    UiServices m_services;
    ReportLayout m_layout;
    std::function<QString(QWidget*)> m_chooseFile;
    DetailHandler m_onDetail;
    ExportTexts m_exportTexts;
    qint64 m_exportGrandTotal = -1;
    int m_page = 1;
    int m_zoom = 100;
    Fit m_fit = Fit::None;
};

} // namespace zks
