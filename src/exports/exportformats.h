#pragma once

#include "exports/exporttable.h"
#include "exports/pageddocument.h"
#include "exports/picturefile.h"
#include "exports/rowtable.h"
#include "exports/written.h"
#include "platform/result.h"

#include <QFlags>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace zks {

/// What the program exports.
enum class Exportable {
    RunResults = 0x1, ///< the counts of a run, as a table (ResultsDocument)
    Report = 0x2,     ///< the banded report, page by page (PagedDocument)
    Picture = 0x4,    ///< the chart (PictureDocument)
    SampleList = 0x8, ///< a list of samples (RowTable)
};
Q_DECLARE_FLAGS(Exportables, Exportable)
Q_DECLARE_OPERATORS_FOR_FLAGS(Exportables)

/// Writes one kind of document to a file, whole or not at all.
template <typename Document> using ExportWriter = std::function<Result<Written>(const QString&, const Document&)>;

/// One file format: how it is named, offered and recognised, and a writer for each thing it can export.
struct ExportFormat
{
    QString name;           ///< e.g. "xlsx"
    QStringList suffixes;   ///< lower case, without the dot; the first is added to a file name without one
    const char* filterKey;  ///< the language key of its dialog filter, below "export."
    const char* filterText; ///< the filter when the language file lacks it (UTF-8)
    ExportWriter<ResultsDocument> runResults;
    ExportWriter<PagedDocument> report;
    ExportWriter<PictureDocument> picture;
    ExportWriter<RowTable> sampleList;

    /// What the format has a writer for.
    Exportables exportables() const;
    /// True when the file's suffix is one of the format's (case aside).
    bool isFormatOf(const QString& path) const;
};

/// The export formats, each once; the windows and the batch command find theirs here.
class ExportFormats final
{
public:
    explicit ExportFormats(QList<ExportFormat> formats) : m_formats(std::move(formats)) {}

    /// The formats the program writes: CSV, XLSX, PDF, PNG and SVG.
    static const ExportFormats& standard();

    const QList<ExportFormat>& all() const { return m_formats; }
    /// The formats that can export any of `what`, in the order they are offered.
    QList<const ExportFormat*> able(Exportables what) const;
    /// The format among those of able(what) that the file's suffix names; null when none. Standard output named
    /// "-" alone (see wholefile.h) gets SVG for a picture and CSV for a table or a list.
    const ExportFormat* forFile(const QString& path, Exportables what) const;
    /// The format of that name; null when none.
    const ExportFormat* named(const QString& name) const;
    /// "*.png, *.svg": the suffixes of the formats that can export `what`, for a message.
    QString suffixList(Exportables what) const;

private:
    QList<ExportFormat> m_formats;
};

} // namespace zks
