#pragma once

#include "web/stocksource.h"

namespace zks {
class Suite;
}

namespace zks::web {

/// The stock of a started suite context: the program's value loading and its one-statement count, with no
/// row written anywhere (the web view only reads), and the exports' own writers for the downloads. Lives on
/// the thread that made the context: give it to other threads through MainThreadSource.
class SuiteStockSource final : public StockSource
{
public:
    explicit SuiteStockSource(Suite& suite);

    QStringList views() override;
    QStringList fields() override;
    Result<CountTable> count(const CountQuery& query, WebLanguage language) override;
    Result<Download> download(const CountQuery& query, const QString& format, WebLanguage language) override;
    Result<SamplePage> samples(const CountQuery& query, const QString& cell, int page, const QString& sort,
                               WebLanguage language) override;
    Result<Download> sampleDownload(const CountQuery& query, const QString& cell, const QString& format,
                                    WebLanguage language) override;

private:
    Suite& m_suite;
};

/// Hands every call of a source to the thread of the application object and waits for its answer, so that
/// one thread owns the suite's connection and draws the charts while many threads take requests.
class MainThreadSource final : public StockSource
{
public:
    explicit MainThreadSource(StockSource& inner) : m_inner(inner) {}

    QStringList views() override;
    QStringList fields() override;
    Result<CountTable> count(const CountQuery& query, WebLanguage language) override;
    Result<Download> download(const CountQuery& query, const QString& format, WebLanguage language) override;
    Result<SamplePage> samples(const CountQuery& query, const QString& cell, int page, const QString& sort,
                               WebLanguage language) override;
    Result<Download> sampleDownload(const CountQuery& query, const QString& cell, const QString& format,
                                    WebLanguage language) override;

private:
    StockSource& m_inner;
};

} // namespace zks::web
