#include "samplewindow/samplelistmodel.h"

#include "platform/suitelibs.h"
#include "platform/zkserror.h"

namespace zks {

SampleListModel::SampleListModel(SuiteLibs& libs, DbConnection& connection, SampleListQuery query, QObject* parent)
    : QAbstractTableModel(parent), m_libs(libs), m_connection(connection), m_query(std::move(query))
{
    for (const SampleListColumn& c : m_query.columns)
        m_headings << sampleColumnHeading(libs, c);
    readPage();
}

void SampleListModel::readPage()
{
    const QList<QStringList> page = readSamplePage(m_connection, m_query, m_rows.size(), SamplePageSize);
    m_complete = page.size() < SamplePageSize;
    if (page.isEmpty())
        return;
    beginInsertRows({}, int(m_rows.size()), int(m_rows.size() + page.size() - 1));
    m_rows << page;
    endInsertRows();
}

int SampleListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int SampleListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_headings.size());
}

QVariant SampleListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return {};
    return m_rows.at(index.row()).value(index.column());
}

QVariant SampleListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return m_headings.value(section);
    return section + 1;
}

bool SampleListModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && !m_complete;
}

void SampleListModel::fetchMore(const QModelIndex& parent)
{
    if (parent.isValid() || m_complete)
        return;
    try {
        readPage();
    } catch (const std::exception& e) {
        m_complete = true;
        const QString text = asZksError(e).numberAndDescription();
        m_libs.log().write(1, QStringLiteral("SampleList-fetchMore()"), text);
        emit readFailed(text);
    }
}

void SampleListModel::fetchAll()
{
    while (!m_complete)
        readPage();
}

} // namespace zks
