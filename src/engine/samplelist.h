#pragma once

#include "catalogue/tablefieldinfo.h"
#include "engine/filtercondition.h"
#include "exports/exportwarnings.h"
#include "platform/result.h"
#include "platform/sqlliteral.h"
#include "selection/selectionstate.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <optional>

namespace zks {

class DbConnection;
class FieldCatalogue;
class StopSignal;
class SuiteLibs;

/// What a column of a sample list shows.
enum class SampleColumn {
    Code,
    Barcode,
    SampleType,
    Volume,
    Position,
    ContainerPosition,
    Freezer,
    RegisterDate,
    FirstField,
    SecondField
};

struct SampleListColumn
{
    SampleColumn kind = SampleColumn::Code;
    QString expression; ///< the column as selected
    /// For a coded column: the field whose link table names its codes, shown instead of the code; nullopt otherwise.
    std::optional<TableFieldInfo> coded;
    QString heading; ///< the counted field's show name; "" for the fixed columns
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
    /// The same of the sample type column.
    std::optional<TableFieldInfo> sampleType;
    /// The filters the run counted with: the list holds the samples its count counted.
    FilterSql filters{};
    /// The measure the run counted.
    Measure measure = Measure::Stock;
};

/// The request for a cell of the state's last run: the group at `groupIndex` of FirstItems and, unless
/// nullopt, the value at `valueIndex` of SecondItems (both from 0); nullopt when an index or a field is
/// out of range or a filter names no usable field (its date columns read on the connection). The freezer's and the
/// sample type's records are taken from the catalogue when it lists them.
std::optional<SampleListRequest> sampleListRequest(const SelectionState& state, const FieldCatalogue& catalogue,
                                                   DbConnection& connection, qint32 groupIndex,
                                                   std::optional<qint32> valueIndex);
/// "group / value", or the group alone, as the list's window and files name the cell.
QString sampleListSubject(const SampleListRequest& request);

/// The statement of a sample list in its parts. The condition is the one its count statement counts with.
struct SampleListQuery
{
    QList<SampleListColumn> columns;
    QString condition; ///< the text after "where"
    /// The sample's id column, which the rows are read in the order of, page after page each from the
    /// last id read on; "" for a table without it, whose pages are read by `order` and their offset.
    QString key;
    QString order;           ///< the text after "order by" without a key
    bool descending = false; ///< the key read from the highest down (a page read backwards)
    QString unknownCode = QStringLiteral("unknown (%1)"); ///< a code its link table lacks; %1 the code

    /// Every listed sample in read order; column i is selected as "c<i>", the key as "k".
    QString selectSql() const;
    /// The number of listed samples.
    QString countSql() const;
};

/// The columns of sample_info that the lists select from, in lower case. A database that lacks some of
/// them gets lists without those columns.
QStringList sampleTableColumns(DbConnection& connection);

/// The list of the request over a table with these columns (as sampleTableColumns() gives them), read in the
/// order of the sample's id (SampleWalkReader puts it in walking order), its literals written for a server that reads
/// backslashes as `backslash` says; nullopt when the first-level field cannot be counted.
std::optional<SampleListQuery> sampleListQuery(const SampleListRequest& request, const QStringList& tableColumns,
                                               BackslashInLiteral backslash);

/// A text of the sample lists ("samplelist." + key) in the interface language; the fallback (UTF-8)
/// when the language file lacks it.
QString sampleListText(SuiteLibs& libs, const char* key, const char* fallback);

/// The heading of a column in the interface language.
QString sampleColumnHeading(SuiteLibs& libs, const SampleListColumn& column);

/// The number of samples in the list. Throws ZksError when it cannot be read.
qint64 countListedSamples(DbConnection& connection, const SampleListQuery& query);

/// Reads a list page after page, each from where the last one ended, so that the whole list costs one pass.
/// The coded columns show their codes by the names of their link tables, read once with the first page and
/// matched as the value lists match them: a key by the number it stores, whatever its column's type, the
/// first row of a key naming it.
class SamplePageReader final
{
public:
    SamplePageReader(DbConnection& connection, SampleListQuery query);
    Q_DISABLE_COPY_MOVE(SamplePageReader)

