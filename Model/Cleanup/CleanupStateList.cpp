// The clean-up list: loading it (files or applications), the selection and
// the figures of the scope's volume.
#include "Model/Cleanup/CleanupState.h"
#include "Model/Cleanup/CleanupSupport.h"

#include "Model/Cleanup/AppsList.h"
#include "Model/Cleanup/DiskFacts.h"
#include "Model/Models/FileRowModel.h"
#include "Model/Store/SQLiteStore.h"

#include "Platform/FolderScope.h"
#include "Platform/Paths.h"

#include <algorithm>

using namespace CleanupSupport;

// Loads the clean-up list and turns clicks into a selection. Each reload takes a new number from
// m_seq, gathers rows on the executor and passes them to publishRows, which updates m_rows and the
// row model together. Files and applications share that counter, so a late result of either kind
// is dropped once another reload has begun. Clicks and drags find ids in m_rows and share
// m_anchor, a row index, as the fixed end of a range.
void CleanupState::publishRows(const Files& rows)
{
    m_rows = rows;
    m_rowModel->setFiles(rows);
    m_rowModel->setSelectedIds(m_cleanupSelected);
}

void CleanupState::reloadCleanupRows()
{
    if (m_cleanupShowsApps) {
        reloadAppsRows();
        return;
    }
    CleanupListFilter filter;
    filter.scope = m_cleanupScope;
    if (!filter.scope)
        filter.outsideAreas = DiskFacts::mountAreas(user());
    filter.excludedFolders = excludedFolders();
    filter.group = m_cleanupTypeFilter;
    filter.minBytes = minBytesFor(m_cleanupMinGB);
    // A month counts as 30 days, so 6 months reach back 15552000 seconds; below 1 the filter gets
    // no date limit. The cast must come before the multiplication, as an int would overflow from
    // 829 months on.
    if (m_cleanupNotOpenedMonths >= 1)
        filter.lastUsedBefore = m_context.now().toSecsSinceEpoch() - qint64(m_cleanupNotOpenedMonths) * 30 * 86400;
    filter.sort = m_cleanupSort;

    setCleanupLoading(true);
    const int seq = ++m_seq;
    std::shared_ptr<SQLiteStore> store = m_context.sharedStore();
    const auto mounts = m_services.mounts;
    const QString who = user();
    // The worker uses only the captured copies; members are touched in the function it returns.
    // With no store the result is empty, which still clears the list and the loading flag.
    background(this, executor(), [this, store, filter, mounts, who, seq]() -> std::function<void()> {
        Files result;
        QStringList gone;
        if (store) {
            const QList<MountTable::Mount> table = mounts ? mounts() : MountTable::current();
            for (const ScannedFile& row : store->cleanupList(filter)) {
                bool excluded = false;
                for (const QString& folder : filter.excludedFolders)
                    excluded = excluded || FolderScope::contains(folder, row.path);
                // A row in an excluded folder is kept without a look at the disk, so it can't end
                // up in gone.
                if (excluded) {
                    result << row;
                    continue;
                }
                // Only a certain "not there" removes the row; a drive that is
                // away or a folder that cannot be read keeps it in the index.
                switch (DiskFacts::presence(row.path, table, who)) {
                case DiskFacts::Presence::present: result << row; break;
                case DiskFacts::Presence::missing: gone << row.path; break;
                // Such a row is also left out of the list shown this time.
                case DiskFacts::Presence::unknown: break;
                }
            }
            if (!gone.isEmpty())
                store->deleteByPaths(gone);
        }
        return [this, result, gone, seq] {
            // If load 5 starts while load 4 runs, 4 stops here and leaves the loading flag for 5
            // to clear.
            if (seq != m_seq)
                return;
            publishRows(result);
            setCleanupLoading(false);
            if (!gone.isEmpty() && m_services.refreshIndexStats)
                m_services.refreshIndexStats();
        };
    });
}

void CleanupState::reloadAppsRows()
{
    setCleanupLoading(true);
    const int seq = ++m_seq;
    // The limit never falls below 1000000 bytes, even when the chosen minimum is 0.
    const qint64 minBytes = std::max<qint64>(1000000, minBytesFor(m_cleanupMinGB));
    const CleanupSort sort = m_cleanupSort;
    const QStringList folders =
        m_services.appsFolders ? m_services.appsFolders() : AppsList::folders(Paths::homeFolder());
    QPointer<CleanupState> self(this);
    executor()->run([self, seq, minBytes, sort, folders] {
        Files gathered;
        const auto publish = [&](bool last) {
            // Sorting and cutting work on a copy. With 450 rows gathered, 300 are shown, but all
            // 450 compete again when the next folder adds more. The sort has to come first, or the
            // cut would drop rows regardless of their rank.
            Files shown = gathered;
            AppsList::sortRows(shown, sort);
            if (shown.size() > 300)
                shown.resize(300);
            postWhileAlive(self, [self, seq, shown, last] {
                if (seq != self->m_seq)
                    return;
                self->publishRows(shown);
                if (last)
                    self->setCleanupLoading(false);
            });
        };
        for (const QString& folder : folders) {
            if (!self)
                return;
            if (AppsList::rowsOf(folder, minBytes, gathered))
                publish(false);
        }
        // Runs even when no folder gave a row, since only this last call clears the loading flag.
        publish(true);
    });
}

