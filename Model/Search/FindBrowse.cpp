// Browse mode of Find: entering, leaving and climbing folders, revealing a
// file, the sidebar's scope pickers, the breadcrumb, folder index status and
// the cache of folder totals.
#include "Model/Search/FindState.h"

#include "Model/Models/SettingsKeys.h"
#include "Model/Search/BrowseListing.h"
#include "Model/Store/SQLiteStore.h"
#include "Model/Window/ShellState.h"
#include "Platform/FolderScope.h"
#include "Platform/Settings.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

namespace {
// Upper limit handed to the folder listing. A listing that was cut reports itself as truncated,
// and listBrowse passes that on to setResultsCapped.
constexpr int kBrowseCap = 2000;
// Limit on folder walks running at once; further folders wait in m_folderWalkQueue until one ends.
constexpr int kMaxFolderWalks = 4;
} // namespace

// Builds a folder entry from the path text alone, without asking the disk or the index, so
// browseInto can be called where no row is at hand. The modified time is simply now, and the id
// keeps its default. "/data/Trip" is named "Trip"; a trailing slash would leave the name empty.
ScannedFile FindState::folderStub(const QString& path)
{
    ScannedFile f;
    f.name = QFileInfo(path).fileName();
    f.path = path;
    f.modified = double(QDateTime::currentSecsSinceEpoch());
    f.isDir = true;
    return f;
}

void FindState::browseInto(const ScannedFile& file)
{
    if (!file.isDir) {
        // A file leaves the browsed folder as it is and only goes to the open service, if there is
        // one.
        if (m_services.open)
            m_services.open(file);
        return;
    }
    // While a reveal is pending, listBrowse still has to find and mark its row. Any other move
    // into a folder drops the mark of an earlier reveal.
    if (!pendingRevealPath())
        setRevealedPath(std::nullopt);
    setBrowsePath(file.path);
    refreshBrowse();
}

void FindState::browseRoot(const QString& path)
{
    if (!path.isEmpty())
        browseInto(folderStub(path));
}

void FindState::openSourceInBrowse(const QString& location)
{
    if (m_services.shell)
        m_services.shell->setScreen(AppScreen::find);
    setFindBrowse(true);
    browseRoot(location);
}

// Lists the browsed folder on a worker and publishes the rows afterwards. The selection is then
// settled by the first rule that applies: a pending reveal, the folder itself in the column
// layout, the picked row if keepPicked is set, else the first row.
void FindState::listBrowse(bool keepPicked)
{
    const OptText path = browsePath();
    if (!path)
        return;
    std::shared_ptr<SQLiteStore> st = sharedStore();
    const QString folder = *path;
    // The listing takes the result list's run: a search still on its way
    // would otherwise land on top of the folder's rows.
    inBackground(m_resultsRun, [this, st, folder, keepPicked]() -> std::function<void()> {
        BrowseListing::Listing listing = BrowseListing::listBrowseEntries(folder, *st, kBrowseCap);
        return [this, folder, listing, keepPicked] {
            // The user has moved on: this folder's rows would overwrite the newer one's.
            if (browsePath() != folder)
                return;
            // This change signal also caches the folder totals the listing brought along and
            // queues walks for the others (connected in the constructor).
            setBrowseEntries(listing.entries);
            setResultsCapped(listing.truncated);
            setDisplayResults(listing.indexedChildren);
            // Counts every listed entry, while displayResults takes only the listing's
            // indexedChildren, so the two numbers can differ.
            setResultCount(listing.entries.size());
            setSemanticScores({});
            if (const OptText reveal = pendingRevealPath()) {
                for (const BrowseEntry& e : listing.entries) {
                    if (e.file.path == *reveal) {
                        // Cleared only once the row is found. If the listing does not contain it,
                        // the request stays pending for the next listing.
                        setPendingRevealPath(std::nullopt);
                        setRevealedPath(e.file.path);
                        setSelectedFileObj(e.file);
                        setSelectedFileID(e.file.id);
                        return;
                    }
                }
            }
            // In columns the browsed folder may itself be the selected item; picking its first
            // child would move the selection one level deeper unasked.
            if (findLayout() == BrowseLayout::columns && selectedFileObj() && selectedFileObj()->path == folder)
                return;
            if (const auto& picked = selectedFileObj(); keepPicked && picked)
                for (const ScannedFile& f : displayResults())
                    if (f.id == picked->id) {
                        // Same id, but the object comes from the new listing, so changed details
                        // of the file replace the old ones.
                        setSelectedFileObj(f);
                        return;
                    }
            if (displayResults().isEmpty()) {
                setSelectedFileObj(std::nullopt);
                setSelectedFileID(std::nullopt);
            } else {
                setSelectedFileObj(displayResults().front());
                setSelectedFileID(displayResults().front().id);
            }
        };
    });
}

