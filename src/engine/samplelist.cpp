#include "engine/samplelist.h"

#include "catalogue/fieldcatalogue.h"
#include "catalogue/numbers.h"
#include "catalogue/sqlidentifier.h"
#include "engine/countqueries.h"
#include "engine/naturalorder.h"
#include "engine/samplewalk.h"
#include "exports/exportformats.h"
#include "exports/rowstream.h"
#include "lang/langmessages.h"
#include "platform/database.h"
#include "platform/sqlliteral.h"
#include "platform/stopsignal.h"
#include "platform/zkserror.h"
#include "selection/valueloading.h"

#include <QDate>
#include <QDateTime>

namespace zks {
namespace {

// The name must be in lower case: sampleListQuery() looks it up with a case-sensitive contains()
// among names that sampleTableColumns() has lowered.
struct FixedColumn
{
    SampleColumn kind;
    const char* name;
};

// The columns a technician needs to find a sample, in the order they are shown.
const QList<FixedColumn>& fixedColumns()
{
    static const QList<FixedColumn> columns = {
        {SampleColumn::Code, "chr_code"},
        {SampleColumn::Barcode, "chr_barcode"},
        {SampleColumn::SampleType, "num_sampletype"},
        {SampleColumn::Volume, "num_volume"},
        {SampleColumn::Freezer, "num_freezer"},
        {SampleColumn::Position, "chr_querypos"},
        {SampleColumn::ContainerPosition, "chr_querycontainer"},
        {SampleColumn::RegisterDate, "dat_registerdate"},
    };
    return columns;
}

/// The field whose link table names a coded column's codes; nullopt when the field has no usable link table.
std::optional<TableFieldInfo> codedLookup(const TableFieldInfo& field)
{
    if (!isCodedField(field) || !isPlainIdentifier(field.LinkShowField))
        return std::nullopt;
    return field;
}

QString displayText(const QVariant& value)
{
    if (value.isNull())
        return {};
    if (value.metaType() == QMetaType::fromType<UndecodedText>())
        return QString::fromUtf8(value.value<UndecodedText>().bytes);
    switch (value.metaType().id()) {
    case QMetaType::QString:
        return *static_cast<const QString*>(value.constData());
    case QMetaType::QDateTime:
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::Double:
    case QMetaType::Float:
        return QString::number(value.toDouble(), 'g', 15);
    default:
        return value.toString();
    }
}

QString columnsSql(const QList<SampleListColumn>& columns)
{
    QStringList parts;
    for (qsizetype i = 0; i < columns.size(); ++i)
        parts << columns.at(i).expression + QStringLiteral(" as c") + QString::number(i);
    return parts.join(QStringLiteral(", "));
}

/// True for "yyyy-MM-ddTHH:mm:ss" in ASCII digits.
bool isPlainIsoStamp(const QString& text)
{
    static constexpr char Pattern[] = "dddd-dd-ddTdd:dd:dd";
    if (text.size() != 19)
        return false;
    for (qsizetype i = 0; i < 19; ++i) {
        const char16_t c = text.at(i).unicode();
        if (Pattern[i] == 'd' ? (c < u'0' || c > u'9') : c != char16_t(Pattern[i]))
            return false;
    }
    return true;
}

/// SQLite keeps dates as ISO texts; they show as the other engines' dates do. The common form is rewritten in
/// place: parsing it as a date looks up the time zone for every row, the most of what a long list costs.
QString shownDate(QString text)
{
    if (!text.contains(QLatin1Char('T')))
        return text;
    if (isPlainIsoStamp(text)) {
        text[10] = QLatin1Char(' ');
        return text;
    }
    if (const QDateTime stamp = QDateTime::fromString(text, Qt::ISODate); stamp.isValid())
        return stamp.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return text;
}

/// The rows of a page as the statement selects them: "c0" ... "c<n-1>", then the key "k" when the list has one.
/// On SQLite they are read by the engine itself (as the counts are), which gives each value as stored without the
/// work of the Qt layer around every one, the most of what a long list cost; elsewhere through the Qt driver, whose
/// dates and times the lists show.
QList<QVariantList> pageRows(DbConnection& connection, const QString& sql)
{
    QList<QVariantList> rows;
    if (connection.driver() == DbDriver::Sqlite) {
        connection.runEach({sql}, [&rows](qsizetype, StatementOutcome& outcome) {
            if (outcome.failed())
                throw ZksError(outcome.errorNumber, outcome.errorDescription);
            rows = std::move(outcome.rows);
        });
        return rows;
    }
    Recordset rs;
    rs.open(sql, connection);
    const int columns = rs.fieldCount();
    for (; !rs.eof(); rs.moveNext()) {
        QVariantList row;
        row.reserve(columns);
        for (int c = 0; c < columns; ++c)
            row << rs.value(c);
        rows << row;
    }
    rs.close();
    return rows;
}

using CodeNames = QHash<QString, QVariant>;

/// The names of a coded field's codes by the exact form of their keys, the first row of a key naming it.
CodeNames codeNames(DbConnection& connection, const TableFieldInfo& field)
{
    CodeNames names;
    Recordset rs;
    rs.open(valueStatement(field, FieldKind::Coded, SampleScope::All), connection);
    for (; !rs.eof(); rs.moveNext())
        if (const std::optional<QString> key = exactNumberText(rs.field(field.LinkField)); key && !names.contains(*key))
            names.insert(*key, rs.field(field.LinkShowField));
    rs.close();
    return names;
}

/// displayText() of a value read once: a text is taken out of it rather than shared, so that the rewriting of a
/// date changes it in place.
QString takeDisplayText(QVariant& value)
{
    if (value.typeId() == QMetaType::QString)
        return std::move(*static_cast<QString*>(value.data()));
    return displayText(value);
}

/// The shown text of a value of column i, which is taken out of it.
QString columnText(QVariant& stored, qsizetype i, const SampleListQuery& query,
                   const QList<std::optional<CodeNames>>& names)
{
    QString text = names.at(i) ? displayText(stored) : takeDisplayText(stored);
    if (names.at(i) && !text.isEmpty()) {
        // A whole number shows as the exact text its key is found by.
        const std::optional<QString> code =
            stored.typeId() == QMetaType::LongLong ? std::optional<QString>(text) : exactNumberText(stored);
        const auto name = code ? names.at(i)->constFind(*code) : names.at(i)->cend();
        text = name == names.at(i)->cend() || name->isNull() ? query.unknownCode.arg(text) : displayText(*name);
    }
    if (query.columns.at(i).kind == SampleColumn::RegisterDate)
        text = shownDate(std::move(text));
    return text;
}

/// The shown texts of a row of pageRows(), which are taken out of it.
QStringList rowTexts(QVariantList& values, const SampleListQuery& query, const QList<std::optional<CodeNames>>& names)
{
    const qsizetype count = query.columns.size();
    QStringList row;
    row.reserve(count);
    for (qsizetype i = 0; i < count; ++i)
        row << columnText(values[i], i, query, names);
    return row;
}

/// The key of the current row as a literal of the next page's condition.
QString keyLiteral(const QVariant& key, BackslashInLiteral backslash)
{
    bool number = false;
    const qlonglong n = key.toLongLong(&number);
    if (number)
        return sqlNumberLiteral(SqlNumber::whole(n));
    return sqlTextLiteral(key.toString(), backslash);
}

} // namespace

std::optional<SampleListRequest> sampleListRequest(const SelectionState& state, const FieldCatalogue& catalogue,
                                                   DbConnection& connection, qint32 groupIndex,
                                                   std::optional<qint32> valueIndex)
{
    const auto inRange = [](qint32 i, qint32 count) { return i >= 0 && i < count; };
    if (!inRange(groupIndex, state.FirstItemCount()) || (valueIndex && !inRange(*valueIndex, state.SecondItemCount())))
        return std::nullopt;
    if (!inRange(state.FirstFieldIndex - 1, catalogue.TableFieldCount()) ||
        !inRange(state.SecondFieldIndex - 1, catalogue.TableFieldCount()))
        return std::nullopt;
    SampleListRequest request;
    request.first = catalogue.field(state.FirstFieldIndex);
    request.second = catalogue.field(state.SecondFieldIndex);
    request.group = state.FirstItems.at(groupIndex).Value;
    request.measure = state.CountMeasure;
    if (valueIndex)
        request.value = state.SecondItems.at(*valueIndex);
    for (const TableFieldInfo& field : catalogue.TableFields()) {
        if (field.FieldName.compare(QLatin1String("num_freezer"), Qt::CaseInsensitive) == 0)
            request.freezer = field;
        if (field.FieldName.compare(QLatin1String("num_sampletype"), Qt::CaseInsensitive) == 0)
            request.sampleType = field;
    }
    Result<FilterSql> filters = filterSql(state.Filters, catalogue, connection);
    if (!filters)
        return std::nullopt;
    request.filters = std::move(filters).value();
    return request;
}

QString sampleListSubject(const SampleListRequest& request)
{
    return request.value ? request.group.Text + QStringLiteral(" / ") + request.value->Text : request.group.Text;
}

QString SampleListQuery::selectSql() const
{
    const QString by = key.isEmpty() ? order : key;
    return QStringLiteral("select ") + columnsSql(columns) +
           (key.isEmpty() ? QString() : QStringLiteral(", ") + key + QStringLiteral(" as k")) +
           QStringLiteral(" from sample_info where ") + condition +
           (by.isEmpty() ? QString() : QStringLiteral(" order by ") + by) +
           (descending && !key.isEmpty() ? QStringLiteral(" desc") : QString());
}

QString SampleListQuery::countSql() const
{
    // countListedSamples() reads the result by the alias num_num.
    return QStringLiteral("select count(*) as num_num from sample_info where ") + condition;
}

QStringList sampleTableColumns(DbConnection& connection)
{
    Recordset rs;
    rs.open(QStringLiteral("select top 1 * from ") + FieldCatalogue::TableName(), connection);
    QStringList names;
    for (int i = 0; i < rs.fieldCount(); ++i)
        names << rs.fieldName(i).toLower();
    rs.close();
    return names;
}

std::optional<SampleListQuery> sampleListQuery(const SampleListRequest& request, const QStringList& tableColumns,
                                               BackslashInLiteral backslash)
{
    SampleListQuery query;
    const QString& filter = request.filters.condition;
    if (request.value) {
        query.condition = cellCondition(request.first, request.second, request.group, *request.value, backslash, filter,
                                        request.measure);
    } else if (const std::optional<QString> condition =
                   groupCondition(request.first, request.group, backslash, filter, request.measure)) {
        query.condition = *condition;
    } else {
        return std::nullopt;
    }

    QStringList order;
    const auto counted = [&request](const QString& name) {
        return request.first.FieldName.compare(name, Qt::CaseInsensitive) == 0 ||
               request.second.FieldName.compare(name, Qt::CaseInsensitive) == 0;
    };
    for (const FixedColumn& fixed : fixedColumns()) {
        const QString name = QLatin1String(fixed.name);
        // A counted field stands once, as the counted field, named as the pickers name it.
        if (!tableColumns.contains(name) || counted(name))
            continue;
        SampleListColumn column{fixed.kind, name, {}, {}};
        for (const std::optional<TableFieldInfo>* linked : {&request.freezer, &request.sampleType})
            if (*linked && (*linked)->FieldName.toLower() == name)
                column.coded = codedLookup(**linked);
        query.columns << column;
    }
    for (const auto& [kind, field] :
         {std::pair{SampleColumn::FirstField, &request.first}, std::pair{SampleColumn::SecondField, &request.second}})
        if (!field->FieldName.isEmpty())
            query.columns << SampleListColumn{kind, field->FieldName, codedLookup(*field), field->ShowName};

    // Pages are read by the sample's id, which every row has once: each page starts where the last one
    // ended, so a list costs one pass however long it is. The order a technician walks in (natural, which
    // no engine sorts by) is given to the rows once read.
    if (tableColumns.contains(QStringLiteral("num_id"))) {
        query.key = QStringLiteral("num_id");
    } else {
        for (const char* name : {"num_freezer", "chr_querypos", "chr_querycontainer", "chr_code"})
            if (tableColumns.contains(QLatin1String(name)))
                order << QLatin1String(name);
        query.order = order.join(QStringLiteral(", "));
    }
    return query;
}

QString sampleListText(SuiteLibs& libs, const char* key, const char* fallback)
{
    return GetLangMsg(libs, QStringLiteral("samplelist.") + QLatin1String(key), QString::fromUtf8(fallback));
}

QString sampleColumnHeading(SuiteLibs& libs, const SampleListColumn& column)
{
    const auto text = [&libs](const char* key, const char* fallback) { return sampleListText(libs, key, fallback); };
    switch (column.kind) {
    case SampleColumn::Code:
        return text("Code", "Sample code");
    case SampleColumn::Barcode:
        return text("Barcode", "Barcode");
    case SampleColumn::SampleType:
        return text("SampleType", "Sample type");
    case SampleColumn::Volume:
        return text("Volume", "Volume");
    case SampleColumn::Position:
        return text("Position", "Storage position");
    case SampleColumn::ContainerPosition:
        return text("ContainerPosition", "Place in container");
    case SampleColumn::Freezer:
        return text("Freezer", "Freezer");
    case SampleColumn::RegisterDate:
        return text("RegisterDate", "Registration date");
    case SampleColumn::FirstField:
    case SampleColumn::SecondField:
        break;
    }
    // A counted field without a show name is headed by its column name, so that the heading is not
    // blank.
    return column.heading.isEmpty() ? column.expression : column.heading;
}

qint64 countListedSamples(DbConnection& connection, const SampleListQuery& query)
{
    Recordset rs;
    rs.open(query.countSql(), connection);
    const qint64 count = rs.eof() ? 0 : rs.field(QStringLiteral("num_num")).toLongLong();
    rs.close();
    return count;
}

// The connection is held by reference and must outlive the reader; the query is the reader's own.
// Nothing is read until next() is called.
SamplePageReader::SamplePageReader(DbConnection& connection, SampleListQuery query)
    : m_connection(connection), m_query(std::move(query))
{
}

QList<QStringList> SamplePageReader::next(qint64 limit)
{
    QList<QStringList> rows;
    if (m_end)
        return rows;
    QString sql;
    if (m_query.key.isEmpty()) {
        sql = m_connection.pageSql(m_query.selectSql(), limit, m_offset);
    } else if (m_lastKey.isEmpty() && m_offset > 0) {
        sql = m_connection.pageSql(m_query.selectSql(), limit, m_offset);
    } else {
        SampleListQuery page = m_query;
        if (!m_lastKey.isEmpty())
            page.condition = QLatin1Char('(') + m_query.condition + QStringLiteral(") and ") + m_query.key +
                             QStringLiteral(" > ") + m_lastKey;
        sql = m_connection.pageSql(page.selectSql(), limit, 0);
    }
    rows = read(sql);
    m_offset += rows.size();
    m_end = rows.size() < limit;
    return rows;
}

void SamplePageReader::resumeAfter(qint64 key)
{
    if (!m_query.key.isEmpty())
        m_lastKey = sqlNumberLiteral(SqlNumber::whole(key));
}

QList<QStringList> SamplePageReader::before(qint64 key, qint64 limit)
{
    if (m_query.key.isEmpty())
        return {};
    SampleListQuery page = m_query;
    page.condition = QLatin1Char('(') + m_query.condition + QStringLiteral(") and ") + m_query.key +
                     QStringLiteral(" < ") + sqlNumberLiteral(SqlNumber::whole(key));
    page.descending = true;
    QList<QStringList> rows = read(m_connection.pageSql(page.selectSql(), limit, 0));
    std::reverse(rows.begin(), rows.end());
    std::swap(m_pageFirst, m_pageLast);
    // Read backwards: the next page goes on after the last of these in the list's order.
    m_lastKey = sqlNumberLiteral(SqlNumber::whole(m_pageLast ? *m_pageLast : key - 1));
    m_end = false;
    return rows;
}

void SamplePageReader::readNames()
{
    if (m_namesRead)
        return;
    QList<std::optional<CodeNames>> names;
    for (const SampleListColumn& column : std::as_const(m_query.columns))
        names << (column.coded ? std::optional<CodeNames>(codeNames(m_connection, *column.coded)) : std::nullopt);
    m_names = names;
    m_namesRead = true;
}

void SamplePageReader::restart(QString condition)
{
    m_query.condition = std::move(condition);
    m_lastKey.clear();
    m_offset = 0;
    m_end = false;
    m_pageFirst.reset();
    m_pageLast.reset();
}

QString SamplePageReader::shownText(qsizetype column, QVariant value)
{
    if (column < 0 || column >= m_query.columns.size())
        return {};
    readNames();
    return columnText(value, column, m_query, m_names);
}

QList<QStringList> SamplePageReader::read(const QString& sql)
{
    QList<QStringList> rows;
    readNames();
    QList<QVariantList> page = pageRows(m_connection, sql);
    const qsizetype key = m_query.key.isEmpty() ? -1 : m_query.columns.size();
    rows.reserve(page.size());
    for (QVariantList& values : page) {
        if (values.size() < m_query.columns.size() + (key < 0 ? 0 : 1))
            throw ZksError(ErrorNumber::NotFound, QStringLiteral("a row of the sample list lacks a column: ") + sql);
        rows << rowTexts(values, m_query, m_names);
    }
    const QString lastKey =
        page.isEmpty() || key < 0 ? m_lastKey : keyLiteral(page.last().value(key), m_connection.backslashInLiteral());
    m_lastKey = lastKey;
    const auto wholeKey = [key](const QVariantList& row) -> std::optional<qint64> {
        bool whole = false;
        const qint64 n = row.value(key).toLongLong(&whole);
        return whole ? std::optional<qint64>(n) : std::nullopt;
    };
    m_pageFirst = page.isEmpty() || key < 0 ? std::nullopt : wholeKey(page.first());
    m_pageLast = page.isEmpty() || key < 0 ? std::nullopt : wholeKey(page.last());
    return rows;
}

// The page size must be above 0: no page is shorter than 0 rows, so the reader would never reach
// its end.
QList<QStringList> readAllSamples(DbConnection& connection, const SampleListQuery& query, qint64 pageSize)
{
    QList<QStringList> rows;
    SamplePageReader reader(connection, query);
    while (!reader.atEnd())
        rows << reader.next(pageSize);
    return rows;
}

SampleWalkOrder::SampleWalkOrder(const QList<SampleListColumn>& columns)
{
    // By column, not by kind: a counted field that is one of these stands in the list once, as counted.
    for (const char* name : {"num_freezer", "chr_querypos", "chr_querycontainer", "chr_code"})
        for (qsizetype i = 0; i < columns.size(); ++i)
            if (columns.at(i).expression.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) {
                // num_freezer is the first name searched for, so when it is found it is also the
                // first sort key.
                if (m_keys.isEmpty() &&
                    columns.at(i).expression.compare(QLatin1String("num_freezer"), Qt::CaseInsensitive) == 0)
                    m_freezer = i;
                m_keys << i;
                break;
            }
}

int SampleWalkOrder::compare(const QStringList& a, const QStringList& b) const
{
    // Read in place: a copy of each text would cost more than the comparing on a long list.
    const auto text = [](const QStringList& row, qsizetype k) { return k < row.size() ? QStringView(row.at(k)) : u""; };
    for (const qsizetype k : m_keys)
        if (const int c = naturalCompare(text(a, k), text(b, k)); c != 0)
            return c;
    return 0;
}

int SampleWalkOrder::compareBy(qsizetype column, const QStringList& a, const QStringList& b) const
{
    // A column outside the row reads as empty on both sides, which leaves the walking order to
    // decide.
    if (const int c = naturalCompare(a.value(column), b.value(column)); c != 0)
        return c;
    return compare(a, b);
}

QString unknownCodeFormat(SuiteLibs& libs)
{
    return sampleListText(libs, "UnknownCode", "unknown (%1)");
}

Result<ExportWarnings> exportSampleList(SuiteLibs& libs, DbConnection& connection, SampleListQuery query,
                                        const QString& title, const QString& path, const StopSignal* stop)
{
    const ExportFormat* format = ExportFormats::standard().forFile(path, Exportable::SampleList);
    if (!format)
        return fail(path, QStringLiteral("a list of samples is written as %1")
                              .arg(ExportFormats::standard().suffixList(Exportable::SampleList)));
    query.unknownCode = unknownCodeFormat(libs);
    QStringList headings;
    for (const SampleListColumn& c : query.columns)
        headings << sampleColumnHeading(libs, c);
    SampleWalkReader reader(connection, query);
    // Thrown through the writer, which then leaves the file as it was; a page takes milliseconds.
    struct Stopped
    {
    };
    try {
        return writeRowBatches(*format, path, title, headings, [&reader, stop] {
            if (stop && stop->requested())
                throw Stopped{};
            return reader.nextRun();
        });
    } catch (const Stopped&) {
        return fail(path, QStringLiteral("stopped before the list was read whole"));
    }
}

} // namespace zks
