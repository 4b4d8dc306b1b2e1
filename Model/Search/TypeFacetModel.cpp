/*
 * Builds the rows of a type filter: one for all types, one for each group with matches and, below
 * an expanded group, one for each of its extensions. setFacets stores new counts and filters,
 * toggleExpanded changes the open groups, and both call rebuild, which derives the rows and the
 * note from that stored state. data then answers views from the rows. Code that changes the stored
 * state must call rebuild, or the view keeps showing the old rows.
 */
#include "Model/Search/TypeFacetModel.h"

#include "Model/Models/Format.h"

#include <algorithm>

QList<std::pair<QString, qint64>> TypeFacetModel::sortedExtensions(const CountMap& exts)
{
    QList<std::pair<QString, qint64>> list;
    for (auto it = exts.cbegin(); it != exts.cend(); ++it)
        list.append({it.key(), it.value()});
    // Highest count first, then by name: pdf 9, doc 4, txt 4.
    std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) {
        if (a.second != b.second)
            return a.second > b.second;
        return a.first < b.first;
    });
    return list;
}

void TypeFacetModel::setFacets(const QStringList& groupNames, const CountMap& groups,
                               const QMap<QString, CountMap>& exts, const std::optional<QString>& typeFilter,
                               const std::optional<QString>& extFilter, bool counting)
{
    m_counting = counting;
    m_groupNames = groupNames;
    m_groupNames.sort();
    m_groups = groups;
    m_exts = exts;
    m_typeFilter = typeFilter;
    m_extFilter = extFilter;
    rebuild();
}

void TypeFacetModel::toggleExpanded(const QString& group)
{
    // remove() tells whether the group was open, so a single call both tests and closes it.
    if (!m_expanded.remove(group))
        m_expanded.insert(group);
    rebuild();
    Q_EMIT expandedChanged();
}

QStringList TypeFacetModel::expandedList() const
{
    // A QSet has no fixed order; sorting gives the same list for the same open groups.
    QStringList out(m_expanded.begin(), m_expanded.end());
    out.sort();
    return out;
}

void TypeFacetModel::rebuild()
{
    QList<TypeFacetRow> rows;
    qint64 total = 0;
    // Sums all the counts, including groups absent from m_groupNames, which get no row.
    for (qint64 n : m_groups)
        total += n;
    rows.append({TypeFacetRow::allTypes, {}, {}, total, !m_typeFilter, false, false});
    bool anyGroup = false;
    for (const QString& g : m_groupNames) {
        const qint64 n = m_groups.value(g, 0);
        // A group without matches loses its row but stays in m_expanded, so it comes back open
        // when its count rises again.
        if (n <= 0)
            continue;
        anyGroup = true;
        const auto exts = sortedExtensions(m_exts.value(g));
        const bool expanded = m_expanded.contains(g);
        // With an extension filter set, the mark moves from the group to its extension row. A
        // group with a single extension is not expandable, as its one row would repeat the group's
        // count.
        rows.append({TypeFacetRow::typeGroup, g, {}, n, m_typeFilter == g && !m_extFilter, exts.size() >= 2, expanded});
        if (!expanded)
            continue;
        for (const auto& [ext, count] : exts)
            rows.append({TypeFacetRow::extensionRow, g, ext, count, m_typeFilter == g && m_extFilter == ext, false,
                         false});
    }
    // A note appears only when no group has a row. Counting goes first, since a total taken before
    // the counts are in says nothing final.
    const QString note = anyGroup     ? QString()
                         : m_counting ? QStringLiteral("Counting matches…")
                         : total > 0  ? QStringLiteral("No typed files in these results")
                                      : QString();
    // The first comparison decides whether two rows stand for the same entry, the second whether
    // it looks the same. A pdf row going from 12 to 15 is the same entry with changed content. A
    // new displayed field must join the second comparison, or its changes may go unnoticed.
    replaceRows(
        rows,
        [](const TypeFacetRow& a, const TypeFacetRow& b) {
            return a.kind == b.kind && a.group == b.group && a.ext == b.ext;
        },
        [](const TypeFacetRow& a, const TypeFacetRow& b) {
            return a.count == b.count && a.on == b.on && a.expandable == b.expandable && a.expanded == b.expanded;
        },
        [this] { Q_EMIT countChanged(); });
    if (note != m_note) {
        m_note = note;
        Q_EMIT noteChanged();
    }
}

QVariant TypeFacetModel::data(const QModelIndex& index, int role) const
{
    const TypeFacetRow* row = rowAt(index);
    // An index without a row gives an invalid QVariant.
    if (!row)
        return {};
    switch (role) {
    case KindRole:
        return row->kind == TypeFacetRow::allTypes     ? QStringLiteral("all")
               : row->kind == TypeFacetRow::typeGroup ? QStringLiteral("group")
                                                  : QStringLiteral("extension");
    case GroupRole:
        return row->group;
    case ExtRole:
        return row->ext;
    case CountRole:
        return row->count;
    case CountTextRole:
        return groupedNumber(row->count);
    case OnRole:
        return row->on;
    case ExpandableRole:
        return row->expandable;
    case ExpandedRole:
        return row->expanded;
    case Qt::DisplayRole:
    case LabelRole:
        return row->kind == TypeFacetRow::allTypes     ? QStringLiteral("All types")
               : row->kind == TypeFacetRow::typeGroup ? row->group
                                                  : row->ext;
    default:
        return {};
    }
}

QHash<int, QByteArray> TypeFacetModel::roleNames() const
{
    // Views bind to these names, so renaming one breaks the bindings that use it.
    return {{KindRole, "kind"},
            {GroupRole, "group"},
            {ExtRole, "ext"},
            {CountRole, "count"},
            {CountTextRole, "countText"},
            {OnRole, "on"},
            {ExpandableRole, "expandable"},
            {ExpandedRole, "expanded"},
            {LabelRole, "label"}};
}
