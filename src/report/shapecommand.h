#pragma once

#include "platform/sqlliteral.h"

#include <QString>

namespace zks {

/// The parts of a two-level (parent and child) command text:
/// SHAPE {parent} AS parentName APPEND ({child} AS childName RELATE 'p' TO 'c') AS chapterName
struct ShapeCommand
{
    QString parentSql;    ///< the plain statement of the parent level
    QString parentName;   ///< the parent level's name
    QString childSql;     ///< the plain statement of the child level
    QString childName;    ///< the child statement's name inside the brackets
    QString parentColumn; ///< parent column a child row is related by
    QString childColumn;  ///< child column that must equal the parent column
    QString chapterName;  ///< the name under which the parent rows carry their children
};

/// The statistics report's command text over this computer's rows of temp_11004. The host name
/// goes in as the body of an SQL string literal, every apostrophe doubled. By count, the groups come
/// by their sum and the lines of a group by their count, both descending; equal
/// groups by their text, equal lines in list order. In entry order (a first field by period or band), the groups
/// come by the least num_groupid of their lines, which is the place of the period or band.
QString buildStatisticsShapeText(const QString& hostName, BackslashInLiteral backslash, bool byCount = false,
                                 bool entryOrder = false);

/// Splits a two-level command text into its parts. Keywords match without regard to case and
/// the statements may hold braces inside string literals. Throws ZksError naming the place and
/// what was expected there when the text does not have this form.
ShapeCommand parseShapeCommand(const QString& text);

} // namespace zks
