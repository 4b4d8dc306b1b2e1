/*
 * Turns the browsed path into a row of folder columns and keeps their listings, row models and
 * disk watches in step with it. Signals of `FindState` and the watcher come in; `rebuildStack`
 * works out the paths and asks for missing listings, `storeListing` takes each one that arrives,
 * and `refreshRows` publishes the result to the views. Clicks and keys change no rows themselves:
 * they select or browse in `FindState`, whose signals lead back here. Listings are cached by path
 * and outlive their column, so a folder that is opened again needs no new one.
 */
#include "Model/Search/ColumnStack.h"

#include "Model/Models/FileRowModel.h"
#include "Model/Models/Format.h"
#include "Model/Search/BrowseListing.h"
#include "Model/Search/FindState.h"
#include "Platform/FolderScope.h"

#include <QFileInfo>

#include <algorithm>

namespace {

using BrowseEntry = AppStateTypes::BrowseEntry;

// Compares the values of two rows already known to show the same path. `sizeText` has to be part
// of it: a folder's total kept in `FindState` changes the label while the entry stays equal.
bool sameRow(const ColumnRow& a, const ColumnRow& b)
{
    return FileRowModel::sameValues(a.entry.file, b.entry.file) && a.entry.indexed == b.entry.indexed &&
           a.entry.directoryFacts == b.entry.directoryFacts && a.sizeText == b.sizeText &&
           a.expanded == b.expanded && a.highlighted == b.highlighted;
}

// What the size slot of a row says: a file's size, a folder's total once
// known, an ellipsis while it is being counted and a dash when it never is.
QString sizeLabel(const BrowseEntry& e, const FindState& find)
{
    // Stays empty only for a folder whose total neither the entry nor `FindState` has; the entry's
    // own total wins. A known 0 is a value and reads "0 B", 999 reads "999 B", and from 1000 on
    // `byteSizeText` writes it.
    std::optional<qint64> bytes;
    if (!e.file.isDir)
        bytes = e.file.size;
    else if (e.directoryFacts)
        bytes = e.directoryFacts->bytes;
    else if (auto it = find.browseDirectoryFacts().constFind(e.file.path); it != find.browseDirectoryFacts().cend())
        bytes = it->bytes;
    if (!bytes)
        return find.browseDirectoryFactsLoading().contains(e.file.path) ? QStringLiteral("…") : QStringLiteral("—");
    // The slot is narrow: small counts are written "N B", as a zero is.
    return *bytes < 1000 ? QStringLiteral("%1 B").arg(std::max<qint64>(*bytes, 0)) : byteSizeText(*bytes);
}

} // namespace

// ---- ColumnEntryModel ----

ColumnEntryModel::ColumnEntryModel(QObject* parent) : RowListModel(parent) {}

QVariant ColumnEntryModel::data(const QModelIndex& index, int role) const
{
    const ColumnRow* row = rowAt(index);
    if (!row)
        return {};
    const ScannedFile& f = row->entry.file;
    switch (role) {
    case Qt::DisplayRole:
    case NameRole:
        return f.name;
    case PathRole:
        return f.path;
    case IsDirRole:
        return f.isDir;
    case IndexedRole:
        return row->entry.indexed;
    case SizeTextRole:
        return row->sizeText;
    case ExpandedRole:
        return row->expanded;
    case HighlightedRole:
        return row->highlighted;
    case FileRole:
        return FileRowModel::toMap(f);
    default:
        return {};
    }
}

QHash<int, QByteArray> ColumnEntryModel::roleNames() const
{
    return {{NameRole, "name"},          {PathRole, "path"},         {IsDirRole, "isDir"},
            {IndexedRole, "indexed"},    {SizeTextRole, "sizeText"}, {ExpandedRole, "expanded"},
            {HighlightedRole, "highlighted"}, {FileRole, "file"}};
}

void ColumnEntryModel::setRows(const QList<ColumnRow>& rows)
{
    // The path is a row's identity and `sameRow` covers its values, so a moved highlight or a new
    // total changes a row without making it another one.
    replaceRows(
        rows, [](const ColumnRow& a, const ColumnRow& b) { return a.entry.file.path == b.entry.file.path; }, sameRow,
        [this] { Q_EMIT countChanged(); });
}

