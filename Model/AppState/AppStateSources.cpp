// The source list: home folders, mounted volumes and added folders, which of
// them are selected, their order, dismissed suggestions; source removal and
// index optimisation.
#include "Model/AppState/AppState.h"

#include "Model/Scanning/FileScanner.h"
#include "Model/Store/SQLiteStore.h"
#include "Platform/FolderScope.h"

#include <QCoreApplication>
#include <QDir>
#include <QLocale>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace {

SuggestedRoot entryFromPlace(const SystemLocations::Place& place, bool selected)
{
    SuggestedRoot r;
    r.name = place.name;
    r.path = place.url.path();
    r.url = place.url;
    r.meta = place.meta;
    r.icon = place.icon;
    r.selected = selected;
    return r;
}

SuggestedRoot addedEntry(const QString& path, const QUrl& url, const QString& meta)
{
    SuggestedRoot r;
    r.name = AppState::abbreviate(path);
    r.path = path;
    r.url = url;
    r.meta = meta;
    r.icon = QStringLiteral("folder.fill");
    r.selected = true;
    return r;
}

bool hasPath(const QList<SuggestedRoot>& list, const QString& path)
{
    return std::any_of(list.cbegin(), list.cend(), [&](const SuggestedRoot& r) { return r.path == path; });
}

} // namespace

QString AppState::rootLocation(const SuggestedRoot& root)
{
    return root.url ? root.url->path() : root.path;
}

void AppState::refreshSourceLists()
{
    QList<SuggestedRoot> indexed;
    QList<SuggestedRoot> available;
    qint64 hidden = 0;
    for (const SuggestedRoot& root : m_roots) {
        if (root.selected)
            indexed.append(root);
        else if (m_hiddenRootPaths.contains(rootLocation(root)))
            ++hidden;
        else
            available.append(root);
    }
    m_indexedSources->setRoots(indexed);
    m_availableSources->setRoots(available);
    setHiddenSourceCount(hidden);
}

QString AppState::abbreviate(const QString& path)
{
    const QString home = QDir::homePath();
    if (path == home)
        return QStringLiteral("~");
    if (path.startsWith(home + QLatin1Char('/')))
        return QStringLiteral("~") + path.mid(home.size());
    return path;
}

void AppState::loadRoots()
{
    loadSourceLastRefreshed();
    setSourceClock(clock());
    if (!sourceClockTick)
        sourceClockTick = m_services.timers->repeating(sourceClockTickMs, this, [this] { setSourceClock(clock()); });
    loadHiddenRoots();
    const QStringList saved = m_settings.textList(rootsKey).value_or(QStringList());
    const QSet<QString> persisted(saved.cbegin(), saved.cend());

    QList<SuggestedRoot> list;
    for (const SystemLocations::Place& place : SystemLocations::homeFolders()) {
        if (!hasPath(list, place.url.path()))
            list.append(entryFromPlace(place, persisted.contains(place.url.path())));
    }
    for (const QString& path : saved) {
        if (!hasPath(list, path))
            list.append(addedEntry(path, QUrl::fromLocalFile(path), QStringLiteral("added folder")));
    }
    setRoots(orderedByPersisted(list, saved));

    QPointer<AppState> self(this);
    (void)QtConcurrent::run([self, persisted, saved] {
        const QList<SystemLocations::Place> volumes = SystemLocations::volumes();
        if (!self)
            return;
        QMetaObject::invokeMethod(
            self.data(),
            [self, volumes, persisted, saved] {
                if (self)
                    self->mergeDiscoveredVolumes(volumes, persisted, saved);
            },
            Qt::QueuedConnection);
    });
}

void AppState::loadSourceLastRefreshed()
{
    const std::optional<QJsonObject> stored = m_settings.dictionary(sourceRefreshKey);
    if (!stored)
        return;
    DateMap map;
    for (auto it = stored->constBegin(); it != stored->constEnd(); ++it) {
        if (!it.value().isDouble())
            return;
        map.insert(it.key(), QDateTime::fromMSecsSinceEpoch(qint64(it.value().toDouble() * 1000), Qt::UTC));
    }
    setSourceLastRefreshed(map);
}

