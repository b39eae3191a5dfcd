#pragma once

#include "platform/uiservices.h"
#include "report/rptstorage.h"
#include "report/shapeddata.h"

#include <functional>

class QWidget;

namespace zks {

class DataEnvironment;
class ReportPreview;
class SuiteLibs;

/// Shows the preview modally; tests replace it with one that inspects the window and closes it.
using PreviewRunner = std::function<void(ReportPreview&)>;

/// The statistics report of the latest run: gives the command temp_tj of the data environment the
/// two-level query over the host's rows of temp_11004, sets the captions of a fresh rptStorage, shows it modally in
/// its preview and, once the preview is closed, closes the command's record set so that the next
/// report reads the next run. Returns 0 once the preview has closed. Any failure throws ZksError
/// (number and description) for the report command to show and log; the record set is closed
/// then too.
/// `onDetail` is called with the record (of temp_11004) of a detail line the user double-clicks.
qint32 showStatisticsReport(SuiteLibs& libs, DataEnvironment& data, const ReportInputs& inputs, UiServices& services,
                            QWidget* parent, const PreviewRunner& runPreview = {},
                            const std::function<void(const DataRow& detail)>& onDetail = {});

} // namespace zks
