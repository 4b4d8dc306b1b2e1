/*
 * Keeps a list of file collections and the links of the selected one, and publishes both to views
 * through list models. Changes go to the store first and are followed by a reload, which reads a
 * fresh snapshot on a worker thread and publishes it back through the setters. Tickets tell the
 * newest read from overtaken ones, and callbacks wait for that newest read. User questions go
 * through the prompter and carry on in its callback, possibly much later, so those callbacks
 * capture ids and copies. The sending actions share one file selection: the ticked available
 * links, or the available ones when nothing is ticked.
 */
#include "Model/Collections/CollectionsState.h"

#include "Model/Collections/CollectionsView.h"
#include "Model/Models/FileRowModel.h"
#include "Model/Models/Format.h"
#include "Model/Store/SQLiteStore.h"
#include "Platform/Paths.h"
#include "Platform/SafeMove.h"
#include "Platform/SensitivePaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QPointer>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cerrno>
#include <utility>

namespace {

// Shown by noActionFiles when an action finds nothing to work on.
const QString kNoFiles = QStringLiteral("This collection has no available files.");
// Stands last in the picker and is recognised by its index, not its text, so a collection that
// happens to have this name is still picked correctly.
const QString kNewCollection = QStringLiteral("New Collection…");
// Also placed last and matched by index, so a drive with the same name causes no mix-up.
const QString kOtherCloudFolder = QStringLiteral("Other cloud folder…");

// ⟨n⟩ ⟨noun⟩⟨s⟩
QString counted(qint64 n, const QString& noun)
{
    // Adds a plain "s" for anything but 1: counted(1, "link") gives "1 link", counted(0, "link")
    // gives "0 links". It suits only nouns with a regular plural.
    return groupedNumber(n) + QLatin1Char(' ') + noun + (n == 1 ? QString() : QStringLiteral("s"));
}

QString quoted(const QString& name) { return QChar(0x201C) + name + QChar(0x201D); }

std::vector<ScannedFile> toVector(const QList<ScannedFile>& files) { return {files.begin(), files.end()}; }


} // namespace

// Wires the derived values to their sources, so setters need not know who depends on them. The
// visible list follows the collections, the query and the sort; actionsEnabled follows the links,
// the ticks and the busy text. A new input to either needs its own connection here, or views keep
// showing the old result.
CollectionsState::CollectionsState(FeatureContext context, Services services, QObject* parent)
    : QObject(parent), m_context(std::move(context)), m_services(std::move(services)),
      m_collectionList(new CollectionListModel(this)), m_itemList(new CollectionItemModel(this)),
      m_visibleList(new CollectionListModel(this))
{
    connect(this, &CollectionsState::collectionsChanged, this, &CollectionsState::republishVisible);
    connect(this, &CollectionsState::viewChanged, this, &CollectionsState::republishVisible);
    connect(this, &CollectionsState::collectionItemsChanged, this, &CollectionsState::actionsEnabledChanged);
    connect(this, &CollectionsState::collectionSelectedPathsChanged, this, &CollectionsState::actionsEnabledChanged);
    connect(this, &CollectionsState::collectionBusyChanged, this, &CollectionsState::actionsEnabledChanged);
    connect(this, &CollectionsState::collectionsChanged, this, [this] {
        m_collectionList->setCollections(m_collections);
        Q_EMIT selectionShapeChanged();
    });
    // The selected record is looked up by id in the collections, so it can change when either the
    // id or the list does. Both therefore raise selectionShapeChanged.
    connect(this, &CollectionsState::selectedCollectionIDChanged, this, &CollectionsState::selectionShapeChanged);
    connect(this, &CollectionsState::collectionItemsChanged, this, &CollectionsState::republishItems);
    connect(this, &CollectionsState::collectionSelectedPathsChanged, this, &CollectionsState::republishItems);
}

// Background work keeps the store alive, but ends before the state is gone:
// the reads and copies are waited for.
CollectionsState::~CollectionsState()
{
    // Reads and copies are found here because their watchers are created with this object as
    // parent. A watcher with another parent would not be waited for.
    for (QFutureWatcherBase* watcher : findChildren<QFutureWatcherBase*>())
        watcher->waitForFinished();
}

