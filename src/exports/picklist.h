#pragma once

#include "exports/pageddocument.h"
#include "exports/rowtable.h"

#include <QFont>

class QPagedPaintDevice;

namespace zks {

/// The words a pick list prints besides its table.
struct PickListTexts
{
    QString subtitle;                                     ///< under the title, e.g. the number of samples
    QString pageFormat = QStringLiteral("Page %1 of %2"); ///< %1 the page, %2 the pages
    /// The column whose value heads each run of rows with the same value (the freezer); -1 for none.
    qsizetype groupColumn = -1;
    QString groupFormat = QStringLiteral("%1: %2"); ///< a group's heading: %1 the column's heading, %2 the value
};

/// A pick list as its writer takes it: the samples, the words around them and the font they are printed in.
struct PickList
{
    RowTable table; ///< the title, the headings and, unless `runs` hands them over, the rows
    PickListTexts texts;
    QFont font;
    /// For a list printed as it is read, so that its length costs no memory: the number of rows of each run (the
    /// rows of one value of the group column, or all of them without one), which gives the pages before the first is
    /// painted, and the runs in that order, one a call (table.rows is then not read). It may throw.
    QList<qint64> runLengths;
    RowBatches runs;
};

/// Prints the table as a pick list: the title and subtitle on the first page, then the table with an empty
/// box to tick in front of every row and its heading row again on every page, "page X of Y" at the foot of
/// each. Columns share the page's width by their texts. With a group column, each run of rows with the same value
/// in it starts with a heading line, which never stands alone at the foot of a page. Returns the number of pages, 0
/// when the device cannot be painted on.
int printPickList(QPagedPaintDevice& device, const RowTable& table, const PickListTexts& texts, const QFont& font);

/// Prints a pick list as printPickList() does, its rows taken run by run from `list.runs`: a run that is not as long
/// as it was counted fails the printing. Returns the number of pages.
Result<int> printPickRuns(QPagedPaintDevice& device, const PickList& list);

/// The pick list as a document of A4 pages, for the PDF format's writer (the file whole or not at all).
PagedDocument pickListDocument(PickList list);
PagedDocument pickListDocument(const RowTable& table, const PickListTexts& texts, const QFont& font);

} // namespace zks
