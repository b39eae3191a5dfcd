/*
 * Keeps a run's messages and notices in lists, prints them to standard error and hands event
 * passes and the report to hooks.
 */
#include "recordingview.h"

#include <QCoreApplication>

#include <cstdio>

namespace zks::batch {

void printMessage(const QString& text)
{
    std::fprintf(stderr, "%s: message: %s\n", QCoreApplication::applicationName().toLocal8Bit().constData(),
                 text.toLocal8Bit().constData());
}

void RecordingView::processEvents()
{
    // The hook comes before Qt's own events, so it sees the label as the run set it.
    if (onEvents)
        onEvents(label);
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

void RecordingView::showMessage(const QString& text)
{
    messages << text;
    if (echo)
        printMessage(text);
}

void RecordingView::showNotice(const QString& text)
{
    notices << text;
    std::fprintf(stderr, "%s: notice: %s\n", QCoreApplication::applicationName().toLocal8Bit().constData(),
                 text.toLocal8Bit().constData());
}

void RecordingView::showReport()
{
    // The flag is set after the hook, so a hook that throws leaves reportShown false.
    if (onReport)
        onReport();
    reportShown = true;
}

} // namespace zks::batch
