#include "exports/workbookparts.h"

#include "exports/xmlchars.h"
#include "exports/xmltext.h"

#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace zks {
namespace {

/// The text as a cell's string keeps it: characters XML does not allow as the escape _xHHHH_ that spreadsheets
/// read back as the character, a text that itself looks like that escape with its "_" escaped, so that it reads
/// back as written; a lone surrogate, which no escape can carry, as U+FFFD.
QString cellString(const QString& text)
{
    // Most texts need nothing: a long list pays for the look-up of each cell, not for a copy of it.
    const bool plain = std::all_of(text.cbegin(), text.cend(),
                                   [](QChar c) { return c != u'_' && !c.isSurrogate() && xmlAllows(c.unicode()); });
    if (plain)
        return text;
    static const QRegularExpression lookalike(QStringLiteral("_(x[0-9A-Fa-f]{4}_)"));
    QString escaped = text;
    escaped.replace(lookalike, QStringLiteral("_x005F_\\1"));
    QString out;
    out.reserve(escaped.size());
    for (qsizetype i = 0; i < escaped.size(); ++i) {
        const QChar c = escaped.at(i);
        if (c.isHighSurrogate() && i + 1 < escaped.size() && escaped.at(i + 1).isLowSurrogate()) {
            out += c;
            out += escaped.at(++i);
        } else if (c.isSurrogate()) {
            out += QChar::ReplacementCharacter;
        } else if (!xmlAllows(c.unicode())) {
            out += QStringLiteral("_x%1_").arg(QString::number(c.unicode(), 16).toUpper(), 4, QLatin1Char('0'));
        } else {
            out += c;
        }
    }
    return out;
}

/// The library reports a failed write on the standard error as well; the one line of the failure says it, so
/// that line stays off the program's output. One workbook closes at a time while the output is diverted.
lxw_error closeQuietly(lxw_workbook* book, int* error)
{
    static QMutex closing;
    QMutexLocker lock(&closing);
    std::fflush(stderr);
    const int kept = ::dup(STDERR_FILENO);
    const int nowhere = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    // Diverted only when the old descriptor could be kept, since otherwise nothing could bring it
    // back; the workbook is closed in either case.
    if (kept >= 0 && nowhere >= 0)
        ::dup2(nowhere, STDERR_FILENO);
    // Cleared so that a code left by an earlier call is not taken for the reason of this failure.
    // It is read right after the close, before the calls below can change it.
    errno = 0;
    const lxw_error status = workbook_close(book);
    *error = errno;
    // Flushed while still diverted, or a line still buffered would come out after the descriptor
    // is restored.
    std::fflush(stderr);
    if (kept >= 0) {
        ::dup2(kept, STDERR_FILENO);
        ::close(kept);
    }
    if (nowhere >= 0)
        ::close(nowhere);
    return status;
}

} // namespace

double sheetTextWidth(const QString& text)
{
    double width = 0;
    for (const QChar c : text)
        width += c.unicode() >= 0x2E80 ? 2.0 : 1.0;
    return width;
}

QString sheetName(QString name, const QString& fallback)
{
    QString kept;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        // Surrogates are let through here because xmlAllows() refuses each half on its own; the
        // next test keeps pairs and drops lone halves.
        if (QStringLiteral("[]:*?/\\").contains(c) || (!c.isSurrogate() && !xmlAllows(c.unicode())))
            continue;
        if (c.isHighSurrogate() && i + 1 < name.size() && name.at(i + 1).isLowSurrogate()) {
            kept += c;
            kept += name.at(++i);
        } else if (!c.isSurrogate()) {
            kept += c;
        }
    }
    // At most 31 characters, counted as the spreadsheet does: a character outside the BMP is one.
    QString cut;
    int characters = 0;
    for (qsizetype i = 0; i < kept.size() && characters < 31; ++i, ++characters) {
        cut += kept.at(i);
        if (kept.at(i).isHighSurrogate())
            cut += kept.at(++i);
    }
    // Trimmed after the cut, because the cut itself can leave a space or an apostrophe at the end.
    // The name 'Q1/Q2' loses its slash above and its apostrophes here and becomes Q1Q2.
    while (!cut.isEmpty() && (cut.front() == u'\'' || cut.front().isSpace()))
        cut.remove(0, 1);
    while (!cut.isEmpty() && (cut.back() == u'\'' || cut.back().isSpace()))
        cut.chop(1);
    return cut.isEmpty() ? fallback : cut;
}

Workbook::Workbook(const QString& path) : m_file(path) {}

Workbook::~Workbook()
{
    // Still set only when open() worked and close() did not run. The book goes before m_texts and
    // m_file, which are destroyed after this body.
    if (m_book)
        lxw_workbook_free(m_book);
}

Failure Workbook::failure(const QString& why) const
{
    return fail(m_file.path(), why);
}