// What one background read hands back to the object's own thread. The items stay empty when no
// collection was selected as the read began.
struct CollectionsState::Snapshot {
    QList<FileCollection> collections;
    QList<CollectionItem> items;
};

// Starts a new read even if one is running; the ticket makes the older result count for nothing.
// Callbacks from overtaken calls are not lost, as they stay queued until the newest read is
// published.
void CollectionsState::reload(std::function<void()> then)
{
    setClock(m_context.now());
    // The kept handle also serves as the mark that the ticker exists, so later reloads do not
    // start a second one.
    if (!m_clockTick && m_context.timers)
        m_clockTick = m_context.timers->repeating(clockTickMs, this, [this] { setClock(m_context.now()); });
    // Queued before the store is checked, so that the callback also runs when there is no store to
    // read.
    if (then)
        m_afterLoad << std::move(then);
    const std::shared_ptr<SQLiteStore> store = m_context.sharedStore();
    if (!store) {
        // The list is emptied before the callbacks run. One that calls reload with a new callback
        // then appends to a fresh list instead of changing the one being walked.
        const QList<std::function<void()>> waiting = std::exchange(m_afterLoad, {});
        for (const auto& next : waiting)
            next();
        return;
    }
    // loadingChanged goes out only on the step from idle to loading. With tickets 5 and 5 a reload
    // makes them 6 and 5 and signals; another makes them 7 and 5 and stays quiet, since loading
    // was already true.
    const bool wasLoading = loading();
    const quint64 ticket = ++m_loadTicket;
    if (!wasLoading)
        Q_EMIT loadingChanged();
    // The id is fixed now, because the selection may change while the worker reads; publish
    // compares the two.
    const OptText id = m_selectedCollectionID;
    auto* watcher = new QFutureWatcher<Snapshot>(this);
    // Connected before setFuture, so that a read which ends at once cannot finish unnoticed.
    connect(watcher, &QFutureWatcher<Snapshot>::finished, this, [this, watcher, id, ticket] {
        const Snapshot snapshot = watcher->result();
        watcher->deleteLater();
        // With reads 6 and 7 under way, m_loadTicket is 7: the result of 6 is dropped whichever
        // ends first, and 7 is published.
        if (ticket == m_loadTicket)
            publish(snapshot, id, ticket);
    });
    // The worker captures the shared store and the id by value and never touches this object,
    // whose members belong to its own thread.
    watcher->setFuture(QtConcurrent::run([store, id] {
        Snapshot snapshot;
        snapshot.collections = store->collections();
        if (id)
            snapshot.items = store->collectionItems(*id);
        return snapshot;
    }));
}

// Reached only with the newest ticket. The new values are set first, then loading ends, then
// loaded is emitted, and the waiting callbacks run last, so they see the fresh lists.
void CollectionsState::publish(const Snapshot& snapshot, const OptText& collectionID, quint64 ticket)
{
    setCollections(snapshot.collections);
    // The links are for the collection selected when the read began; a
    // selection made since has asked for its own read.
    if (collectionID == m_selectedCollectionID) {
        // False both when nothing was selected and when the selected collection is no longer in
        // the store. In either case the selection, its links and its ticks are cleared together.
        const bool stillThere = collectionID && std::any_of(snapshot.collections.begin(), snapshot.collections.end(),
                                                            [&](const FileCollection& c) { return c.id == *collectionID; });
        if (stillThere) {
            setCollectionItems(snapshot.items);
        } else {
            setSelectedCollectionID(std::nullopt);
            setCollectionItems({});
            setCollectionSelectedPaths({});
        }
    }
    // Makes loading() false, so it must come before loadingChanged; listeners that read the
    // property would otherwise still get true.
    m_publishedTicket = ticket;
    Q_EMIT loadingChanged();
    Q_EMIT loaded();
    const QList<std::function<void()>> waiting = std::exchange(m_afterLoad, {});
    for (const auto& next : waiting)
        next();
}

void CollectionsState::republishVisible()
{
    // Filters and sorts the full list anew each time; m_collections itself keeps its order.
    m_visibleList->setCollections(CollectionsView::visible(m_collections, m_query, CollectionsView::Sort(m_sort)));
}

void CollectionsState::setQuery(const QString& query)
{
    if (query == m_query)
        return;
    m_query = query;
    Q_EMIT viewChanged();
}

