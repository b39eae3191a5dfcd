#pragma once

#include "selection/selectionstate.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace zks {
class DataEnvironment;
class DbConnection;
} // namespace zks

namespace zks::batch {

/// One row of temp_11004.
struct ResultRow
{
    QString host;
    qint32 groupId = 0;
    qint32 sid = 0;
    QString group;
    QString name;
    qint32 count = 0;
    float rate = 0.0f;

    bool operator==(const ResultRow&) const = default;
};

/// The rows a run's results call for: one per counted cell the writer does not skip, in writing order.
QList<ResultRow> expectedRows(const SelectionState& state, const QString& host);

/// The host's rows of temp_11004 as a connection reads them back. Throws ZksError as the connection does.
QList<ResultRow> storedRows(DbConnection& connection, const QString& host);

/// What the report's data environment reads for a host.
struct ReportRows
{
    QStringList groups;    ///< the parent rows' chr_group, in the order the report shows them
    QList<ResultRow> rows; ///< the child rows, parent after parent, each parent's children in order
    QStringList problems;  ///< a child under the wrong parent, children out of num_sid order, a parent twice
};

/// Gives the command temp_tj of deTjPrint the statistics report's text for the host, opens its record
/// set as the report does, copies the rows and closes the record set again. Throws ZksError as the report would.
ReportRows readReportRows(DataEnvironment& data, const QString& host);

/// A row as one tab-separated line, the rate as the writer sends it.
QString rowText(const ResultRow& row);

} // namespace zks::batch
