/*
 * Feeds a table view from a paged reader while keeping the rows sorted and filtered. Rows stay in
 * m_rows in the order read and are not moved; m_shown holds indexes into it and is what the view
 * sees. A zero-interval timer reads page after page, addRows() lets pages pile up, and
 * mergePending() filters, sorts and merges them into m_shown. That merge relies on m_shown being
 * sorted by shownBefore() at all times, so each change of order or filter sorts it again.
 */
#include "samplewindow/samplelistmodel.h"

#include "platform/suitelibs.h"
#include "platform/zkserror.h"

#include <algorithm>

namespace zks {
namespace {

SampleListQuery localised(SuiteLibs& libs, SampleListQuery query)
{
    query.unknownCode = unknownCodeFormat(libs);
    return query;
}

/// Pages grow with the list, so that merging each into the sorted rows stays a small part of the reading,
/// and stay small enough that the window answers between two.
qint64 nextPageSize(qsizetype read)
{
    // With P for SamplePageSize: up to 4P rows read give pages of P, 12P give 3P, and from 20P on
    // the size stays at 5P.
    return std::clamp<qint64>(read / 4, SamplePageSize, 5 * SamplePageSize);
}

} // namespace

// The query is moved into m_reader, so the columns are taken from there; m_reader must stay
// declared before m_walk for that.
SampleListModel::SampleListModel(SuiteLibs& libs, DbConnection& connection, SampleListQuery query, QObject* parent)
    : QAbstractTableModel(parent), m_libs(libs), m_reader(connection, localised(libs, std::move(query))),
      m_walk(m_reader.query().columns)
{
    for (const SampleListColumn& c : m_reader.query().columns)
        m_headings << sampleColumnHeading(libs, c);
    m_filling.setSingleShot(true);
    m_filling.setInterval(0);
    connect(&m_filling, &QTimer::timeout, this, [this] {
        // Exceptions must not leave a slot into Qt's event loop. After a failure the timer is not
        // started again, so the filling ends with the rows read so far.
        try {
            readNextPage();
        } catch (const std::exception& e) {
            const QString text = asZksError(e).numberAndDescription();
            m_libs.log().write(1, QStringLiteral("SampleList-fillList()"), text);
            emit readFailed(text);
            return;
        }
        if (!m_reader.atEnd())
            m_filling.start();
    });
    addRows(m_reader.next(SamplePageSize));
}

SampleListModel::~SampleListModel() = default;

void SampleListModel::startFilling()
{
    if (!m_reader.atEnd())
        m_filling.start();
}

bool SampleListModel::complete() const
{
    // Rows at the reader's end may still wait in m_rows for their merge, so both conditions count.
    return m_reader.atEnd() && m_merged == m_rows.size();
}

void SampleListModel::readNextPage()
{
    addRows(m_reader.next(nextPageSize(m_rows.size())));
}

void SampleListModel::fetchAll()
{
    // A timer turn still due would otherwise try to read another page later.
    m_filling.stop();
    while (!m_reader.atEnd())
        readNextPage();
    if (m_merged < m_rows.size())
        mergePending();
}

bool SampleListModel::passes(const QStringList& row) const
{
    if (m_filter.isEmpty())
        return true;
    for (const QString& text : row)
        if (text.contains(m_filter, Qt::CaseInsensitive))
            return true;
    return false;
}

bool SampleListModel::shownBefore(int a, int b) const
{
    const QStringList& ra = m_rows.at(a);
    const QStringList& rb = m_rows.at(b);
    const int c = m_sortColumn < 0 ? m_walk.compare(ra, rb) : m_walk.compareBy(m_sortColumn, ra, rb);
    // Equal rows give false in both directions, as the standard sorts and merges require; negating
    // the ascending test would break that.
    return m_order == Qt::AscendingOrder ? c < 0 : c > 0;
}

void SampleListModel::addRows(QList<QStringList> page)
{
    m_rows.append(std::move(page));
    // Rows take their places in batches that grow with the list: each merge costs the whole list once
    // (here and in the view), so merging every page would cost the square of its length.
    const qsizetype pending = m_rows.size() - m_merged;
    // With P for SamplePageSize and 8P rows read and shown, the next pages bring 2P and 2.5P. The
    // first stays below the threshold of 4P; the second makes 4.5P, and both are merged together.
    if (pending > 0 && (m_reader.atEnd() || pending >= std::max<qsizetype>(SamplePageSize, m_shown.size() / 2)))
        mergePending();
}

void SampleListModel::mergePending()
{
    QList<int> added;
    for (int i = int(m_merged); i < m_rows.size(); ++i)
        if (passes(m_rows.at(i)))
            added << i;
    m_merged = m_rows.size();
    if (!added.isEmpty()) {
        const auto before = [this](int a, int b) { return shownBefore(a, b); };
        std::stable_sort(added.begin(), added.end(), before);
        // New rows come in at the end, then take their places: a view keeps its selection through both.
        beginInsertRows({}, int(m_shown.size()), int(m_shown.size() + added.size() - 1));
        const qsizetype middle = m_shown.size();
        m_shown.append(added);
        endInsertRows();
        // Merged in a copy, because reorder() needs the old m_shown to tell which row each
        // persistent index meant. If {2, 0, 1} gains row 3, which sorts after 2, the copy goes
        // from {2, 0, 1, 3} to {2, 3, 0, 1}.
        QList<int> merged = m_shown;
        std::inplace_merge(merged.begin(), merged.begin() + middle, merged.end(), before);
        reorder(std::move(merged));
    }
    emit rowsChanged();
}

// Expects the same rows as m_shown in another order; a row left out would send its persistent
// indexes to position -1.
void SampleListModel::reorder(QList<int> shown)
{
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Fetched only after the signal, since selection models store their selection as persistent
    // indexes in answer to it.
    const QModelIndexList persistent = persistentIndexList();
    QList<int> rowsOf;
    rowsOf.reserve(persistent.size());
    for (const QModelIndex& index : persistent)
        rowsOf << m_shown.at(index.row());
    m_shown = std::move(shown);
    if (!persistent.isEmpty()) {
        // The inverse of m_shown: from {0, 1, 2} to {2, 0, 1}, an index on view row 0 meant row 0,
        // position[0] is 1, and it moves to view row 1.
        QList<int> position(m_rows.size(), -1);
        for (int r = 0; r < m_shown.size(); ++r)
            position[m_shown.at(r)] = r;
        QModelIndexList moved;
        for (qsizetype i = 0; i < persistent.size(); ++i)
            moved << index(position.at(rowsOf.at(i)), persistent.at(i).column());
        changePersistentIndexList(persistent, moved);
    }
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void SampleListModel::sortBy(int column, Qt::SortOrder order)
{
    // Set before sorting, as shownBefore() reads both; rows merged later follow the new order too.
    m_sortColumn = column;
    m_order = order;
    QList<int> shown = m_shown;
    std::stable_sort(shown.begin(), shown.end(), [this](int a, int b) { return shownBefore(a, b); });
    reorder(std::move(shown));
    emit rowsChanged();
}

void SampleListModel::setFilter(const QString& text)
{
    if (text == m_filter)
        return;
    beginResetModel();
    m_filter = text;
    m_shown.clear();
    // The loop below covers rows still waiting for a merge as well, so they count as merged and
    // are not added twice.
    m_merged = m_rows.size();
    for (int i = 0; i < m_rows.size(); ++i)
        if (passes(m_rows.at(i)))
            m_shown << i;
    std::stable_sort(m_shown.begin(), m_shown.end(), [this](int a, int b) { return shownBefore(a, b); });
    endResetModel();
    emit rowsChanged();
}

QList<QStringList> SampleListModel::rowsInWalkingOrder() const
{
    // Sorts a copy by the walking order alone, whatever column and direction the view uses.
    QList<int> order = m_shown;
    std::stable_sort(order.begin(), order.end(),
                     [this](int a, int b) { return m_walk.compare(m_rows.at(a), m_rows.at(b)) < 0; });
    QList<QStringList> rows;
    rows.reserve(order.size());
    for (const int i : order)
        rows << m_rows.at(i);
    return rows;
}

int SampleListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_shown.size());
}

int SampleListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_headings.size());
}

QVariant SampleListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return {};
    return shownRow(index.row()).value(index.column());
}

QVariant SampleListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return m_headings.value(section);
    return section + 1;
}

} // namespace zks