// Climbs one level as long as the parent still lies within a source. With the source "/data",
// going up from "/data/a/b" browses "/data/a"; going up from "/data" would reach "/", which no
// source holds, so browsing ends.
void FindState::browseUp()
{
    const OptText path = browsePath();
    if (!path)
        return;
    const QString parent = QFileInfo(*path).path();
    for (const QString& root : m_services.sourceLocations()) {
        if (FolderScope::contains(root, parent)) {
            browseInto(folderStub(parent));
            return;
        }
    }
    exitBrowse();
}

// Returns to the result list. The source scope and its counts go first, so the query started at
// the end no longer belongs to a picked source.
void FindState::exitBrowse()
{
    setBrowsePath(std::nullopt);
    setSourceScope(std::nullopt);
    setScopedGroupCounts({});
    refreshResults();
}

void FindState::reveal(const ScannedFile& file)
{
    // Must be set before browseRoot: browseInto looks at it to decide about the old mark, and
    // listBrowse uses it to select the row.
    setPendingRevealPath(file.path);
    setFindBrowse(true);
    browseRoot(QFileInfo(file.path).path());
}

// Pairs each name with the full path a click on it should open. With the home "/home/u", the path
// "/home/u/Docs/A" gives "~" for "/home/u", "Docs" for "/home/u/Docs" and "A" for the whole path.
// Without a browsed folder the list is empty.
QList<std::pair<QString, QString>> FindState::browseCrumbs() const
{
    QList<std::pair<QString, QString>> crumbs;
    const OptText path = browsePath();
    if (!path)
        return crumbs;
    const QString home = QDir::homePath();
    if (*path == home)
        return {{QStringLiteral("~"), home}};
    QString display = *path;
    QString base;
    // The added slash keeps a sibling such as "/home/u2" from passing as part of "/home/u".
    if (path->startsWith(home + QLatin1Char('/'))) {
        display = QStringLiteral("~") + path->mid(home.size());
        base = home;
    }
    for (const QString& piece : display.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (piece == QLatin1String("~")) {
            crumbs.append({piece, home});
            continue;
        }
        // Outside the home folder base starts empty, so "/mnt/x" builds up as "/mnt", then
        // "/mnt/x".
        base += QLatin1Char('/') + piece;
        crumbs.append({piece, base});
    }
    return crumbs;
}

void FindState::pickAllSources()
{
    setSourceScope(std::nullopt);
    setScopedGroupCounts({});
    setBrowsePath(std::nullopt);
    setExtFilter(std::nullopt);
    // Held while scope and type are both cleared, so that the single refreshResults below covers
    // the two changes.
    suppressFilterRefresh = true;
    setScopeRootPath(std::nullopt);
    setTypeFilter(std::nullopt);
    suppressFilterRefresh = false;
    refreshResults();
}

// A picked source is either searched or browsed. With a type filter set, or with the source
// offline, it becomes the scope of the result query; otherwise its folder is opened.
void FindState::pickSource(const QString& path)
{
    if (path.isEmpty())
        return;
    setSourceScope(path);
    // Reads the source scope, so it has to follow the line that sets it.
    refreshScopedGroupCounts();
    if (typeFilter() || offlineSourcePaths().contains(path)) {
        setScopeRootPath(path);
        return;
    }
    suppressFilterRefresh = true;
    setScopeRootPath(std::nullopt);
    suppressFilterRefresh = false;
    browseInto(folderStub(path));
}

