/*
 * Gives the benches their common clock, statistics, run order, memory figures and output. A bench
 * hands its methods to alternate(); each method takes the difference of two now() calls and adds
 * it to a Samples object, whose median and text() then go to print(). Samples without values give
 * 0 or "-" instead of failing, so a method that was not measured can still be printed. The memory
 * functions read the kernel's high-water marks, which do not fall when memory is freed.
 */
#include "measure.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QSysInfo>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <sqlite3.h>
#include <sys/resource.h>

namespace zks::bench {

double now()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// Sorts a copy, so the timings keep the order in which they were added. An even count takes the
// mean of the two middle values: 1, 2, 3 and 10 give 2.5.
double Samples::median() const
{
    if (m_values.isEmpty())
        return 0;
    QList<double> sorted = m_values;
    std::sort(sorted.begin(), sorted.end());
    const qsizetype n = sorted.size();
    return n % 2 ? sorted.at(n / 2) : (sorted.at(n / 2 - 1) + sorted.at(n / 2)) / 2;
}

double Samples::min() const
{
    return m_values.isEmpty() ? 0 : *std::min_element(m_values.begin(), m_values.end());
}

double Samples::max() const
{
    return m_values.isEmpty() ? 0 : *std::max_element(m_values.begin(), m_values.end());
}

double Samples::spread() const
{
    const double m = median();
    return m > 0 ? (max() - min()) / m : 0;
}

QString Samples::text() const
{
    if (m_values.isEmpty())
        return QStringLiteral("-");
    return QStringLiteral("%1 s  [%2 .. %3, spread %4%, n=%5]")
        .arg(median(), 0, 'f', 4)
        .arg(min(), 0, 'f', 4)
        .arg(max(), 0, 'f', 4)
        .arg(spread() * 100, 0, 'f', 1)
        .arg(m_values.size());
}

QString ratioText(const Samples& numerator, const Samples& denominator)
{
    if (numerator.isEmpty() || denominator.isEmpty() || denominator.median() <= 0)
        return QStringLiteral("-");
    return QString::number(numerator.median() / denominator.median(), 'f', 2);
}

// With methods A and B and three rounds the calls are A B, B A, A B. Round 0 runs forwards, so a
// method may rely on what an earlier one in the list has prepared.
void alternate(int rounds, const QList<std::function<void()>>& methods)
{
    for (int round = 0; round < rounds; ++round) {
        if (round % 2 == 0)
            for (const auto& method : methods)
                method();
        else
            for (auto it = methods.crbegin(); it != methods.crend(); ++it)
                (*it)();
    }
}

double peakMemoryMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
}

double ownPeakMemoryMiB()
{
    const double own = peakMemoryMiB(QCoreApplication::applicationPid());
    return own >= 0 ? own : peakMemoryMiB();
}

// The /proc entry disappears with its process, so the figure has to be taken while the process
// still exists; otherwise the result is -1.
double peakMemoryMiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("VmHWM:\\s+(\\d+) kB")).match(QString::fromLatin1(status.readAll()));
    return m.hasMatch() ? m.captured(1).toDouble() / 1024.0 : -1;
}

void print(const QString& line)
{
    std::printf("%s\n", line.toLocal8Bit().constData());
    std::fflush(stdout);
}

QString machineDescription()
{
    QString cpu;
    QFile info(QStringLiteral("/proc/cpuinfo"));
    if (info.open(QIODevice::ReadOnly)) {
        // The first match is enough, though the file repeats the line for each CPU. Without a
        // match the capture is empty and the text below says "unknown CPU".
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("model name\\s*:\\s*([^\\n]+)"))
                                              .match(QString::fromLatin1(info.readAll()));
        cpu = m.captured(1).trimmed();
    }
#ifdef NDEBUG
    const QString build = QStringLiteral("optimised");
#else
    const QString build = QStringLiteral("debug (not optimised)");
#endif
    return QStringLiteral("%1 CPUs (nproc), %2; %3; Qt %4, SQLite %5; %6 build")
        .arg(QThread::idealThreadCount())
        .arg(cpu.isEmpty() ? QStringLiteral("unknown CPU") : cpu, QSysInfo::prettyProductName(),
             QLatin1String(qVersion()), QLatin1String(sqlite3_libversion()), build);
}

} // namespace zks::bench
