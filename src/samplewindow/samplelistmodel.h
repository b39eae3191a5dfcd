#pragma once

#include "engine/samplelist.h"

#include <QAbstractTableModel>
#include <QTimer>

#include <memory>

namespace zks {

class SuiteLibs;

class DbConnection;

/// The rows of a sample list for a table view. The first page is read at once, the rest a page per turn
/// of the event loop, so that the window shows and answers while a long list fills. Sorting and filtering
/// work on the rows read so far, and rows read later take their place among them.
class SampleListModel final : public QAbstractTableModel
{
    Q_OBJECT

public:
    /// Reads the first page; throws ZksError when it cannot be read.
    SampleListModel(SuiteLibs& libs, DbConnection& connection, SampleListQuery query, QObject* parent = nullptr);
    ~SampleListModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    /// Row numbers count the rows as shown, from 1.
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    /// Reads the pages not read yet, one per turn of the event loop.
    void startFilling();
    /// Reads every page not read yet at once; throws ZksError when one cannot be read.
    void fetchAll();
    /// True when every row has been read and has its place among those shown.
    bool complete() const;
    qsizetype rowsRead() const { return m_rows.size(); }

    /// Sorts by a column in natural order, ties in walking order; column -1 for the walking order.
    void sortBy(int column, Qt::SortOrder order);
    int sortColumn() const { return m_sortColumn; }
    /// Shows only the rows with the text in some column (any case); "" shows every row.
    void setFilter(const QString& text);
    const QString& filter() const { return m_filter; }

    /// The row shown at position r.
    const QStringList& shownRow(int r) const { return m_rows.at(m_shown.at(r)); }
    /// The rows that the filter lets through in walking order.
    QList<QStringList> rowsInWalkingOrder() const;
    const QStringList& headings() const { return m_headings; }
    const SampleWalkOrder& walkOrder() const { return m_walk; }

signals:
    /// A page that was read in the background could not be read: the list stops short of its end.
    void readFailed(const QString& text);
    /// More rows were read, or the filter or the order changed.
    void rowsChanged();

private:
    void readNextPage();
    void addRows(QList<QStringList> page);
    void mergePending();
    bool passes(const QStringList& row) const;
    bool shownBefore(int a, int b) const;
    void reorder(QList<int> shown);

    SuiteLibs& m_libs;
    SamplePageReader m_reader;
    SampleWalkOrder m_walk;
    QStringList m_headings;
    QList<QStringList> m_rows; ///< in read order
    QList<int> m_shown;        ///< indexes into m_rows, as shown
    qsizetype m_merged = 0;    ///< rows before this one have been given their places among those shown
    int m_sortColumn = -1;
    Qt::SortOrder m_order = Qt::AscendingOrder;
    QString m_filter;
    QTimer m_filling;
};

} // namespace zks
