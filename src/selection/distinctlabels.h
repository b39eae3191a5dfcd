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
/// text as an entry before it, or one that looks alike (lookAlikeKey()), gets a short suffix saying which it is. The
/// special entries "------" and "_Other" keep their texts, and an ordinary value that shows like one of them is
/// suffixed (a stored text "_Other" too). Lists, grid, result rows, report, chart and exports all show these texts, so
/// no two entries of a level merge anywhere, and a cell can be named by its texts.
void giveDistinctLabels(QList<ValueInfo>& values, LabelSuffix suffix);

/// The stored form of a value as a suffix shows it: control characters and bytes that are no UTF-8
/// text written as escapes (\t, \n, \x00, \xC4), characters that show as nothing or like another
/// (no-break and full-width spaces, zero-width characters, U+FEFF, noncharacters, the combining marks
/// of a text that is not composed) as \u00A0, \u200B; a BLOB as x'C4E3'; the rest as it stands.
QString visibleStoredForm(const ValueInfo& value);

/// A text as a label shows it: without U+FEFF, which shows as nothing and which a reader of UTF-8 or
/// UTF-16 drops at the start of a text, and with U+FFFD for a noncharacter, which shows as that and
/// which SQLite reads back as that. The rows written hold labels, so they read back as written.
QString labelText(const QString& text);

/// What two texts that look alike have in common: the composed form (NFC) without format characters
/// (zero-width spaces, U+FEFF), every run of blanks one space, none at the ends. Labels of one list
/// never share it.
QString lookAlikeKey(const QString& text);

} // namespace zks