void AppState::loadHiddenRoots()
{
    const QStringList hidden = m_settings.textList(hiddenRootsKey).value_or(QStringList());
    setHiddenRootPaths(TextSet(hidden.cbegin(), hidden.cend()));
}

void AppState::mergeDiscoveredVolumes(const QList<SystemLocations::Place>& volumes, const QSet<QString>& persisted,
                                      const QStringList& order)
{
    QList<SuggestedRoot> list = roots();
    for (const SystemLocations::Place& place : volumes) {
        const QString path = place.url.path();
        auto it = std::find_if(list.begin(), list.end(), [&](const SuggestedRoot& r) { return r.path == path; });
        if (it == list.end()) {
            list.append(entryFromPlace(place, persisted.contains(path)));
        } else {
            it->name = place.name;
            it->meta = place.meta;
            it->icon = place.icon;
        }
    }
    setRoots(orderedByPersisted(list, order));
}

QList<SuggestedRoot> AppState::orderedByPersisted(const QList<SuggestedRoot>& list, const QStringList& order)
{
    if (order.isEmpty())
        return list;
    QHash<QString, qsizetype> position;
    for (qsizetype i = 0; i < order.size(); ++i)
        position.insert(order[i], i); // a repeated path takes its last position
    std::vector<std::pair<qsizetype, qsizetype>> ranked; // (rank, input index)
    ranked.reserve(size_t(list.size()));
    for (qsizetype i = 0; i < list.size(); ++i) {
        const auto found = position.constFind(rootLocation(list[i]));
        ranked.emplace_back(found != position.cend() ? *found : order.size() + i, i);
    }
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    QList<SuggestedRoot> out;
    out.reserve(list.size());
    for (const auto& [rank, index] : ranked)
        out.append(list[index]);
    return out;
}

void AppState::saveRoots()
{
    QStringList paths;
    for (const SuggestedRoot& r : roots()) {
        if (r.selected)
            paths << r.path;
    }
    m_settings.setTextList(rootsKey, paths);
}

void AppState::moveRoot(const QString& fromPath, const QString& toPath)
{
    if (fromPath == toPath)
        return;
    QList<SuggestedRoot> list = roots();
    auto indexOf = [&](const QString& loc) -> qsizetype {
        for (qsizetype i = 0; i < list.size(); ++i) {
            if (rootLocation(list[i]) == loc)
                return i;
        }
        return -1;
    };
    const qsizetype from = indexOf(fromPath);
    const qsizetype to = indexOf(toPath);
    if (from < 0 || to < 0)
        return;
    list.move(from, to);
    setRoots(list);
    saveRoots();
}

void AppState::hideRoot(const SuggestedRoot& root)
{
    hideRoot(rootLocation(root));
}

void AppState::hideRoot(const QString& location)
{
    TextSet hidden = hiddenRootPaths();
    hidden.insert(location);
    setHiddenRootPaths(hidden);
    QStringList values(hidden.cbegin(), hidden.cend());
    values.sort();
    m_settings.setTextList(hiddenRootsKey, values);
}

void AppState::unhideAllRoots()
{
    setHiddenRootPaths({});
    m_settings.remove(hiddenRootsKey);
}

void AppState::addFolders(const QList<QUrl>& folders)
{
    if (folders.isEmpty())
        return;
    QList<SuggestedRoot> list = roots();
    for (const QUrl& url : folders) {
        const QString path = QDir::cleanPath(url.toLocalFile());
        if (!url.isLocalFile() || path.isEmpty())
            continue;
        auto it = std::find_if(list.begin(), list.end(), [&](const SuggestedRoot& r) { return r.path == path; });
        if (it != list.end())
            it->selected = true;
        else
            list.append(addedEntry(path, QUrl::fromLocalFile(path), QStringLiteral("added folder · metadata only")));
    }
    setRoots(list);
    saveRoots();
}

