#pragma once

#include "platform/sqlliteral.h"
#include "selection/selectionstate.h"

#include <QString>

#include <functional>

namespace zks {

class Env;

/// The statement that deletes this computer's rows from temp_11004.
QString deleteHostRowsSql(const QString& hostName, BackslashInLiteral backslash);

/// The statement that writes one result row of temp_11004.
QString insertResultRowSql(const QString& hostName, qint32 groupId, qint32 sid, const QString& groupText,
                           const QString& valueText, qint32 count, float rate, BackslashInLiteral backslash);

/// The shortest decimal text (point separator, no exponent) that reads back as the same 32-bit float.
QString rateLiteral(float rate);

/// True when a cell gets no row: a count of 0 in the group "_Other" or for the value "_Other", or any count of 0
/// when the zero rows are hidden.
bool isResultRowSkipped(const GroupInfo& group, const GroupItem& item, bool hideZero = false);

/// The progress bar value for a step: the whole part of pos * 100 / total, held as a 32-bit float; total must be
/// positive.
qint32 progressPercent(qint32 pos, qint32 total);

/// Writes one row of temp_11004 per counted cell under this computer's name, each insert on its
/// own, and calls afterCell with the progress bar value after every cell, written or skipped.
/// 0 when every cell was handled; -1 after logging the failure that stopped the writing (the rows
/// written before it stay).
qint16 writeResultRows(SelectionState& state, Env& env, const std::function<void(qint32 barValue)>& afterCell);

} // namespace zks
