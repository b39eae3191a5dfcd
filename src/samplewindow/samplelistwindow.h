#pragma once

#include "engine/samplelist.h"
#include "exports/rowtable.h"
#include "platform/uiservices.h"

#include <QDialog>

#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace zks {

class SuiteLibs;

class DbConnection;
class SampleListModel;

/// The window that lists the samples behind a count, in the order a technician walks the store: sortable by
/// any column, filtered by a text, with commands to copy the selected rows, export the list and print it as a
/// pick list. A long list fills while the window is shown.
class SampleListWindow final : public QDialog
{
    Q_OBJECT

public:
    /// `subject` names the cell ("血清 / 冻存管 2ml"); `count` is the number its run counted, which the title
    /// shows, or nullopt to count with the list's own count statement. Reads the first page; throws ZksError
    /// when it cannot be read.
    SampleListWindow(SuiteLibs& libs, DbConnection& connection, const SampleListQuery& query, const QString& subject,
                     std::optional<qint64> count, UiServices services, QWidget* owner = nullptr);
    ~SampleListWindow() override;

    /// The number of listed samples, as the title shows it.
    qint64 sampleCount() const { return m_count; }
    /// The rows as shown (sorted and filtered); reads the rest of the list first.
    QList<QStringList> shownRows();
    /// The rows a pick list prints: those shown, freezer by freezer in walking order, or as shown when
    /// chkPrintAsShown is ticked. Reads the rest of the list first.
    QList<QStringList> printedRows();
    SampleListModel* model() const { return m_model; }
    const QStringList& headings() const;

    /// Puts the selected rows on the clipboard as tab-separated lines, in the order shown.
    void copySelection();
    /// Asks for a file (XLSX or CSV) and writes the rows as shown; the file written, or "" when cancelled or failed.
    QString exportList();
    /// Prints printedRows() as a pick list through the printer service; false when cancelled or failed.
    bool printList();
    /// Sorts by a column (the rows read so far, and those still to come as they arrive).
    void sortBy(int column, Qt::SortOrder order);
    /// Shows only the rows with the text in some column.
    void setFilter(const QString& text);

    QLabel* lblTitle = nullptr;
    QLineEdit* txtFilter = nullptr;
    QTableView* grdSamples = nullptr;
    QPushButton* cmdCopy = nullptr;
    QPushButton* cmdExport = nullptr;
    QPushButton* cmdPrint = nullptr;
    QCheckBox* chkPrintAsShown = nullptr;
    QPushButton* cmdClose = nullptr;

private:
    bool readAll();
    void reportFailure(const QString& routine, const std::exception& e);
    void showTitle();

    SuiteLibs& m_libs;
    DbConnection& m_connection;
    UiServices m_services;
    SampleListModel* m_model = nullptr;
    QString m_subject;
    qint64 m_count = 0;
};

} // namespace zks
