// Importing from cameras and phones, and which drive sources are offline.
#include "Model/Scanning/SourcesState.h"

#include "Model/Scanning/DeviceWatcher.h"
#include "Model/Scanning/FileScanner.h"
#include "Model/Scanning/SourcePresence.h"
#include "Model/Store/SQLiteStore.h"

#include <QDir>
#include <QFileInfo>

void SourcesState::importFromDevice(const ConnectedDevice& device, const QString& folder)
{
    if (folder.isEmpty())
        return;
    QPointer<SourcesState> self(this);
    m_deviceWatcher.onFinished = [self](const QString& destination) {
        if (!self)
            return;
        self->m_context.flashToast(QStringLiteral("Imported — indexing now…"));
        self->indexFolder(destination, true);
    };
    m_deviceWatcher.importMedia(device, folder);
}

void SourcesState::importFromDevice(const QString& deviceId, const QUrl& folder)
{
    const std::optional<ConnectedDevice> device = m_deviceWatcher.device(deviceId);
    if (!device || !folder.isLocalFile())
        return;
    importFromDevice(*device, QDir::cleanPath(folder.toLocalFile()));
}

SourcesState::TextSet SourcesState::offlineSources(const QStringList& paths, const QList<MountTable::Mount>& mounts,
                                                   const QString& user,
                                                   const std::function<bool(const QString&)>& exists)
{
    QSet<QString> points;
    for (const MountTable::Mount& m : mounts)
        points.insert(QDir::cleanPath(m.mountPoint));
    // Where drives are mounted, most specific first.
    QStringList bases;
    if (!user.isEmpty())
        bases << QStringLiteral("/media/") + user << QStringLiteral("/run/media/") + user;
    bases << QStringLiteral("/mnt") << QStringLiteral("/media");

    TextSet offline;
    for (const QString& path : paths) {
        if (!exists(path)) {
            offline.insert(path);
            continue;
        }
        if (points.isEmpty())
            continue;
        const QString clean = QDir::cleanPath(path);
        for (const QString& base : bases) {
            if (!clean.startsWith(base + QLatin1Char('/')))
                continue;
            const QString rest = clean.mid(base.size() + 1);
            const QString drive = base + QLatin1Char('/') + rest.section(QLatin1Char('/'), 0, 0);
            if (!points.contains(drive))
                offline.insert(path);
            break;
        }
    }
    return offline;
}

namespace {

bool isDriveLocation(const QString& location)
{
    for (const char* base : {"/media/", "/run/media/", "/mnt/"})
        if (location.startsWith(QLatin1String(base)))
            return true;
    return false;
}

SourcesState::TextSet offlineNow(const QStringList& drives)
{
    return SourcesState::offlineSources(drives, MountTable::current(), qEnvironmentVariable("USER"),
                                        [](const QString& p) { return QFileInfo::exists(p); });
}

} // namespace

std::function<SourcesState::TextSet(const QStringList&)> SourcesState::offlineFinder() const
{
    if (services.findOfflineSources)
        return services.findOfflineSources;
    return offlineNow;
}

QStringList SourcesState::connectedRoots(const QStringList& paths) const
{
    TextSet offline;
    if (services.findOfflineSources) {
        offline = services.findOfflineSources(paths);
    } else {
        QStringList drives;
        for (const QString& p : paths)
            if (isDriveLocation(p))
                drives << p;
        if (!drives.isEmpty())
            offline = offlineNow(drives);
    }
    QStringList out;
    for (const QString& p : paths)
        if (!offline.contains(p))
            out << p;
    return out;
}

SourcesState::TextSet SourcesState::disconnectedSources(const QStringList& paths, SQLiteStore* store,
                                                        const std::function<std::optional<SourceFilesystem>(const QString&)>& probe)
{
    TextSet out;
    if (paths.isEmpty())
        return out;
    const QHash<QString, ScanWriter::KnownRoot> known = store ? store->knownRoots(paths) : QHash<QString, ScanWriter::KnownRoot>();
    for (const QString& path : paths) {
        const QDir dir(path);
        // Hidden entries are not counted, as the walk does not record them.
        const bool empty = dir.exists() && dir.isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
        if (SourcePresence::looksDisconnected(known.value(path), probe(path), empty))
            out.insert(path);
    }
    return out;
}

void SourcesState::refreshSourceConnectivity()
{
    QStringList drives, selected;
    for (const SuggestedRoot& root : m_roots) {
        const QString location = rootLocation(root);
        if (!root.selected || location.isEmpty())
            continue;
        selected << location;
        if (isDriveLocation(location))
            drives << location;
    }
    const auto find = offlineFinder();
    // A test's finder answers alone; otherwise a drive that is not mounted,
    // and any source whose own file system looks absent, is offline.
    const bool ownFinder = bool(services.findOfflineSources);
    SQLiteStore* store = m_context.store();
    const FileScanner::FilesystemProbe probe = m_scanner.filesystemProbe();
    const std::shared_ptr<SearchExecutor> executor = services.executor ? services.executor : SearchExecutor::threadPool();
    m_connectivityRun.start(
        *executor, this,
        [find, drives, selected, ownFinder, store, probe] {
            TextSet offline = drives.isEmpty() ? TextSet() : find(drives);
            if (!ownFinder)
                offline.unite(disconnectedSources(selected, store, probe));
            return offline;
        },
        [this](const TextSet& offline) {
            m_indexedSources->setOffline(offline);
            m_availableSources->setOffline(offline);
            Q_EMIT offlineSourcesFound(offline);
            Q_EMIT sourceConnectivityChecked();
        });
}
