// The first pages of a long list: a view shows `limit` rows of its source
// (one page at first) and asks for the next page as the reader nears the
// end of what is shown, so a result set of thousands makes no more rows than
// the reader scrolls to. The rows shown are always a prefix of the source's.
#pragma once

#include <QSortFilterProxyModel>
#include <QtQml/qqmlregistration.h>

class PagedRows : public QSortFilterProxyModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QAbstractItemModel* source READ sourceModel WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(int pageSize READ pageSize WRITE setPageSize NOTIFY pageSizeChanged)
    Q_PROPERTY(int limit READ limit NOTIFY limitChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    // The next page is added when one of the last `lookahead` rows shown
    // comes into view.
    Q_PROPERTY(int lookahead READ lookahead WRITE setLookahead NOTIFY lookaheadChanged)
    // Rows of the source not shown yet.
    Q_PROPERTY(int remaining READ remaining NOTIFY countChanged)

public:
    explicit PagedRows(QObject* parent = nullptr);

    void setSource(QAbstractItemModel* source);
    int pageSize() const { return m_pageSize; }
    void setPageSize(int size);
    int limit() const { return m_limit; }
    int count() const { return rowCount(); }
    int lookahead() const { return m_lookahead; }
    void setLookahead(int rows);
    int remaining() const;

    // Row `position` of the shown rows came into view: near the end, the
    // next page joins (up to the source's last row).
    Q_INVOKABLE void rowShown(int position);
    // Shows at least the first `sourceRow` + 1 rows (a keyboard selection
    // beyond the shown pages brings its page in).
    Q_INVOKABLE void ensureShown(int sourceRow);
    // Back to the first page (the query changed).
    Q_INVOKABLE void resetPages();

Q_SIGNALS:
    void sourceChanged();
    void pageSizeChanged();
    void limitChanged();
    void countChanged();
    void lookaheadChanged();

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    void setLimit(int limit);

    int m_pageSize = 100;
    int m_limit = 100;
    int m_lookahead = 20;
    QList<QMetaObject::Connection> m_sourceWatch;
};
