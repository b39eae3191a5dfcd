#pragma once

#include "catalogue/tablefieldinfo.h"
#include "engine/filtercondition.h"
#include "platform/sqlliteral.h"
#include "selection/selectionstate.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace zks {

class DbConnection;
class FieldCatalogue;
class SuiteLibs;

/// What a column of a sample list shows.
enum class SampleColumn { Code, Barcode, Position, ContainerPosition, Freezer, RegisterDate, FirstField, SecondField };

struct SampleListColumn
{
    SampleColumn kind = SampleColumn::Code;
    QString expression;     ///< the column as selected
    QString nameExpression; ///< for a coded column: its name in the link table, shown instead of the code; or ""
    QString heading;        ///< the counted field's show name; "" for the fixed columns
};

/// The samples of one cell of a run, or of a whole group when `value` is empty.
struct SampleListRequest
{
    TableFieldInfo first;
    TableFieldInfo second;
    ValueInfo group;
    std::optional<ValueInfo> value;
    /// The catalogue's record of the freezer column, when it has one: a link table gives the freezer's name.
    std::optional<TableFieldInfo> freezer;
    /// The filters the run counted with: the list holds the samples its count counted.
    QList<BoundFilter> filters{};
};

/// The request for a cell of the state's last run: the group at `groupIndex` of FirstItems and, unless
/// nullopt, the value at `valueIndex` of SecondItems (both from 0); nullopt when an index or a field is
/// out of range or a filter names no usable field. The freezer column's record is taken from the catalogue when it
/// lists one.
std::optional<SampleListRequest> sampleListRequest(const SelectionState& state, const FieldCatalogue& catalogue,
                                                   qint32 groupIndex, std::optional<qint32> valueIndex);
/// "group / value", or the group alone, as the list's window and files name the cell.
QString sampleListSubject(const SampleListRequest& request);

/// The statement of a sample list in its parts. The condition is the one its count statement counts with.
struct SampleListQuery
{
    QList<SampleListColumn> columns;
    QString condition; ///< the text after "where"
    QString order;     ///< the text after "order by"

    /// Every listed sample in list order; column i is selected as "c<i>", its name as "n<i>".
    QString selectSql() const;
    /// The number of listed samples.
    QString countSql() const;
};

/// The columns of sample_info that the lists select from, in lower case. A database that lacks some of
/// them gets lists without those columns.
QStringList sampleTableColumns(DbConnection& connection);

/// The list of the request over a table with these columns (as sampleTableColumns() gives them), sorted
/// by freezer and position, its literals written for a server that reads backslashes as `backslash` says;
/// nullopt when the first-level field cannot be counted.
std::optional<SampleListQuery> sampleListQuery(const SampleListRequest& request, const QStringList& tableColumns,
                                               BackslashInLiteral backslash);

/// A text of the sample lists ("samplelist." + key) in the interface language; the fallback (UTF-8)
/// when the language file lacks it.
QString sampleListText(SuiteLibs& libs, const char* key, const char* fallback);

/// The heading of a column in the interface language.
QString sampleColumnHeading(SuiteLibs& libs, const SampleListColumn& column);

/// The number of samples in the list. Throws ZksError when it cannot be read.
qint64 countListedSamples(DbConnection& connection, const SampleListQuery& query);

/// Rows of the list from row `offset` (0 first) on, at most `limit` of them, each as the texts shown
/// in its columns. Throws ZksError when they cannot be read.
QList<QStringList> readSamplePage(DbConnection& connection, const SampleListQuery& query, qint64 offset, qint64 limit);

/// The whole list, read a page at a time.
QList<QStringList> readAllSamples(DbConnection& connection, const SampleListQuery& query, qint64 pageSize = 1000);

/// The rows a page of a sample list window or an export reads at once.
constexpr qint64 SamplePageSize = 1000;

} // namespace zks
