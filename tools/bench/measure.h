#pragma once

#include <QList>
#include <QString>

#include <functional>

namespace zks::bench {

/// Wall-clock seconds on the system-wide monotonic clock (comparable between processes).
double now();

/// Repeated timings of one method.
class Samples final
{
public:
    void add(double seconds) { m_values.append(seconds); }
    qsizetype count() const { return m_values.size(); }
    bool isEmpty() const { return m_values.isEmpty(); }
    double median() const;
    double min() const;
    double max() const;
    /// (max - min) / median: how far apart the repetitions lie.
    double spread() const;
    /// "0.1234 s  [0.1200 .. 0.1300, spread 8.1%, n=5]".
    QString text() const;

private:
    QList<double> m_values;
};

/// A ratio of two medians as text ("1.03"), or "-" when either side is missing.
QString ratioText(const Samples& numerator, const Samples& denominator);

/// Runs the methods in rounds, each once per round, the order reversed every other round, so that
/// a drift of the machine (caches, other load) falls on every method alike.
void alternate(int rounds, const QList<std::function<void()>>& methods);

/// Peak resident memory of this process in MiB, as getrusage gives it. On Linux it carries over
/// fork and exec: a child started by a large process reports at least that process's size.
double peakMemoryMiB();
/// Peak resident memory of this process's own image in MiB (VmHWM of /proc/self/status, which
/// starts afresh at exec); getrusage's figure when that cannot be read.
double ownPeakMemoryMiB();
/// Peak resident memory of another process in MiB (VmHWM of /proc/<pid>/status); negative when unknown.
double peakMemoryMiB(qint64 pid);

/// One line on standard output, flushed at once so that a long run shows its progress.
void print(const QString& line);

/// Machine and build facts for the head of the output.
QString machineDescription();

} // namespace zks::bench
