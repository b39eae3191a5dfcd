#pragma once

#include "batch/runfiles.h"
#include "web/stocksource.h"
#include "web/webtexts.h"
#include "web/workersource.h"

#include <memory>
#include <optional>

namespace zks {
class Suite;
struct EntryEnvironment;
} // namespace zks

namespace zks::web {

/// The stock of a started suite context: the program's value loading and its one-statement count, with no
/// row written anywhere (the web view only reads), and the exports' own writers for the downloads. Lives on
/// the thread that made the context (its connection is that thread's); the charts are drawn on the application's
/// thread, where the chart layer's scenes belong.
class SuiteStockSource final : public StockSource
{
public:
    explicit SuiteStockSource(Suite& suite);

    Result<QStringList> views() override;
    QStringList fields() override;
    Result<CountTable> count(const CountQuery& query) override;
    Result<Download> download(const CountQuery& query, const QString& format) override;
    Result<SamplePage> samples(const CountQuery& query, const QString& cell, const PagePlace& place,
                               const QString& sort, WebLanguage language) override;
    Result<Download> sampleDownload(const CountQuery& query, const QString& cell, const QString& format,
                                    WebLanguage language) override;
    Result<TrendChart> trend(const CountQuery& query) override;

private:
    batch::PickListWords pickListWords(WebLanguage language);

    Suite& m_suite;
    std::optional<WebTexts> m_texts; ///< both languages' files, read at the first pick list
};

/// A worker for WorkerSource on a suite root, made on the worker's thread: a suite context of its own started as
/// zks_export starts one (its own connection, on the server targetSession names of several, else the root's
/// TargetSession), its statements under the worker's stop.
Result<std::unique_ptr<StockWorker>> startSuiteWorker(const QString& root, const EntryEnvironment& environment,
                                                      const QString& targetSession = {});

} // namespace zks::web
