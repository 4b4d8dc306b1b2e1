// The clean-up state: its services, the clean-up summary and the scopes.
#include "Model/Cleanup/CleanupState.h"
#include "Model/Cleanup/CleanupSupport.h"

#include "Model/Cleanup/DiskFacts.h"
#include "Model/Drive/DriveState.h"
#include "Model/Models/IndexStatsRefresh.h"
#include "Model/Search/LibrarySearch.h"
#include "Model/Store/SQLiteStore.h"

#include "Platform/Desktop/Trash.h"

#include <cmath>
#include <limits>

using namespace CleanupSupport;

// The four list models are children of this object, so Qt deletes them with it. The body then
// fills in the service functions the caller left unset, using the drive and statistics objects
// where those were given.
CleanupState::CleanupState(FeatureContext context, Services services, QObject* parent)
    : QObject(parent),
      m_context(std::move(context)),
      m_services(std::move(services)),
      m_rowModel(new FileRowModel(this)),
      m_trashModel(new TrashEntryModel(this)),
      m_dupModel(new DupGroupModel(this)),
      m_semModel(new SemDupGroupModel(this))
{
    // A function the caller set stays in place. The defaults capture the raw pointer, so the drive
    // state must outlive any call made through them.
    if (DriveState* drives = m_services.drives) {
        if (!m_services.externalDrives)
            m_services.externalDrives = [drives] { return drives->externalDrives(); };
        if (!m_services.refreshExternalDrives)
            m_services.refreshExternalDrives = [drives] { drives->refreshExternalDrives(); };
        if (!m_services.driveFilesChanged)
            m_services.driveFilesChanged = [drives](const QStringList& paths) { drives->driveFilesChanged(paths); };
        if (!m_services.optimizeDrive)
            m_services.optimizeDrive = [drives] {
                // An empty path becomes "no drive", so callers test the optional and not the text.
                const QString drive = drives->optimizeDrive();
                return drive.isEmpty() ? OptText() : OptText(drive);
            };
    }
    if (IndexStatsRefresh* statistics = m_services.statistics) {
        if (!m_services.refreshIndexStats)
            m_services.refreshIndexStats = [statistics] { statistics->refreshIndexStats(); };
        // Both defaults run the same recount of the index's figures.
        if (!m_services.loadAnalytics)
            m_services.loadAnalytics = [statistics] { statistics->refreshIndexStats(); };
    }
    m_measurePool.setMaxThreadCount(6);
    // The row model keeps its own record of the selected ids, and this connection brings it up to
    // date on each selection change.
    connect(this, &CleanupState::cleanupSelectedChanged, this,
            [this] { m_rowModel->setSelectedIds(m_cleanupSelected); });
}

// The order matters: the flags are raised first so that running work can stop early, then queued
// measurements are dropped, and then the wait lasts until the running ones end. The flags are
// shared, so a worker holding one can still read it after this object has gone.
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

// Without a prompter the action does not run at all, so nothing that needs consent happens
// unasked. The guarded pointer drops an answer that arrives after this state was destroyed.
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
    // Written as a negation so that NaN gives 0 too, like zero and negative sizes.
    if (!(gigabytes > 0))
        return 0;
    const double bytes = gigabytes * 1e9;
    // The largest qint64 is about 9.22e18, and converting a double beyond it is undefined. Huge
    // thresholds and infinity therefore end here, before the cast.
    if (bytes >= 9.0e18)
        return std::numeric_limits<qint64>::max();
    // 0.1 × 1e9 must give 100,000,000, not one byte less.
    return qint64(std::floor(bytes + 1e-6));
}

void CleanupState::loadCleanup()
{
    setCleanupLoading(true);
    // Read before the background work starts; both figures are 0 when no volume service is set.
    const auto [free, total] = m_services.volumeSpace ? m_services.volumeSpace() : std::pair<qint64, qint64>{0, 0};
    std::shared_ptr<SQLiteStore> store = m_context.sharedStore();
    // The worker uses its captured copies, and `this` is touched in the returned function, which
    // publishes the result. Without a store the summary still carries the disk figures, with empty
    // lists.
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
        // The data is set before the loading flag falls, so whoever reacts to the end of loading
        // finds the new summary.
        return [this, d] {
            setCleanupData(d);
            setCleanupLoading(false);
        };
    });
}

void CleanupState::refreshCleanupSpace()
{
    // Replaces the two space figures in a copy of the summary and keeps its lists. Before the
    // first load there is no summary to update, but the drives are still refreshed.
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
    // The URL's path wins over the plain path when the root has both.
    optimiseSource(root.url ? root.url->path() : root.path);
}

void CleanupState::optimiseSource(const QString& path)
{
    // Scope and name change at once, while the three figures follow when the store has been read.
    setLibraryScope(path);
    setLibraryScopeName(lastComponent(path));
    std::shared_ptr<SQLiteStore> store = m_context.sharedStore();
    background(this, executor(), [this, store, path]() -> std::function<void()> {
        // With no store there are no figures to publish, so the current ones stay.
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
    // Scope and name are set before the reload, because a listing copies its inputs when it
    // starts.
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
        // A confirmed answer without a path changes nothing; otherwise the first path becomes the
        // scope and its last component the name.
        if (!self || !a.confirmed() || a.paths.isEmpty())
            return;
        self->setCleanupScope(a.paths.first(), lastComponent(a.paths.first()));
    });
}

void CleanupState::setCleanupScope(const QString& path, const QString& name)
{
    // Choosing always reloads, the current scope too.
    publishCleanupScope(path.isEmpty() ? OptText() : OptText(path));
    // The internal disk has no scope name, so a name passed with an empty path is dropped.
    setCleanupScopeName(path.isEmpty() ? QString() : name);
    reloadCleanupRows();
}

void CleanupState::setCleanupSort(const QString& raw)
{
    // Text that matches no sort leaves the current one in place. The list is not reloaded here.
    if (const auto sort = cleanupSortFromRaw(raw))
        publishCleanupSort(*sort);
}

void CleanupState::setCleanupTypeFilter(const QString& group)
{
    // A type group and the applications list exclude each other, so choosing a group, even "" for
    // all of them, leaves the applications list.
    publishCleanupShowsApps(false);
    publishCleanupTypeFilter(group.isEmpty() ? OptText() : OptText(group));
}

void CleanupState::setCleanupShowsApps(bool apps)
{
    publishCleanupShowsApps(apps);
    // Turning the applications list off leaves the type filter untouched.
    if (apps)
        publishCleanupTypeFilter(std::nullopt);
}

QStringList CleanupState::excludedFolders() const
{
    QStringList out = m_services.cloudMountPaths ? m_services.cloudMountPaths() : QStringList();
    if (m_services.search) {
        const TextSet offline = m_services.search->offlineSourcePaths();
        QStringList sorted(offline.begin(), offline.end());
        // A QSet has no fixed order, so sorting gives the same list for the same offline sources.
        // They follow the cloud folders, which keep the order they came in.
        sorted.sort();
        out << sorted;
    }
    return out;
}
