/*
 * Gives the rows of a run as ResultRow values from three sources: worked out from the counted
 * selection, selected straight from temp_11004, and read through the report's shaped command. Both
 * database readers convert their columns with rowFrom(), so a value of the wrong type stops either
 * of them with the same kind of error. As the three share one row type, a caller can compare them
 * with == or print them with rowText().
 */
#include "resultrows.h"

#include "engine/countqueries.h"
#include "engine/resulttable.h"
#include "platform/database.h"
#include "platform/sqlliteral.h"
#include "platform/zkserror.h"
#include "report/dataenvironment.h"
#include "report/shapecommand.h"

#include <QSet>

#include <functional>
#include <limits>

namespace zks::batch {
namespace {

// The names serve as storedRows()'s select list, while rowFrom() asks for the same names by
// itself; a column has to be added in both places.
const QStringList& resultColumns()
{
    static const QStringList columns = {
        QStringLiteral("chr_hostname"), QStringLiteral("num_groupid"), QStringLiteral("num_sid"),
        QStringLiteral("chr_group"),    QStringLiteral("chr_name"),    QStringLiteral("num_storagenum"),
        QStringLiteral("num_rate"),
    };
    return columns;
}

/// A row from column values in the order of resultColumns(); a value of another type fails the conversion.
ResultRow rowFrom(const std::function<QVariant(const QString&)>& value)
{
    const auto integer = [&](const QString& column) {
        bool ok = false;
        const qint32 n = value(column).toInt(&ok);
        if (!ok)
            throw ZksError(ErrorNumber::TypeMismatch, column + QStringLiteral(" is not an integer"));
        return n;
    };
    ResultRow row;
    row.host = value(QStringLiteral("chr_hostname")).toString();
    row.groupId = integer(QStringLiteral("num_groupid"));
    row.sid = integer(QStringLiteral("num_sid"));
    row.group = value(QStringLiteral("chr_group")).toString();
    row.name = value(QStringLiteral("chr_name")).toString();
    row.count = integer(QStringLiteral("num_storagenum"));
    bool ok = false;
    // Narrowed to the float that ResultRow holds, so that == compares a stored rate with a counted
    // one at the same precision.
    row.rate = static_cast<float>(value(QStringLiteral("num_rate")).toDouble(&ok));
    if (!ok)
        throw ZksError(ErrorNumber::TypeMismatch, QStringLiteral("num_rate is not a number"));
    return row;
}

} // namespace

QString rowText(const ResultRow& r)
{
    return QStringList{r.host, QString::number(r.groupId), QString::number(r.sid), r.group,
                       r.name, QString::number(r.count),   rateLiteral(r.rate)}
        .join(QLatin1Char('\t'));
}

QList<ResultRow> expectedRows(const SelectionState& state, const QString& host)
{
    QList<ResultRow> rows;
    for (const GroupInfo& group : state.FirstItems) {
        if (group.Selected != 1)
            continue;
        // The smaller of the two bounds the loop: an ItemCount of 5 over 3 items visits 3 cells.
        const qsizetype cells = qMin<qsizetype>(group.ItemCount, group.Items.size());
        for (qsizetype j = 0; j < cells; ++j) {
            const GroupItem& item = group.Items.at(j);
            if (isResultRowSkipped(group, item, state.HideZero))
                continue;
            // The number is the cell's place in the group, skipped cells included: of three cells
            // with the second skipped, the rows get 1 and 3.
            rows << ResultRow{host,       group.Value.Id, static_cast<qint32>(j + 1), group.Value.Text, item.Value.Text,
                              item.Count, item.Rate};
        }
    }
    return rows;
}

QList<ResultRow> storedRows(DbConnection& connection, const QString& host)
{
    Recordset rs;
    // The statement asks for no order, so a caller that compares these rows with expectedRows()
    // must not rely on their sequence.
    rs.open(QStringLiteral("select ") + resultColumns().join(QStringLiteral(", ")) +
                QStringLiteral(" from temp_11004 where chr_hostname = ") +
                sqlTextLiteral(host, connection.backslashInLiteral()),
            connection);
    QList<ResultRow> rows;
    while (!rs.eof()) {
        rows << rowFrom([&](const QString& column) { return rs.field(column); });
        rs.moveNext();
    }
    rs.close();
    return rows;
}

ReportRows readReportRows(DataEnvironment& data, const QString& host)
{
    DataCommand& command = data.command(QStringLiteral("temp_tj"));
    // The text has to be set before recordset() is called below, since that opens the record set
    // with it.
    command.setCommandText(buildStatisticsShapeText(host, data.cnTjPrint().backslashInLiteral()));
    ReportRows out;
    try {
        const ShapedRecordset& recordset = command.recordset();
        QSet<QString> seen;
        for (const ParentRow& parent : recordset.rows) {
            const QString group = parent.fields.value(QStringLiteral("chr_group")).toString();
            // Findings about the order or nesting are collected and the reading goes on; only a
            // failed conversion or database call throws.
            if (seen.contains(group))
                out.problems << QStringLiteral("group %1 twice").arg(group);
            seen.insert(group);
            out.groups << group;
            // Starts afresh for each parent, at the lowest value so that the first child passes.
            // Numbers must then rise strictly: 1, 3, 3 reports the second 3, while the gap after 1
            // is accepted.
            qint32 lastSid = std::numeric_limits<qint32>::min();
            for (const DataRow& child : parent.children) {
                const ResultRow row = rowFrom([&](const QString& column) { return child.value(column); });
                if (row.group != group)
                    out.problems << QStringLiteral("row of group %1 under group %2").arg(row.group, group);
                if (row.sid <= lastSid)
                    out.problems
                        << QStringLiteral("group %1: num_sid %2 after %3").arg(group).arg(row.sid).arg(lastSid);
                lastSid = row.sid;
                out.rows << row;
            }
        }
    } catch (...) {
        // The command belongs to the data environment and outlives this call, so its record set is
        // closed before the error travels on.
        command.closeRecordset();
        throw;
    }
    command.closeRecordset();
    return out;
}

} // namespace zks::batch
