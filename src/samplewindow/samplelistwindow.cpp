/*
 * Shows a list of samples in a dialog with a filter box, a table and buttons to copy, export and
 * print. The constructor has the model read its first page, builds the controls, connects them and
 * only then starts the background filling, whose rowsChanged signal keeps the inner title current.
 * Sorting and filtering are passed to the model, and a row number in the table is a position among
 * the model's shown rows. Export and print first read the list to its end through readAll() and
 * stop if that fails, while copying works with the rows selected so far.
 */
#include "samplewindow/samplelistwindow.h"

#include "exports/picklist.h"
#include "exports/rowstream.h"
#include "exports/rowtable.h"
#include "lang/exporttexts.h"
#include "platform/suitelibs.h"
#include "platform/zkserror.h"
#include "samplewindow/samplelistmodel.h"
#include "ui/accessibletexts.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTableView>
#include <QVBoxLayout>

namespace zks {
namespace {

/// A wait cursor while a long list is read whole.
class WaitCursor
{
public:
    // Qt stacks override cursors, so each one set needs exactly one restore; a copy would restore
    // twice, hence no copying.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    Q_DISABLE_COPY_MOVE(WaitCursor)
};

} // namespace

SampleListWindow::SampleListWindow(SuiteLibs& libs, DbConnection& connection, const SampleListQuery& query,
                                   const QString& subject, std::optional<qint64> count, UiServices services,
                                   QWidget* owner)
    : QDialog(owner), m_libs(libs), m_connection(connection), m_services(services), m_subject(subject)
{
    setObjectName(QStringLiteral("SampleListWindow"));
    // The run counted with the list's own condition; counting again would read the table once more.
    m_count = count ? *count : countListedSamples(connection, query);
    // Reads the first page here, so a failure throws before any control is built. As a child of
    // the window the model is deleted with it.
    m_model = new SampleListModel(libs, connection, query, this);

    setWindowTitle(sampleListText(m_libs, "Title", "Samples: %1 (%2)").arg(subject, QString::number(m_count)));
    setWindowModality(Qt::WindowModal);

    // The title again inside the window, where it stays in sight and in pictures of the window.
    lblTitle = new QLabel(windowTitle(), this);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    // The title names the cell's values: shown as the text it is, never as rich text.
    lblTitle->setTextFormat(Qt::PlainText);
    QFont bold = lblTitle->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.15);
    lblTitle->setFont(bold);
    txtFilter = new QLineEdit(this);
    txtFilter->setObjectName(QStringLiteral("txtFilter"));
    txtFilter->setPlaceholderText(sampleListText(m_libs, "Filter", "Filter"));
    txtFilter->setClearButtonEnabled(true);
    grdSamples = new QTableView(this);
    grdSamples->setObjectName(QStringLiteral("grdSamples"));
    grdSamples->setModel(m_model);
    grdSamples->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdSamples->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grdSamples->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdSamples->setAlternatingRowColors(true);
    grdSamples->verticalHeader()->setDefaultSectionSize(grdSamples->fontMetrics().height() + 6);
    grdSamples->horizontalHeader()->setSortIndicatorShown(true);
    // The list opens in walking order; the freezer's heading shows it where the list has that column.
    grdSamples->horizontalHeader()->setSortIndicator(int(m_model->walkOrder().freezerColumn()), Qt::AscendingOrder);
    grdSamples->horizontalHeader()->setSectionsClickable(true);
    grdSamples->horizontalHeader()->setStretchLastSection(true);
    // Measures the rows at hand, which are those of the first page; rows that arrive later do not
    // widen the columns.
    grdSamples->resizeColumnsToContents();

    const auto button = [this](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        // Otherwise Enter in the filter box could press one of these buttons, as push buttons in a
        // dialog are auto-default.
        b->setAutoDefault(false);
        return b;
    };
    cmdCopy = button("cmdCopy", sampleListText(m_libs, "Copy", "Copy rows"));
    cmdExport = button("cmdExport", sampleListText(m_libs, "Export", "Export…"));
    cmdPrint = button("cmdPrint", sampleListText(m_libs, "Print", "Print pick list…"));
    chkPrintAsShown = new QCheckBox(sampleListText(m_libs, "PrintAsShown", "Print as shown"), this);
    chkPrintAsShown->setObjectName(QStringLiteral("chkPrintAsShown"));
    cmdClose = button("cmdClose", sampleListText(m_libs, "Close", "Close"));