// Shift replaces the selection with the rows from the anchor to this one and leaves the anchor
// alone: with the anchor at 2, shift on 5 selects 2 to 5, then shift on 1 selects 1 and 2. Other
// clicks move the anchor to the clicked row, even when they deselect it.
void CleanupState::cleanupRowTapped(qint64 id, bool shift, bool cmd)
{
    const auto it = std::find_if(m_rows.cbegin(), m_rows.cend(), [id](const ScannedFile& f) { return f.id == id; });
    if (it == m_rows.cend())
        return;
    const int i = int(it - m_rows.cbegin());
    // The anchor outlives a reload, so it may lie past the end of a shorter list; the click then
    // counts as one without shift.
    if (shift && m_anchor && *m_anchor < m_rows.size()) {
        IdSet range;
        for (int k = std::min(i, *m_anchor); k <= std::max(i, *m_anchor); ++k)
            range.insert(m_rows[k].id);
        setCleanupSelected(range);
        return;
    }
    IdSet sel = m_cleanupSelected;
    if (cmd) {
        if (sel.contains(id))
            sel.remove(id);
        else
            sel.insert(id);
    } else {
        // A plain click on the only selected row clears the selection; with two rows selected it
        // leaves just the clicked one.
        sel = sel == IdSet{id} ? IdSet() : IdSet{id};
    }
    setCleanupSelected(sel);
    m_anchor = i;
}

// Selects from the anchor to the row under the pointer, replacing the selection each time, so
// dragging back shrinks it: anchor 3 over row 6 gives 3 to 6, then over row 4 gives 3 and 4.
void CleanupState::cleanupDragOver(qint64 id)
{
    const auto it = std::find_if(m_rows.cbegin(), m_rows.cend(), [id](const ScannedFile& f) { return f.id == id; });
    if (it == m_rows.cend())
        return;
    const int i = int(it - m_rows.cbegin());
    if (!m_anchor)
        m_anchor = i;
    if (*m_anchor >= m_rows.size())
        return;
    IdSet range;
    for (int k = std::min(i, *m_anchor); k <= std::max(i, *m_anchor); ++k)
        range.insert(m_rows[k].id);
    setCleanupSelected(range);
}

// Returns files in list order; a selected id with no row in the current list is left out.
CleanupState::Files CleanupState::cleanupSelectedFiles() const
{
    Files out;
    for (const ScannedFile& f : m_rows)
        if (m_cleanupSelected.contains(f.id))
            out << f;
    return out;
}

QVariantList CleanupState::cleanupSelectedRows() const
{
    QVariantList out;
    for (const ScannedFile& f : cleanupSelectedFiles())
        out << FileRowModel::toMap(f);
    return out;
}

CleanupState::VolumeStats CleanupState::cleanupVolumeStats() const
{
    VolumeStats v;
    if (m_cleanupScope && !DiskFacts::mountRootOf(*m_cleanupScope, user()).isEmpty() && m_services.externalDrives) {
        for (const DriveInfo& d : m_services.externalDrives()) {
            // The added slash keeps a scope in /media/usb2 from matching a drive at /media/usb. If
            // no drive matches, the figures come from m_cleanupData below.
            if (*m_cleanupScope == d.path || m_cleanupScope->startsWith(d.path + QLatin1Char('/'))) {
                v.total = d.total;
                v.free = d.free;
                v.used = std::max<qint64>(0, d.total - d.free);
                return v;
            }
        }
    }
    if (m_cleanupData) {
        v.total = m_cleanupData->totalBytes;
        v.free = m_cleanupData->freeBytes;
    }
    v.used = std::max<qint64>(0, v.total - v.free);
    return v;
}

QVariantMap CleanupState::cleanupVolumeStatsQml() const
{
    const VolumeStats v = cleanupVolumeStats();
    return {{QStringLiteral("used"), v.used}, {QStringLiteral("total"), v.total}, {QStringLiteral("free"), v.free}};
}

QList<DriveInfo> CleanupState::cleanupExternalVolumes() const
{
    QList<DriveInfo> out;
    if (!m_services.externalDrives)
        return out;
    const QStringList clouds = m_services.cloudMountPaths ? m_services.cloudMountPaths() : QStringList();
    for (const DriveInfo& d : m_services.externalDrives())
        if (!clouds.contains(d.path))
            out << d;
    return out;
}

QVariantList CleanupState::cleanupExternalVolumesQml() const { return toQml(cleanupExternalVolumes()).toList(); }