// With a type filter the filter stays and only its scope widens to all sources; without one
// nothing is left to keep, and everything is reset.
void FindState::clearSourceScope()
{
    setSourceScope(std::nullopt);
    setScopedGroupCounts({});
    if (typeFilter())
        setScopeRootPath(std::nullopt);
    else
        pickAllSources();
}

// Picking the active type again switches it off. The view then falls back to the picked source's
// folder, or to the plain results if no source is picked.
void FindState::pickType(const QString& group)
{
    setExtFilter(std::nullopt);
    if (typeFilter() == group) {
        suppressFilterRefresh = true;
        setTypeFilter(std::nullopt);
        setScopeRootPath(std::nullopt);
        suppressFilterRefresh = false;
        if (const OptText src = sourceScope())
            browseInto(folderStub(*src));
        else
            refreshResults();
        return;
    }
    // The scope goes first, so the query that follows the type change already sees it.
    setScopeRootPath(sourceScope());
    setTypeFilter(group);
}

// The extension is a toggle within its group: picking "pdf" twice sets it, then clears it, and the
// group's type filter stays on both times. The same extension under another group counts as a new
// pick.
void FindState::pickExtension(const QString& group, const QString& ext)
{
    setScopeRootPath(sourceScope());
    const bool clear = extFilter() == ext && typeFilter() == group;
    setExtFilter(clear ? OptText() : OptText(ext));
    // Setting the type to the value it already has would start no query, so it is started here.
    if (typeFilter() == group)
        refreshResults();
    else
        setTypeFilter(group);
}

void FindState::clearTypeFilter()
{
    setExtFilter(std::nullopt);
    if (typeFilter())
        setTypeFilter(std::nullopt);
    else
        refreshResults();
}

std::vector<std::pair<QString, qint64>> FindState::extensionsFor(const QString& group)
{
    // The picked source wins over the scope of the query, which is used only when no source is
    // picked.
    const OptText scope = sourceScope() ? sourceScope() : scopeRootPath();
    return sharedStore()->extCounts(group, scope);
}

void FindState::refreshScopedGroupCounts()
{
    const OptText scope = sourceScope();
    if (!scope) {
        setScopedGroupCounts({});
        return;
    }
    // Read before the work is handed over, so the worker needs only the store and its own copies.
    const QStringList groups = groupCounts().keys(); // code-point order
    std::shared_ptr<SQLiteStore> st = sharedStore();
    inBackground([this, st, scope, groups]() -> std::function<void()> {
        const QHash<QString, qint64> counts = st->groupCountsUnder(*scope, groups);
        return [this, scope, counts] {
            // Another source may have been picked meanwhile; its counts must not be replaced by
            // these.
            if (sourceScope() != scope)
                return;
            CountMap m;
            for (auto it = counts.cbegin(); it != counts.cend(); ++it)
                m.insert(it.key(), it.value());
            setScopedGroupCounts(m);
        };
    });
}

