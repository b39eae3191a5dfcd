#pragma once

#include "exports/exporttable.h"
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

/// The report's preview window ("Report"): one page at a time with zoom and page navigation,
/// printing through the printer service and export to a PDF file.
class ReportPreview final : public QDialog
{
    Q_OBJECT

public:
    /// Lays the report out on A4 pages; throws ZksError when the report cannot be laid out.
    ReportPreview(const ReportDefinition& report, const ShapedRecordset& data, UiServices services,
                  QWidget* parent = nullptr);
    ~ReportPreview() override;

    int pageCount() const { return static_cast<int>(m_layout.pages.size()); }
    /// The page shown, counted from 1.
    int currentPage() const { return m_page; }
    void showPage(int page);
    /// The zoom in percent of the page's real size.
    int zoom() const { return m_zoom; }
    void setZoom(int percent);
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
    /// Replaces the save-file dialog of exportPdf(): returns the chosen file, or "" to cancel.
    void setPdfFileChooser(std::function<QString(QWidget*)> chooser) { m_chooseFile = std::move(chooser); }

    // Controls.
    QToolButton* cmdFirst = nullptr;
    QToolButton* cmdPrevious = nullptr;
    QSpinBox* spnPage = nullptr;
    QLabel* lblPageCount = nullptr;
    QToolButton* cmdNext = nullptr;
    QToolButton* cmdLast = nullptr;
    QComboBox* cmbZoom = nullptr;
    QToolButton* cmdPrint = nullptr;
    QToolButton* cmdExport = nullptr;
    QToolButton* cmdExportFile = nullptr;
    QToolButton* cmdClose = nullptr;
    QScrollArea* scrPage = nullptr;
    QLabel* picPage = nullptr;

private:
    void buildControls();
    void connectEvents();
    void refreshPage();
    void reportFailure(const QString& routine, const QString& text);

    const ReportDefinition& m_report;
    const ShapedRecordset& m_data;
    UiServices m_services;
    ReportLayout m_layout;
    std::function<QString(QWidget*)> m_chooseFile;
    ExportTexts m_exportTexts;
    qint64 m_exportGrandTotal = -1;
    int m_page = 1;
    int m_zoom = 100;
};

} // namespace zks
