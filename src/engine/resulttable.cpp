#include "engine/resulttable.h"

#include "engine/countqueries.h"
#include "platform/database.h"
#include "platform/sqlliteral.h"
#include "platform/zkserror.h"
#include "services/env.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <system_error>

namespace zks {

QString deleteHostRowsSql(const QString& hostName, BackslashInLiteral backslash)
{
    return QStringLiteral("delete from temp_11004 where chr_hostname = ") + sqlTextLiteral(hostName, backslash);
}

QString insertResultRowSql(const QString& hostName, qint32 groupId, qint32 sid, const QString& groupText,
                           const QString& valueText, qint32 count, float rate, BackslashInLiteral backslash)
{
    return QStringLiteral("insert into temp_11004(chr_hostname, num_groupid, num_sid, chr_group, chr_name, ") +
           QStringLiteral("num_storagenum, num_rate) values (") + sqlTextLiteral(hostName, backslash) +
           QStringLiteral(", ") + QString::number(groupId) + QStringLiteral(", ") + QString::number(sid) +
           QStringLiteral(", ") + sqlTextLiteral(groupText, backslash) + QStringLiteral(", ") +
           sqlTextLiteral(valueText, backslash) + QStringLiteral(", ") + QString::number(count) + QStringLiteral(", ") +
           rateLiteral(rate) + QStringLiteral(")");
}

QString rateLiteral(float rate)
{
    // Seven significant digits do not bring every float back (1/3 needs eight), so write the
    // shortest form that does; fixed notation keeps the literal plain for every engine.
    // The database reads the literal as a double; in the rare case where that double would round
    // to a neighbouring float, write the float's exact value as a double instead.
    char buffer[160];
    std::to_chars_result r = std::to_chars(buffer, buffer + sizeof buffer, rate, std::chars_format::fixed);
    double readBack = 0;
    if (r.ec == std::errc())
        std::from_chars(buffer, r.ptr, readBack);
    if (r.ec != std::errc() || static_cast<float>(readBack) != rate)
        r = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(rate), std::chars_format::fixed);
    if (r.ec != std::errc())
        return QStringLiteral("0");
    return QString::fromLatin1(buffer, r.ptr - buffer);
}

bool isResultRowSkipped(const GroupInfo& group, const GroupItem& item, bool hideZero)
{
    return item.Count == 0 && (hideZero || item.Value.Text == otherValueText() || group.Value.Text == otherValueText());
}

qint32 progressPercent(qint32 pos, qint32 total)
{
    const float value = static_cast<float>(static_cast<double>(pos) * 100.0 / static_cast<double>(total));
    return static_cast<qint32>(std::floor(value));
}

qint16 writeResultRows(SelectionState& state, Env& env, const std::function<void(qint32 barValue)>& afterCell)
{
    std::optional<ZksError> failure;
    const auto guarded = [&](const auto& step) {
        if (failure)
            return;
        try {
            step();
        } catch (const std::exception& e) {
            failure = asZksError(e);
        }
    };

    // Every cell in writing order: the statements of the rows written, and for each statement the
    // cell it writes, so that the skipped cells move the bar in their place too.
    QStringList statements;
    QList<qsizetype> cellOfStatement;
    qsizetype cells = 0;
    guarded([&] {
        for (const GroupInfo& group : std::as_const(state.FirstItems)) {
            if (group.Selected != 1)
                continue;
            const qsizetype n = qMin<qsizetype>(group.ItemCount, group.Items.size());
            for (qsizetype j = 0; j < n; ++j, ++cells) {
                const GroupItem& item = group.Items.at(j);
                if (isResultRowSkipped(group, item, state.HideZero))
                    continue;
                statements << insertResultRowSql(env.HostName(), group.Value.Id, static_cast<qint32>(j + 1),
                                                 group.Value.Text, item.Value.Text, item.Count, item.Rate,
                                                 env.Conn().backslashInLiteral());
                cellOfStatement << cells;
            }
        }
    });

    qsizetype shown = 0; // cells whose step the bar has shown
    const auto showCellsUpTo = [&](qsizetype last) {
        for (; shown <= last && !failure; ++shown)
            guarded([&] {
                ++state.ProgressPos;
                if (state.ProgressTotal <= 0)
                    throw ZksError(11, QStringLiteral("Division by zero"));
                afterCell(progressPercent(state.ProgressPos, state.ProgressTotal));
            });
    };
    // Each insert on its own and committed by itself; on PostgreSQL they travel in one pipeline. The
    // first failure ends the writing: nothing is sent after it (rows already on their way to the
    // server are written all the same).
    if (!failure)
        env.Conn().runEach(
            statements,
            [&](qsizetype i, StatementOutcome& outcome) {
                if (failure)
                    return;
                if (outcome.failed()) {
                    failure = ZksError(outcome.errorNumber, outcome.errorDescription);
                    return;
                }
                showCellsUpTo(cellOfStatement.at(i));
            },
            {}, true);
    showCellsUpTo(cells - 1);

    if (failure) {
        env.WriteLog(1, QStringLiteral("zks_frmstat11004-InsertTj()"), failure->numberAndDescription());
        return -1;
    }
    return 0;
}

} // namespace zks
