#pragma once

#include <QString>

#include <utility>

/// The exit statuses of the programs, one table for all: a number means the same in every program that ends with
/// it, and each program's --help lists the ones it uses with what they mean there (the manual pages repeat them).
namespace zks::exitstatus {

inline constexpr int Ok = 0; ///< done: the files are written, every count agrees, the server stopped as asked
/// The one failure of a program that tells no kinds of failure apart (zks_11004, zks_mkroot, zks_bench).
inline constexpr int Failed = 1;
inline constexpr int Mismatch = 1;     ///< zks_headless: a count, the result table or the report disagrees
inline constexpr int EnvFailed = 2;    ///< the environment (the root's settings, the database) cannot be initialised
inline constexpr int RunFailed = 3;    ///< zks_export, zks_headless: a run fails, or a check of it disagrees
inline constexpr int UsersFailed = 3;  ///< zks_serve: the users file, or the user to add or remove, is refused
inline constexpr int WriteFailed = 4;  ///< zks_export: an output file cannot be written
inline constexpr int ListenFailed = 4; ///< zks_serve: the address cannot be listened on, or the certificate used
inline constexpr int Usage = 64;       ///< a wrong command line, as the shells' tools say it
/// Stopped by a signal: this plus its number, 130 for SIGINT and 143 for SIGTERM.
inline constexpr int SignalBase = 128;

/// The --help row of a status several programs share with the same meaning.
std::pair<int, QString> usageRow();
std::pair<int, QString> envFailedRow();

/// Prints "program: text" as one line on standard error (line breaks become spaces) and gives back the status, so
/// that a program ends with `return fail(Usage, ...)`.
int fail(int status, const QString& text);

/// The same line for a notice or a warning that ends nothing.
void say(const QString& text);

} // namespace zks::exitstatus