// m_sort is used both as an index into the labels and as a CollectionsView::Sort value, so the
// labels must stand in the order of the enum's values, starting at 0.
QString CollectionsState::sort() const { return sortLabels().at(m_sort); }

void CollectionsState::setSort(const QString& label)
{
    const auto sort = CollectionsView::sortFromLabel(label);
    if (!sort || int(*sort) == m_sort)
        return;
    m_sort = int(*sort);
    Q_EMIT viewChanged();
}

QStringList CollectionsState::sortLabels() { return CollectionsView::sortLabels(); }

QString CollectionsState::countLine(qint64 itemCount, qint64 totalSize) const
{
    return CollectionsView::countLine(itemCount, totalSize);
}

QString CollectionsState::missingText(qint64 missing) const { return CollectionsView::missingText(missing); }

QString CollectionsState::linkCountLine(qint64 count) const { return CollectionsView::linkCountLine(count); }


QString CollectionsState::updatedLine(double updatedAt) const
{
    // The clock is first set by reload; until then the current time stands in, so the line can be
    // asked for before any read.
    return CollectionsView::updatedLine(updatedAt, m_clock.isValid() ? m_clock : m_context.now());
}

namespace {
// Views pass "" for no active path, while CollectionsView takes an optional.
std::optional<QString> pathOrNone(const QString& path) { return path.isEmpty() ? std::nullopt : std::optional(path); }
} // namespace

QVariant CollectionsState::previewFile(const QString& activePath) const
{
    const auto file = CollectionsView::activePreviewFile(m_collectionItems, m_collectionSelectedPaths, pathOrNone(activePath));
    // A null pointer value reaches QML as null; an empty QVariant would arrive as undefined.
    return file ? QVariant(FileRowModel::toMap(*file)) : QVariant::fromValue(nullptr);
}

QString CollectionsState::movedPreviewPath(const QString& activePath, int step) const
{
    return CollectionsView::moveActivePreview(m_collectionItems, pathOrNone(activePath), step).value_or(activePath);
}

void CollectionsState::promptNewCollection()
{
    collectionTextPrompt(QStringLiteral("New File Collection"), QStringLiteral("Give this reference-only collection a name."),
                         QString(), QStringLiteral("Create"), [this](OptText name) {
                             if (name)
                                 createCollection(*name);
                         });
}

// An id that is not in the list opens the prompt with an empty field.
void CollectionsState::promptRenameCollection(const QString& id)
{
    QString current;
    for (const FileCollection& c : m_collections)
        if (c.id == id)
            current = c.name;
    collectionTextPrompt(QStringLiteral("Rename Collection"), QStringLiteral("Choose a new name."), current,
                         QStringLiteral("Rename"), [this, id](OptText name) {
                             // The store is fetched when the answer arrives, not when the prompt
                             // opens, as it may have become unavailable in between. The other
                             // prompt callbacks do the same.
                             SQLiteStore* store = m_context.store();
                             if (!name || !store)
                                 return;
                             store->renameCollection(id, *name);
                             refreshCollections();
                         });
}

void CollectionsState::removeCollectionItem(const QString& path)
{
    SQLiteStore* store = m_context.store();
    if (!m_selectedCollectionID || !store)
        return;
    store->removeFromCollection(*m_selectedCollectionID, path);
    // The tick has to go with the link. Were it the only one left, the tick set would not be empty
    // yet match no link, and collectionActionFiles would return nothing instead of the remaining
    // files.
    TextSet ticked = m_collectionSelectedPaths;
    ticked.remove(path);
    setCollectionSelectedPaths(ticked);
    refreshCollections();
}

void CollectionsState::republishItems() { m_itemList->setItems(m_collectionItems, m_collectionSelectedPaths); }

// Gives nothing when no id is set or when the id has no record in the current list. The result is
// a copy, so it outlives a reload.
std::optional<FileCollection> CollectionsState::selectedCollection() const
{
    if (!m_selectedCollectionID)
        return std::nullopt;
    for (const FileCollection& c : m_collections)
        if (c.id == *m_selectedCollectionID)
            return c;
    return std::nullopt;
}