int ColumnEntryModel::highlightedRow() const
{
    int highlighted = -1;
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        // The expanded row wins even when a highlighted one comes earlier: with row 2 selected and
        // row 7 expanded the answer is 7.
        if (m_rows[i].expanded)
            return int(i);
        if (highlighted < 0 && m_rows[i].highlighted)
            highlighted = int(i);
    }
    return highlighted;
}

int ColumnEntryModel::rowOf(const QString& path) const
{
    for (qsizetype i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].entry.file.path == path)
            return int(i);
    return -1;
}

QVariant ColumnEntryModel::fileAt(int row) const
{
    if (row < 0 || row >= count())
        return {};
    return data(index(row), FileRole);
}

// ---- ColumnStack ----

ColumnStack::ColumnStack(FindState& find, Services services, QObject* parent)
    : RowListModel(parent), m_find(find), m_services(std::move(services))
{
    // Each signal is tied to the least work that answers it: a new path rebuilds the stack, a new
    // listing replaces one column's rows.
    connect(&m_find, &FindState::browsePathChanged, this, &ColumnStack::rebuildStack);
    connect(&m_find, &FindState::browseEntriesChanged, this, &ColumnStack::browsedListingArrived);
    for (auto changed : {&FindState::findBrowseChanged, &FindState::findLayoutChanged})
        connect(&m_find, changed, this, [this] {
            // Runs even when the columns are hidden, because that is what removes the watches.
            // Coming back needs a full rebuild, as folders browsed meanwhile were not listed.
            watchColumns();
            if (shown())
                rebuildStack();
        });
    // These change only size labels, highlights and the active column, so the listings are left as
    // they are.
    for (auto changed : {&FindState::selectedFileObjChanged, &FindState::revealedPathChanged,
                         &FindState::browseDirectoryFactsChanged, &FindState::browseDirectoryFactsLoadingChanged})
        connect(&m_find, changed, this, &ColumnStack::refreshRows);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &ColumnStack::folderChanged);
}

ColumnStack::~ColumnStack() = default;

QVariant ColumnStack::data(const QModelIndex& index, int role) const
{
    const StackColumn* c = rowAt(index);
    if (!c)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case NameRole:
        return c->name;
    case PathRole:
        return c->path;
    case LoadedRole:
        return c->loaded;
    case RowsRole:
        // Handed out as a plain object pointer; the stack is the model's parent and decides when
        // it goes.
        return QVariant::fromValue<QObject*>(c->rows);
    default:
        return {};
    }
}

QHash<int, QByteArray> ColumnStack::roleNames() const
{
    return {{PathRole, "path"}, {NameRole, "name"}, {LoadedRole, "loaded"}, {RowsRole, "rows"}};
}

