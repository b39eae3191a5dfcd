#pragma once

#include "platform/uiservices.h"

#include <QString>

#include <memory>
#include <utility>

class QColor;
class QColorDialog;
class QDialog;
class QSize;
class QWidget;

namespace zks {

class SuiteLibs;

/// The colour dialog the colour grid opens, its parts named for screen readers from the language texts of `libs`
/// (none when null).
std::unique_ptr<QColorDialog> makeColorDialog(SuiteLibs* libs, const QColor& initial, QWidget* parent);
/// The dialog that asks for a picture's width and height in pixels, named for screen readers likewise.
std::unique_ptr<QDialog> makePictureSizeDialog(SuiteLibs* libs, const QString& caption, const QSize& initial,
                                               QWidget* parent);

/// The real services: QMessageBox, QColorDialog, QClipboard, QFileDialog and QPrinter (the default printer,
/// or a PDF file when the entry point's environment names one, $ZKS_PRINT_PDF).
class QtMessageBox final : public MessageBoxService
{
public:
    explicit QtMessageBox(QWidget* parent = nullptr) : m_parent(parent) {}
    void setParent(QWidget* parent) { m_parent = parent; }
    void information(const QString& text) override;
    bool question(const QString& text) override;
    std::optional<qsizetype> choose(const QString& text, const QStringList& items) override;

private:
    QWidget* m_parent;
};

class QtColorDialog final : public ColorDialogService
{
public:
    /// The language texts the dialog takes its accessible names from.
    void setLanguage(SuiteLibs* libs) { m_libs = libs; }
    std::optional<qint32> chooseColor(qint32 initial) override;

private:
    SuiteLibs* m_libs = nullptr;
};

class QtClipboard final : public ClipboardService
{
public:
    void clear() override;
    void setText(const QString& text) override;
    QString text() const override;
    void setImage(const QImage& image) override;
    QImage image() const override;
};

class QtPrinter final : public PrinterService
{
public:
    /// pdfFile: print into this PDF file instead of on the default printer; empty: the printer.
    explicit QtPrinter(QString pdfFile = {}) : m_pdfFile(std::move(pdfFile)) {}
    std::unique_ptr<QPagedPaintDevice> open(QWidget* parent, bool withDialog, const QString& jobName) override;
    std::unique_ptr<QPagedPaintDevice> openWithChoices(QWidget* parent, const QString& jobName,
                                                       QPageLayout::Orientation preselected) override;

private:
    QString m_pdfFile;
};

class QtFileDialog final : public FileDialogService
{
public:
    /// The language texts the picture-size dialog takes its accessible names from.
    void setLanguage(SuiteLibs* libs) { m_libs = libs; }
    QString saveFileName(QWidget* parent, const QString& caption, const QString& startPath, const QStringList& filters,
                         QString* chosenFilter) override;
    std::optional<QSize> pictureSize(QWidget* parent, const QString& caption, const QSize& initial) override;

private:
    SuiteLibs* m_libs = nullptr;
};

/// One set of the real services for the program's life.
class QtUiServices final
{
public:
    /// printPdf: the PDF file that printing writes instead of the printer (EntryEnvironment::printPdf).
    explicit QtUiServices(const QString& printPdf = {}) : printer(printPdf) {}

    QtMessageBox messageBox;
    QtColorDialog colorDialog;
    QtClipboard clipboard;
    QtPrinter printer;
    QtFileDialog fileDialog;
    UiServices services() { return UiServices{messageBox, colorDialog, clipboard, printer, fileDialog}; }
};

} // namespace zks