// With five links, one of them unavailable, and no ticks, this gives four files. With two ticked,
// one being the unavailable link, it gives one; with only the unavailable one ticked, none.
CollectionsState::Files CollectionsState::collectionActionFiles() const
{
    Files out;
    for (const CollectionItem& item : m_collectionItems) {
        if (!item.file)
            continue;
        if (!m_collectionSelectedPaths.isEmpty() && !m_collectionSelectedPaths.contains(item.file->path))
            continue;
        out << *item.file;
    }
    return out;
}

void CollectionsState::refreshCollections() { reload(); }

void CollectionsState::selectCollection(const std::optional<FileCollection>& collection)
{
    const OptText id = collection ? OptText(collection->id) : std::nullopt;
    // Another collection's rows go at once; the same one's stay until the
    // new read replaces them.
    if (id != m_selectedCollectionID || !id)
        setCollectionItems({});
    // Set after the old rows are cleared, so a listener to the id change does not find the new id
    // beside another collection's links.
    setSelectedCollectionID(id);
    setCollectionSelectedPaths({});
    // Selecting nothing needs no read. One still running for the former selection cannot bring its
    // links back, because publish compares the ids.
    if (id)
        reload();
}

void CollectionsState::selectCollection(const QString& id)
{
    for (const FileCollection& c : m_collections)
        if (c.id == id) {
            selectCollection(std::optional<FileCollection>(c));
            return;
        }
    selectCollection(std::optional<FileCollection>());
}

std::optional<FileCollection> CollectionsState::createCollection(const QString& name)
{
    SQLiteStore* store = m_context.store();
    if (!store)
        return std::nullopt;
    // The store decides whether the name is acceptable; without a record nothing is shown,
    // selected or announced.
    const std::optional<FileCollection> made = store->createCollection(name);
    if (!made)
        return std::nullopt;
    // The new card shows at once, first as the most recently updated; the
    // read the selection starts brings the rest up to date.
    QList<FileCollection> shown = m_collections;
    shown.prepend(*made);
    setCollections(shown);
    selectCollection(*made);
    m_context.flashToast(QStringLiteral("Created ") + quoted(made->name));
    return made;
}

void CollectionsState::confirmDeleteCollection(const FileCollection& collection)
{
    if (!m_services.prompter)
        return;
    const Prompt prompt = Prompt::alert(
        QStringLiteral("Delete ") + quoted(collection.name) + QStringLiteral("?"),
        QStringLiteral("The files will not be deleted. Only this collection and its links are removed."),
        {QStringLiteral("Delete"), QStringLiteral("Cancel")}, true);
    // Only the id is kept for the answer, since the reference passed in may be gone by then.
    const QString id = collection.id;
    m_services.prompter->ask(prompt, [this, id](const PromptAnswer& answer) {
        SQLiteStore* store = m_context.store();
        if (!answer.confirmed() || !store)
            return;
        store->deleteCollection(id);
        // The selection is dropped before the refresh, so the new read does not ask for the links
        // of a deleted collection. With nothing selected the comparison is false.
        if (m_selectedCollectionID == id)
            selectCollection(std::optional<FileCollection>());
        refreshCollections();
        m_context.flashToast(QStringLiteral("Collection deleted"));
    });
}

void CollectionsState::confirmDeleteCollection(const QString& id)
{
    for (const FileCollection& c : m_collections)
        if (c.id == id)
            return confirmDeleteCollection(c);
}

void CollectionsState::addFiles(const Files& files, const QString& collectionID)
{
    SQLiteStore* store = m_context.store();
    if (!store)
        return;
    // The store's count decides the message: 2 gives "Added 2 items", 0 says the files were there
    // already.
    const int added = store->addToCollection(collectionID, toVector(files));
    reload();
    m_context.flashToast(added > 0 ? QStringLiteral("Added ") + counted(added, QStringLiteral("item"))
                                   : QStringLiteral("Those files are already in the collection."));
}

void CollectionsState::removeSelectedCollectionItems()
{
    SQLiteStore* store = m_context.store();
    if (!m_selectedCollectionID || !store)
        return;
    // A copy, because its size is still needed for the toast after the ticks have been cleared.
    const TextSet ticked = m_collectionSelectedPaths;
    for (const QString& path : ticked)
        store->removeFromCollection(*m_selectedCollectionID, path);
    setCollectionSelectedPaths({});
    refreshCollections();
    m_context.flashToast(QStringLiteral("Removed ") + counted(ticked.size(), QStringLiteral("link")));
}

