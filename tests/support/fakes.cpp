/*
 * Stands in for the print and save-file dialogs without showing any: the methods record what the
 * caller asked for and answer from fields the test sets beforehand.
 */
#include "fakes.h"

#include <QFileInfo>
#include <QPdfWriter>

namespace zks::test {

std::unique_ptr<QPagedPaintDevice> PdfPrinter::open(QWidget* parent, bool withDialog, const QString& jobName)
{
    Q_UNUSED(parent);
    dialogs.append(withDialog);
    if (cancel)
        return nullptr;
    // Numbered by the files made so far: a cancelled job is recorded in dialogs but uses up no
    // number, so the first PDF is print-1.pdf even after a cancellation.
    const QString file = m_folder + QStringLiteral("/print-%1.pdf").arg(files.size() + 1);
    files.append(file);
    auto writer = std::make_unique<QPdfWriter>(file);
    writer->setTitle(jobName);
    writer->setResolution(600);
    writer->setPageSize(QPageSize(QPageSize::A4));
    return writer;
}

std::unique_ptr<QPagedPaintDevice> PdfPrinter::openWithChoices(QWidget* parent, const QString& jobName,
                                                               QPageLayout::Orientation preselected)
{
    offeredOrientations.append(preselected);
    std::unique_ptr<QPagedPaintDevice> device = open(parent, true, jobName);
    if (device)
        device->setPageOrientation(answerOrientation.value_or(preselected));
    return device;
}

QString ScriptedFileDialog::saveFileName(QWidget* parent, const QString& caption, const QString& startPath,
                                         const QStringList& offered, QString* chosenFilter)
{
    Q_UNUSED(parent);
    captions << caption;
    startPaths << startPath;
    filters << offered;
    const QString answer = answers.isEmpty() ? QString() : answers.takeFirst();
    if (chosenFilter && !QFileInfo(answer).suffix().isEmpty()) {
        // An answer ending in .PNG looks for "*.png" in the offered filters; if several contain
        // it, the last one wins, and if none does, *chosenFilter keeps its value.
        const QString suffix = QStringLiteral("*.") + QFileInfo(answer).suffix().toLower();
        for (const QString& filter : offered)
            if (filter.contains(suffix))
                *chosenFilter = filter;
    }
    return answer;
}

} // namespace zks::test
