#include "ui/qtuiservices.h"

#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QMessageBox>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

namespace zks {

void QtMessageBox::information(const QString& text)
{
    QMessageBox box(QMessageBox::NoIcon, QApplication::applicationName(), text, QMessageBox::Ok, m_parent);
    box.exec();
}

std::optional<qint32> QtColorDialog::chooseColor(qint32 initial)
{
    const QColor chosen = QColorDialog::getColor(colorFromSuite(initial), QApplication::activeWindow());
    if (!chosen.isValid())
        return std::nullopt;
    return colorToSuite(chosen);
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
    const QString pdf = qEnvironmentVariable("ZKS_PRINT_PDF");
    if (!pdf.isEmpty()) {
        auto writer = std::make_unique<QPdfWriter>(pdf);
        writer->setTitle(jobName);
        writer->setResolution(600);
        writer->setPageSize(QPageSize(QPageSize::A4));
        return writer;
    }
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setDocName(jobName);
    if (withDialog) {
        QPrintDialog dialog(printer.get(), parent);
        if (dialog.exec() != QDialog::Accepted)
            return nullptr;
    } else if (QPrinterInfo::defaultPrinter().isNull()) {
        return nullptr;
    }
    return printer;
}

} // namespace zks
