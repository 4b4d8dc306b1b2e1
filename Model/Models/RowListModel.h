// What every list model of plain rows shares: the rows, their count, and
// replacing them so that a view re-creates nothing it does not have to (the
// rows whose values changed are reported one by one while the same items
// stay in the same order; any other change resets the list). A model derives
// from RowListModel<Row> and says how two rows compare.
#pragma once

#include <QAbstractListModel>
#include <QList>

#include <functional>

template <class Row>
class RowListModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    const QList<Row>& rows() const { return m_rows; }

protected:
    // Shows `next`: `sameItem` tells whether two rows stand for the same item,
    // `sameValues` whether they also read the same. `countChanged` runs after
    // a change of the number of rows.
    template <class SameItem, class SameValues>
    void replaceRows(const QList<Row>& next, SameItem sameItem, SameValues sameValues,
                     const std::function<void()>& countChanged)
    {
        bool sameRows = next.size() == m_rows.size();
        for (qsizetype i = 0; sameRows && i < next.size(); ++i)
            sameRows = sameItem(next[i], m_rows[i]);
        if (!sameRows) {
            const bool countMoves = next.size() != m_rows.size();
            beginResetModel();
            m_rows = next;
            endResetModel();
            if (countMoves && countChanged)
                countChanged();
            return;
        }
        for (qsizetype i = 0; i < next.size(); ++i) {
            if (sameValues(next[i], m_rows[i]))
                continue;
            m_rows[i] = next[i];
            const QModelIndex at = index(int(i));
            Q_EMIT dataChanged(at, at);
        }
    }

    // The row of `index`, checked to be one of this list's rows; nullptr otherwise.
    const Row* rowAt(const QModelIndex& index) const
    {
        if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
            return nullptr;
        return &m_rows.at(index.row());
    }

    QList<Row> m_rows;
};
