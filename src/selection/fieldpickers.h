#pragma once

#include "catalogue/tablefieldinfo.h"

#include <QList>
#include <QStringList>

namespace zks {

class SuiteLibs;

/// True when a catalogue record may be offered as a grouping field: not one of the key, state
/// and bookkeeping columns, and not of kind DateTime or Fraction (type word "date", "float" or "double").
bool isGroupingField(const TableFieldInfo& field);

/// The entries of a grouping-field picker, in catalogue order: the show name (escaped as in SQL
/// literals) of every eligible record except the one whose stored show name equals the other
/// picker's current text.
QStringList pickerEntries(const SuiteLibs& libs, const QList<TableFieldInfo>& fields, const QString& otherPickerText);

} // namespace zks
