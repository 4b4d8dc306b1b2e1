#include "Model/Models/PagedRows.h"

#include <algorithm>
#include <utility>

PagedRows::PagedRows(QObject* parent)
    : QSortFilterProxyModel(parent)
{
    // Rows keep the source's order; only the prefix is chosen.
    setDynamicSortFilter(false);
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(this, signal, this, &PagedRows::countChanged);
    connect(this, &QAbstractItemModel::modelReset, this, &PagedRows::countChanged);
    connect(this, &QAbstractItemModel::layoutChanged, this, &PagedRows::countChanged);
}

void PagedRows::setSource(QAbstractItemModel* source)
{
    if (source == sourceModel())
        return;
    for (const QMetaObject::Connection& c : std::exchange(m_sourceWatch, {}))
        disconnect(c);
    setSourceModel(source);
    // The rows not shown yet change with the source, also when the shown ones do not.
    if (source) {
        for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
            m_sourceWatch << connect(source, signal, this, &PagedRows::countChanged);
        m_sourceWatch << connect(source, &QAbstractItemModel::modelReset, this, &PagedRows::countChanged);
    }
    Q_EMIT sourceChanged();
    Q_EMIT countChanged();
}

void PagedRows::setPageSize(int size)
{
    size = std::max(1, size);
    if (size == m_pageSize)
        return;
    m_pageSize = size;
    Q_EMIT pageSizeChanged();
    resetPages();
}

void PagedRows::setLookahead(int rows)
{
    rows = std::max(0, rows);
    if (rows == m_lookahead)
        return;
    m_lookahead = rows;
    Q_EMIT lookaheadChanged();
}

int PagedRows::remaining() const
{
    const int total = sourceModel() ? sourceModel()->rowCount() : 0;
    return std::max(0, total - rowCount());
}

bool PagedRows::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    return !sourceParent.isValid() && sourceRow < m_limit;
}

void PagedRows::setLimit(int limit)
{
    if (limit == m_limit)
        return;
    m_limit = limit;
    // Rows join or leave at the end; the shown ones stay as they are.
    invalidateRowsFilter();
    Q_EMIT limitChanged();
}

void PagedRows::rowShown(int position)
{
    const int total = sourceModel() ? sourceModel()->rowCount() : 0;
    if (m_limit < total && position >= rowCount() - m_lookahead)
        setLimit(std::min(m_limit + m_pageSize, total));
}

void PagedRows::ensureShown(int sourceRow)
{
    if (sourceRow < m_limit)
        return;
    // Whole pages, as scrolling would have added them.
    const int pages = sourceRow / m_pageSize + 1;
    setLimit(pages * m_pageSize);
}

void PagedRows::resetPages() { setLimit(m_pageSize); }
