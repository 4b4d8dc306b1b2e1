// The source list: home folders, mounted volumes and added folders, which of
// them are selected, their order, dismissed suggestions; source removal and
// index optimisation; the user's own type groups.
#include "Model/Scanning/SourcesState.h"

#include "Model/Enrichment/EnrichText.h"
#include "Model/Models/Format.h"
#include "Model/Models/SettingsKeys.h"
#include "Model/Scanning/DeviceWatcher.h"
#include "Model/Scanning/FileScanner.h"
#include "Model/Store/SQLiteStore.h"
#include "Platform/FolderScope.h"
#include "Platform/Settings.h"

#include <QDir>
#include <QJSEngine>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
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

// Entry for a folder that is not one of the listed places. Both callers pass a meta text with
// "added folder" in it, which sourceRemove relies on to erase such an entry.
SuggestedRoot addedEntry(const QString& path, const QUrl& url, const QString& meta)
{
    SuggestedRoot r;
    r.name = abbreviatedPath(path);
    r.path = path;
    r.url = url;
    r.meta = meta;
    r.icon = QStringLiteral("folder.fill");
    r.selected = true;
    return r;
}

// Compares the stored path, not rootLocation, and so matches the form that saveRoots writes and
// loadRoots reads.
bool hasPath(const QList<SuggestedRoot>& list, const QString& path)
{
    return std::any_of(list.cbegin(), list.cend(), [&](const SuggestedRoot& r) { return r.path == path; });
}

} // namespace

QVariant toQml(const SuggestedRoot& v) { return SourceListModel::toMap(v); }

QVariant toQml(const CustomGroup& v)
{
    return QVariantMap{{"name", v.name}, {"colorHex", v.colorHex}, {"exts", v.exts}};
}

QVariant AppStateTypes::toQml(IndexPopupStage v) { return caseName(v); }

// Wires the derived lists to their inputs: a change of the sources or of the hidden paths rebuilds
// both source lists, so methods here change the inputs and leave the models alone.
SourcesState::SourcesState(FeatureContext context, FileScanner& scanner, DeviceWatcher& devices, QObject* parent)
    : QObject(parent), m_context(std::move(context)), m_scanner(scanner), m_deviceWatcher(devices)
{
    // QML reaches this object through a property of the state object; it
    // must never take it over.
    QJSEngine::setObjectOwnership(this, QJSEngine::CppOwnership);
    connect(this, &SourcesState::rootsChanged, this, &SourcesState::refreshSourceLists);
    connect(this, &SourcesState::hiddenRootPathsChanged, this, &SourcesState::refreshSourceLists);
    // The signal only tells of later changes, so the devices known by now are copied once by hand.
    m_devices->setDevices(m_deviceWatcher.devices());
    connect(&m_deviceWatcher, &DeviceWatcher::devicesChanged, this,
            [this] { m_devices->setDevices(m_deviceWatcher.devices()); });
}

SourcesState::~SourcesState()
{
    // The background tasks hold a plain pointer to the store, so they must end before this object,
    // and whatever is torn down after it, goes away. A long deletion therefore delays the
    // destruction.
    for (QFuture<void>& work : m_storeWork)
        work.waitForFinished();
}

void SourcesState::keepStoreWork(QFuture<void> work)
{
    // Finished work is dropped whenever new work comes in, which keeps the list from growing over
    // a long session.
    m_storeWork.removeIf([](const QFuture<void>& f) { return f.isFinished(); });
    m_storeWork << work;
}

// A source counts as a drive by its icon or meta text, or else by where it lies. The prefixes end
// in a slash, so "/mnt/backup" matches while "/mnt" and "/mntold" do not.
bool SourcesState::isDriveSource(const SuggestedRoot& root)
{
    if (root.icon.toLower().contains(QStringLiteral("drive")) || root.meta.toLower().contains(QStringLiteral("volume")))
        return true;
    const QString path = rootLocation(root);
    // Where this desktop mounts drives.
    for (const char* mounts : {"/media/", "/run/media/", "/mnt/"})
        if (path.startsWith(QLatin1String(mounts)))
            return true;
    return false;
}

