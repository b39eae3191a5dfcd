#pragma once

#include <QString>

namespace zks {

/// What a statistics run needs from the statistics window. The window implements it over its
/// controls; tests implement it with a recorder.
class RunView
{
public:
    virtual ~RunView() = default;

    /// Takes input away from (true) or gives it back to (false) every command that changes what a
    /// run reads or writes: the run commands, the pickers, the move buttons, the value lists and the colour grid.
    virtual void setRunInProgress(bool running) = 0;
    /// Shows or hides labProgress and ProgressBar1.
    virtual void setProgressVisible(bool visible) = 0;
    virtual void setProgressBar(qint32 value) = 0;
    virtual void setProgressLabel(const QString& text) = 0;
    /// Lets the window handle pending events, so that the progress display repaints.
    virtual void processEvents() = 0;
    /// A plain message box with one OK button.
    virtual void showMessage(const QString& text) = 0;
    /// Offers (true) or withdraws (false) the Stop command; it is offered while the run counts.
    virtual void setStoppable(bool stoppable) { Q_UNUSED(stoppable); }
    /// Tells the user that the run was stopped.
    virtual void showStopped(const QString& text) { showMessage(text); }
    /// A question with Yes and No; true for Yes. A view that cannot ask answers No.
    virtual bool askYesNo(const QString& text)
    {
        Q_UNUSED(text);
        return false;
    }
    /// A line that says what the run left out, shown without stopping the run (the window's status
    /// line, a batch tool's standard error).
    virtual void showNotice(const QString& text) = 0;

    /// The current text of cmbSecondGroup.
    virtual QString secondPickerText() const = 0;
    virtual void focusSecondPicker() = 0;
    /// The list index of the current entry of cmbPictype; -1 when none.
    virtual qint32 chartPickerIndex() const = 0;

    /// Builds and shows the statistics report from this computer's rows (modal).
    virtual void showReport() = 0;
    /// Opens the chart window on the counted results (modal).
    virtual void showChart() = 0;
};

} // namespace zks
