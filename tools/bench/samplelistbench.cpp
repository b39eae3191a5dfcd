#include "samplelistbench.h"

#include "catalogue/fieldcatalogue.h"
#include "engine/samplelist.h"
#include "measure.h"
#include "platform/uiservices.h"
#include "samplewindow/samplelistwindow.h"
#include "services/env.h"

#include <QApplication>
#include <QImage>

#include <stdexcept>

namespace zks::bench {
namespace {

/// Services that a window opened for measuring never calls.
class Unused final : public MessageBoxService,
                     public ColorDialogService,
                     public ClipboardService,
                     public PrinterService,
                     public FileDialogService
{
public:
    void information(const QString&) override {}
    std::optional<qint32> chooseColor(qint32) override { return std::nullopt; }
    void clear() override {}
    void setText(const QString&) override {}
    QString text() const override { return {}; }
    void setImage(const QImage&) override {}
    QImage image() const override { return {}; }
    std::unique_ptr<QPagedPaintDevice> open(QWidget*, bool, const QString&) override { return nullptr; }
    QString saveFileName(QWidget*, const QString&, const QString&, const QStringList&, QString*) override { return {}; }
    std::optional<QSize> pictureSize(QWidget*, const QString&, const QSize&) override { return std::nullopt; }
};

TableFieldInfo catalogueField(const FieldCatalogue& catalogue, const QString& name)
{
    for (const TableFieldInfo& f : catalogue.TableFields())
        if (f.FieldName == name)
            return f;
    throw std::runtime_error((QStringLiteral("no field ") + name).toStdString());
}

/// One list measured: its count statement, its first page, the window opened with the run's count as the
/// statistics window opens it.
void benchOneList(SuiteLibs& libs, DbConnection& db, const SampleListRequest& request, int rounds, const QString& label,
                  QStringList& summary)
{
    const std::optional<SampleListQuery> query =
        sampleListQuery(request, sampleTableColumns(db), db.backslashInLiteral());
    if (!query)
        throw std::runtime_error("no sample list for the cell");
    Samples counting, firstPage, window;
    qint64 listed = 0;
    Unused unused;
    const UiServices services{unused, unused, unused, unused, unused};
    alternate(rounds, {
                          [&] {
                              const double start = now();
                              listed = countListedSamples(db, *query);
                              counting.add(now() - start);
                          },
                          [&] {
                              const double start = now();
                              SamplePageReader(db, *query).next(SamplePageSize);
                              firstPage.add(now() - start);
                          },
                          [&] {
                              const double start = now();
                              SampleListWindow list(libs, db, *query, sampleListSubject(request), listed, services);
                              list.show();
                              QApplication::processEvents();
                              window.add(now() - start);
                          },
                      });
    print(QStringLiteral("-- %1: %2 (%3 samples)").arg(label, sampleListSubject(request)).arg(listed));
    print(QStringLiteral("   count statement (the run's):  ") + counting.text());
    print(QStringLiteral("   first page of %1 rows:         ").arg(SamplePageSize) + firstPage.text());
    print(QStringLiteral("   window opened and shown:       ") + window.text());
    summary << QStringLiteral("sample list, %1, %2 samples: the window shows its first rows in %3 s (target: well "
                              "under 1 s)")
                   .arg(label)
                   .arg(listed)
                   .arg(window.median(), 0, 'f', 3);
}

} // namespace

void benchSampleList(FieldCatalogue& catalogue, const BenchRoot& root, int rounds, QStringList& summary)
{
    if (catalogue.GetSampleInfoTableFields() != 0)
        throw std::runtime_error("the field catalogue cannot be loaded");
    std::optional<TableFieldInfo> freezer;
    for (const TableFieldInfo& f : catalogue.TableFields())
        if (f.FieldName == QLatin1String("num_freezer"))
            freezer = f;
    DbConnection& db = catalogue.env().Conn();

    // A whole group of the pair the demo indexes: about a twelfth of the stock.
    SampleListRequest group;
    group.first = catalogueField(catalogue, QStringLiteral("num_sampletype"));
    group.second = catalogueField(catalogue, QStringLiteral("num_container"));
    group.group = ValueInfo{1, QStringLiteral("血清"), 0, {}};
    group.freezer = freezer;
    benchOneList(catalogue.env().libs(), db, group, rounds,
                 root.label() + QStringLiteral(", a group of an indexed pair"), summary);

    // A cell of two fields no index leads to: every statement reads the whole table.
    SampleListRequest cell;
    cell.first = catalogueField(catalogue, QStringLiteral("chr_sex"));
    cell.second = catalogueField(catalogue, QStringLiteral("num_container"));
    cell.group = ValueInfo{1, QStringLiteral("男"), 0, {}};
    cell.value = ValueInfo{1, QStringLiteral("冻存管 2ml"), 0, {}};
    cell.freezer = freezer;
    benchOneList(catalogue.env().libs(), db, cell, rounds,
                 root.label() + QStringLiteral(", a cell of unindexed fields"), summary);
}

} // namespace zks::bench