    auto* top = new QHBoxLayout;
    top->addWidget(lblTitle, 1);
    top->addWidget(txtFilter);
    txtFilter->setMinimumWidth(260);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdCopy);
    buttons->addWidget(cmdExport);
    buttons->addWidget(cmdPrint);
    buttons->addWidget(chkPrintAsShown);
    buttons->addStretch(1);
    buttons->addWidget(cmdClose);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(grdSamples, 1);
    layout->addLayout(buttons);
    resize(900, 560);

    connect(txtFilter, &QLineEdit::textChanged, this, &SampleListWindow::setFilter);
    connect(grdSamples->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        const QHeaderView* header = grdSamples->horizontalHeader();
        // With its indicator shown, the header moves or flips it before it reports the click. A
        // newly clicked column therefore sorts ascending and a second click descending; the
        // freezer column, marked ascending at opening, starts with descending.
        const Qt::SortOrder order =
            header->sortIndicatorSection() == column ? header->sortIndicatorOrder() : Qt::AscendingOrder;
        sortBy(column, order);
    });
    relabelAccessibility(m_libs, this);

    connect(cmdCopy, &QPushButton::clicked, this, &SampleListWindow::copySelection);
    connect(cmdExport, &QPushButton::clicked, this, [this] { exportList(); });
    connect(cmdPrint, &QPushButton::clicked, this, [this] { printList(); });
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::accept);
    connect(new QShortcut(QKeySequence::Copy, grdSamples), &QShortcut::activated, this,
            &SampleListWindow::copySelection);
    connect(m_model, &SampleListModel::readFailed, this, [this](const QString& failure) {
        m_services.messageBox.information(
            sampleListText(m_libs, "ReadFailed", "The list could not be read to its end: %1").arg(failure));
    });
    connect(m_model, &SampleListModel::rowsChanged, this, &SampleListWindow::showTitle);
    // Comes last, so that readFailed and rowsChanged have their handlers when the next pages
    // arrive.
    m_model->startFilling();
}

// Runs on each rowsChanged, so under a filter the shown number can grow while pages arrive,
// whereas m_count stays as set at opening. With 12 of 340 samples let through, the label says
// "showing 12 of 340"; the window's own title keeps the unfiltered text.
void SampleListWindow::showTitle()
{
    if (m_model->filter().isEmpty())
        lblTitle->setText(windowTitle());
    else
        lblTitle->setText(sampleListText(m_libs, "TitleFiltered", "Samples: %1 (showing %2 of %3)")
                              .arg(m_subject)
                              .arg(m_model->rowCount())
                              .arg(m_count));
}

SampleListWindow::~SampleListWindow() = default;

const QStringList& SampleListWindow::headings() const
{
    return m_model->headings();
}

void SampleListWindow::reportFailure(const QString& routine, const std::exception& e)
{
    const ZksError error = asZksError(e);
    m_libs.log().write(1, QStringLiteral("SampleListWindow-") + routine, error.numberAndDescription());
    m_services.messageBox.information(error.numberAndDescription());
}

// False means the failure has already been logged and shown, so a caller only has to stop.
bool SampleListWindow::readAll()
{
    if (m_model->complete())
        return true;
    try {
        // Goes out of scope before the handler below runs, so the failure message appears without
        // the wait cursor.
        WaitCursor wait;
        m_model->fetchAll();
        return true;
    } catch (const std::exception& e) {
        reportFailure(QStringLiteral("readAll()"), e);
        return false;
    }
}

void SampleListWindow::sortBy(int column, Qt::SortOrder order)
{
    // Keeps the heading right when the call does not come from a click. Moving the indicator emits
    // no sectionClicked, so it does not lead back here.
    grdSamples->horizontalHeader()->setSortIndicator(column, order);
    m_model->sortBy(column, order);
}

void SampleListWindow::setFilter(const QString& filter)
{
    m_model->setFilter(filter);
    // A filter set from code is copied into the box, whose textChanged calls this method again;
    // that second call finds equal texts and ends. Typed text arrives with both already equal.
    if (txtFilter->text() != filter)
        txtFilter->setText(filter);
}

