#include "exports/rowstream.h"

#include "exports/csvformat.h"
#include "exports/workbookparts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace zks {
namespace {

class CsvRows final : public RowStream
{
public:
    explicit CsvRows(const QString& path) : m_file(path) {}

    bool open(const QStringList& headings, QString* error)
    {
        if (m_file.open(QIODevice::WriteOnly) && write(csvDocument(csvLine(headings))))
            return true;
        if (error)
            *error = m_file.errorString();
        return false;
    }
    bool add(const QStringList& row) override { return write(csvLine(row).toUtf8()); }
    bool finish(QString* error) override
    {
        if (!m_failed && m_file.commit())
            return true;
        if (error)
            *error = m_file.errorString();
        return false;
    }
    QString error() const override { return m_file.errorString(); }

private:
    bool write(const QByteArray& bytes)
    {
        m_failed = m_failed || m_file.write(bytes) != bytes.size();
        return !m_failed;
    }
    QSaveFile m_file; // discarded unless committed
    bool m_failed = false;
};

/// The library writes the workbook where it is told; it is told a temporary name beside the file, which
/// becomes the file only when the workbook is complete.
class XlsxRows final : public RowStream
{
public:
    XlsxRows(const QString& path) : m_path(path), m_partial(path + QStringLiteral(".part")) {}
    ~XlsxRows() override
    {
        if (m_book) {
            workbook_close(m_book);
            QFile::remove(m_partial);
        }
    }
    Q_DISABLE_COPY_MOVE(XlsxRows)

    bool open(const QString& title, const QStringList& headings, QString* error)
    {
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE;
        const QByteArray tmp = QFile::encodeName(QFileInfo(m_path).absolutePath());
        options.tmpdir = const_cast<char*>(tmp.constData());
        m_book = workbook_new_opt(QFile::encodeName(m_partial).constData(), &options);
        if (!m_book) {
            if (error)
                *error = QStringLiteral("the workbook cannot be created");
            return false;
        }
        m_heading = workbook_add_format(m_book);
        format_set_bold(m_heading);
        m_sheet = workbook_add_worksheet(m_book, m_utf8(sheetName(title, QStringLiteral("Sheet1"))));
        m_columns = headings.size();
        for (qsizetype c = 0; c < headings.size(); ++c) {
            worksheet_write_string(m_sheet, 0, lxw_col_t(c), m_utf8(headings.at(c)), m_heading);
            m_widths << sheetTextWidth(headings.at(c)) + 2;
        }
        // Widths are part of the sheet's head, which the constant-memory mode writes before the first row.
        return true;
    }
    bool add(const QStringList& row) override
    {
        if (m_row <= MeasuredRows) {
            m_pending << row;
            for (qsizetype c = 0; c < row.size() && c < m_widths.size(); ++c)
                m_widths[c] = qMax(m_widths.at(c), sheetTextWidth(row.at(c)) + 2);
            ++m_row;
            if (m_row > MeasuredRows)
                flushPending();
            return m_failure.isEmpty();
        }
        writeRow(row);
        return m_failure.isEmpty();
    }
    bool finish(QString* error) override
    {
        flushPending();
        worksheet_freeze_panes(m_sheet, 1, 0);
        if (m_columns > 0)
            worksheet_autofilter(m_sheet, 0, 0, qMax<lxw_row_t>(m_written, 1), lxw_col_t(m_columns - 1));
        const lxw_error status = workbook_close(m_book);
        m_book = nullptr;
        if (m_failure.isEmpty() && status != LXW_NO_ERROR)
            m_failure = QString::fromUtf8(lxw_strerror(status));
        if (m_failure.isEmpty()) {
            QFile::remove(m_path);
            if (!QFile::rename(m_partial, m_path))
                m_failure = QStringLiteral("the workbook cannot be moved to its place");
        }
        if (!m_failure.isEmpty()) {
            QFile::remove(m_partial);
            if (error)
                *error = m_failure;
            return false;
        }
        return true;
    }
    QString error() const override { return m_failure; }

private:
    static constexpr lxw_row_t MeasuredRows = 2000;

    void flushPending()
    {
        if (!m_widthsSet) {
            for (qsizetype c = 0; c < m_widths.size(); ++c)
                worksheet_set_column(m_sheet, lxw_col_t(c), lxw_col_t(c), qMin(m_widths.at(c), 60.0), nullptr);
            m_widthsSet = true;
        }
        for (const QStringList& r : std::as_const(m_pending))
            writeRow(r);
        m_pending.clear();
    }
    void writeRow(const QStringList& row)
    {
        ++m_written;
        for (qsizetype c = 0; c < row.size(); ++c) {
            // In constant-memory mode the library copies each text at once, so one buffer serves.
            const QByteArray text = row.at(c).toUtf8();
            const lxw_error status =
                worksheet_write_string(m_sheet, m_written, lxw_col_t(c), text.constData(), nullptr);
            if (status != LXW_NO_ERROR && m_failure.isEmpty())
                m_failure = QString::fromUtf8(lxw_strerror(status));
        }
    }

    QString m_path;
    QString m_partial;
    lxw_workbook* m_book = nullptr;
    lxw_worksheet* m_sheet = nullptr;
    lxw_format* m_heading = nullptr;
    Utf8Texts m_utf8;
    QList<double> m_widths;
    QList<QStringList> m_pending;
    qsizetype m_columns = 0;
    lxw_row_t m_row = 0;
    lxw_row_t m_written = 0;
    bool m_widthsSet = false;
    QString m_failure;
};

} // namespace

std::unique_ptr<RowStream> openCsvRows(const QString& path, const QStringList& headings, QString* error)
{
    auto stream = std::make_unique<CsvRows>(path);
    if (!stream->open(headings, error))
        return nullptr;
    return stream;
}

std::unique_ptr<RowStream> openXlsxRows(const QString& path, const QString& title, const QStringList& headings,
                                        QString* error)
{
    auto stream = std::make_unique<XlsxRows>(path);
    if (!stream->open(title, headings, error))
        return nullptr;
    return stream;
}

std::unique_ptr<RowStream> openRowFile(const QString& path, const QString& title, const QStringList& headings,
                                       QString* error)
{
    if (QFileInfo(path).suffix().compare(QStringLiteral("csv"), Qt::CaseInsensitive) == 0)
        return openCsvRows(path, headings, error);
    return openXlsxRows(path, title, headings, error);
}

} // namespace zks