QString SourcesState::rootLocation(const SuggestedRoot& root) { return root.location(); }

// Sorts each source into one of four outcomes: indexed when selected, left out when it lies inside
// an indexed one, counted as hidden when dismissed, otherwise available. Selection is tested
// first, so a dismissed path that is selected still shows as indexed.
void SourcesState::refreshSourceLists()
{
    QList<SuggestedRoot> indexed;
    QList<SuggestedRoot> available;
    qint64 hidden = 0;
    // A folder inside an indexed source is indexed with it: it is not offered
    // as a folder still to add ("Not indexed" would be untrue).
    QStringList indexedFolders;
    for (const SuggestedRoot& root : m_roots)
        if (root.selected)
            indexedFolders << QDir::cleanPath(rootLocation(root));
    const auto insideAnIndexedSource = [&](const SuggestedRoot& root) {
        const QString location = QDir::cleanPath(rootLocation(root));
        // The slash ends the comparison at a folder border: "/data" covers "/data/x" but not
        // "/database". For "/" none is added, since "//" would match nothing. A location equal to
        // the folder is not inside it.
        for (const QString& folder : indexedFolders)
            if (location.startsWith(folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/')))
                return true;
        return false;
    };
    for (const SuggestedRoot& root : m_roots) {
        if (root.selected)
            indexed.append(root);
        else if (insideAnIndexedSource(root))
            continue;
        else if (m_hiddenRootPaths.contains(rootLocation(root)))
            ++hidden;
        else
            available.append(root);
    }
    m_indexedSources->setRoots(indexed);
    m_availableSources->setRoots(available);
    setHiddenSourceCount(hidden);
}

// Builds the list at start in two steps. Home folders and saved paths are there at once; mounted
// volumes are looked up on another thread and merged in later, so a slow drive does not hold up
// the start.
void SourcesState::loadRoots()
{
    loadSourceLastRefreshed();
    setSourceClock(m_context.now());
    if (!m_sourceClockTick)
        m_sourceClockTick =
            m_context.timers->repeating(sourceClockTickMs, this, [this] { setSourceClock(m_context.now()); });
    loadHiddenRoots();
    // The saved paths are kept twice: the set answers whether a place was selected, the list
    // remembers the order.
    const QStringList saved = m_context.settings->textList(SettingsKeys::selectedRoots).value_or(QStringList());
    const QSet<QString> persisted(saved.cbegin(), saved.cend());

    QList<SuggestedRoot> list;
    // Home folders go in before the saved paths, so a saved home folder keeps its own name and
    // icon; the loop below then adds only the paths not yet listed.
    for (const SystemLocations::Place& place : SystemLocations::homeFolders()) {
        if (!hasPath(list, place.url.path()))
            list.append(entryFromPlace(place, persisted.contains(place.url.path())));
    }
    for (const QString& path : saved) {
        if (!hasPath(list, path))
            list.append(addedEntry(path, QUrl::fromLocalFile(path), QStringLiteral("added folder")));
    }
    setRoots(orderedByPersisted(list, saved));

    QPointer<SourcesState> self(this);
    (void)QtConcurrent::run([self, persisted, saved] {
        const QList<SystemLocations::Place> volumes = SystemLocations::volumes();
        if (!self)
            return;
        // The list may only be changed on this object's thread, so the result is posted there and
        // the pointer is checked again when it arrives.
        QMetaObject::invokeMethod(
            self.data(),
            [self, volumes, persisted, saved] {
                if (self)
                    self->mergeDiscoveredVolumes(volumes, persisted, saved);
            },
            Qt::QueuedConnection);
    });
}

void SourcesState::loadSourceLastRefreshed()
{
    const std::optional<QJsonObject> stored = m_context.settings->dictionary(SettingsKeys::sourceLastRefreshed);
    if (!stored)
        return;
    DateMap map;
    for (auto it = stored->constBegin(); it != stored->constEnd(); ++it) {
        // One value that is not a number rejects the whole record, and the map in memory stays as
        // it was.
        if (!it.value().isDouble())
            return;
        // Stored as seconds, used as milliseconds: 1700000000.5 becomes 1700000000500.
        map.insert(it.key(), QDateTime::fromMSecsSinceEpoch(qint64(it.value().toDouble() * 1000), Qt::UTC));
    }
    setSourceLastRefreshed(map);
}

void SourcesState::loadHiddenRoots()
{
    const QStringList hidden = m_context.settings->textList(SettingsKeys::hiddenRoots).value_or(QStringList());
    setHiddenRootPaths(TextSet(hidden.cbegin(), hidden.cend()));
}

// Starts from the current list, not the one loadRoots built, so that what the user selected while
// the volumes were being looked up is kept.
void SourcesState::mergeDiscoveredVolumes(const QList<SystemLocations::Place>& volumes, const QSet<QString>& persisted,
                                          const QStringList& order)
{
    QList<SuggestedRoot> list = roots();
    for (const SystemLocations::Place& place : volumes) {
        const QString path = place.url.path();
        auto it = std::find_if(list.begin(), list.end(), [&](const SuggestedRoot& r) { return r.path == path; });
        if (it == list.end()) {
            list.append(entryFromPlace(place, persisted.contains(path)));
        } else {
            // A saved volume was first listed as an added folder. Taking the volume's own meta
            // also changes what removal does: sourceRemove then deselects the entry instead of
            // erasing it. The selection is left alone.
            it->name = place.name;
            it->meta = place.meta;
            it->icon = place.icon;
        }
    }
    setRoots(orderedByPersisted(list, order));
}

// Puts the saved locations first in their saved order and the others behind them in the order they
// came. With order B, A and list A, C, B, D the ranks are 1, 3, 0, 5, which gives B, A, C, D.
QList<SuggestedRoot> SourcesState::orderedByPersisted(const QList<SuggestedRoot>& list, const QStringList& order)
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
        // Adding order.size() puts every unsaved entry behind all saved ones, whose ranks are at
        // most order.size() - 1.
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

// Writes only the selected paths, in list order; that order is what loadRoots restores. It reads
// roots(), so a changed list must be set before this is called.
void SourcesState::saveRoots()
{
    QStringList paths;
    for (const SuggestedRoot& r : roots()) {
        if (r.selected)
            paths << r.path;
    }
    m_context.settings->setTextList(SettingsKeys::selectedRoots, paths);
}

QStringList SourcesState::selectedRootPaths() const
{
    QStringList out;
    for (const SuggestedRoot& r : roots()) {
        if (!r.selected)
            continue;
        // A URL wins over the path when there is one. A URL that is not a local file gives an
        // empty string, and such a source is left out of the walks.
        const QString loc = r.url ? r.url->toLocalFile() : r.path;
        if (!loc.isEmpty())
            out << loc;
    }
    return out;
}

void SourcesState::moveRoot(const QString& fromPath, const QString& toPath)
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
    // The entry ends up at the target's old index. In A, B, C, dropping A on C gives B, C, A, and
    // dropping C on A gives C, A, B.
    list.move(from, to);
    setRoots(list);
    saveRoots();
}

// Dismisses a suggestion. The source stays in the list and only leaves the available ones;
// unhideAllRoots brings it back.
void SourcesState::hideRoot(const QString& location)
{
    TextSet hidden = hiddenRootPaths();
    hidden.insert(location);
    setHiddenRootPaths(hidden);
    QStringList values(hidden.cbegin(), hidden.cend());
    // Sorted so that the stored list does not depend on the order in which the set hands out its
    // values.
    values.sort();
    m_context.settings->setTextList(SettingsKeys::hiddenRoots, values);
}

void SourcesState::unhideAllRoots()
{
    setHiddenRootPaths({});
    m_context.settings->remove(SettingsKeys::hiddenRoots);
}

void SourcesState::addFolders(const QList<QUrl>& folders)
{
    if (folders.isEmpty())
        return;
    QList<SuggestedRoot> list = roots();
    for (const QUrl& url : folders) {
        // Cleaning removes a trailing slash, so a folder picked twice in different spellings finds
        // its entry. The list is searched anew for each URL, which also catches a repeat within
        // one call.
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

void SourcesState::sourceRemove(const QString& location, bool purge)
{
    for (const SuggestedRoot& r : roots()) {
        if (rootLocation(r) == location)
            return sourceRemove(r, purge);
    }
    // A location no longer in the list can still have rows in the index, so a bare entry is made
    // up to let the removal below run for it as well.
    SuggestedRoot gone;
    gone.path = location;
    gone.name = QDir(location).dirName();
    sourceRemove(gone, purge);
}

// Removes a source in a fixed order: stop a walk inside it, change and save the list, then touch
// the store in the background. Without purge the rows stay; with it they are deleted, and the
// message waits until that is done.
void SourcesState::sourceRemove(const SuggestedRoot& given, bool purge)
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
            m_scanner.waitForIdle();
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
        // A folder the user added vanishes from the list, while a home folder or volume is only
        // deselected and can be offered again. Setting the list rebuilds the source lists through
        // the constructor's connection.
        if (it->meta.contains(QStringLiteral("added folder")))
            list.erase(it);
        else
            it->selected = false;
        setRoots(list);
    }
    saveRoots();

    SQLiteStore* store = m_context.store();
    if (!purge) {
        // Its rows stay, but where it lay is forgotten: added again, it is
        // taken as it is found then.
        if (store)
            keepStoreWork(QtConcurrent::run([store, p] { store->forgetFilesystem(p); }));
        Q_EMIT indexChanged();
        m_context.flashToast(QStringLiteral("Removed “") + root.name +
                             QStringLiteral("” from sources — its results are kept (clean up later in Settings)"));
        return;
    }
    QPointer<SourcesState> self(this);
    const QString name = root.name;
    keepStoreWork(QtConcurrent::run([self, store, p, nested, name] {
        store->deleteUnder(p, nested);
        // Back to this object's thread for the message and the signal, so listeners learn of the
        // removal only after the rows are gone.
        QMetaObject::invokeMethod(
            self.data(),
            [self, name] {
                if (!self)
                    return;
                self->m_context.flashToast(QStringLiteral("Removed “") + name +
                                           QStringLiteral("” and deleted its index data"));
                Q_EMIT self->sourceDataRemoved();
            },
            Qt::QueuedConnection);
    }));
}

// Removes rows that belong to no selected source. The locations to keep are gathered here, before
// the background work starts, so that work never reads the source list.
void SourcesState::optimizeIndex()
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
    QPointer<SourcesState> self(this);
    SQLiteStore* store = m_context.store();
    keepStoreWork(QtConcurrent::run([self, store, keep] {
        // With nothing to keep, every row would count as orphaned, so the store is not asked at
        // all.
        const qint64 count = keep.isEmpty() ? 0 : store->purgeOrphans(keep);
        QMetaObject::invokeMethod(
            self.data(),
            [self, keep, count] {
                if (!self)
                    return;
                self->setOptimizing(false);
                // Tested before the count, which is 0 in this case too and would otherwise be
                // announced as a clean index.
                if (keep.isEmpty())
                    self->m_context.flashFailure(QStringLiteral("Add at least one source before optimising"));
                else if (count < 1)
                    self->m_context.flashToast(QStringLiteral("Index already clean — nothing to remove"));
                else
                    self->m_context.flashToast(QStringLiteral("Optimised — removed ") + QLocale().toString(count) +
                                               QStringLiteral(" orphaned files from disconnected directories"));
                Q_EMIT self->sourceDataRemoved();
            },
            Qt::QueuedConnection);
    }));
}

