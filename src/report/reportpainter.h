#pragma once

#include "exports/pageddocument.h"
#include "report/reportlayout.h"

#include <QImage>
#include <QString>

class QPagedPaintDevice;
class QPainter;

namespace zks {

/// Paints one page; the painter's units must be 1/1440 inch with the origin at the page's top-left corner.
void paintReportPage(QPainter& painter, const ReportLayout& layout, int pageIndex);

/// Lays the report out for the device's paper and paints every page on it. Returns the page count;
/// throws ZksError when the device cannot be painted on.
int printReport(QPagedPaintDevice& device, const ReportDefinition& report, const ShapedRecordset& data);

/// How a page picture draws its text: as on paper (outlines scaled from the page), or for a screen,
/// where the same point sizes are set in whole pixels and Chinese comes from the Song face's own
/// screen bitmaps, which read far darker and sharper at these sizes than its thin outlines.
enum class TextRendering { Paper, Screen };

/// One page as a picture at the given resolution (dots per inch), on white.
QImage renderReportPage(const ReportLayout& layout, int pageIndex, double dotsPerInch,
                        TextRendering text = TextRendering::Paper);

/// The report as a document of A4 pages for the export formats; it refers to the report and the data, which must
/// outlive it.
PagedDocument reportDocument(const ReportDefinition& report, const ShapedRecordset& data);

/// Writes the report as a PDF file (A4), whole or not at all. Throws ZksError when the file cannot be written.
void writeReportPdf(const QString& fileName, const ReportDefinition& report, const ShapedRecordset& data);

} // namespace zks
