#pragma once

#include "engine/samplelist.h"

#include <QAbstractTableModel>

namespace zks {

class SuiteLibs;

class DbConnection;

/// The rows of a sample list for a table view, read from the database a page at a time as the view
/// scrolls down, so that a long list shows its first rows at once.
class SampleListModel final : public QAbstractTableModel
{
    Q_OBJECT

public:
    /// Reads the first page; throws ZksError when it cannot be read.
    SampleListModel(SuiteLibs& libs, DbConnection& connection, SampleListQuery query, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    /// Reads the next page; a page that cannot be read ends the list where it is (the failure is logged).
    void fetchMore(const QModelIndex& parent) override;

    /// Reads every page not read yet; throws ZksError when one cannot be read.
    void fetchAll();
    const QList<QStringList>& rows() const { return m_rows; }
    const QStringList& headings() const { return m_headings; }
    bool complete() const { return m_complete; }

signals:
    /// A page that the view asked for could not be read: the list stops short of its end.
    void readFailed(const QString& text);

private:
    void readPage();

    SuiteLibs& m_libs;
    DbConnection& m_connection;
    SampleListQuery m_query;
    QStringList m_headings;
    QList<QStringList> m_rows;
    bool m_complete = false;
};

} // namespace zks
