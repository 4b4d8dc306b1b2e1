#include "Model/Cleanup/CleanupState.h"

#include "Model/Cleanup/AppsList.h"
#include "Model/Cleanup/Bin.h"
#include "Model/Cleanup/DiskFacts.h"
#include "Model/Cleanup/ExactDuplicates.h"
#include "Model/Cleanup/SimilarDuplicates.h"
#include "Model/Models/NumberText.h"
#include "Model/Search/LatestRun.h"
#include "Model/Store/SQLiteStore.h"

#include "Platform/Desktop/Trash.h"
#include "Platform/FolderScope.h"
#include "Platform/Paths.h"
#include "Platform/TimerSource.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QUuid>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Runs `f` on the state's thread later, unless the state is gone by then.
void post(const QPointer<CleanupState>& target, std::function<void()> f)
{
    if (QObject* o = target.data())
        QMetaObject::invokeMethod(
            o,
            [target, f = std::move(f)] {
                if (target)
                    f();
            },
            Qt::QueuedConnection);
}

QString plural(qint64 n, const QString& one, const QString& many)
{
    return groupedNumber(n) + QLatin1Char(' ') + (n == 1 ? one : many);
}

QString bytesText(qint64 bytes) { return bytes >= 1 ? byteSizeText(bytes) : QStringLiteral("—"); }

QString lastComponent(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    return name.isEmpty() ? path : name;
}

// A background run whose continuation is handed back to the state.
void background(CleanupState* state, const std::shared_ptr<SearchExecutor>& executor,
                std::function<std::function<void()>()> work)
{
    runInBackground(*executor, state, std::move(work));
}

} // namespace

CleanupState::CleanupState(FeatureContext context, Services services, QObject* parent)
    : QObject(parent),
      m_context(std::move(context)),
      m_services(std::move(services)),
      m_rowModel(new FileRowModel(this)),
      m_trashModel(new TrashEntryModel(this)),
      m_dupModel(new DupGroupModel(this)),
      m_semModel(new SemDupGroupModel(this))
{
    m_measurePool.setMaxThreadCount(6);
    connect(this, &CleanupState::cleanupSelectedChanged, this,
            [this] { m_rowModel->setSelectedIds(m_cleanupSelected); });
}

CleanupState::~CleanupState()
{
    *m_stopping = true;
    if (m_dupCancel)
        *m_dupCancel = true;
    if (m_semCancel)
        *m_semCancel = true;
    m_measurePool.clear();
    m_measurePool.waitForDone();
}

std::shared_ptr<SearchExecutor> CleanupState::executor() const
{
    return m_services.executor ? m_services.executor : SearchExecutor::threadPool();
}

QString CleanupState::user() const
{
    return m_services.user.isEmpty() ? DiskFacts::currentUser() : m_services.user;
}

bool CleanupState::moveItem(const QString& path) const
{
    return m_services.moveToTrash ? m_services.moveToTrash(path) : Trash::moveItem(path);
}

void CleanupState::ask(const Prompt& prompt, std::function<void()> confirmed)
{
    if (!m_services.prompter)
        return;
    QPointer<CleanupState> self(this);
    m_services.prompter->ask(prompt, [self, confirmed = std::move(confirmed)](const PromptAnswer& a) {
        if (self && a.confirmed())
            confirmed();
    });
}

// ---- Summary, scopes and the clean-up list ----

qint64 CleanupState::minBytesFor(double gigabytes)
{
    if (!(gigabytes > 0))
        return 0;
    const double bytes = gigabytes * 1e9;
    if (bytes >= 9.0e18)
        return std::numeric_limits<qint64>::max();
    // 0.1 × 1e9 must give 100,000,000, not one byte less.
    return qint64(std::floor(bytes + 1e-6));
}

void CleanupState::loadCleanup()
{
    setCleanupLoading(true);
    const auto [free, total] = m_services.volumeSpace ? m_services.volumeSpace() : std::pair<qint64, qint64>{0, 0};
    std::shared_ptr<SQLiteStore> store = m_context.sharedStore();
    background(this, executor(), [this, store, free = free, total = total]() -> std::function<void()> {
        CleanupData d;
        d.freeBytes = free;
        d.totalBytes = total;
        if (store) {
            d.indexedBytes = store->indexedBytes();
            const auto largest = store->largestFiles(100);
            const auto oldest = store->oldestFiles(100);
            d.largest = Files(largest.begin(), largest.end());
            d.oldest = Files(oldest.begin(), oldest.end());
            d.duplicates = store->duplicateGroups(40);
            d.byType = store->typeBreakdown();
        }
        return [this, d] {
            setCleanupData(d);
            setCleanupLoading(false);
        };
    });
}

