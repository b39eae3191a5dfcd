/*
 * Builds the whole CSV text in memory, headings first and then one record per cell, and passes the
 * finished bytes to writeWholeFile(). Labels and numbers go to csvLine() as separate lists because
 * only the labels get the formula guard.
 */
#include "exports/csvexport.h"

#include "exports/csvformat.h"
#include "exports/wholefile.h"

#include <QLocale>

namespace zks {
namespace {

QString fraction(double value)
{
    // The shortest text that reads back as the same double.
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

} // namespace

QByteArray csvText(const ExportTable& table, const ExportTexts& texts)
{
    QString text = csvLine(texts.headings());
    for (const ExportCell& cell : table.cells()) {
        QStringList numbers{QString::number(cell.count), QString::number(table.groupTotal(cell.group)),
                            fraction(table.shareOfGroup(cell)), fraction(table.shareOfTotal(cell))};
        // Cells carry the extra number only when the cumulative text is set; a negative cumulative
        // is written as 0.
        if (!texts.cumulative.isEmpty())
            numbers << QString::number(qMax<qint64>(0, cell.cumulative));
        text += csvLine({cell.group, cell.value}, numbers);
    }
    return csvDocument(text);
}

Result<ExportWarnings> writeCsv(const QString& path, const ResultsDocument& results)
{
    if (Result<void> written = writeWholeFile(path, csvText(results.table, results.texts)); !written)
        return written.failure();
    return ExportWarnings{};
}

} // namespace zks
