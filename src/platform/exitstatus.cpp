/*
 * Prints a program's last message or a notice as one line on standard error; fail goes through say
 * and hands the status back unchanged.
 */
#include "platform/exitstatus.h"

#include <QCoreApplication>

#include <cstdio>

namespace zks::exitstatus {

std::pair<int, QString> usageRow()
{
    return {Usage, QStringLiteral("A wrong command line.")};
}

std::pair<int, QString> envFailedRow()
{
    return {EnvFailed, QStringLiteral("The environment cannot be initialised.")};
}

int fail(int status, const QString& text)
{
    say(text);
    return status;
}

void say(const QString& text)
{
    // A copy, because replace changes the string in place.
    QString line = text;
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    std::fprintf(stderr, "%s: %s\n", QCoreApplication::applicationName().toLocal8Bit().constData(),
                 line.toLocal8Bit().constData());
    std::fflush(stderr);
}

} // namespace zks::exitstatus
