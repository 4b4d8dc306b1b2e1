/*
 * Presents the entries of a browsed folder as sortable, selectable rows, adding index state and
 * folder totals to the ordinary file roles. Entries are kept in the order they were given, and
 * both new entries and a sort change pass through the same step, which sorts a copy and replaces
 * the rows. The selection is a separate set of file ids, so it survives either change, and it
 * applies only to indexed rows.
 */
#include "Model/Search/BrowseEntryModel.h"

#include "Model/Models/FileRowModel.h"
#include "Model/Search/NameCollation.h"

#include <algorithm>

namespace {

// Includes the folder facts, so a folder whose totals arrive later counts as changed even when its
// file values are the same.
bool sameValues(const AppStateTypes::BrowseEntry& a, const AppStateTypes::BrowseEntry& b)
{
    return FileRowModel::sameValues(a.file, b.file) && a.indexed == b.indexed &&
           a.directoryFacts == b.directoryFacts;
}

} // namespace

BrowseEntryModel::BrowseEntryModel(QObject* parent) : RowListModel(parent) {}

QVariant BrowseEntryModel::data(const QModelIndex& index, int role) const
{
    const BrowseEntry* row = rowAt(index);
    if (!row)
        return {};
    switch (role) {
    case IndexedRole:
        return row->indexed;
    case FolderBytesRole:
        // An invalid value means the totals are unknown, which a view can tell apart from a folder
        // of zero bytes.
        return row->directoryFacts ? QVariant(row->directoryFacts->bytes) : QVariant();
    case FolderFileCountRole:
        return row->directoryFacts ? QVariant(row->directoryFacts->fileCount) : QVariant();
    default:
        // A row that is not indexed never reads as selected, even if its id is in the set.
        return FileRowModel::fileData(row->file, role, row->indexed && m_selected.contains(row->file.id));
    }
}

QHash<int, QByteArray> BrowseEntryModel::roleNames() const
{
    QHash<int, QByteArray> names = FileRowModel::fileRoleNames();
    names.insert(IndexedRole, "indexed");
    names.insert(FolderBytesRole, "folderBytes");
    names.insert(FolderFileCountRole, "folderFileCount");
    return names;
}

void BrowseEntryModel::setEntries(const QList<BrowseEntry>& entries, const QMap<QString, BrowseDirectoryFacts>& facts)
{
    QList<BrowseEntry> next = entries;
    for (BrowseEntry& e : next) {
        // Facts an entry already carries win over the map, and files are never looked up in it.
        if (!e.file.isDir || e.directoryFacts)
            continue;
        const auto known = facts.constFind(e.file.path);
        if (known != facts.cend())
            e.directoryFacts = *known;
    }
    // Keeps the filled-in entries unsorted, so each later sort starts from the given order and not
    // from the previous sort.
    m_given = next;
    show(next);
}

void BrowseEntryModel::show(const QList<BrowseEntry>& entries)
{
    replaceRows(
        sorted(entries, m_sortField, m_sortAscending),
        [](const BrowseEntry& a, const BrowseEntry& b) { return a.file.path == b.file.path; }, sameValues,
        [this] { Q_EMIT countChanged(); });
}

QList<AppStateTypes::BrowseEntry> BrowseEntryModel::sorted(QList<BrowseEntry> entries, const QString& field,
                                                           bool ascending)
{
    if (field == QLatin1String("modified")) {
        std::stable_sort(entries.begin(), entries.end(),
                         [](const BrowseEntry& a, const BrowseEntry& b) { return a.file.modified < b.file.modified; });
    } else if (field == QLatin1String("size")) {
        std::stable_sort(entries.begin(), entries.end(),
                         [](const BrowseEntry& a, const BrowseEntry& b) { return a.file.size < b.file.size; });
    } else {
        // Any field other than "modified" and "size" sorts by name.
        const QCollator collator = nameCollator();
        std::stable_sort(entries.begin(), entries.end(), [&](const BrowseEntry& a, const BrowseEntry& b) {
            return collator.compare(a.file.name, b.file.name) < 0;
        });
    }
    // Reversing also turns ties around: sizes a=5, b=5, c=9 give a, b, c ascending and c, b, a
    // descending.
    if (!ascending)
        std::reverse(entries.begin(), entries.end());
    return entries;
}

void BrowseEntryModel::sortBy(const QString& field)
{
    static const QStringList fields = {QStringLiteral("name"), QStringLiteral("modified"), QStringLiteral("size")};
    if (!fields.contains(field))
        return;
    // Choosing the current field again flips the direction; a new field starts ascending.
    if (field == m_sortField) {
        m_sortAscending = !m_sortAscending;
    } else {
        m_sortField = field;
        m_sortAscending = true;
    }
    Q_EMIT sortChanged();
    show(m_given);
}

QList<qint64> BrowseEntryModel::selectableIds() const
{
    // Ids come in the order shown, since the rows are already sorted.
    QList<qint64> ids;
    for (const BrowseEntry& e : m_rows)
        if (e.indexed)
            ids << e.file.id;
    return ids;
}

void BrowseEntryModel::setSelectedIds(const QSet<qint64>& ids)
{
    if (ids == m_selected)
        return;
    // The new set is in place before any signal, so a view that reads the role in response gets
    // the new state.
    const QSet<qint64> before = std::exchange(m_selected, ids);
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        const qint64 id = m_rows[i].file.id;
        // Only rows whose state flips are announced: going from {1, 2} to {2, 3} signals the
        // indexed rows 1 and 3 and leaves 2 alone.
        if (m_rows[i].indexed && before.contains(id) != m_selected.contains(id)) {
            const QModelIndex at = index(int(i));
            Q_EMIT dataChanged(at, at, {SelectedRole});
        }
    }
}

QVariantMap BrowseEntryModel::get(int row) const
{
    if (row < 0 || row >= m_rows.size())
        return {};
    const BrowseEntry& e = m_rows.at(row);
    QVariantMap out = FileRowModel::toMap(e.file);
    out.insert(QStringLiteral("indexed"), e.indexed);
    // Without facts the two keys are absent from the map, not zero.
    if (e.directoryFacts) {
        out.insert(QStringLiteral("folderBytes"), e.directoryFacts->bytes);
        out.insert(QStringLiteral("folderFileCount"), e.directoryFacts->fileCount);
    }
    return out;
}

// The position holds only until the next sort or new entries; -1 means the path is not listed.
int BrowseEntryModel::rowOf(const QString& path) const
{
    for (qsizetype i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].file.path == path)
            return int(i);
    return -1;
}
