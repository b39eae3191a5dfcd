/*
 * Puts the suite's service interfaces on top of Qt's modal dialogs, clipboard and print devices. A
 * cancelled colour, size or print dialog comes back as an empty value, which callers must check
 * before use. Printing has two routes: with a PDF file name set, both open methods return a PDF
 * writer and show no dialog; otherwise they set up a QPrinter.
 */
#include "ui/qtuiservices.h"

#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QMessageBox>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSpinBox>

namespace zks {

void QtMessageBox::information(const QString& text)
{
    QMessageBox box(QMessageBox::NoIcon, QApplication::applicationName(), text, QMessageBox::Ok, m_parent);
    box.exec();
}

bool QtMessageBox::question(const QString& text)
{
    QMessageBox box(QMessageBox::Question, QApplication::applicationName(), text, QMessageBox::Yes | QMessageBox::No,
                    m_parent);
    // Enter then declines, and closing the box also counts as No.
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

std::optional<qint32> QtColorDialog::chooseColor(qint32 initial)
{
    const QColor chosen = QColorDialog::getColor(colorFromSuite(initial), QApplication::activeWindow());
    // Cancelling the dialog gives an invalid colour.
    if (!chosen.isValid())
        return std::nullopt;
    return colorToSuite(chosen);
}

QString QtFileDialog::saveFileName(QWidget* parent, const QString& caption, const QString& startPath,
                                   const QStringList& filters, QString* chosenFilter)
{
    // Qt expects all filters in one string, separated by two semicolons.
    return QFileDialog::getSaveFileName(parent, caption, startPath, filters.join(QStringLiteral(";;")), chosenFilter);
}

std::optional<QSize> QtFileDialog::pictureSize(QWidget* parent, const QString& caption, const QSize& initial)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(caption);
    auto* width = new QSpinBox(&dialog);
    auto* height = new QSpinBox(&dialog);
    for (QSpinBox* box : {width, height}) {
        // The range must be set before the values: a spin box starts with 0 to 99 and would cut
        // 800 down to 99. Here an initial 10 becomes 16 and 30000 becomes 20000.
        box->setRange(16, 20000);
        box->setSuffix(QStringLiteral(" px"));
    }
    width->setValue(initial.width());
    height->setValue(initial.height());
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* layout = new QFormLayout(&dialog);
    // Arrows stand in for words, so these rows need no language text.
    layout->addRow(QStringLiteral("↔"), width);
    layout->addRow(QStringLiteral("↕"), height);
    layout->addRow(buttons);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return QSize(width->value(), height->value());
}

void QtClipboard::clear()
{
    QApplication::clipboard()->clear();
}

void QtClipboard::setText(const QString& text)
{
    QApplication::clipboard()->setText(text);
}

QString QtClipboard::text() const
{
    return QApplication::clipboard()->text();
}

void QtClipboard::setImage(const QImage& image)
{
    QApplication::clipboard()->setImage(image);
}

QImage QtClipboard::image() const
{
    return QApplication::clipboard()->image();
}

std::unique_ptr<QPagedPaintDevice> QtPrinter::open(QWidget* parent, bool withDialog, const QString& jobName)
{
    // The PDF route ignores parent and withDialog and always returns a device.
    if (!m_pdfFile.isEmpty()) {
        auto writer = std::make_unique<QPdfWriter>(m_pdfFile);
        writer->setTitle(jobName);
        // At this resolution a full A4 page is about 4960 by 7016 dots.
        writer->setResolution(600);
        writer->setPageSize(QPageSize(QPageSize::A4));
        return writer;
    }
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setDocName(jobName);
    if (withDialog) {
        // The dialog writes the user's choices into this printer, so it must exist first.
        QPrintDialog dialog(printer.get(), parent);
        if (dialog.exec() != QDialog::Accepted)
            return nullptr;
    } else if (QPrinterInfo::defaultPrinter().isNull()) {
        // Without a dialog nobody can pick a printer, so a missing default printer ends here with
        // null.
        return nullptr;
    }
    return printer;
}

std::unique_ptr<QPagedPaintDevice> QtPrinter::openWithChoices(QWidget* parent, const QString& jobName,
                                                              QPageLayout::Orientation preselected)
{
    if (!m_pdfFile.isEmpty()) {
        std::unique_ptr<QPagedPaintDevice> writer = open(parent, false, jobName);
        // No null check is needed, because open returns a writer whenever m_pdfFile is set.
        writer->setPageOrientation(preselected);
        return writer;
    }
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setDocName(jobName);
    // Set before the dialog opens, so that the dialog starts with this orientation and the user
    // can still change it.
    printer->setPageOrientation(preselected);
    QPrintDialog dialog(printer.get(), parent);
    if (dialog.exec() != QDialog::Accepted)
        return nullptr;
    return printer;
}

} // namespace zks