void CleanupState::refreshCleanupSpace()
{
    if (m_cleanupData && m_services.volumeSpace) {
        CleanupData d = *m_cleanupData;
        std::tie(d.freeBytes, d.totalBytes) = m_services.volumeSpace();
        setCleanupData(d);
    }
    if (m_services.refreshExternalDrives)
        m_services.refreshExternalDrives();
}

void CleanupState::optimiseSource(const SuggestedRoot& root)
{
    optimiseSource(root.url ? root.url->path() : root.path);
}

void CleanupState::optimiseSource(const QString& path)
{
    setLibraryScope(path);
    setLibraryScopeName(lastComponent(path));
    std::shared_ptr<SQLiteStore> store = m_context.sharedStore();
    background(this, executor(), [this, store, path]() -> std::function<void()> {
        if (!store)
            return {};
        const QList<AStat> byType = store->typeBreakdown(path);
        const qint64 bytes = store->bytesUnder(path);
        const qint64 files = store->countUnder(path);
        return [this, byType, bytes, files] {
            setLibraryByType(byType);
            setLibraryBytes(bytes);
            setLibraryFiles(files);
        };
    });
    m_context.showScreen(QStringLiteral("library"));
}

void CleanupState::clearLibraryScope()
{
    setLibraryScope(std::nullopt);
    setLibraryScopeName(QString());
    setLibraryByType({});
    if (m_services.loadAnalytics)
        m_services.loadAnalytics();
}

void CleanupState::openCleanupForScope()
{
    publishCleanupScope(m_libraryScope);
    setCleanupScopeName(m_libraryScopeName);
    reloadCleanupRows();
    m_context.showScreen(QStringLiteral("cleanup"));
}

void CleanupState::pickCleanupFolder()
{
    Prompt p = Prompt::open(QStringLiteral("Choose a folder or drive to find space in"), QString(),
                            Prompt::Pick::folders, false);
    p.buttons = {QStringLiteral("Search here"), QStringLiteral("Cancel")};
    if (!m_services.prompter)
        return;
    QPointer<CleanupState> self(this);
    m_services.prompter->ask(p, [self](const PromptAnswer& a) {
        if (!self || !a.confirmed() || a.paths.isEmpty())
            return;
        self->setCleanupScope(a.paths.first(), lastComponent(a.paths.first()));
    });
}

void CleanupState::setCleanupScope(const QString& path, const QString& name)
{
    // Choosing always reloads, the current scope too.
    publishCleanupScope(path.isEmpty() ? OptText() : OptText(path));
    setCleanupScopeName(path.isEmpty() ? QString() : name);
    reloadCleanupRows();
}

void CleanupState::setCleanupSort(const QString& raw)
{
    if (const auto sort = cleanupSortFromRaw(raw))
        publishCleanupSort(*sort);
}

void CleanupState::setCleanupTypeFilter(const QString& group)
{
    publishCleanupShowsApps(false);
    publishCleanupTypeFilter(group.isEmpty() ? OptText() : OptText(group));
}

void CleanupState::setCleanupShowsApps(bool apps)
{
    publishCleanupShowsApps(apps);
    if (apps)
        publishCleanupTypeFilter(std::nullopt);
}

