/*
 * Implements the user-interface services with Qt's dialogs, clipboard and print devices. Each
 * dialog runs modally inside the call, and a cancelled one comes back as an empty result: nullopt,
 * an empty path or a null device. The colour and picture-size dialogs are built by functions apart
 * from the methods that run them, and take their accessible names from the language texts when
 * these are given. Printing goes to a PDF file if a path was set at construction, otherwise to a
 * printer.
 */
#include "ui/qtuiservices.h"

#include "ui/accessibletexts.h"

#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QInputDialog>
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
    // Messages name fields and values of the data: shown as the text they are, never as rich text.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

bool QtMessageBox::question(const QString& text)
{
    QMessageBox box(QMessageBox::Question, QApplication::applicationName(), text, QMessageBox::Yes | QMessageBox::No,
                    m_parent);
    box.setTextFormat(Qt::PlainText);
    // Enter answers No, and so does closing the box with Escape, so a question is confirmed only
    // by a deliberate Yes.
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

std::optional<qsizetype> QtMessageBox::choose(const QString& text, const QStringList& items)
{
    // Nothing to choose from counts as no choice, and no dialog appears.
    if (items.isEmpty())
        return std::nullopt;
    QInputDialog dialog(m_parent);
    dialog.setWindowTitle(QApplication::applicationName());
    dialog.setLabelText(text);
    dialog.setComboBoxItems(items);
    dialog.setComboBoxEditable(false);
    dialog.setTextValue(items.first());
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // The dialog reports the chosen text, not its position, so the index is looked up again; of
    // two equal items the first one's index is returned.
    const qsizetype chosen = items.indexOf(dialog.textValue());
    return chosen < 0 ? std::nullopt : std::optional<qsizetype>(chosen);
}

std::unique_ptr<QColorDialog> makeColorDialog(SuiteLibs* libs, const QColor& initial, QWidget* parent)
{
    auto dialog = std::make_unique<QColorDialog>(initial, parent);
    dialog->setObjectName(QStringLiteral("ColorDialog"));
    // Qt's translations name the dialog's buttons, wells and fields; its two colour fields have no name and no
    // object name of their own, so they get ours.
    for (QWidget* part : dialog->findChildren<QWidget*>()) {
        // These two widget classes are private to Qt and can be told apart only by class name. If
        // neither name matches, the dialog works the same, but its colour fields keep no object
        // name.
        const QLatin1String type(part->metaObject()->className());
        if (type == QLatin1String("QColorPicker"))
            part->setObjectName(QStringLiteral("picHueSaturation"));
        else if (type == QLatin1String("QColorLuminancePicker"))
            part->setObjectName(QStringLiteral("picValue"));
    }
    // Runs after the renaming because the text keys are built from the object names.
    if (libs)
        relabelAccessibility(*libs, dialog.get());
    return dialog;
}

std::optional<qint32> QtColorDialog::chooseColor(qint32 initial)
{
    // The suite's colour number is converted to a QColor for the dialog and back again on return;
    // the active window, if there is one, becomes the parent.
    const std::unique_ptr<QColorDialog> dialog =
        makeColorDialog(m_libs, colorFromSuite(initial), QApplication::activeWindow());
    if (dialog->exec() != QDialog::Accepted || !dialog->selectedColor().isValid())
        return std::nullopt;
    return colorToSuite(dialog->selectedColor());
}

QString QtFileDialog::saveFileName(QWidget* parent, const QString& caption, const QString& startPath,
                                   const QStringList& filters, QString* chosenFilter)
{
    // Qt expects the filters in one string separated by ";;". The text in chosenFilter selects the
    // initial filter and is overwritten with the user's.
    return QFileDialog::getSaveFileName(parent, caption, startPath, filters.join(QStringLiteral(";;")), chosenFilter);
}

std::unique_ptr<QDialog> makePictureSizeDialog(SuiteLibs* libs, const QString& caption, const QSize& initial,
                                               QWidget* parent)
{
    auto dialog = std::make_unique<QDialog>(parent);
    dialog->setObjectName(QStringLiteral("PictureSize"));
    dialog->setWindowTitle(caption);
    auto* width = new QSpinBox(dialog.get());
    auto* height = new QSpinBox(dialog.get());
    width->setObjectName(QStringLiteral("spnWidth"));
    height->setObjectName(QStringLiteral("spnHeight"));
    for (QSpinBox* box : {width, height}) {
        // The range must come before setValue(), which clamps to it. A spin box starts with 0 to
        // 99, so a width of 800 set first would stay at 99; in this order 800 is kept and 10
        // becomes 16.
        box->setRange(16, 20000);
        box->setSuffix(QStringLiteral(" px"));
    }
    width->setValue(initial.width());
    height->setValue(initial.height());
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog.get());
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog.get(), &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog.get(), &QDialog::reject);
    auto* layout = new QFormLayout(dialog.get());
    // Arrows label the two rows, so the labels need no language text.
    layout->addRow(QStringLiteral("↔"), width);
    layout->addRow(QStringLiteral("↕"), height);
    layout->addRow(buttons);
    if (libs)
        relabelAccessibility(*libs, dialog.get());
    return dialog;
}