void CollectionsState::toggleCollectionSelection(const QString& path)
{
    TextSet ticked = m_collectionSelectedPaths;
    // QSet::remove reports whether the path was there, so a ticked path is unticked and an
    // unticked one is inserted.
    if (!ticked.remove(path))
        ticked.insert(path);
    setCollectionSelectedPaths(ticked);
}

// Works as a toggle over the available links. With a, b and c available and only a ticked, the
// first call ticks all three and the next unticks them. Ticks on unavailable links are left alone,
// as those paths are never in the set.
void CollectionsState::selectAllCollectionItems()
{
    TextSet available;
    for (const CollectionItem& item : m_collectionItems)
        if (item.file)
            available.insert(item.path);
    TextSet ticked = m_collectionSelectedPaths;
    if (ticked.contains(available))
        ticked.subtract(available);
    else
        ticked.unite(available);
    setCollectionSelectedPaths(ticked);
}

void CollectionsState::locateCollectionItem(const CollectionItem& item)
{
    if (!m_services.prompter)
        return;
    // An unavailable link has no file record, so the name stored with the link is shown instead.
    const QString shown = item.file ? item.file->name : item.snapshotName;
    Prompt prompt = Prompt::open(QStringLiteral("Locate ") + shown,
                                 QStringLiteral("Choose the file’s new location. It must already be in the Korvane index."),
                                 Prompt::Pick::files, false);
    prompt.value = shown;
    // The link is captured by value: a reload may replace the list while the panel is open.
    m_services.prompter->ask(prompt, [this, item, shown](const PromptAnswer& answer) {
        SQLiteStore* store = m_context.store();
        if (!answer.confirmed() || answer.paths.isEmpty() || !store)
            return;
        const std::optional<ScannedFile> row = store->fileRow(answer.paths.first());
        if (!row) {
            m_context.flashFailure(QStringLiteral("That file isn't indexed. Add its folder in Sources first."));
            return;
        }
        if (!store->relinkCollectionItem(item.collectionID, item.path, *row))
            return;
        TextSet ticked = m_collectionSelectedPaths;
        // The old path no longer names a link after relinking, and a tick left on it would narrow
        // later actions to nothing. The relinked file starts unticked.
        ticked.remove(item.path);
        setCollectionSelectedPaths(ticked);
        refreshCollections();
        m_context.flashToast(QStringLiteral("Relinked ") + quoted(shown));
    });
}

void CollectionsState::locateCollectionItem(const QString& path)
{
    for (const CollectionItem& item : m_collectionItems)
        if (item.path == path)
            return locateCollectionItem(item);
}

void CollectionsState::pickIndexedFiles(const FileCollection& collection)
{
    if (!m_services.prompter)
        return;
    const Prompt prompt = Prompt::open(QStringLiteral("Add Indexed Files"),
                                       QStringLiteral("Choose files already indexed by Korvane."),
                                       Prompt::Pick::filesAndFolders, true);
    const QString id = collection.id;
    m_services.prompter->ask(prompt, [this, id](const PromptAnswer& answer) {
        SQLiteStore* store = m_context.store();
        if (!answer.confirmed() || !store)
            return;
        Files rows;
        // Paths without a row in the index are passed over here and counted below.
        for (const QString& path : answer.paths)
            if (const std::optional<ScannedFile> row = store->fileRow(path))
                rows << *row;
        if (rows.isEmpty()) {
            m_context.flashFailure(QStringLiteral("None of those items are indexed. Add their folder in Sources first."));
            return;
        }
        addFiles(rows, id);
        // Five chosen paths with three indexed rows leave 2 skipped. This message comes after the
        // one from addFiles.
        const qsizetype skipped = answer.paths.size() - rows.size();
        if (skipped > 0)
            m_context.flashFailure(QStringLiteral("Added indexed items; skipped ")
                                   + counted(skipped, QStringLiteral("unavailable item")) + QLatin1Char('.'));
    });
}

void CollectionsState::pickIndexedFiles(const QString& collectionID)
{
    for (const FileCollection& c : m_collections)
        if (c.id == collectionID)
            return pickIndexedFiles(c);
}

