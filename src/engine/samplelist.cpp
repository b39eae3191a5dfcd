#include "engine/samplelist.h"

#include "catalogue/fieldcatalogue.h"
#include "catalogue/sqlidentifier.h"
#include "engine/countqueries.h"
#include "lang/langmessages.h"
#include "platform/database.h"

#include <QDate>
#include <QDateTime>

namespace zks {
namespace {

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
        {SampleColumn::Freezer, "num_freezer"},
        {SampleColumn::Position, "chr_querypos"},
        {SampleColumn::ContainerPosition, "chr_querycontainer"},
        {SampleColumn::RegisterDate, "dat_registerdate"},
    };
    return columns;
}

/// The name of a coded column's value in its link table; "" when the field has no usable link table.
QString nameExpression(const TableFieldInfo& field)
{
    if (!isCodedField(field) || !isPlainIdentifier(field.LinkShowField))
        return {};
    // A lookup table may hold a key twice: one name, not a failure of the whole list.
    return QStringLiteral("(select ") + field.LinkShowField + QStringLiteral(" from ") + field.LinkTable +
           QStringLiteral(" where ") + field.LinkField + QStringLiteral(" = sample_info.") + field.FieldName +
           QStringLiteral(" limit 1)");
}

QString displayText(const QVariant& value)
{
    if (value.isNull())
        return {};
    switch (value.metaType().id()) {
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
    for (qsizetype i = 0; i < columns.size(); ++i) {
        parts << columns.at(i).expression + QStringLiteral(" as c") + QString::number(i);
        if (!columns.at(i).nameExpression.isEmpty())
            parts << columns.at(i).nameExpression + QStringLiteral(" as n") + QString::number(i);
    }
    return parts.join(QStringLiteral(", "));
}

} // namespace

std::optional<SampleListRequest> sampleListRequest(const SelectionState& state, const FieldCatalogue& catalogue,
                                                   qint32 groupIndex, std::optional<qint32> valueIndex)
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
    if (valueIndex)
        request.value = state.SecondItems.at(*valueIndex);
    for (const TableFieldInfo& field : catalogue.TableFields())
        if (field.FieldName.compare(QLatin1String("num_freezer"), Qt::CaseInsensitive) == 0)
            request.freezer = field;
    Result<QList<BoundFilter>> filters = bindFilters(state.Filters, catalogue);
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
    return QStringLiteral("select ") + columnsSql(columns) + QStringLiteral(" from sample_info where ") + condition +
           (order.isEmpty() ? QString() : QStringLiteral(" order by ") + order);
}

QString SampleListQuery::countSql() const
{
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
    const QString filter = filterCondition(request.filters, backslash);
    if (request.value) {
        query.condition =
            cellCondition(request.first, request.second, request.group, *request.value, backslash, filter);
    } else if (const std::optional<QString> condition =
                   groupCondition(request.first, request.group, backslash, filter)) {
        query.condition = *condition;
    } else {
        return std::nullopt;
    }

    QStringList order;
    for (const FixedColumn& fixed : fixedColumns()) {
        const QString name = QLatin1String(fixed.name);
        if (!tableColumns.contains(name))
            continue;
        SampleListColumn column{fixed.kind, name, {}, {}};
        if (fixed.kind == SampleColumn::Freezer && request.freezer && request.freezer->FieldName.toLower() == name)
            column.nameExpression = nameExpression(*request.freezer);
        query.columns << column;
    }
    for (const auto& [kind, field] :
         {std::pair{SampleColumn::FirstField, &request.first}, std::pair{SampleColumn::SecondField, &request.second}})
        if (!field->FieldName.isEmpty())
            query.columns << SampleListColumn{kind, field->FieldName, nameExpression(*field), field->ShowName};

    // The way a technician walks the store: freezer by freezer, position by position; the code and
    // the row's key keep the order of equal places the same from page to page.
    for (const char* name : {"num_freezer", "chr_querypos", "chr_querycontainer", "chr_code", "num_id"})
        if (tableColumns.contains(QLatin1String(name)))
            order << QLatin1String(name);
    query.order = order.join(QStringLiteral(", "));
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

QList<QStringList> readSamplePage(DbConnection& connection, const SampleListQuery& query, qint64 offset, qint64 limit)
{
    QList<QStringList> rows;
    Recordset rs;
    rs.open(connection.pageSql(query.selectSql(), limit, offset), connection);
    const qsizetype count = query.columns.size();
    for (; !rs.eof(); rs.moveNext()) {
        QStringList row;
        row.reserve(count);
        for (qsizetype i = 0; i < count; ++i) {
            const QString index = QString::number(i);
            QString text;
            // A code missing from the link table shows as stored.
            if (!query.columns.at(i).nameExpression.isEmpty())
                text = displayText(rs.field(QStringLiteral("n") + index));
            if (text.isEmpty())
                text = displayText(rs.field(QStringLiteral("c") + index));
            // SQLite keeps dates as ISO texts; they show as the other engines' dates do.
            if (query.columns.at(i).kind == SampleColumn::RegisterDate && text.contains(QLatin1Char('T')))
                if (const QDateTime stamp = QDateTime::fromString(text, Qt::ISODate); stamp.isValid())
                    text = stamp.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            row << text;
        }
        rows << row;
    }
    rs.close();
    return rows;
}

QList<QStringList> readAllSamples(DbConnection& connection, const SampleListQuery& query, qint64 pageSize)
{
    QList<QStringList> rows;
    for (;;) {
        const QList<QStringList> page = readSamplePage(connection, query, rows.size(), pageSize);
        rows << page;
        if (page.size() < pageSize)
            return rows;
    }
}

} // namespace zks
