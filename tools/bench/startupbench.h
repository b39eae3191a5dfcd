#pragma once

#include "benchroots.h"

#include <QStringList>

class QProcess;

namespace zks::bench {

/// The module number under which the program registers its window.
constexpr qint32 ProgramModule = 11004;
/// The pair the measured starts open on, as the command line names it.
inline const QString ProgramFields = QStringLiteral("样品类型,容器");

/// Starts the program as the start-up and shutdown measurements run it: on the root, offscreen,
/// its output dropped, for the process number and ProgramFields.
void startProgram(QProcess& child, const QString& program, const BenchRoot& root, qint32 processNo);

/// Time from the start of the program's process to its filled statistics window (offscreen) and
/// that process's peak memory, on the root, printed. The program counts as filled when the window
/// built in this process on the same root lists fields and values after its start-up; it is timed
/// up to the moment its window answers through the suite's window registry, which it does once
/// the start-up is over and its event loop runs.
void benchStartup(const BenchRoot& root, const QString& program, int rounds, QStringList& summary);

} // namespace zks::bench