std::optional<QSize> QtFileDialog::pictureSize(QWidget* parent, const QString& caption, const QSize& initial)
{
    const std::unique_ptr<QDialog> dialog = makePictureSizeDialog(m_libs, caption, initial, parent);
    if (dialog->exec() != QDialog::Accepted)
        return std::nullopt;
    // The fields are found by the object names that makePictureSizeDialog() sets; rename them in
    // both places, since findChild() returns null for an unknown name and the result is used
    // unchecked.
    return QSize(dialog->findChild<QSpinBox*>(QStringLiteral("spnWidth"))->value(),
                 dialog->findChild<QSpinBox*>(QStringLiteral("spnHeight"))->value());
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
    // A null image when the clipboard holds no picture.
    return QApplication::clipboard()->image();
}

std::unique_ptr<QPagedPaintDevice> QtPrinter::open(QWidget* parent, bool withDialog, const QString& jobName)
{
    // A PDF path overrides everything else: withDialog and parent are ignored, and the page is A4
    // at 600 dots per inch.
    if (!m_pdfFile.isEmpty()) {
        auto writer = std::make_unique<QPdfWriter>(m_pdfFile);
        writer->setTitle(jobName);
        writer->setResolution(600);
        writer->setPageSize(QPageSize(QPageSize::A4));
        return writer;
    }
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setDocName(jobName);
    if (withDialog) {
        // The dialog writes the user's choices into the printer it is given, so the printer is
        // created first and then returned with them.
        QPrintDialog dialog(printer.get(), parent);
        if (dialog.exec() != QDialog::Accepted)
            return nullptr;
    } else if (QPrinterInfo::defaultPrinter().isNull()) {
        // Without a dialog the default printer is the only candidate; if the system has none, the
        // caller gets null, just as after a cancelled dialog.
        return nullptr;
    }
    return printer;
}

std::unique_ptr<QPagedPaintDevice> QtPrinter::openWithChoices(QWidget* parent, const QString& jobName,
                                                              QPageLayout::Orientation preselected)
{
    if (!m_pdfFile.isEmpty()) {
        // With a PDF path set, open() takes its PDF branch and returns a writer, so the pointer is
        // not null here; only the orientation remains to be set.
        std::unique_ptr<QPagedPaintDevice> writer = open(parent, false, jobName);
        writer->setPageOrientation(preselected);
        return writer;
    }
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setDocName(jobName);
    // Set before the dialog opens, so the orientation is a preselection that the user can still
    // change there.
    printer->setPageOrientation(preselected);
    QPrintDialog dialog(printer.get(), parent);
    if (dialog.exec() != QDialog::Accepted)
        return nullptr;
    return printer;
}

} // namespace zks