    /// The next rows, at most `limit`, each as the texts shown in its columns; empty at the end. Throws
    /// ZksError when they cannot be read (the reader stays where it was).
    QList<QStringList> next(qint64 limit);
    bool atEnd() const { return m_end; }
    const SampleListQuery& query() const { return m_query; }
    /// Starts the reading `rows` rows into the list, before the first page: that page skips them in the order of
    /// the key, the next ones go on from its last key.
    void skip(qint64 rows) { m_offset = std::max<qint64>(0, rows); }
    /// Starts the reading after the sample whose key is `key`, as the page after one that ended there does.
    void resumeAfter(qint64 key);
    /// The rows, at most `limit`, that come just before the sample whose key is `key`, in the list's order: the
    /// page before one that began there. The reader then goes on after the last of them.
    QList<QStringList> before(qint64 key, qint64 limit);
    /// The keys of the first and the last row of the page read last, when the list has a key that is a whole number.
    std::optional<qint64> pageFirstKey() const { return m_pageFirst; }
    std::optional<qint64> pageLastKey() const { return m_pageLast; }
    /// Reads the list again from its start under another condition, the names of the codes kept.
    void restart(QString condition);
    /// The text a value of the column shows in the list, as a row read shows it.
    QString shownText(qsizetype column, QVariant value);

private:
    DbConnection& m_connection;
    SampleListQuery m_query;
    QString m_lastKey; ///< the key of the last row read, as a literal; "" before the first page
    QList<std::optional<QHash<QString, QVariant>>> m_names; ///< per column: the names of its codes by exact key
    bool m_namesRead = false;
    qint64 m_offset = 0;
    bool m_end = false;
    std::optional<qint64> m_pageFirst;
    std::optional<qint64> m_pageLast;

    void readNames();
    QList<QStringList> read(const QString& sql);
};

/// The whole list, read a page at a time.
QList<QStringList> readAllSamples(DbConnection& connection, const SampleListQuery& query, qint64 pageSize = 1000);

/// The rows a page of a sample list window or an export reads at once.
constexpr qint64 SamplePageSize = 1000;

/// The order a technician walks the store in: freezer, rack and box (the storage position), place in the
/// box, then the sample code, each in natural order ("B3" before "B22"). Ties keep the order they came in.
class SampleWalkOrder final
{
public:
    explicit SampleWalkOrder(const QList<SampleListColumn>& columns);
    /// Negative, 0 or positive as row a comes before, with or after row b.
    int compare(const QStringList& a, const QStringList& b) const;
    /// By one column in natural order, ties in walking order.
    int compareBy(qsizetype column, const QStringList& a, const QStringList& b) const;
    /// The freezer's column, which a printout groups by; -1 when the list has none.
    qsizetype freezerColumn() const { return m_freezer; }
    /// The columns compared, first to last.
    const QList<qsizetype>& keyColumns() const { return m_keys; }

private:
    QList<qsizetype> m_keys;
    qsizetype m_freezer = -1;
};

/// The localised text of a code that its link table lacks, as the lists show it.
QString unknownCodeFormat(SuiteLibs& libs);

/// Writes the list to a file in the format of its name (writeRowBatches(): CSV and workbooks a freezer at a time, so
/// that its length costs no memory): the headings in the interface language, then the rows in walking order
/// (SampleWalkReader). The file
/// appears whole or not at all; throws ZksError when the rows cannot be read, which leaves the file as it was.
/// A stop asked for meanwhile ends the reading before the next page and fails the export, the file as it was.
Result<ExportWarnings> exportSampleList(SuiteLibs& libs, DbConnection& connection, SampleListQuery query,
                                        const QString& title, const QString& path, const StopSignal* stop = nullptr);

} // namespace zks
