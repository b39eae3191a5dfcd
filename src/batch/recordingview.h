#pragma once

#include "engine/runview.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace zks::batch {

/// What the statistics window shows during a run, recorded instead. Messages also go to standard error.
class RecordingView final : public RunView
{
public:
    void setRunInProgress(bool running) override { runInProgress = running; }
    void setProgressVisible(bool visible) override { progressVisible = visible; }
    void setProgressBar(qint32 value) override { bar = value; }
    void setProgressLabel(const QString& text) override { label = text; }
    void processEvents() override;
    void showMessage(const QString& text) override;
    /// Notices always go to standard error, and do not fail a run.
    void showNotice(const QString& text) override;
    QString secondPickerText() const override { return secondText; }
    void focusSecondPicker() override {}
    qint32 chartPickerIndex() const override { return 4; }
    void showReport() override;
    void showChart() override {}

    QString secondText;
    /// Called at every event pass of the run with the progress label as it stands ("1%", "2%", ...).
    std::function<void(const QString& label)> onEvents;
    /// Called in place of showing the report.
    std::function<void()> onReport;

    QStringList messages;
    QStringList notices;
    /// Whether the messages also go to standard error as they come.
    bool echo = true;
    bool reportShown = false;
    bool runInProgress = false;
    bool progressVisible = false;
    qint32 bar = -1;
    QString label;
};

/// A message box's text on standard error, under the program's name.
void printMessage(const QString& text);

} // namespace zks::batch