void CollectionsState::collectionTextPrompt(const QString& title, const QString& message, const QString& value,
                                            const QString& confirm, std::function<void(OptText)> done)
{
    askText(Prompt::text(title, message, value, confirm), std::move(done));
}

// Calls done straight away with nothing when there is no prompter, otherwise from the prompter's
// callback. A confirmed answer of blanks only is trimmed to nothing and counts as cancelled.
void CollectionsState::askText(const Prompt& prompt, std::function<void(OptText)> done)
{
    if (!m_services.prompter) {
        done(std::nullopt);
        return;
    }
    m_services.prompter->ask(prompt, [done = std::move(done)](const PromptAnswer& answer) {
        const QString text = answer.text.trimmed();
        done(answer.confirmed() && !text.isEmpty() ? OptText(text) : std::nullopt);
    });
}

// Calls done exactly once on each path: false without a name or a created collection, true after
// adding. Creating starts one read and adding starts another, which overtakes the first so that
// the new links are in the published result.
void CollectionsState::addAndReport(const Files& files, std::function<void(bool)> done, const OptText& name)
{
    if (!name) {
        done(false);
        return;
    }
    const std::optional<FileCollection> made = createCollection(*name);
    if (!made) {
        done(false);
        return;
    }
    addFiles(files, made->id);
    done(true);
}

void CollectionsState::promptAddToCollection(const QVariantList& files)
{
    Files rows;
    for (const QVariant& file : files)
        rows << FileRowModel::fromMap(file.toMap());
    // The outcome may arrive much later, so the signal is emitted only if this object still
    // exists.
    const QPointer<CollectionsState> self(this);
    promptAddToCollection(rows, [self](bool added) {
        if (self)
            Q_EMIT self->addToCollectionFinished(added);
    });
}

void CollectionsState::promptAddToCollection(const Files& files, std::function<void(bool)> done)
{
    if (!done)
        done = [](bool) {};
    if (files.isEmpty() || !m_services.prompter) {
        done(false);
        return;
    }
    // The choice lists the collections as they are now.
    reload([this, files, done] { askAddToCollection(files, done); });
}

void CollectionsState::askAddToCollection(const Files& files, std::function<void(bool)> done)
{
    const Prompt namePrompt = Prompt::text(QStringLiteral("New File Collection"), QStringLiteral("Name this collection."),
                                           QString(), QStringLiteral("Create & Add"));
    // With no collection to choose from, the picker is skipped and the name is asked for directly.
    if (m_collections.isEmpty()) {
        Prompt first = namePrompt;
        first.message = QStringLiteral("Create a collection for ") + counted(files.size(), QStringLiteral("selected item"))
            + QLatin1Char('.');
        askText(first, [this, files, done](OptText name) { addAndReport(files, done, name); });
        return;
    }
    // Both lists are filled in the same order, so the chosen index leads from the name to the id.
    // Names alone could not tell two equally named collections apart.
    QStringList entries;
    QStringList ids;
    for (const FileCollection& c : m_collections) {
        entries << c.name;
        ids << c.id;
    }
    entries << kNewCollection;
    const Prompt pick = Prompt::popUp(QStringLiteral("Add to File Collection"),
                                       QStringLiteral("Add ") + counted(files.size(), QStringLiteral("item"))
                                           + QStringLiteral(" as links (no copies)."),
                                       entries, QStringLiteral("Add"));
    m_services.prompter->ask(pick, [this, files, done, ids, namePrompt](const PromptAnswer& answer) {
        // With three collections, choices 0 to 2 are their ids and 3 is the added entry for a new
        // one; -1 or 4 ends with false. The ids are captured with the prompt, so a reload
        // meanwhile cannot shift them.
        if (!answer.confirmed() || answer.choice < 0 || answer.choice > ids.size()) {
            done(false);
            return;
        }
        if (answer.choice == ids.size()) {
            askText(namePrompt, [this, files, done](OptText name) { addAndReport(files, done, name); });
            return;
        }
        addFiles(files, ids.at(answer.choice));
        done(true);
    });
}

// Returns true when the caller must stop, having already told the user why.
bool CollectionsState::noActionFiles(const Files& files)
{
    if (!files.isEmpty())
        return false;
    m_context.flashFailure(kNoFiles);
    return true;
}