// Works out once per path how much of a folder is indexed. The answer stays in the map until
// forgetDirStatus removes it.
void FindState::requestDirStatus(const QString& path)
{
    if (dirStatus().contains(path))
        return;
    DirStatusMap m = dirStatus();
    // Entered before the work starts, so a second request for the same folder returns early
    // instead of counting twice.
    m.insert(path, DirStatus::unknown);
    setDirStatus(m);
    std::shared_ptr<SQLiteStore> st = sharedStore();
    inBackground([this, st, path]() -> std::function<void()> {
        const qint64 indexed = st->directChildCount(path);
        QDir dir(path);
        const bool readable = QFileInfo(path).isDir() && dir.isReadable();
        qint64 onDisk = 0;
        if (readable)
            for (const QString& n : dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
                onDisk += n.startsWith(QLatin1Char('.')) ? 0 : 1;
        // With 8 entries on disk, 0 indexed is notStarted, 5 is partial and 8 is full. An empty
        // folder has nothing indexed and is notStarted too. A folder that cannot be read but has
        // rows in the index counts as full, as there is nothing to compare with.
        DirStatus status = DirStatus::full;
        if (indexed == 0)
            status = DirStatus::notStarted;
        else if (readable && onDisk > 0 && indexed < onDisk)
            status = DirStatus::partial;
        return [this, path, status] {
            // Taken afresh, since the statuses of other folders may have arrived while this one
            // was counted.
            DirStatusMap m = dirStatus();
            m.insert(path, status);
            setDirStatus(m);
        };
    });
}

void FindState::forgetDirStatus(const QStringList& paths)
{
    DirStatusMap m = dirStatus();
    for (const QString& p : paths)
        m.remove(p);
    setDirStatus(m);
}

// Totals that come with the listing replace cached ones; entries without totals leave the result
// of an earlier walk in place.
void FindState::cacheBrowseDirectoryFacts(const QList<BrowseEntry>& entries)
{
    DirFactsMap m = browseDirectoryFacts();
    for (const BrowseEntry& e : entries)
        if (e.directoryFacts)
            m.insert(e.file.path, *e.directoryFacts);
    setBrowseDirectoryFacts(m);
}

// Queues a disk walk for folders whose totals are still unknown. Adding each path to the loading
// set at once also stops a duplicate within the same list.
void FindState::requestBrowseDirectoryFacts(const QList<BrowseEntry>& entries)
{
    TextSet loading = browseDirectoryFactsLoading();
    const QList<MountTable::Mount> mounts = MountTable::current();
    bool added = false;
    for (const BrowseEntry& e : entries) {
        const QString& p = e.file.path;
        if (!e.file.isDir || e.directoryFacts || browseDirectoryFacts().contains(p) || loading.contains(p) ||
            BrowseListing::skipEagerSize(p, mounts))
            continue;
        loading.insert(p);
        m_folderWalkQueue << p;
        added = true;
    }
    if (!added)
        return;
    setBrowseDirectoryFactsLoading(loading);
    // With ten new folders and no walk running, four start here and six wait; each walk that ends
    // starts the next.
    while (m_folderWalksRunning < kMaxFolderWalks && !m_folderWalkQueue.isEmpty())
        startNextFolderWalk();
}

// The queue must not be empty: the first path is taken without a check, and both callers test for
// it.
void FindState::startNextFolderWalk()
{
    const QString path = m_folderWalkQueue.takeFirst();
    ++m_folderWalksRunning;
    inBackground([this, path]() -> std::function<void()> {
        const BrowseDirectoryFacts facts = BrowseListing::folderStatsOnDisk(path);
        return [this, path, facts] {
            // Gives the slot back before the next walk may take it, which keeps the number running
            // within kMaxFolderWalks.
            --m_folderWalksRunning;
            DirFactsMap m = browseDirectoryFacts();
            // The totals are stored before the path leaves the loading set, so the folder is never
            // without both and cannot be queued again in between.
            m.insert(path, facts);
            setBrowseDirectoryFacts(m);
            TextSet loading = browseDirectoryFactsLoading();
            loading.remove(path);
            setBrowseDirectoryFactsLoading(loading);
            if (!m_folderWalkQueue.isEmpty())
                startNextFolderWalk();
        };
    });
}

// Feeds one row model from two sources: the folder's entries while browsing, else the search
// results wrapped as entries.
void FindState::showBrowseRows()
{
    if (browsePath()) {
        m_browseRows->setEntries(m_browseEntries, m_browseDirectoryFacts);
        return;
    }
    QList<BrowseEntry> entries;
    entries.reserve(m_displayResults.size());
    for (const ScannedFile& f : m_displayResults) {
        BrowseEntry e;
        e.file = f;
        // Installed applications are listed among the results but are no
        // entries of the index.
        e.indexed = f.id > 0;
        entries << e;
    }
    m_browseRows->setEntries(entries, m_browseDirectoryFacts);
}

// A name that matches no layout changes nothing, neither the view nor the stored setting.
void FindState::chooseLayout(const QString& raw)
{
    const std::optional<BrowseLayout> layout = browseLayoutFromRaw(raw);
    if (!layout)
        return;
    setFindLayout(*layout);
    if (m_context.settings)
        m_context.settings->setText(SettingsKeys::findLayout, rawValue(*layout));
}

void FindState::selectBrowseRow(int row)
{
    const QList<BrowseEntry>& rows = m_browseRows->rows();
    if (row >= 0 && row < rows.size())
        selectResult(rows.at(row).file);
}

void FindState::moveBrowseSelection(int step)
{
    const QList<BrowseEntry>& rows = m_browseRows->rows();
    if (rows.isEmpty())
        return;
    const int current = selectedFileObj() ? m_browseRows->rowOf(selectedFileObj()->path) : -1;
    // Nothing selected yet: down starts at the first row, up at the last.
    const int from = current >= 0 ? current : (step > 0 ? -1 : int(rows.size()));
    // In five rows with none selected, down goes from -1 to row 0 and up from 5 to row 4. At
    // either end the clamp keeps the selection where it is.
    selectBrowseRow(std::clamp(from + step, 0, int(rows.size()) - 1));
}

// The ids are passed in the order of the rows, so a shift range covers what lies between the two
// taps on screen.
void FindState::tapBrowseRow(qint64 id, bool shift)
{
    browseRowTapped(id, m_browseRows->selectableIds(), shift, !shift);
}

// Fixes the row a drag starts from, which browseDragSelect then uses as one end of its range. An
// id that is not selectable leaves the anchor unchanged.
void FindState::startBrowseDrag(qint64 id)
{
    const qsizetype at = m_browseRows->selectableIds().indexOf(id);
    if (at >= 0)
        browseAnchorIndex = at;
}

void FindState::dragSelectBrowseRow(qint64 id) { browseDragSelect(id, m_browseRows->selectableIds()); }

QVariantList FindState::browseCrumbList() const
{
    QVariantList out;
    for (const auto& [name, path] : browseCrumbs())
        out << QVariantMap{{QStringLiteral("name"), name}, {QStringLiteral("path"), path}};
    return out;
}

QString FindState::cloudDrivePath(const QString& name)
{
    return QDir::homePath() + QStringLiteral("/Korvane Drives/") + name;
}

// The first reason that applies is given: the type filter, then the browsed folder, then the
// query. The type "Images" in the source "/data/Trip" reads "No images in Trip."
QString FindState::browseEmptyMessage() const
{
    if (const OptText type = typeFilter()) {
        const QString where = sourceScope() ? QFileInfo(*sourceScope()).fileName() : QStringLiteral("the index");
        return QStringLiteral("No %1 in %2.").arg(type->toLower(), where);
    }
    if (browsePath())
        return QStringLiteral("This folder is empty (or not readable).");
    // Only spaces and tabs are stripped from the ends; a query of nothing else counts as empty.
    QString query = searchText();
    while (!query.isEmpty() && (query.front() == u' ' || query.front() == u'\t'))
        query.remove(0, 1);
    while (!query.isEmpty() && (query.back() == u' ' || query.back() == u'\t'))
        query.chop(1);
    if (query.isEmpty())
        return QStringLiteral("Pick a source on the left to browse it.");
    return QStringLiteral("No matches for \u201C%1\u201D.").arg(query);
}

// Paths come in row order, not in the order of picking, and rows outside the index are left out
// even if their id is selected.
QStringList FindState::browseSelectedPaths() const
{
    QStringList paths;
    for (const BrowseEntry& e : m_browseRows->rows())
        if (e.indexed && m_searchSelected.contains(e.file.id))
            paths << e.file.path;
    return paths;
}

QVariantList FindState::browseExtensions(const QString& group)
{
    QVariantList out;
    // Checked here because extensionsFor uses the store without a test.
    if (!sharedStore())
        return out;
    for (const auto& [ext, count] : extensionsFor(group))
        out << QVariantMap{{QStringLiteral("ext"), ext}, {QStringLiteral("count"), count}};
    return out;
}
