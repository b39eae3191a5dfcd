#pragma once

#include "selection/selectionstate.h"

#include <QList>

namespace zks {

/// How an entry that shows the same text as an earlier one says which it is.
enum class LabelSuffix {
    Code,   ///< coded fields: the entry's key in brackets ("Liquid nitrogen A [5]")
    Stored, ///< other fields: the stored form in quotes ("A \" A\"")
};

/// Gives every entry of one list a text of its own, in list order: an entry that would show the same
/// text as an entry before it gets a short suffix saying which it is. The special entries "------"
/// and "_Other" keep their texts, and an ordinary value that shows like one of them is suffixed.
/// Lists, grid, result rows, report, chart and exports all show these texts, so no two entries of a
/// level merge anywhere, and a cell can be named by its texts.
void giveDistinctLabels(QList<ValueInfo>& values, LabelSuffix suffix);

/// The stored form of a value as a suffix shows it: control characters and bytes that are no UTF-8
/// text written as escapes (\t, \n, \x00, \xC4), the rest as it stands.
QString visibleStoredForm(const ValueInfo& value);

} // namespace zks