// With the sources "/data" and "/data/docs", browsing "/data/docs/a/b" gives "/data/docs",
// "/data/docs/a" and "/data/docs/a/b". No browsed folder gives no columns.
QStringList ColumnStack::stackFor(const std::optional<QString>& browsed, const QStringList& sources,
                                  const QString& shownBase)
{
    if (!browsed || browsed->isEmpty())
        return {};
    const QString& path = *browsed;
    // The slash keeps "/data/do" from holding "/data/docs"; the root already ends in one and must
    // not get a second.
    const auto holds = [&path](const QString& folder) {
        return path == folder || path.startsWith(folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/'));
    };
    QString base;
    for (const QString& s : sources) {
        if (s.isEmpty() || s.size() <= base.size())
            continue;
        if (holds(s))
            base = s;
    }
    // With no source around it, "/srv/x" opened while the first column is "/srv" becomes the
    // second column instead of starting a new stack.
    if (base.isEmpty() && !shownBase.isEmpty() && holds(shownBase))
        base = shownBase;
    if (base.isEmpty())
        base = path;
    QStringList stack{base};
    QString at = base;
    // The rest of the path may or may not begin with a slash, so empty pieces are skipped:
    // "/usr/lib" below the base "/" adds "/usr" and then "/usr/lib".
    for (const QString& piece : path.mid(base.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        at = at.endsWith(QLatin1Char('/')) ? at + piece : at + QLatin1Char('/') + piece;
        stack << at;
    }
    return stack;
}

bool ColumnStack::shown() const { return m_find.findBrowse() && m_find.findLayout() == BrowseLayout::columns; }

SearchExecutor& ColumnStack::executor() const
{
    return m_services.executor ? m_services.executor() : *SearchExecutor::threadPool();
}

// Tells a listing that has not arrived (nothing) from an empty folder (an empty list);
// `shownEntries` returns an empty list for both.
std::optional<ColumnStack::Entries> ColumnStack::cachedEntries(const QString& path) const
{
    if (auto it = m_cache.constFind(path); it != m_cache.cend())
        return *it;
    return std::nullopt;
}

ColumnStack::Entries ColumnStack::shownEntries(const QString& path) const
{
    return m_cache.value(path).mid(0, shownCap);
}

void ColumnStack::rebuildStack()
{
    // The present first column is passed on as the base to fall back to; without columns it is an
    // empty string, which `stackFor` ignores.
    const QStringList next = stackFor(m_find.browsePath(),
                                      m_services.sourceLocations ? m_services.sourceLocations() : QStringList(),
                                      m_paths.value(0));
    if (next != m_paths) {
        // Only the models of closed columns go. Their cached listings stay, which makes reopening
        // them immediate.
        for (auto it = m_models.begin(); it != m_models.end();) {
            if (next.contains(it.key())) {
                ++it;
                continue;
            }
            if (*it)
                (*it)->deleteLater(); // a view may still hold it until the reset below reaches it
            it = m_models.erase(it);
        }
        // Every path needs a live model before `refreshRows`, which uses the pointer unchecked.
        // The test also catches an entry whose model has been destroyed.
        for (const QString& p : next)
            if (!m_models.value(p))
                m_models.insert(p, new ColumnEntryModel(this));
        m_paths = next;
    }
    if (shown()) {
        for (const QString& p : m_paths) {
            if (auto cached = cachedEntries(p)) {
                // Sizes are asked for the folders of every column shown, once each.
                m_find.cacheBrowseDirectoryFacts(*cached);
                m_find.requestBrowseDirectoryFacts(cached->mid(0, shownCap));
            } else {
                loadColumn(p);
            }
        }
    }
    // Both steps read `m_paths`, so they come after it has its new value.
    watchColumns();
    refreshRows();
}

void ColumnStack::refreshRows()
{
    const std::optional<ScannedFile>& selected = m_find.selectedFileObj();
    const std::optional<QString>& revealed = m_find.revealedPath();
    QList<StackColumn> columns;
    for (qsizetype i = 0; i < m_paths.size(); ++i) {
        const QString& path = m_paths[i];
        const QString next = i + 1 < m_paths.size() ? m_paths[i + 1] : QString();
        // Built once per listing; only folder sizes and highlights change after.
        QList<ColumnRow> rows = m_prepared.value(path);
        // Works on a copy: `m_prepared` keeps neither highlights nor folder labels, so nothing of
        // an earlier selection can linger.
        for (ColumnRow& r : rows) {
            const QString& p = r.entry.file.path;
            if (r.entry.file.isDir)
                r.sizeText = sizeLabel(r.entry, m_find);
            // The last column has no next folder and so no expanded row.
            r.expanded = !next.isEmpty() && p == next;
            r.highlighted = r.expanded || (selected && selected->path == p) || revealed == p;
        }
        ColumnEntryModel* model = m_models.value(path);
        model->setRows(rows);
        // The root has no file name, so its column is titled with the path "/".
        const QString name = QFileInfo(path).fileName();
        columns << StackColumn{path, name.isEmpty() ? path : name, m_cache.contains(path), model};
    }
    // Columns come and go at the right end only: the ones that stay keep their
    // views (and where each was scrolled to).
    qsizetype kept = 0;
    while (kept < m_rows.size() && kept < columns.size() && m_rows[kept].path == columns[kept].path)
        ++kept;
    // Taken before the rows change, since afterwards the two sizes agree. Going from "/a", "/a/b",
    // "/a/b/c" to "/a", "/a/x" keeps one column, removes rows 1 to 2, inserts row 1 and reports
    // the count as changed from 3 to 2.
    const bool countMoves = columns.size() != m_rows.size();
    if (kept < m_rows.size()) {
        beginRemoveRows({}, int(kept), int(m_rows.size() - 1));
        m_rows.resize(kept);
        endRemoveRows();
    }
    if (kept < columns.size()) {
        beginInsertRows({}, int(kept), int(columns.size() - 1));
        m_rows.append(columns.mid(kept));
        endInsertRows();
    }
    // A column that stays can still change, for instance when its listing arrives and `loaded`
    // turns true. The name follows from the path and needs no comparison.
    for (qsizetype i = 0; i < kept; ++i) {
        if (m_rows[i].loaded == columns[i].loaded && m_rows[i].rows == columns[i].rows)
            continue;
        m_rows[i] = columns[i];
        Q_EMIT dataChanged(index(int(i)), index(int(i)));
    }
    if (countMoves)
        Q_EMIT countChanged();
    // Reported last, so a listener finds the column it is told about already in the model.
    const int active = activeColumn();
    if (active != m_lastActive) {
        m_lastActive = active;
        Q_EMIT activeColumnChanged();
    }
}

int ColumnStack::activeColumn() const
{
    if (m_paths.isEmpty())
        return -1;
    // The column that shows the selection; else the deepest.
    if (const std::optional<ScannedFile>& sel = m_find.selectedFileObj()) {
        // The selection belongs to the column of its parent folder: with "/data" and "/data/docs"
        // open and "/data/docs" selected, column 0 is active. A selected item outside the shown
        // rows does not count, and the deepest column is taken.
        const int at = int(m_paths.indexOf(QFileInfo(sel->path).path()));
        if (at >= 0) {
            const Entries rows = shownEntries(m_paths[at]);
            if (std::any_of(rows.cbegin(), rows.cend(), [&](const BrowseEntry& e) { return e.file.path == sel->path; }))
                return at;
        }
    }
    return int(m_paths.size()) - 1;
}

ColumnStack::Entries ColumnStack::activeColumnEntries() const
{
    const int active = activeColumn();
    if (active < 0)
        return {};
    const QString& path = m_paths[active];
    if (m_cache.contains(path))
        return shownEntries(path);
    // Until its column has a listing, the browsed folder can borrow the one the screen already
    // holds; other folders have nothing to offer yet.
    return path == m_find.browsePath() ? m_find.browseEntries().mid(0, shownCap) : Entries();
}

void ColumnStack::loadColumn(const QString& path, bool again)
{
    // A folder is listed once unless `again` is set, which passes over both the cached listing and
    // one still under way because either may be out of date.
    if (!again && (m_cache.contains(path) || m_inFlight.contains(path)))
        return;
    std::shared_ptr<SQLiteStore> store = m_services.store ? m_services.store() : nullptr;
    if (!store)
        return; // the index is not open yet: the column waits for the next look
    std::shared_ptr<LatestRun>& run = m_runs[path];
    if (!run)
        run = std::make_shared<LatestRun>();
    // Marked only once a store is there; marked earlier, a folder skipped for want of a store
    // would look busy and not be asked for again.
    m_inFlight.insert(path);
    // `exists` tells a removed folder from an empty or unreadable one, since both come back
    // without entries.
    struct Listed {
        bool exists = false;
        Entries entries;
    };
    // The listing function holds its own copies of the store pointer and the path, so the store
    // stays alive while it works; it does not touch the stack. Members are used only in the second
    // function, which takes the result.
    run->start(
        executor(), this,
        [store, path] {
            Listed out;
            out.exists = QFileInfo(path).isDir();
            if (out.exists)
                out.entries = BrowseListing::listBrowseEntries(path, *store, listCap).entries;
            return out;
        },
        [this, path](Listed listed) { columnListed(path, listed.exists, listed.entries); });
}

void ColumnStack::columnListed(const QString& path, bool exists, const Entries& entries)
{
    // Cleared whatever the outcome, or the folder could not be listed by an ordinary look later.
    m_inFlight.remove(path);
    if (!exists) {
        dropVanished(path);
        return;
    }
    storeListing(path, entries);
}

void ColumnStack::storeListing(const QString& path, const Entries& entries)
{
    // The cache and the prepared rows are replaced together, because `refreshRows` takes the
    // loaded flag from one and the rows from the other.
    m_cache.insert(path, entries);
    QList<ColumnRow>& prepared = m_prepared[path];
    prepared.clear();
    // A file's label depends on its entry alone and is written once. A folder's is left empty, as
    // `refreshRows` writes it anew each time.
    for (const BrowseEntry& e : entries.mid(0, shownCap))
        prepared << ColumnRow{e, e.file.isDir ? QString() : sizeLabel(e, m_find)};
    // A listing may arrive after its column has closed; it is kept, but no folder sizes are asked
    // for it.
    if (shown() && m_paths.contains(path)) {
        m_find.cacheBrowseDirectoryFacts(entries);
        m_find.requestBrowseDirectoryFacts(entries.mid(0, shownCap));
    }
    refreshRows();
}

void ColumnStack::browsedListingArrived()
{
    const std::optional<QString> path = m_find.browsePath();
    if (!path)
        return;
    storeListing(*path, m_find.browseEntries());
}

void ColumnStack::folderChanged(const QString& path)
{
    if (!m_paths.contains(path))
        return;
    if (!QFileInfo(path).isDir())
        dropVanished(path);
    else
        loadColumn(path, true);
}

void ColumnStack::dropVanished(const QString& path)
{
    // Drops the listings of the folder and of what lies below it, from both containers. Otherwise
    // a folder made again under the same name would show its old rows.
    auto forget = [this](const QString& folder) {
        for (auto it = m_cache.begin(); it != m_cache.end();)
            it = FolderScope::contains(folder, it.key()) ? m_cache.erase(it) : std::next(it);
        for (auto it = m_prepared.begin(); it != m_prepared.end();)
            it = FolderScope::contains(folder, it.key()) ? m_prepared.erase(it) : std::next(it);
    };
    forget(path);
    const int at = int(m_paths.indexOf(path));
    // The folder's column was closed before the news came, so browsing goes on where it is.
    if (at < 0) {
        refreshRows();
        return;
    }
    // The nearest column before it whose folder is still there takes over;
    // without one, browsing ends.
    int keep = at - 1;
    while (keep >= 0 && !QFileInfo(m_paths[keep]).isDir())
        --keep;
    // When parents went too, the topmost missing one is forgotten as well. With "/a", "/a/b",
    // "/a/b/c" open and both "b" and "c" gone, `at` is 2, `keep` is 0 and "/a/b" is dropped along
    // with "/a/b/c".
    if (keep + 1 < at)
        forget(m_paths[keep + 1]);
    if (keep < 0) {
        m_find.exitBrowse();
        return;
    }
    // Copied, as the calls below change both the paths and the selection.
    const QString survivor = m_paths[keep];
    const std::optional<ScannedFile> sel = m_find.selectedFileObj();
    if (sel && FolderScope::contains(survivor, sel->path) && sel->path != survivor) {
        // The selection went with the folder: the surviving folder is selected instead.
        ScannedFile folder = FindState::folderStub(survivor);
        // The row in the column before carries more than the stub, which has to do when there is
        // no such column or row.
        if (keep > 0)
            for (const BrowseEntry& e : m_cache.value(m_paths[keep - 1]))
                if (e.file.path == survivor)
                    folder = e.file;
        m_find.selectResult(folder);
    }
    m_find.browseRoot(survivor);
    loadColumn(survivor, true); // its listing still shows the folder that went
}

// Applies only the difference, so folders that stay open keep their watch without a gap. With the
// columns hidden nothing is wanted and all watches go.
void ColumnStack::watchColumns()
{
    QStringList wanted;
    if (shown())
        for (const QString& p : m_paths)
            if (QFileInfo(p).isDir())
                wanted << p;
    QStringList gone;
    // Asks the watcher itself, because QFileSystemWatcher drops a folder on its own once it is
    // removed from the disk.
    for (const QString& p : m_watcher.directories())
        if (!wanted.contains(p))
            gone << p;
    if (!gone.isEmpty())
        m_watcher.removePaths(gone);
    QStringList added;
    for (const QString& p : wanted)
        if (!m_watcher.directories().contains(p))
            added << p;
    if (!added.isEmpty())
        m_watcher.addPaths(added);
}

// The pointer leads into `m_cache` and holds only until that changes, so callers copy what they
// need before calling `FindState`.
const ColumnStack::BrowseEntry* ColumnStack::entryAt(int column, int row) const
{
    if (column < 0 || column >= m_paths.size())
        return nullptr;
    auto it = m_cache.constFind(m_paths[column]);
    if (it == m_cache.cend() || row < 0 || row >= std::min<qsizetype>(it->size(), shownCap))
        return nullptr;
    return &it->at(row);
}

void ColumnStack::selectBrowseEntry(const BrowseEntry& entry)
{
    const ScannedFile file = entry.file; // the cache may change under the calls below
    m_find.selectResult(file);
    if (file.isDir)
        m_find.browseRoot(file.path);
}

void ColumnStack::selectEntry(int column, int row)
{
    if (const BrowseEntry* e = entryAt(column, row))
        selectBrowseEntry(*e);
}

void ColumnStack::activateEntry(int column, int row)
{
    const BrowseEntry* e = entryAt(column, row);
    if (!e)
        return;
    const ScannedFile file = e->file;
    if (file.isDir) {
        if (!file.path.isEmpty())
            m_find.browseInto(FindState::folderStub(file.path));
        return;
    }
    // `openSelected` takes no file and works on the selection, so selecting has to come first.
    m_find.selectResult(file);
    m_find.openSelected();
}

void ColumnStack::moveSelection(int step)
{
    const Entries entries = activeColumnEntries();
    if (entries.isEmpty())
        return;
    const qsizetype n = entries.size();
    // Without a selection in this column the start lies just outside it: of 5 rows, a step of 1
    // goes from -1 to row 0 and a step of -1 from 5 to row 4. The clamp below also holds a step
    // past either end on the last row there.
    qsizetype at = step <= 0 ? n : -1;
    if (const std::optional<ScannedFile>& sel = m_find.selectedFileObj())
        for (qsizetype i = 0; i < n; ++i)
            if (entries[i].file.path == sel->path) {
                at = i;
                break;
            }
    selectBrowseEntry(entries[std::clamp<qsizetype>(at + step, 0, n - 1)]);
}

void ColumnStack::moveAcross(int step)
{
    if (step > 0) {
        const std::optional<ScannedFile> sel = m_find.selectedFileObj();
        if (!sel || !sel->isDir)
            return;
        // The first step right opens the folder and keeps it selected; the next one finds it
        // browsed and enters it. An empty folder, or one not listed yet, leaves the selection
        // alone.
        if (m_find.browsePath() != sel->path) {
            m_find.browseRoot(sel->path);
            return;
        }
        // Already open as the next column: the selection moves into it.
        const Entries inside = shownEntries(sel->path);
        if (!inside.isEmpty())
            selectBrowseEntry(inside.front());
        return;
    }
    const int active = activeColumn();
    if (active <= 0)
        return; // the first column has nothing to its left
    const QString folder = m_paths[active];
    ScannedFile file = FindState::folderStub(folder);
    for (const BrowseEntry& e : m_cache.value(m_paths[active - 1]))
        if (e.file.path == folder)
            file = e.file;
    m_find.selectResult(file);
    // With "/a", "/a/b", "/a/b/c" open and a file in the last one selected, the first step left
    // selects "/a/b/c", which is already browsed, so its column stays. The second selects "/a/b"
    // and browses it, which closes the column of "/a/b/c".
    if (m_find.browsePath() != folder)
        m_find.browseRoot(folder);
}

void ColumnStack::openSelection()
{
    // A copy, since browsing may change the selection while its path is still in use.
    const std::optional<ScannedFile> sel = m_find.selectedFileObj();
    if (!sel)
        return;
    if (sel->isDir)
        m_find.browseRoot(sel->path);
    else
        m_find.openSelected();
}
