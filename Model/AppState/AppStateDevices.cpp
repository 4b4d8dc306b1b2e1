// Importing from cameras and phones, and which drive sources are offline.
#include "Model/AppState/AppState.h"

#include "Model/Scanning/DeviceWatcher.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

// An import leaves a completion callback on the device watcher, which then indexes the destination
// folder. For connectivity, offlineSources() decides purely from the paths, mounts, user and
// existence test it is given, and offlineNow() feeds it the live system. connectedRoots() filters
// a list with that answer at once, while refreshSourceConnectivity() gets it on the search thread
// pool and stores it afterwards. A findOfflineSources hook, when set, replaces the live check in
// both.
QObject* AppState::deviceWatcherObject() const { return m_deviceWatcher.get(); }

void AppState::importFromDevice(const ConnectedDevice& device, const QString& folder)
{
    if (folder.isEmpty())
        return;
    QPointer<AppState> self(this);
    // The callback is set before the import starts, so that even a quick finish finds it. The
    // guarded pointer covers a finish that comes after this object is gone.
    m_deviceWatcher->onFinished = [self](const QString& destination) {
        if (!self)
            return;
        self->flashToast(QStringLiteral("Imported — indexing now…"));
        self->indexFolder(destination, true);
    };
    m_deviceWatcher->importMedia(device, folder);
}

void AppState::importFromDevice(const QString& deviceId, const QUrl& folder)
{
    const std::optional<ConnectedDevice> device = m_deviceWatcher->device(deviceId);
    // An unknown device id or a folder that is not a local file URL ends the request silently.
    if (!device || !folder.isLocalFile())
        return;
    importFromDevice(*device, QDir::cleanPath(folder.toLocalFile()));
}

AppState::TextSet AppState::offlineSources(const QStringList& paths, const QList<MountTable::Mount>& mounts,
                                           const QString& user, const std::function<bool(const QString&)>& exists)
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
        // A path that does not exist is offline wherever it lies, even outside the drive bases.
        if (!exists(path)) {
            offline.insert(path);
            continue;
        }
        // An empty mount table cannot tell a mounted drive from a plain directory, so existence
        // alone decides.
        if (points.isEmpty())
            continue;
        const QString clean = QDir::cleanPath(path);
        for (const QString& base : bases) {
            if (!clean.startsWith(base + QLatin1Char('/')))
                continue;
            const QString rest = clean.mid(base.size() + 1);
            // The drive is the first component below the base: /mnt/disk1/photos gives /mnt/disk1.
            const QString drive = base + QLatin1Char('/') + rest.section(QLatin1Char('/'), 0, 0);
            // The path exists but its drive is not a mount point, as with a directory left behind
            // after unmounting, so it counts as offline.
            if (!points.contains(drive))
                offline.insert(path);
            // The first matching base settles it. For user ana, /media/ana/USB/x must give
            // /media/ana/USB; going on to /media would give /media/ana, which is no mount point.
            break;
        }
    }
    return offline;
}

namespace {

bool isDriveLocation(const QString& location)
{
    // The trailing slash keeps out /mnt itself and names such as /mntdata.
    for (const char* base : {"/media/", "/run/media/", "/mnt/"})
        if (location.startsWith(QLatin1String(base)))
            return true;
    return false;
}

AppState::TextSet offlineNow(const QStringList& drives)
{
    return AppState::offlineSources(drives, MountTable::current(), qEnvironmentVariable("USER"),
                                    [](const QString& p) { return QFileInfo::exists(p); });
}

} // namespace

QStringList AppState::connectedRoots(const QStringList& paths) const
{
    TextSet offline;
    // The hook is given every path. Without it only drive locations are checked, so a missing
    // folder elsewhere stays in the result.
    if (findOfflineSources) {
        offline = findOfflineSources(paths);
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

void AppState::refreshSourceConnectivity()
{
    QStringList drives;
    for (const SuggestedRoot& root : m_roots) {
        const QString location = rootLocation(root);
        if (root.selected && isDriveLocation(location))
            drives << location;
    }
    std::function<TextSet(const QStringList&)> find = findOfflineSources;
    if (!find)
        find = offlineNow;
    // With no selected drives the job returns an empty set without reading the mounts, which also
    // clears sources marked offline earlier.
    m_connectivityRun.start(
        *SearchExecutor::threadPool(), this,
        [find, drives] { return drives.isEmpty() ? TextSet() : find(drives); },
        [this](const TextSet& offline) {
            // Results are refreshed only when the set changed and something is on show; the signal
            // below is sent either way, so a listener learns that the check is done.
            if (offline != offlineSourcePaths()) {
                setOfflineSourcePaths(offline);
                if (!m_find->displayResults().isEmpty() || m_find->browsePath())
                    refreshResults();
            }
            emit sourceConnectivityChecked();
        });
}
