#pragma once

#include "exports/exportwarnings.h"
#include "exports/wholefile.h"
#include "platform/result.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <xlsxwriter.h>

#include <list>

namespace zks {

/// The width of a text in the digit widths that spreadsheets measure columns in; a CJK character takes two.
double sheetTextWidth(const QString& text);

/// A sheet name a workbook accepts: without []:*?/\ and characters XML does not allow, not beginning or ending
/// with an apostrophe, at most 31 characters (never half a character); `fallback` when nothing is left.
QString sheetName(QString name, const QString& fallback);

/// A workbook written whole or not at all (see WholeFile): the library writes a temporary file, which replaces the
/// target only when the library has reported success. Texts are stored as the cells' strings, never as formulas;
/// every call of the library is checked, and the first failure is the workbook's.
///
/// The cells of a sheet are written row by row, in the order of their rows: a row is handed to the library's
/// temporary file once a later row is begun, and a cell of an earlier row fails. Sheets may be written in turns.
class Workbook final
{
public:
    /// The most characters a cell holds.
    static constexpr qsizetype CellTextMax = 32767;

    explicit Workbook(const QString& path);
    ~Workbook();
    Q_DISABLE_COPY_MOVE(Workbook)

    Result<void> open();
    lxw_workbook* book() const { return m_book; }

    /// A new sheet under a valid name that no other sheet has (case aside), made from `name`.
    Result<lxw_worksheet*> addSheet(const QString& name, const QString& fallback);
    /// The name the sheet was given, as the library has it.
    const char* nameOf(lxw_worksheet* sheet) const { return m_names.value(sheet).constData(); }
    /// A text cell, cut at CellTextMax with a marker (close() warns of the cuts); its width counts for fitColumns().
    Result<void> text(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t col, const QString& text,
                      lxw_format* format = nullptr);
    /// A text cell as text() writes it that runs on over the empty cells beside it: its width counts for no column.
    Result<void> line(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t col, const QString& text);
    Result<void> number(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t col, double value, lxw_format* format = nullptr);
    /// Sets each column of the sheet to its widest text plus `room`, at most `widest`.
    void fitColumns(lxw_worksheet* sheet, double room, double widest);
    /// The widest text written to one column of a sheet so far.
    double columnWidth(lxw_worksheet* sheet, lxw_col_t col) const;

    /// Keeps a UTF-8 copy of the text, made safe for XML, alive until the workbook is closed.
    const char* utf8(const QString& text);
    /// The library's status as this workbook's result, `doing` naming the call.
    Result<void> check(lxw_error status, const char* doing) const;

    /// Writes the workbook and replaces the target with it.
    Result<ExportWarnings> close();

private:
    Failure failure(const QString& why) const;

    WholeFile m_file;
    QByteArray m_temporaryFolder; ///< where the library keeps the rows until the close, alive as long as the book
    lxw_workbook* m_book = nullptr;
    std::list<QByteArray> m_texts;
    QStringList m_sheetNames;
    QHash<lxw_worksheet*, QByteArray> m_names;
    QHash<lxw_worksheet*, QHash<lxw_col_t, double>> m_widths;
    ExportWarnings m_written;
    qint64 m_cutTexts = 0;
    QString m_firstCut;
};

} // namespace zks