// ---- Custom type groups ----

QString SourcesState::message(AddGroupError error)
{
    switch (error) {
    case AddGroupError::emptyName:
        return QStringLiteral("Name can't be empty.");
    case AddGroupError::duplicateName:
        return QStringLiteral("A type group with that name already exists.");
    case AddGroupError::noExtensions:
        return QStringLiteral("Add at least one extension.");
    }
    return {};
}

// Reads the groups back through the same JSON form that persistCustomGroups writes. A missing or
// unreadable value leaves the current groups in place, and TypeGroups is given them either way.
void SourcesState::loadCustomGroups()
{
    const QJsonValue stored = m_context.settings->object(SettingsKeys::customGroups);
    if (stored.isArray()) {
        const QByteArray data = QJsonDocument(stored.toArray()).toJson(QJsonDocument::Compact);
        if (const auto groups = CustomGroup::listFromJson(data))
            setCustomGroups(*groups);
    }
    TypeGroups::setCustomGroups(customGroups());
}

void SourcesState::persistCustomGroups()
{
    // TypeGroups keeps its own copy, from which addCustomGroup checks for taken names, so it is
    // updated with every change.
    TypeGroups::setCustomGroups(customGroups());
    const QJsonDocument doc = QJsonDocument::fromJson(CustomGroup::listToJson(customGroups()));
    if (doc.isArray())
        m_context.settings->setValue(SettingsKeys::customGroups, doc.array());
}