void CollectionsState::sendCollectionToStudio()
{
    const Files files = collectionActionFiles();
    if (noActionFiles(files))
        return;
    // Read before any source is added. Without an open document the files are also set as the
    // handoff for the next one.
    const bool documentOpen = m_services.studioHasDocument();
    if (!documentOpen)
        m_services.setStudioPendingHandoff(files);
    for (const ScannedFile& file : files)
        m_services.addStudioSource(file);
    m_context.flashToast(QStringLiteral("Added ") + counted(files.size(), QStringLiteral("source"))
                         + QStringLiteral(" to Studio"));
    m_context.showScreen(QStringLiteral("studio"));
}

void CollectionsState::sendCollectionToInsights()
{
    // Folders are left out before the check for emptiness, so a selection of folders alone is
    // reported as having no files.
    Files files;
    for (const ScannedFile& file : collectionActionFiles())
        if (!file.isDir)
            files << file;
    if (noActionFiles(files))
        return;
    // Insights read what outside assistants may read, so adding a file
    // shares it: the never-shared places stay out, and the toast says what
    // was newly shared and what was left out.
    qint64 added = 0;
    qint64 shared = 0;
    qint64 skipped = 0;
    for (const ScannedFile& file : files) {
        // This test must come before addInsightsFile, because that call itself shares the file.
        if (SensitivePaths::isSensitive(file.path)) {
            ++skipped;
            continue;
        }
        ++added;
        if (m_services.addInsightsFile(file))
            ++shared;
    }
    // The list is not empty here, so no file added means that all of them were skipped. The screen
    // stays where it is.
    if (added == 0) {
        m_context.flashFailure(QStringLiteral("Nothing added to AI Insights: ")
                               + (skipped == 1 ? QStringLiteral("that file is") : QStringLiteral("those files are"))
                               + QStringLiteral(" in a sensitive location and never shared."));
        return;
    }
    // Five files, one in a sensitive place and two newly shared, give "Added 4 files to AI
    // Insights — 2 newly shared with assistants; skipped 1 file in sensitive locations". Without
    // notes the text ends before the dash.
    QString text = QStringLiteral("Added ") + counted(added, QStringLiteral("file")) + QStringLiteral(" to AI Insights");
    QStringList notes;
    if (shared > 0)
        notes << groupedNumber(shared) + QStringLiteral(" newly shared with assistants");
    if (skipped > 0)
        notes << QStringLiteral("skipped ") + counted(skipped, QStringLiteral("file"))
                + QStringLiteral(" in sensitive locations");
    if (!notes.isEmpty())
        text += QStringLiteral(" — ") + notes.join(QStringLiteral("; "));
    m_context.flashToast(text, skipped > 0 ? ToastKind::failure : ToastKind::note);
    m_context.showScreen(QStringLiteral("insights"));
}

void CollectionsState::zipCollection()
{
    const std::optional<FileCollection> selected = selectedCollection();
    // The collection's name becomes the suggested zip name. The clear callback does nothing, so
    // the ticks remain.
    m_services.packageFilesAsZip(collectionActionFiles(), selected ? OptText(selected->name) : std::nullopt, [] {});
}

void CollectionsState::emailCollection()
{
    const Files files = collectionActionFiles();
    if (noActionFiles(files))
        return;
    if (!m_services.share) {
        m_context.flashFailure(QStringLiteral("Sending files isn't available here."));
        return;
    }
    m_services.share(files);
    const qint64 unavailable =
        std::count_if(m_collectionItems.begin(), m_collectionItems.end(), [](const CollectionItem& i) { return !i.file; });
    if (unavailable > 0)
        m_context.flashFailure(QStringLiteral("Skipped ") + counted(unavailable, QStringLiteral("unavailable item"))
                               + QLatin1Char('.'));
}

QString CollectionsState::cloudDrivesFolder() { return QDir(Paths::homeFolder()).filePath(QStringLiteral("Korvane Drives")); }

