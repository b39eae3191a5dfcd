#pragma once

#include <QColor>
#include <QImage>
#include <QPagedPaintDevice>
#include <QSize>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QWidget;

namespace zks {

/// A plain message box with one OK button and the application's default title.
class MessageBoxService
{
public:
    virtual ~MessageBoxService() = default;
    virtual void information(const QString& text) = 0;
    /// A question with Yes and No buttons; true for Yes. Without an answer to give, No.
    virtual bool question(const QString& text)
    {
        Q_UNUSED(text);
        return false;
    }
    /// A choice of one of `items` (shown as plain text), the first one offered; the index of the chosen one, nullopt
    /// for a cancellation. Without a list to show, nothing is chosen.
    virtual std::optional<qsizetype> choose(const QString& text, const QStringList& items)
    {
        Q_UNUSED(text);
        Q_UNUSED(items);
        return std::nullopt;
    }
};

/// The colour dialog; colours are 0x00BBGGRR. nullopt means the user cancelled (failure 32755).
class ColorDialogService
{
public:
    virtual ~ColorDialogService() = default;
    virtual std::optional<qint32> chooseColor(qint32 initial) = 0;
};

class ClipboardService
{
public:
    virtual ~ClipboardService() = default;
    virtual void clear() = 0;
    virtual void setText(const QString& text) = 0;
    virtual QString text() const = 0;
    virtual void setImage(const QImage& image) = 0;
    virtual QImage image() const = 0;
};

/// The printer. open() starts a print job and returns the device to paint on (nullptr when the
/// user cancelled the dialog or no printer is available); the job is sent when the device is destroyed.
class PrinterService
{
public:
    virtual ~PrinterService() = default;
    virtual std::unique_ptr<QPagedPaintDevice> open(QWidget* parent, bool withDialog, const QString& jobName) = 0;
    /// A print job on the printer, copies and orientation the user picks in the print dialog, which offers
    /// `preselected` first; nullptr when cancelled.
    virtual std::unique_ptr<QPagedPaintDevice> openWithChoices(QWidget* parent, const QString& jobName,
                                                               QPageLayout::Orientation preselected)
    {
        Q_UNUSED(preselected);
        return open(parent, true, jobName);
    }
};

/// The save-file dialog. `filters` are dialog filters ("CSV (*.csv)"); the answer is the chosen path, or "" when
/// the user cancelled, with the chosen filter in `chosenFilter`.
class FileDialogService
{
public:
    virtual ~FileDialogService() = default;
    virtual QString saveFileName(QWidget* parent, const QString& caption, const QString& startPath,
                                 const QStringList& filters, QString* chosenFilter) = 0;
    /// Asks for the size in pixels of a picture about to be saved, offering `initial`; nullopt when cancelled.
    virtual std::optional<QSize> pictureSize(QWidget* parent, const QString& caption, const QSize& initial) = 0;
};

/// The user-facing services a window receives through its constructor.
struct UiServices
{
    MessageBoxService& messageBox;
    ColorDialogService& colorDialog;
    ClipboardService& clipboard;
    PrinterService& printer;
    FileDialogService& fileDialog;
};

/// Colours as the suite stores them (0x00BBGGRR) and as Qt draws them.
QColor colorFromSuite(qint32 bgr);
qint32 colorToSuite(const QColor& color);

} // namespace zks