Result<void> Workbook::open()
{
    const Result<QString> temporary = m_file.openForLibrary();
    if (!temporary)
        return temporary.failure();
    // Row by row: each row goes to a temporary file of the library's once the next one begins, its texts in
    // the cells rather than in a table of shared strings, so that a long list costs the memory of one row.
    // The library's temporary files go beside the target, where the workbook itself is written.
    m_temporaryFolder = QFile::encodeName(QFileInfo(*temporary).absolutePath());
    lxw_workbook_options options = {};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = m_temporaryFolder.data();
    m_book = workbook_new_opt(QFile::encodeName(*temporary).constData(), &options);
    if (!m_book)
        return failure(QStringLiteral("the workbook cannot be created"));
    return {};
}

Result<void> Workbook::check(lxw_error status, const char* doing) const
{
    if (status == LXW_NO_ERROR)
        return {};
    return failure(QLatin1String(doing) + QStringLiteral(": ") + QString::fromUtf8(lxw_strerror(status)));
}

const char* Workbook::utf8(const QString& text)
{
    // m_texts only grows and a list never moves its elements, so pointers handed out earlier stay
    // valid.
    m_texts.push_back(xmlSafeText(text).toUtf8());
    return m_texts.back().constData();
}

Result<lxw_worksheet*> Workbook::addSheet(const QString& name, const QString& fallback)
{
    const auto taken = [&](const QString& candidate) {
        for (const QString& n : m_sheetNames)
            if (n.compare(candidate, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    };
    QString chosen = sheetName(name, fallback);
    for (int n = 2; taken(chosen); ++n) {
        const QString mark = QStringLiteral(" (%1)").arg(n);
        // A taken name of 31 letters keeps its first 27 before the four characters of " (2)"; if
        // that is taken too, (3) follows. left() counts code units and may split a pair, whose
        // lone half the outer sheetName() drops.
        chosen = sheetName(sheetName(name, fallback).left(31 - mark.size()) + mark, fallback);
    }
    const char* utf8Name = utf8(chosen);
    if (Result<void> valid = check(workbook_validate_sheet_name(m_book, utf8Name), "sheet name"); !valid)
        return valid.failure();
    lxw_worksheet* sheet = workbook_add_worksheet(m_book, utf8Name);
    if (!sheet)
        return failure(QStringLiteral("the sheet %1 cannot be added").arg(chosen));
    m_sheetNames << chosen;
    m_names.insert(sheet, utf8Name);
    return sheet;
}

Result<void> Workbook::text(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t col, const QString& text, lxw_format* format)
{
    QString shown = cellString(text);
    // Measured after escaping, so an escape counts with all its seven characters. A text of 40000
    // letters keeps 32766 and gets the marker as number 32767.
    if (shown.size() > CellTextMax) {
        // The marker stands where the text was cut; never half a character before it.
        qsizetype end = CellTextMax - 1;
        if (shown.at(end - 1).isHighSurrogate())
            --end;
        shown = shown.left(end) + QChar(0x2026);
        if (m_cutTexts++ == 0)
            m_firstCut = QStringLiteral("row %1, column %2 of %3")
                             .arg(row + 1)
                             .arg(col + 1)
                             .arg(QString::fromUtf8(nameOf(sheet)));
    }
    // Measured from the text as given, without escapes, and over its first 200 code units, so the
    // recorded width is 400 at most.
    double& width = m_widths[sheet][col];
    width = std::max(width, sheetTextWidth(text.left(200)));
    // The library keeps its own copy of a cell's string.
    return check(worksheet_write_string(sheet, row, col, shown.toUtf8().constData(), format), "cell");
}

Result<void> Workbook::line(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t col, const QString& text)
{
    const double width = columnWidth(sheet, col);
    Result<void> written = this->text(sheet, row, col, text);
    m_widths[sheet][col] = width;
    return written;
}

Result<void> Workbook::number(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t col, double value, lxw_format* format)
{
    return check(worksheet_write_number(sheet, row, col, value, format), "cell");
}

double Workbook::columnWidth(lxw_worksheet* sheet, lxw_col_t col) const
{
    return m_widths.value(sheet).value(col, 0.0);
}

void Workbook::fitColumns(lxw_worksheet* sheet, double room, double widest)
{
    // Columns without a text have no entry and keep the width they had. With room 2 and widest 80,
    // a text of width 12 gives 14 and one of 100 gives 80.
    const QHash<lxw_col_t, double> widths = m_widths.value(sheet);
    for (auto it = widths.cbegin(); it != widths.cend(); ++it)
        worksheet_set_column(sheet, it.key(), it.key(), std::min(it.value() + room, widest), nullptr);
}

Result<ExportWarnings> Workbook::close()
{
    int error = 0;
    const lxw_error status = closeQuietly(m_book, &error);
    m_book = nullptr; // closed and freed by the library, written or not
    if (status != LXW_NO_ERROR) {
        QString why = QString::fromUtf8(lxw_strerror(status));
        if (error != 0)
            why += QStringLiteral(" (") + QString::fromLocal8Bit(std::strerror(error)) + QLatin1Char(')');
        return failure(why);
    }
    if (Result<void> committed = m_file.commit(); !committed)
        return committed.failure();
    if (m_cutTexts > 0)
        m_written.warnings << QStringLiteral("%1 text(s) longer than a cell holds are cut to %2 characters, the first "
                                             "at %3")
                                  .arg(m_cutTexts)
                                  .arg(CellTextMax)
                                  .arg(m_firstCut);
    return m_written;
}

} // namespace zks
