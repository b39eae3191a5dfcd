#pragma once

#include <QString>

namespace zks {

/// What the command-line argument text of the statistics window holds: a process number,
/// optionally followed by ",first-level name,second-level name".
struct CommandLine
{
    qint32 processNo = 0;
    QString firstName;
    QString secondName; ///< everything after the second comma, further commas included
};

/// Splits the argument text: the process number is the text before the first comma (all of it
/// without one), and both names are set only when a second comma follows.
CommandLine parseCommandLine(const QString& text);

/// True for an argument that can only be an option (-x..., --...): no process number starts so, and the window
/// knows no option beyond --help, --version and Qt's own, which Qt takes out of the arguments first.
bool isOptionArgument(const QString& argument);

/// A decimal number (spaces around it, sign, fraction and exponent allowed) rounded to the
/// nearest integer, halves to even; 0 for anything else and for values outside 32 bits.
qint32 processNumberOf(const QString& text);

} // namespace zks
