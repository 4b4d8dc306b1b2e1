// Opening a file's details and its tags: the selection and the detail
// drawer's file, what the drawer shows of it, and the user's own tags. All
// on the main thread with synchronous single-row reads of the index.
#include "Model/AppState/AppState.h"

#include "Model/Enrichment/VLMDownloader.h"
#include "Model/Models/FileRowModel.h"
#include "Model/Search/DetailText.h"
#include "Model/Store/SQLiteStore.h"

namespace {

// Opening a file drops deep-dive text that belongs to another file, then select() loads what the
// index holds on it into the state's selection fields. detailView() joins those fields with folder
// facts, enrichment state and model download state into one map for the drawer. Tag edits write to
// the store first and then read the tags and analysis back. The QVariantMap overloads convert a
// view's row with FileRowModel::fromMap and call the ScannedFile versions.
std::optional<SelectedAnalysis> selected(const std::optional<SQLiteStore::Analysis>& a)
{
    if (!a)
        return std::nullopt;
    return SelectedAnalysis{a->summary, a->entities, a->method};
}

} // namespace

void AppState::openDetail(const ScannedFile& file)
{
    if (file.isDir) {
        // A folder is browsed into (also from the search results, which show
        // no listing); the selection and the drawer stay.
        m_find->browseInto(file);
        m_find->setFindBrowse(true);
        return;
    }
    // Deep-dive text is tied to one file id: reopening the same file keeps it, another file clears
    // it. A dive still running compares its file's id with this one when it ends, so after the
    // reset its text is not shown.
    if (!detailDeepFileID() || *detailDeepFileID() != file.id) {
        setDetailDeepText(std::nullopt);
        setDetailDeepFileID(std::nullopt);
    }
    setDetailDeepDiving(false);
    setDetailUserTags(store().userTags(file.path));
    // The selection fields are filled before the drawer's file changes, so whatever reacts to the
    // new file finds its data already in place.
    select(file);
    setDetailFile(file);
}

void AppState::openDetail(const QVariantMap& file) { openDetail(FileRowModel::fromMap(file)); }

void AppState::select(const ScannedFile& file)
{
    m_find->setSelectedFileObj(file);
    m_find->setSelectedFileID(file.id);
    setSelectedAnalysis(selected(store().analysis(file.path)));
    // The aggregate returns a single number, so three embedding rows give 3 > 0 and the file
    // counts as embedded.
    setSelectedEmbedded(
        store().scalar(QStringLiteral("SELECT COUNT(*) FROM embedding WHERE path = ? LIMIT 1"), {file.path}) > 0);
    setSelectedImageMeta(store().imageMeta(file.path));
    setDetailUserTags(file.isDir ? QStringList() : store().userTags(file.path));
}

void AppState::select(const QVariantMap& file) { select(FileRowModel::fromMap(file)); }

void AppState::addDetailTag(const ScannedFile& file, const QString& text)
{
    const QString tag = text.trimmed();
    if (tag.isEmpty())
        return;
    // With "Holiday" present, " holiday " is trimmed, matches and is dropped silently. The list
    // searched is that of the selected file, so callers must pass that same file.
    for (const QString& existing : detailUserTags()) {
        if (existing.compare(tag, Qt::CaseInsensitive) == 0)
            return;
    }
    store().addUserTag(file.path, tag);
    // Reading back from the store, not patching the list in memory, makes the drawer show what was
    // really saved.
    setDetailUserTags(store().userTags(file.path));
    setSelectedAnalysis(selected(store().analysis(file.path)));
    // A tagged file counts as analysed from here on. The set is copied, extended and put back so
    // that the change goes through the setter.
    IdSet analysed = analyzedIds();
    analysed.insert(file.id);
    setAnalyzedIds(analysed);
    flashToast(QStringLiteral("Added tag \u201C") + tag + QStringLiteral("\u201D"));
}

void AppState::addDetailTag(const QVariantMap& file, const QString& text)
{
    addDetailTag(FileRowModel::fromMap(file), text);
}

void AppState::removeDetailTag(const ScannedFile& file, const QString& tag)
{
    store().removeUserTag(file.path, tag);
    setDetailUserTags(store().userTags(file.path));
    setSelectedAnalysis(selected(store().analysis(file.path)));
}

void AppState::removeDetailTag(const QVariantMap& file, const QString& tag)
{
    removeDetailTag(FileRowModel::fromMap(file), tag);
}

QVariantMap AppState::detailView(const QVariantMap& map) const
{
    const ScannedFile file = FileRowModel::fromMap(map);
    DetailText::Input in;
    in.file = file;
    const DirFactsMap& facts = m_find->browseDirectoryFacts();
    // Without an entry the facts stay unset, and factsLoading below tells whether a read is still
    // under way.
    if (const auto it = facts.constFind(file.path); it != facts.cend())
        in.folderFacts = *it;
    in.factsLoading = m_find->browseDirectoryFactsLoading().contains(file.path);
    in.archived = archivedPaths().contains(file.path);
    // Restoring from Glacier has no state yet: the Restore button stays enabled.
    in.restoring = false;
    in.shared = nominated().contains(file.id);
    // The analysis comes from the selection, not from the map, so the row passed in should be the
    // selected file.
    if (const auto& a = selectedAnalysis()) {
        in.hasAnalysis = true;
        in.summary = a->summary;
        in.entities = a->entities;
        in.method = a->method;
    }
    in.inAnalyzedIds = analyzedIds().contains(file.id);
    in.userTags = detailUserTags();
    in.deepText = detailDeepText();
    in.deepFileID = detailDeepFileID();
    in.enriching = detailEnriching();
    in.deepDiving = detailDeepDiving();
    const VLMDownloader::Phase phase = m_vlmDownloader->phase();
    // A paused download counts as downloading too, and its fraction is passed along with it.
    in.modelDownloading = m_enrichment->vlmDownloading() || phase == VLMDownloader::Phase::paused;
    in.downloadFraction = m_vlmDownloader->fraction();
    in.canDeepDive = canDeepDive(file);
    in.deepDiveReason = deepDiveUnavailableReason(file);
    in.imageMeta = selectedImageMeta();
    return DetailText::toMap(DetailText::describe(in));
}

void AppState::requestDetailFolderFacts(const QVariantMap& map)
{
    const ScannedFile file = FileRowModel::fromMap(map);
    if (!file.isDir)
        return;
    // The request takes browse entries, so the folder is wrapped in one. Its facts are later
    // picked up by detailView() through browseDirectoryFacts().
    BrowseEntry entry;
    entry.file = file;
    // Only ids above zero count as indexed; a folder with id 0 is requested as not indexed.
    entry.indexed = file.id > 0;
    m_find->requestBrowseDirectoryFacts({entry});
}

void AppState::enrichDetailFile(const QVariantMap& file) { enrichDetailFile(FileRowModel::fromMap(file)); }

void AppState::deepDiveDetail(const QVariantMap& file) { deepDiveDetail(FileRowModel::fromMap(file)); }
