#pragma once

#include "exports/exporttable.h"
#include "exports/exportwarnings.h"
#include "exports/pageddocument.h"
#include "exports/picklist.h"
#include "exports/picturefile.h"
#include "exports/rowtable.h"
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
    PickList = 0x10,  ///< a list of samples printed to walk the store with (PickList)
};
Q_DECLARE_FLAGS(Exportables, Exportable)
Q_DECLARE_OPERATORS_FOR_FLAGS(Exportables)

/// Writes one kind of document to a file, whole or not at all.
template <typename Document>
using ExportWriter = std::function<Result<ExportWarnings>(const QString&, const Document&)>;

/// One file format: how it is named, offered and recognised, and a writer for each thing it can export.
struct ExportFormat
{
    QString name;           ///< e.g. "xlsx"
    QStringList suffixes;   ///< lower case, without the dot; the first is added to a file name without one
    const char* filterKey;  ///< the language key of its dialog filter, below "export."
    const char* filterText; ///< the filter when the language file lacks it (UTF-8)
    const char* mimeType;   ///< the media type a download of it is sent as
    ExportWriter<ResultsDocument> runResults;
    ExportWriter<PagedDocument> report;
    ExportWriter<PictureDocument> picture;
    ExportWriter<RowTable> sampleList;
    ExportWriter<PickList> pickList;

    /// What the format has a writer for.
    Exportables exportables() const;
    /// True when the file's suffix is one of the format's (case aside).
    bool isFormatOf(const QString& path) const;
    /// A file name for a download of it: the subject with every character a file name cannot hold in a folder
    /// (slash, backslash, control characters) replaced, then the format's first suffix.
    QString downloadName(const QString& subject) const;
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

    /// The downloads of a run's results the web view offers, in the order it lists them: the tables, then the
    /// report.
    QList<const ExportFormat*> runDownloads() const;
    /// The downloads of a cell's samples the web view offers: the pick list, then the table.
    QList<const ExportFormat*> cellDownloads() const;
    /// The format of the picture the web view shows its chart in.
    const ExportFormat& pagePicture() const;

private:
    QList<ExportFormat> m_formats;
};

} // namespace zks