// Checks everything before changing anything, so an error leaves groups, settings and index
// untouched. On success the variant holds the number that retag returned.
std::variant<qint64, SourcesState::AddGroupError> SourcesState::addCustomGroup(const QString& rawName,
                                                                                const QString& colorHex,
                                                                                const QString& extsRaw)
{
    const QString name = rawName.trimmed();
    if (name.isEmpty())
        return AddGroupError::emptyName;
    for (const TypeGroups::Entry& g : TypeGroups::order()) {
        // Compared without regard to case, so "photos" is refused when "Photos" exists. The name
        // is stored as typed, apart from the outer spaces.
        if (g.name.toLower() == name.toLower())
            return AddGroupError::duplicateName;
    }
    const QStringList exts = EnrichText::parseExts(extsRaw);
    if (exts.isEmpty())
        return AddGroupError::noExtensions;
    QList<CustomGroup> groups = customGroups();
    groups.append(CustomGroup{name, colorHex, exts});
    setCustomGroups(groups);
    persistCustomGroups();
    // The extensions reach the store as bound values.
    const qint64 changed = m_context.store()->retag(exts, name);
    // Sent last, when the group is registered and the rows are retagged, so listeners reading the
    // index find both in step.
    Q_EMIT indexChanged();
    return changed;
}

// Form for the input sheet: an empty string means the group was added, anything else is the text
// to show.
QString SourcesState::addCustomGroupFromSheet(const QString& name, const QString& colorHex, const QString& extsRaw)
{
    const auto result = addCustomGroup(name, colorHex, extsRaw);
    if (const auto* error = std::get_if<AddGroupError>(&result))
        return message(*error);
    return {};
}

QStringList SourcesState::parseExtsText(const QString& text) const
{
    // The same parser addCustomGroup uses, so a preview shows just the extensions that would be
    // saved.
    return EnrichText::parseExts(text);
}

QVariantList SourcesState::groupPaletteEntries() const
{
    QVariantList out;
    for (const auto& [name, hex] : groupPalette)
        out << QVariantMap{{QStringLiteral("name"), name}, {QStringLiteral("hex"), hex}};
    return out;
}
