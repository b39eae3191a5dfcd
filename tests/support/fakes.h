#pragma once

#include "platform/uiservices.h"

#include <QImage>
#include <QList>
#include <QStringList>

#include <optional>

namespace zks::test {

/// Records every message instead of showing it.
class RecordingMessageBox final : public MessageBoxService
{
public:
    void information(const QString& text) override { messages.append(text); }
    /// Questions are recorded beside the messages and answered with `answer`.
    bool question(const QString& text) override
    {
        questions.append(text);
        return answer;
    }
    /// Choices are recorded with the items they offered and answered with `choice`.
    std::optional<qsizetype> choose(const QString& text, const QStringList& items) override
    {
        choices.append(text);
        offered.append(items);
        return choice;
    }
    QStringList messages;
    QStringList questions;
    bool answer = false;
    QStringList choices;
    QList<QStringList> offered;
    std::optional<qsizetype> choice;
};

/// Answers the colour dialog from a script: each entry is a colour, or nullopt for a cancellation.
class ScriptedColorDialog final : public ColorDialogService
{
public:
    std::optional<qint32> chooseColor(qint32 initial) override
    {
        ++opened;
        lastInitial = initial;
        return answers.isEmpty() ? std::nullopt : answers.takeFirst();
    }
    QList<std::optional<qint32>> answers;
    int opened = 0;
    qint32 lastInitial = 0;
};

/// A clipboard in memory.
class MemoryClipboard final : public ClipboardService
{
public:
    void clear() override
    {
        m_text.clear();
        m_image = QImage();
        ++clears;
    }
    void setText(const QString& text) override { m_text = text; }
    QString text() const override { return m_text; }
    void setImage(const QImage& image) override { m_image = image; }
    QImage image() const override { return m_image; }
    int clears = 0;

private:
    QString m_text;
    QImage m_image;
};

/// Prints into PDF files in a folder: job n goes to <folder>/print-<n>.pdf.
class PdfPrinter final : public PrinterService
{
public:
    explicit PdfPrinter(QString folder) : m_folder(std::move(folder)) {}
    std::unique_ptr<QPagedPaintDevice> open(QWidget* parent, bool withDialog, const QString& jobName) override;
    /// Answers the print dialog with the orientation it offered, or with `answerOrientation` when set.
    std::unique_ptr<QPagedPaintDevice> openWithChoices(QWidget* parent, const QString& jobName,
                                                       QPageLayout::Orientation preselected) override;
    QStringList files;
    QList<bool> dialogs;
    QList<QPageLayout::Orientation> offeredOrientations;
    std::optional<QPageLayout::Orientation> answerOrientation;
    bool cancel = false;

private:
    QString m_folder;
};

/// Answers the save-file dialog from a script: each entry is a path, or "" for a cancellation. The chosen filter is
/// the one that names the answer's suffix; an answer without a suffix leaves the dialog's default.
class ScriptedFileDialog final : public FileDialogService
{
public:
    QString saveFileName(QWidget* parent, const QString& caption, const QString& startPath, const QStringList& filters,
                         QString* chosenFilter) override;
    /// Answers from sizeAnswers (nullopt: cancelled); with none left, takes the size offered.
    std::optional<QSize> pictureSize(QWidget* parent, const QString& caption, const QSize& initial) override
    {
        Q_UNUSED(parent);
        Q_UNUSED(caption);
        offeredSizes << initial;
        return sizeAnswers.isEmpty() ? std::optional<QSize>(initial) : sizeAnswers.takeFirst();
    }
    QStringList answers;
    QList<std::optional<QSize>> sizeAnswers;
    QList<QSize> offeredSizes;
    QStringList captions;
    QStringList startPaths;
    QList<QStringList> filters;
};

/// All the doubles, handed to windows as UiServices.
struct FakeUiServices
{
    explicit FakeUiServices(const QString& printFolder) : printer(printFolder) {}
    RecordingMessageBox messageBox;
    ScriptedColorDialog colorDialog;
    MemoryClipboard clipboard;
    PdfPrinter printer;
    ScriptedFileDialog fileDialog;
    UiServices services() { return UiServices{messageBox, colorDialog, clipboard, printer, fileDialog}; }
};

} // namespace zks::test