QStringList CleanupState::excludedFolders() const
{
    QStringList out = m_services.cloudMountPaths ? m_services.cloudMountPaths() : QStringList();
    if (m_services.offlineSourcePaths) {
        const TextSet offline = m_services.offlineSourcePaths();
        QStringList sorted(offline.begin(), offline.end());
        sorted.sort();
        out << sorted;
    }
    return out;
}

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
    if (m_cleanupNotOpenedMonths >= 1)
        filter.lastUsedBefore = m_context.now().toSecsSinceEpoch() - qint64(m_cleanupNotOpenedMonths) * 30 * 86400;
    filter.sort = m_cleanupSort;

    setCleanupLoading(true);
    const int seq = ++m_seq;
    std::shared_ptr<SQLiteStore> store = m_context.sharedStore();
    const auto mounts = m_services.mounts;
    const QString who = user();
    background(this, executor(), [this, store, filter, mounts, who, seq]() -> std::function<void()> {
        Files result;
        QStringList gone;
        if (store) {
            const QList<MountTable::Mount> table = mounts ? mounts() : MountTable::current();
            for (const ScannedFile& row : store->cleanupList(filter)) {
                bool excluded = false;
                for (const QString& folder : filter.excludedFolders)
                    excluded = excluded || FolderScope::contains(folder, row.path);
                if (excluded) {
                    result << row;
                    continue;
                }
                // Only a certain "not there" removes the row; a drive that is
                // away or a folder that cannot be read keeps it in the index.
                switch (DiskFacts::presence(row.path, table, who)) {
                case DiskFacts::Presence::present: result << row; break;
                case DiskFacts::Presence::missing: gone << row.path; break;
                case DiskFacts::Presence::unknown: break;
                }
            }
            if (!gone.isEmpty())
                store->deleteByPaths(gone);
        }
        return [this, result, gone, seq] {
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
    const qint64 minBytes = std::max<qint64>(1000000, minBytesFor(m_cleanupMinGB));
    const CleanupSort sort = m_cleanupSort;
    const QStringList folders =
        m_services.appsFolders ? m_services.appsFolders() : AppsList::folders(Paths::homeFolder());
    QPointer<CleanupState> self(this);
    executor()->run([self, seq, minBytes, sort, folders] {
        Files gathered;
        const auto publish = [&](bool last) {
            Files shown = gathered;
            AppsList::sortRows(shown, sort);
            if (shown.size() > 300)
                shown.resize(300);
            post(self, [self, seq, shown, last] {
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
        publish(true);
    });
}

void CleanupState::cleanupRowTapped(qint64 id, bool shift, bool cmd)
{
    const auto it = std::find_if(m_rows.cbegin(), m_rows.cend(), [id](const ScannedFile& f) { return f.id == id; });
    if (it == m_rows.cend())
        return;
    const int i = int(it - m_rows.cbegin());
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
        sel = sel == IdSet{id} ? IdSet() : IdSet{id};
    }
    setCleanupSelected(sel);
    m_anchor = i;
}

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

CleanupState::Files CleanupState::cleanupSelectedFiles() const
{
    Files out;
    for (const ScannedFile& f : m_rows)
        if (m_cleanupSelected.contains(f.id))
            out << f;
    return out;
}

CleanupState::VolumeStats CleanupState::cleanupVolumeStats() const
{
    VolumeStats v;
    if (m_cleanupScope && !DiskFacts::mountRootOf(*m_cleanupScope, user()).isEmpty() && m_services.externalDrives) {
        for (const DriveInfo& d : m_services.externalDrives()) {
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

// ---- The Bin ----

void CleanupState::refreshTrashInfo()
{
    if (m_trashLoading)
        return;
    setTrashLoading(true);
    const auto folders = m_services.trashFolders;
    background(this, executor(), [this, folders]() -> std::function<void()> {
        const Bin::Listing listing = Bin::list(folders ? folders() : Bin::trashFolders());
        return [this, listing] {
            m_trashModel->setEntries(listing.entries);
            setTrashBytes(listing.bytes);
            setTrashUnreadable(listing.unreadable);
            setTrashLoading(false);
        };
    });
}

void CleanupState::emptyTrash()
{
    const QList<TrashEntry> entries = m_trashModel->rows();
    if (entries.isEmpty() || m_trashEmptying)
        return;
    const QString message = QStringLiteral("This permanently deletes ")
        + plural(entries.size(), QStringLiteral("item"), QStringLiteral("items")) + QStringLiteral(" (")
        + bytesText(m_trashBytes) + QStringLiteral("). This can't be undone.");
    ask(Prompt::alert(QStringLiteral("Empty the Bin?"), message,
                      {QStringLiteral("Empty Bin"), QStringLiteral("Cancel")}, true),
        [this, entries] {
            setTrashEmptying(true);
            background(this, executor(), [this, entries]() -> std::function<void()> {
                const int failed = Bin::empty(entries);
                return [this, failed] {
                    setTrashEmptying(false);
                    refreshTrashInfo();
                    refreshCleanupSpace();
                    m_context.flashToast(failed == 0 ? QStringLiteral("Bin emptied")
                                                     : QStringLiteral("Bin emptied — ")
                                             + plural(failed, QStringLiteral("item"), QStringLiteral("items"))
                                             + QStringLiteral(" couldn't be deleted"));
                };
            });
        });
}

void CleanupState::trashPaths(const QStringList& paths, MoveDone done)
{
    if (paths.isEmpty())
        return;
    std::shared_ptr<SQLiteStore> store = m_context.sharedStore();
    const auto move = m_services.moveToTrash;
    background(this, executor(), [this, store, move, paths, done]() -> std::function<void()> {
        QStringList moved, failed;
        qint64 bytes = 0;
        for (const QString& path : paths) {
            const auto size = DiskFacts::itemSize(path);
            const bool ok = move ? move(path) : Trash::moveItem(path);
            if (!ok) {
                failed << path;
                continue;
            }
            moved << path;
            bytes += size ? size->logical : 0;
            // The item and, for a folder, everything that was below it.
            if (store)
                store->deleteUnder(path);
        }
        return [this, moved, bytes, failed, done] {
            if (!moved.isEmpty() && m_services.refreshIndexStats)
                m_services.refreshIndexStats();
            if (m_services.refreshExternalDrives)
                m_services.refreshExternalDrives();
            done(moved, bytes, failed);
        };
    });
}

void CleanupState::trashSelected()
{
    const Files files = cleanupSelectedFiles();
    if (files.isEmpty())
        return;
    QStringList paths;
    for (const ScannedFile& f : files)
        paths << f.path;
    trashPaths(paths, [this](const QStringList& moved, qint64, const QStringList& failed) {
        IdSet leaving;
        for (const ScannedFile& f : m_rows)
            if (moved.contains(f.path))
                leaving.insert(f.id);
        setCleanupSelected({});
        setTrashDepartingIDs(m_trashDepartingIDs + leaving);
        QString toast = QStringLiteral("Moved ") + plural(moved.size(), QStringLiteral("item"), QStringLiteral("items"))
            + QStringLiteral(" to Trash");
        if (!failed.isEmpty())
            toast += QStringLiteral(" — ") + groupedNumber(failed.size()) + QStringLiteral(" couldn't be moved");
        m_context.flashToast(toast);
        const auto finish = [this, leaving] {
            Files kept;
            for (const ScannedFile& f : m_rows)
                if (!leaving.contains(f.id))
                    kept << f;
            publishRows(kept);
            setTrashDepartingIDs(m_trashDepartingIDs - leaving);
            reloadCleanupRows();
        };
        if (m_context.timers)
            m_context.timers->singleShot(400, this, finish);
        else
            finish();
        refreshTrashInfo();
    });
}

// ---- Exact duplicates ----

qint64 CleanupState::exactMinBytesFor(double gigabytes)
{
    // The same gigabyte as every other clean-up list; 1 MB without a filter.
    return gigabytes > 0 ? minBytesFor(gigabytes) : 1000000;
}

void CleanupState::setDupMode(const QString& raw)
{
    if (const auto mode = AppStateTypes::dupModeFromRaw(raw))
        publishDupMode(*mode);
}

void CleanupState::publishDupGroups(const QList<DupGroup>& groups)
{
    m_dupModel->setGroups(groups);
    qint64 total = 0;
    for (const DupGroup& g : groups)
        total += g.size * qint64(std::max<qsizetype>(0, g.paths.size() - 1));
    setDupReclaimable(total);
}

void CleanupState::findExactDuplicates() { startExactScan(false); }

void CleanupState::findDuplicates() { startExactScan(true); }

void CleanupState::startExactScan(bool drive)
{
    if (m_dupScanning)
        return;
    OptText driveRoot;
    if (drive) {
        driveRoot = m_services.optimizeDrive ? m_services.optimizeDrive() : OptText();
        if (!driveRoot)
            return;
    }
    setDupScanning(true);
    publishDupGroups({});
    setDupStatus(drive ? QStringLiteral("Scanning files…") : QStringLiteral("Finding same-size files…"));
    const qint64 minBytes = exactMinBytesFor(m_cleanupMinGB);
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    m_dupCancel = cancel;
    std::shared_ptr<SQLiteStore> store = m_context.sharedStore();
    QPointer<CleanupState> self(this);
    executor()->run([self, cancel, store, minBytes, driveRoot] {
        const auto status = [self, cancel](const QString& text) {
            post(self, [self, cancel, text] {
                if (self->m_dupScanning && self->m_dupCancel == cancel && !cancel->load())
                    self->setDupStatus(text);
            });
        };
        ExactDuplicates::Result r;
        if (driveRoot) {
            r = ExactDuplicates::driveScan(*driveRoot, *cancel, status, store.get());
        } else {
            const auto candidates = store ? store->duplicateSizeCandidates(minBytes)
                                          : std::vector<std::pair<QString, qint64>>();
            r = ExactDuplicates::libraryScan(candidates, *cancel, status, store.get());
        }
        const QString text = ExactDuplicates::resultText(r, bool(driveRoot));
        post(self, [self, r, text] {
            self->setDupScanning(false);
            if (!r.cancelled)
                self->publishDupGroups(r.groups);
            self->setDupStatus(text);
        });
    });
}

void CleanupState::clearDuplicates()
{
    publishDupGroups({});
    setDupStatus(std::nullopt);
}

void CleanupState::cancelDuplicateScan()
{
    if (m_dupCancel)
        *m_dupCancel = true;
}

void CleanupState::removeDuplicates(const QString& groupId)
{
    const QUuid id(groupId);
    const QList<DupGroup> all = m_dupModel->rows();
    const auto it = std::find_if(all.cbegin(), all.cend(), [&](const DupGroup& g) { return g.id == id; });
    if (it == all.cend() || it->paths.size() < 2)
        return;
    const DupGroup group = *it;
    std::shared_ptr<SQLiteStore> store = m_context.sharedStore();
    const auto move = m_services.moveToTrash;
    background(this, executor(), [this, store, move, group]() -> std::function<void()> {
        const ExactDuplicates::Removal r = ExactDuplicates::removeExtras({group}, [&](const QString& path) {
            const bool ok = move ? move(path) : Trash::moveItem(path);
            if (ok && store)
                store->deleteUnder(path);
            return ok;
        });
        return [this, group, r] {
            QList<DupGroup> groups;
            for (const DupGroup& g : m_dupModel->rows()) {
                if (g.id != group.id)
                    groups << g;
                else if (!r.remaining.isEmpty())
                    groups << r.remaining.first();
            }
            publishDupGroups(groups);
            if (r.moved > 0 && m_services.refreshIndexStats)
                m_services.refreshIndexStats();
            if (m_services.refreshExternalDrives)
                m_services.refreshExternalDrives();
            m_context.flashToast(ExactDuplicates::removalText(r));
        };
    });
}

void CleanupState::removeAllDuplicates()
{
    const QList<DupGroup> sets = m_dupModel->rows();
    qint64 extras = 0;
    for (const DupGroup& g : sets)
        extras += std::max<qsizetype>(0, g.paths.size() - 1);
    if (extras == 0)
        return;
    const QString title = QStringLiteral("Move ") + groupedNumber(extras) + QStringLiteral(" duplicate file")
        + (extras == 1 ? QString() : QStringLiteral("s")) + QStringLiteral(" to the Trash?");
    const QString message = QStringLiteral("One copy of each set is kept (the oldest). The ") + groupedNumber(extras)
        + QStringLiteral(" extra copies (") + bytesText(m_dupReclaimable)
        + QStringLiteral(") move to the Trash — recoverable until you empty it.");
    ask(Prompt::alert(title, message, {QStringLiteral("Move to Trash"), QStringLiteral("Cancel")}, true),
        [this, sets] {
            std::shared_ptr<SQLiteStore> store = m_context.sharedStore();
            const auto move = m_services.moveToTrash;
            background(this, executor(), [this, store, move, sets]() -> std::function<void()> {
                const ExactDuplicates::Removal r = ExactDuplicates::removeExtras(sets, [&](const QString& path) {
                    const bool ok = move ? move(path) : Trash::moveItem(path);
                    if (ok && store)
                        store->deleteUnder(path);
                    return ok;
                });
                return [this, r] {
                    publishDupGroups(r.remaining);
                    if (r.remaining.isEmpty())
                        setDupStatus(std::nullopt);
                    if (r.moved > 0 && m_services.refreshIndexStats)
                        m_services.refreshIndexStats();
                    if (m_services.refreshExternalDrives)
                        m_services.refreshExternalDrives();
                    m_context.flashToast(ExactDuplicates::removalText(r));
                };
            });
        });
}

// ---- Near duplicates ----

qint64 CleanupState::similarMinBytesFor(double gigabytes)
{
    return std::max<qint64>(50000, minBytesFor(gigabytes));
}

qint64 CleanupState::semDupWastedTotal() const
{
    qint64 total = 0;
    for (const SemDupGroup& g : m_semModel->rows())
        total += g.wastedBytes;
    return total;
}

qint64 CleanupState::semDupFileCount() const
{
    qint64 n = 0;
    for (const SemDupGroup& g : m_semModel->rows())
        n += std::max<qsizetype>(0, g.files.size() - 1);
    return n;
}

void CleanupState::publishSemGroups(const QList<SemDupGroup>& groups)
{
    m_semModel->setGroups(groups);
    Q_EMIT semDupGroupsChanged();
}

void CleanupState::scanSemanticDuplicates()
{
    if (m_semDupScanning)
        return;
    const bool wasScanned = m_semDupScanned;
    setSemDupScanning(true);
    setSemDupScanned(false);
    SimilarDuplicates::Area area;
    area.scope = m_cleanupScope;
    area.excluded = excludedFolders();
    if (!area.scope)
        area.outsideAreas = {QStringLiteral("/media"), QStringLiteral("/run/media"), QStringLiteral("/mnt")};
    const qint64 minBytes = similarMinBytesFor(m_cleanupMinGB);
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    m_semCancel = cancel;
    std::shared_ptr<SQLiteStore> store = m_context.sharedStore();
    background(this, executor(), [this, store, area, minBytes, cancel, wasScanned]() -> std::function<void()> {
        QList<SemDupGroup> groups;
        if (store && !cancel->load()) {
            const auto files = store->filesForNameDup(area.scope, minBytes, area.excluded, !area.scope, 400000);
            QList<SemDupGroup> byName;
            if (!cancel->load())
                byName = SimilarDuplicates::clusterByName(Files(files.begin(), files.end()), cancel.get());
            QList<std::pair<QList<ScannedFile>, float>> content;
            if (!cancel->load())
                content = store->duplicateGroups(0.96f);
            groups = SimilarDuplicates::merge(byName, content, area);
        }
        const bool cancelled = cancel->load();
        return [this, groups, cancelled, wasScanned] {
            setSemDupScanning(false);
            if (cancelled) {
                setSemDupScanned(wasScanned);
                m_context.flashToast(QStringLiteral("Scan cancelled."));
                return;
            }
            publishSemGroups(groups);
            setSemDupScanned(true);
            m_context.flashToast(SimilarDuplicates::foundText(groups));
        };
    });
}

void CleanupState::cancelSimilarScan()
{
    if (m_semCancel)
        *m_semCancel = true;
}

void CleanupState::trashSemPaths(const QStringList& paths, std::function<void(const QStringList& moved)> done)
{
    trashPaths(paths, [this, done](const QStringList& moved, qint64, const QStringList& failed) {
        if (m_services.refreshResults)
            m_services.refreshResults();
        QString toast = QStringLiteral("Moved ") + groupedNumber(moved.size()) + QStringLiteral(" duplicate")
            + (moved.size() == 1 ? QString() : QStringLiteral("s")) + QStringLiteral(" to Trash");
        if (!failed.isEmpty())
            toast += QStringLiteral(" — ") + groupedNumber(failed.size()) + QStringLiteral(" couldn't be moved");
        m_context.flashToast(toast);
        done(moved);
    });
}

namespace {

// The sets without the moved files; a set left with one file is gone.
QList<SemDupGroup> withoutMoved(const QList<SemDupGroup>& groups, const QStringList& moved)
{
    QList<SemDupGroup> out;
    for (SemDupGroup g : groups) {
        g.files.removeIf([&](const ScannedFile& f) { return moved.contains(f.path); });
        if (g.files.size() >= 2)
            out << g;
    }
    return out;
}

QString moveTitle(qint64 n)
{
    return QStringLiteral("Move ") + groupedNumber(n) + (n == 1 ? QStringLiteral(" older copy") : QStringLiteral(" older copies"))
        + QStringLiteral(" to the Trash?");
}

} // namespace

void CleanupState::semDupTrashOlder(const QString& groupId)
{
    const QUuid id(groupId);
    const QList<SemDupGroup> all = m_semModel->rows();
    const auto it = std::find_if(all.cbegin(), all.cend(), [&](const SemDupGroup& g) { return g.id == id; });
    if (it == all.cend() || it->files.size() < 2)
        return;
    if (!it->removable) {
        m_context.flashToast(QStringLiteral("These files only have similar names — compare them before removing any"));
        return;
    }
    QStringList paths;
    qint64 bytes = 0;
    for (qsizetype i = 1; i < it->files.size(); ++i) {
        paths << it->files[i].path;
        bytes += it->files[i].size;
    }
    const QString message = QStringLiteral("The newest file, “") + it->files.first().name + QStringLiteral("”, is kept. ")
        + plural(paths.size(), QStringLiteral("file"), QStringLiteral("files")) + QStringLiteral(" (") + bytesText(bytes)
        + QStringLiteral(") will move to the Trash — recoverable until you empty it.");
    ask(Prompt::alert(moveTitle(paths.size()), message, {QStringLiteral("Move to Trash"), QStringLiteral("Cancel")}, true),
        [this, paths] {
            trashSemPaths(paths, [this](const QStringList& moved) {
                publishSemGroups(withoutMoved(m_semModel->rows(), moved));
            });
        });
}

void CleanupState::semDupTrashAllOlder()
{
    QStringList paths;
    qint64 bytes = 0;
    bool leftOut = false;
    for (const SemDupGroup& g : m_semModel->rows()) {
        if (g.files.size() < 2)
            continue;
        if (!g.removable) {
            leftOut = true;
            continue;
        }
        for (qsizetype i = 1; i < g.files.size(); ++i) {
            paths << g.files[i].path;
            bytes += g.files[i].size;
        }
    }
    if (paths.isEmpty())
        return;
    QString message = QStringLiteral("The newest file of each set is kept. ")
        + plural(paths.size(), QStringLiteral("file"), QStringLiteral("files")) + QStringLiteral(" (") + bytesText(bytes)
        + QStringLiteral(") will move to the Trash — recoverable until you empty it.");
    if (leftOut)
        message += QStringLiteral(" Sets that only have similar names stay as they are.");
    ask(Prompt::alert(moveTitle(paths.size()), message, {QStringLiteral("Move to Trash"), QStringLiteral("Cancel")}, true),
        [this, paths] {
            trashSemPaths(paths, [this](const QStringList& moved) {
                publishSemGroups(withoutMoved(m_semModel->rows(), moved));
            });
        });
}

void CleanupState::setCleanupDupMode(const QString& raw)
{
    setCleanupDupMode(raw.isEmpty() ? std::nullopt : AppStateTypes::dupModeFromRaw(raw));
}

void CleanupState::setCleanupDupMode(std::optional<DupMode> mode)
{
    publishCleanupDupMode(mode);
    if (mode == DupMode::exact && m_dupModel->rows().isEmpty() && !m_dupScanning)
        findExactDuplicates();
    else if (mode == DupMode::similar && m_semModel->rows().isEmpty() && !m_semDupScanning)
        scanSemanticDuplicates();
}

// ---- Folder-size tree ----

QList<DirChild> CleanupState::dirTreeRoots() const
{
    return FolderTree::roots(m_services.roots ? m_services.roots() : QList<SuggestedRoot>(),
                             m_services.rootBytes ? m_services.rootBytes() : CountMap(),
                             m_services.rootCounts ? m_services.rootCounts() : CountMap(),
                             m_services.rootRecentBytes ? m_services.rootRecentBytes() : CountMap(),
                             m_services.volumes ? m_services.volumes() : FolderTree::mountedVolumes(),
                             m_dirSortByGrowth);
}

void CleanupState::collapseDirSubtree(const QString& path) { setDirExpanded(FolderTree::collapse(m_dirExpanded, path)); }

void CleanupState::toggleDir(const DirChild& node)
{
    if (!node.isDir || node.isMore)
        return;
    if (m_dirExpanded.contains(node.path)) {
        collapseDirSubtree(node.path);
        return;
    }
    const QList<DirChild> roots = dirTreeRoots();
    const bool isRoot = std::any_of(roots.cbegin(), roots.cend(), [&](const DirChild& r) { return r.path == node.path; });
    if (isRoot) {
        for (const DirChild& r : roots)
            if (r.path != node.path)
                collapseDirSubtree(r.path);
    }
    TextSet expanded = m_dirExpanded;
    expanded.insert(node.path);
    setDirExpanded(expanded);
    if (!m_dirChildren.contains(node.path))
        loadDirChildren(node.path);
}

void CleanupState::selectDir(const DirChild& node)
{
    if (m_dirSelected && m_dirSelected->path == node.path)
        setDirSelected(std::nullopt);
    else
        setDirSelected(node);
}

void CleanupState::loadDirChildren(const QString& path)
{
    if (m_dirChildren.contains(path) || m_dirLoading.contains(path))
        return;
    TextSet loading = m_dirLoading;
    loading.insert(path);
    setDirLoading(loading);
    std::shared_ptr<SQLiteStore> store = m_context.sharedStore();
    const qint64 recentSince = m_context.now().toSecsSinceEpoch() - 2592000;
    background(this, executor(), [this, store, path, recentSince]() -> std::function<void()> {
        const QList<DirChild> indexed = store ? store->directoryChildren(path, 2000, recentSince) : QList<DirChild>();
        QStringList toMeasure;
        const QHash<QString, DirChild> merged = FolderTree::mergeChildren(path, indexed, toMeasure);
        const QList<DirChild> children = merged.values();
        return [this, path, children, toMeasure] {
            TextSet loading = m_dirLoading;
            loading.remove(path);
            setDirLoading(loading);
            publishDirChildren(path, children);
            const auto measure = m_services.measureFolder;
            QPointer<CleanupState> self(this);
            const auto stopping = m_stopping;
            for (const QString& folder : toMeasure) {
                m_measurePool.start([self, measure, path, folder, stopping] {
                    const qint64 bytes =
                        measure ? measure(folder) : DiskFacts::folderStatsOnDisk(folder, stopping.get()).bytes;
                    post(self, [self, path, folder, bytes] {
                        if (!self->m_dirChildren.contains(path))
                            return;
                        QList<DirChild> all = self->m_dirAll.value(path);
                        for (DirChild& c : all)
                            if (c.path == folder)
                                c.bytes = bytes;
                        self->publishDirChildren(path, all);
                    });
                });
            }
        };
    });
}

void CleanupState::publishDirChildren(const QString& path, QList<DirChild> children)
{
    FolderTree::sortChildren(children, m_dirSortByGrowth);
    m_dirAll.insert(path, children);
    m_dirChildren.insert(path, FolderTree::page(path, children, m_dirShown.value(path, FolderTree::kTopN)));
    Q_EMIT dirChildrenChanged();
}

void CleanupState::loadMoreChildren(const QString& morePath)
{
    const auto folder = FolderTree::folderOfMore(morePath);
    if (!folder || !m_dirAll.contains(*folder))
        return;
    const int total = int(m_dirAll.value(*folder).size());
    m_dirShown.insert(*folder, std::min(m_dirShown.value(*folder, FolderTree::kTopN) + FolderTree::kPageSize, total));
    publishDirChildren(*folder, m_dirAll.value(*folder));
}

void CleanupState::setDirSortByGrowth(bool on)
{
    if (on == m_dirSortByGrowth)
        return;
    publishDirSortByGrowth(on);
    const QStringList folders = m_dirAll.keys();
    for (const QString& folder : folders)
        if (m_dirChildren.contains(folder))
            publishDirChildren(folder, m_dirAll.value(folder));
}

void CleanupState::trashSelectedDir()
{
    if (!m_dirSelected || m_dirSelected->isMore)
        return;
    const DirChild node = *m_dirSelected;
    const QList<MountTable::Mount> mounts = m_services.mounts ? m_services.mounts() : MountTable::current();
    const bool volumeRoot = std::any_of(mounts.cbegin(), mounts.cend(),
                                        [&](const MountTable::Mount& m) { return m.mountPoint == node.path; });
    const QString homeFolder = QDir::cleanPath(Paths::homeFolder());
    if (node.path == QLatin1String("/") || QDir::cleanPath(node.path) == homeFolder || volumeRoot) {
        m_context.flashToast(QStringLiteral("“") + node.name + QStringLiteral("” can't be moved to the Trash"));
        return;
    }
    const auto move = [this, node] {
        std::shared_ptr<SQLiteStore> store = m_context.sharedStore();
        const auto mover = m_services.moveToTrash;
        background(this, executor(), [this, store, mover, node]() -> std::function<void()> {
            const bool moved = mover ? mover(node.path) : Trash::moveItem(node.path);
            if (moved && store)
                store->deleteUnder(node.path);
            return [this, node, moved] {
                if (!moved) {
                    m_context.flashToast(QStringLiteral("Couldn't move “") + node.name + QStringLiteral("” to the Trash"));
                    return;
                }
                const auto drop = [&](QMap<QString, QList<DirChild>>& lists) {
                    lists.remove(node.path);
                    for (auto it = lists.begin(); it != lists.end(); ++it)
                        it.value().removeIf([&](const DirChild& c) { return c.path == node.path; });
                };
                drop(m_dirChildren);
                drop(m_dirAll);
                Q_EMIT dirChildrenChanged();
                collapseDirSubtree(node.path);
                setDirSelected(std::nullopt);
                if (m_services.refreshIndexStats)
                    m_services.refreshIndexStats();
                m_context.flashToast(QStringLiteral("Moved “") + node.name + QStringLiteral("” to Trash"));
            };
        });
    };
    if (!node.isDir) {
        move();
        return;
    }
    const QString message = QStringLiteral("The folder and everything in it (") + bytesText(node.bytes)
        + QStringLiteral(") will move to the Trash — recoverable until you empty it.");
    ask(Prompt::alert(QStringLiteral("Move “") + node.name + QStringLiteral("” to the Trash?"), message,
                      {QStringLiteral("Move to Trash"), QStringLiteral("Cancel")}, true),
        move);
}

void CleanupState::openArchiveSheet(const QString& path)
{
    if (m_services.openArchiveSheet)
        m_services.openArchiveSheet(path);
}
