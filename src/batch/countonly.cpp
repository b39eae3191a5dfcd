#include "batch/countonly.h"

#include "batch/resultrows.h"
#include "engine/resultaccess.h"
#include "services/env.h"
#include "suite/suite.h"

#include <QHash>

#include <algorithm>

namespace zks::batch {

QString countOnlyReason(Suite& suite)
{
    const Result<QString> refusal = resultRowsRefusal(suite.env().Conn());
    if (!refusal) {
        suite.env().WriteLog(1, QStringLiteral("zks_batch-countOnlyReason"), refusal.failure().text());
        return {};
    }
    return *refusal;
}

QString countOnlyLine(const QString& reason)
{
    return QStringLiteral("counting without writing the result rows: %1").arg(reason);
}

ShapedRecordset reportRowsOfResults(const SelectionState& state, const QString& host, bool byCount)
{
    const QList<ResultRow> rows = expectedRows(state, host);
    QStringList groups;
    QHash<QString, qint64> sums;
    for (const ResultRow& row : rows) {
        if (!groups.contains(row.group))
            groups << row.group;
        sums[row.group] += row.count;
    }
    // "order by [sum(num_storagenum) desc,] chr_group" on a UTF-8 database: the text by its bytes.
    std::sort(groups.begin(), groups.end(), [&](const QString& a, const QString& b) {
        if (byCount && sums.value(a) != sums.value(b))
            return sums.value(a) > sums.value(b);
        return a.toUtf8() < b.toUtf8();
    });
    ShapedRecordset data;
    data.parentMember = QStringLiteral("temp_tj");
    data.childMember = QStringLiteral("temp_tjxxChild");
    for (const QString& group : groups) {
        ParentRow parent;
        parent.fields.set(QStringLiteral("chr_group"), group);
        QList<ResultRow> children;
        for (const ResultRow& row : rows)
            if (row.group == group)
                children << row;
        std::stable_sort(children.begin(), children.end(), [&](const ResultRow& a, const ResultRow& b) {
            if (byCount && a.count != b.count)
                return a.count > b.count;
            return a.sid < b.sid;
        });
        for (const ResultRow& row : children) {
            DataRow child;
            child.set(QStringLiteral("chr_hostname"), row.host);
            child.set(QStringLiteral("num_groupid"), row.groupId);
            child.set(QStringLiteral("num_sid"), row.sid);
            child.set(QStringLiteral("chr_group"), row.group);
            child.set(QStringLiteral("chr_name"), row.name);
            child.set(QStringLiteral("num_storagenum"), row.count);
            child.set(QStringLiteral("num_rate"), double(row.rate));
            parent.children << child;
        }
        data.rows << parent;
    }
    return data;
}

} // namespace zks::batch