void CollectionsState::copyCollectionToCloud()
{
    const Files files = collectionActionFiles();
    if (noActionFiles(files) || !m_services.prompter)
        return;
    QStringList mounted = m_services.mountedCloudDrives ? m_services.mountedCloudDrives() : QStringList();
    // The drive names come in no set order; sorting keeps the menu steady from one call to the
    // next.
    std::sort(mounted.begin(), mounted.end());
    // Used either at once or from the menu's answer, so it holds its own copy of the files rather
    // than a reference to a local.
    auto pickFolder = [this, files] {
        Prompt panel = Prompt::open(QStringLiteral("Choose a Cloud Folder"),
                                    QStringLiteral("Choose an iCloud, OneDrive, Dropbox, or other synced folder."),
                                    Prompt::Pick::folders, false);
        panel.createFolders = true;
        m_services.prompter->ask(panel, [this, files](const PromptAnswer& answer) {
            if (answer.confirmed() && !answer.paths.isEmpty())
                copyCollectionFiles(files, answer.paths.first());
        });
    };
    if (mounted.isEmpty()) {
        pickFolder();
        return;
    }
    QStringList entries = mounted;
    entries << kOtherCloudFolder;
    const Prompt choose = Prompt::popUp(QStringLiteral("Copy to Cloud Drive"),
                                         QStringLiteral("Choose a mounted drive, or pick another cloud-synced folder."),
                                         entries, QStringLiteral("Choose"));
    m_services.prompter->ask(choose, [this, files, mounted, pickFolder](const PromptAnswer& answer) {
        // With two drives, choices 0 and 1 are drives and 2 is the entry for another folder.
        // Indexes refer to the sorted copy captured here, even if the mounted drives change
        // meanwhile.
        if (!answer.confirmed() || answer.choice < 0 || answer.choice > mounted.size())
            return;
        if (answer.choice == mounted.size()) {
            pickFolder();
            return;
        }
        copyCollectionFiles(files, QDir(cloudDrivesFolder()).filePath(mounted.at(answer.choice)));
    });
}

// Checks the folder before starting, then copies on a worker thread and reports back through the
// watcher on this object's thread.
void CollectionsState::copyCollectionFiles(const Files& files, const QString& destination)
{
    const QFileInfo folder(destination);
    if (!folder.isDir() || !folder.isWritable()) {
        // A path that ends in a slash has an empty fileName, so the whole path is shown in that
        // case.
        m_context.flashFailure(QStringLiteral("Can't copy to ") + quoted(folder.fileName().isEmpty() ? destination : folder.fileName())
                               + QStringLiteral(": the folder is missing or can't be written to."));
        return;
    }
    QStringList sources;
    for (const ScannedFile& file : files)
        sources << file.path;
    // Jobs may overlap: the line counts the files of all that run and goes
    // only when the last one ends.
    ++m_copyJobs;
    // With jobs of 3 and 5 files running the line says "Copying 8…"; when the first ends it says
    // "Copying 5…", and after the second it is cleared.
    m_copyingFiles += sources.size();
    setCollectionBusy(QStringLiteral("Copying ") + groupedNumber(m_copyingFiles) + QStringLiteral("…"));
    auto* watcher = new QFutureWatcher<SafeMove::CopyOutcome>(this);
    // Captured for the finished handler, which must take off exactly what was added above for the
    // sum to return to 0.
    const qint64 count = sources.size();
    connect(watcher, &QFutureWatcher<SafeMove::CopyOutcome>::finished, this, [this, watcher, count] {
        const SafeMove::CopyOutcome outcome = watcher->result();
        watcher->deleteLater();
        --m_copyJobs;
        m_copyingFiles -= count;
        if (m_copyJobs == 0)
            setCollectionBusy(std::nullopt);
        else
            setCollectionBusy(QStringLiteral("Copying ") + groupedNumber(m_copyingFiles) + QStringLiteral("…"));
        // Seven copied and two failed read "Copied 7 items — 2 couldn't be copied", shown as a
        // failure. The busy text is updated before this, and copyFinished follows last.
        QString text = QStringLiteral("Copied ") + counted(outcome.copied, QStringLiteral("item"));
        if (outcome.failed > 0)
            text += QStringLiteral(" — ") + groupedNumber(outcome.failed) + QStringLiteral(" couldn't be copied");
        m_context.flashToast(text, outcome.failed > 0 ? ToastKind::failure : ToastKind::note);
        Q_EMIT copyFinished(outcome.copied, outcome.failed);
    });
    // The worker owns copies of the paths and the destination and does not use this object.
    watcher->setFuture(
        QtConcurrent::run([sources, destination] { return SafeMove::copyIntoFolder(sources, destination); }));
}