QList<QStringList> SampleListWindow::shownRows()
{
    // After a failed read the rows read so far are still returned; exportList() and printList()
    // test readAll() themselves first.
    readAll();
    QList<QStringList> rows;
    rows.reserve(m_model->rowCount());
    for (int r = 0; r < m_model->rowCount(); ++r)
        rows << m_model->shownRow(r);
    return rows;
}

QList<QStringList> SampleListWindow::printedRows()
{
    readAll();
    return chkPrintAsShown->isChecked() ? shownRows() : m_model->rowsInWalkingOrder();
}

void SampleListWindow::copySelection()
{
    QList<int> selected;
    for (const QModelIndex& index : grdSamples->selectionModel()->selectedRows())
        selected << index.row();
    // The selection model promises no order: rows 7, 2 and 5 are copied as 2, 5 and 7.
    std::sort(selected.begin(), selected.end());
    QList<QStringList> rows;
    for (int r : selected)
        rows << m_model->shownRow(r);
    // With nothing selected the clipboard keeps what it had.
    if (rows.isEmpty())
        return;
    m_services.clipboard.clear();
    m_services.clipboard.setText(rowTableTsv(rows));
}

QString SampleListWindow::exportList()
{
    const ChosenExport chosen =
        chooseExport(m_libs, m_services.fileDialog, this, cmdExport->text(), m_subject, Exportable::SampleList);
    // The file is chosen first, so cancelling does not cost the reading of the rest of the list.
    if (!chosen.format || !readAll())
        return {};
    // Out in batches of the rows as shown: a CSV file need not be built whole beside the list.
    int next = 0;
    // The counter lives outside the lambda and carries the place from one call to the next. With a
    // page size of 500, for example, 1200 rows would go out as 500, 500 and 200, and a further
    // call would give an empty batch.
    const Result<ExportWarnings> written =
        writeRowBatches(*chosen.format, chosen.file, windowTitle(), m_model->headings(), [this, &next] {
            QList<QStringList> batch;
            for (; next < m_model->rowCount() && batch.size() < int(SamplePageSize); ++next)
                batch << m_model->shownRow(next);
            return batch;
        });
    if (!written) {
        m_libs.log().write(1, QStringLiteral("SampleListWindow-exportList()"), written.failure().text());
        m_services.messageBox.information(exportFailureText(m_libs, written.failure()));
        return {};
    }
    // Warnings do not undo the export: they are logged and shown, and the file name is still
    // returned.
    if (!written->warnings.isEmpty()) {
        const QString text = exportWarningsText(m_libs, chosen.file, *written);
        m_libs.log().write(1, QStringLiteral("SampleListWindow-exportList()"), text);
        m_services.messageBox.information(text);
    }
    return chosen.file;
}

bool SampleListWindow::printList()
{
    if (!readAll())
        return false;
    try {
        std::unique_ptr<QPagedPaintDevice> printer = m_services.printer.open(this, true, windowTitle());
        // Without a printer the method ends quietly, with neither a message nor a log entry.
        if (!printer)
            return false;
        const bool asShown = chkPrintAsShown->isChecked();
        // The heading counts what the list holds, and a filter typed in the window is named under it.
        const RowTable table{lblTitle->text(), m_model->headings(), printedRows()};
        PickListTexts texts;
        // Counts the rows being printed, not m_count, which was fixed when the window opened. The
        // filter goes in together with the number in one arg call, so a typed "%1" stays as typed.
        texts.subtitle = m_model->filter().isEmpty()
                             ? sampleListText(m_libs, "PrintedCount", "%1 samples").arg(table.rows.size())
                             : sampleListText(m_libs, "PrintedCountFiltered", "%1 samples (filter: %2)")
                                   .arg(QString::number(table.rows.size()), m_model->filter());
        texts.pageFormat = sampleListText(m_libs, "PageOf", "Page %1 of %2");
        // Freezer by freezer, so that a technician empties one before opening the next.
        texts.groupColumn = asShown ? -1 : m_model->walkOrder().freezerColumn();
        texts.groupFormat = sampleListText(m_libs, "PrintedGroup", "%1: %2");
        printer->setPageOrientation(QPageLayout::Portrait);
        printPickList(*printer, table, texts, font());
        return true;
    } catch (const std::exception& e) {
        reportFailure(QStringLiteral("printList()"), e);
        return false;
    }
}

} // namespace zks