void AppState::sourceRemove(const QString& location, bool purge)
{
    for (const SuggestedRoot& r : roots()) {
        if (rootLocation(r) == location)
            return sourceRemove(r, purge);
    }
    SuggestedRoot gone;
    gone.path = location;
    gone.name = QDir(location).dirName();
    sourceRemove(gone, purge);
}

void AppState::sourceRemove(const SuggestedRoot& given, bool purge)
{
    // A copy: `given` may be an element of the list changed below.
    const SuggestedRoot root = given;
    const QString p = rootLocation(root);
    // A walk of this source (or of a folder inside it) would write its rows
    // back after the purge: stop it first.
    if (scanning()) {
        const bool walksIt = std::any_of(walkRoots.cbegin(), walkRoots.cend(), [&](const QString& w) {
            return FolderScope::contains(p, w);
        });
        if (walksIt) {
            cancelScan();
            // The walk stops at its next check; let it, so that no row of
            // it lands after the purge below.
            m_scanner->waitForIdle();
        }
    }
    QList<SuggestedRoot> list = roots();
    QStringList nested;
    for (const SuggestedRoot& r : list) {
        const QString loc = rootLocation(r);
        if (loc != p && FolderScope::contains(p, loc))
            nested << loc;
    }
    auto it = std::find_if(list.begin(), list.end(), [&](const SuggestedRoot& r) { return rootLocation(r) == p; });
    if (it != list.end()) {
        if (it->meta.contains(QStringLiteral("added folder")))
            list.erase(it);
        else
            it->selected = false;
        setRoots(list);
    }
    saveRoots();

    if (!purge) {
        refreshIndexStats();
        flashToast(QStringLiteral("Removed “") + root.name +
                   QStringLiteral("” from sources — its results are kept (clean up later in Settings)"));
        return;
    }
    QPointer<AppState> self(this);
    std::shared_ptr<SQLiteStore> store = m_store;
    const QString name = root.name;
    (void)QtConcurrent::run([self, store, p, nested, name] {
        store->deleteUnder(p, nested);
        QMetaObject::invokeMethod(
            qApp,
            [self, name] {
                if (!self)
                    return;
                self->refreshIndexStats();
                self->refreshResults();
                self->flashToast(QStringLiteral("Removed “") + name + QStringLiteral("” and deleted its index data"));
                Q_EMIT self->sourceDataRemoved();
            },
            Qt::QueuedConnection);
    });
}

void AppState::optimizeIndex()
{
    if (optimizing())
        return;
    setOptimizing(true);
    QStringList keep;
    for (const SuggestedRoot& r : roots()) {
        const QString loc = rootLocation(r);
        if (r.selected && !loc.isEmpty())
            keep << loc;
    }
    QPointer<AppState> self(this);
    std::shared_ptr<SQLiteStore> store = m_store;
    (void)QtConcurrent::run([self, store, keep] {
        const qint64 count = keep.isEmpty() ? 0 : store->purgeOrphans(keep);
        QMetaObject::invokeMethod(
            qApp,
            [self, keep, count] {
                if (!self)
                    return;
                self->setOptimizing(false);
                self->refreshIndexStats();
                self->refreshResults();
                if (keep.isEmpty())
                    self->flashToast(QStringLiteral("Add at least one source before optimising"));
                else if (count < 1)
                    self->flashToast(QStringLiteral("Index already clean — nothing to remove"));
                else
                    self->flashToast(QStringLiteral("Optimised — removed ") + grouped(count) +
                                     QStringLiteral(" orphaned files from disconnected directories"));
                Q_EMIT self->sourceDataRemoved();
            },
            Qt::QueuedConnection);
    });
}

QString AppState::byteText(qint64 bytes) const
{
    return sizeText(bytes);
}
