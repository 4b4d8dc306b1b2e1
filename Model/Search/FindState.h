// The Find screen's state: the query and its filters, the results and their
// facets, the selection, browse mode and the search mode. AppState owns one
// and offers it to QML as `AppState.find`; the screen binds to its properties
// and to its two lists, `results` and `browseRows`.
//
// Every search and listing runs on the executor (the thread pool in the
// application) and only the newest one publishes: a slower, older search
// never overwrites the results of a later one.
#pragma once

#include "Model/Models/FeatureContext.h"
#include "Model/Models/FileRowModel.h"
#include "Model/Models/FindScreenQuery.h"
#include "Model/Models/Published.h"
#include "Model/Models/StateTypes.h"
#include "Model/Search/BrowseEntryModel.h"
#include "Model/Search/ColumnStack.h"
#include "Model/Search/LatestRun.h"
#include "Model/Search/SearchExecutor.h"
#include "Model/Search/SearchPipeline.h"
#include "Model/Search/TypeFacetModel.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QTimer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

class InstalledApps;
class LibraryFacts;
class LibrarySearch;
class SQLiteStore;
class ShellState;

// Its published searchText, typeFilter, scopeRootPath and sourceScope, and
// displayResults, orderSQL, searchSelectedFiles and clearSearchSelection, are
// the FindScreenQuery.
class FindState : public QObject, public FindScreenQuery {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The Find screen's state belongs to AppState")

public:
    using OptText = std::optional<QString>;
    using OptInt = std::optional<qint64>;
    using Files = QList<ScannedFile>;
    using IdSet = QSet<qint64>;
    using TextSet = QSet<QString>;
    using CountMap = QMap<QString, qint64>;
    using ExtCountsByGroup = QMap<QString, CountMap>;
    using ScoreMap = QMap<qint64, float>;
    using DirStatus = AppStateTypes::DirStatus;
    using DirStatusMap = QMap<QString, DirStatus>;
    using BrowseEntry = AppStateTypes::BrowseEntry;
    using BrowseDirectoryFacts = AppStateTypes::BrowseDirectoryFacts;
    using DirFactsMap = QMap<QString, BrowseDirectoryFacts>;
    using KeywordSource = std::function<QStringList(const QString& question)>;

    // What Find reads of the rest of the application. The getters are asked
    // on the main thread when a search starts; what they return may then run
    // on a worker.
    struct Services {
        // Where searches and listings run, the query embedder for the
        // meaning search, and the drive sources that are not connected now
        // (their files are hidden). Null: the pool, no meaning search, none
        // offline.
        const LibrarySearch* search = nullptr;
        // Whether the name index is ready and embeddings exist, and the
        // indexed files per type group over the whole library. Null: neither,
        // and no groups.
        const LibraryFacts* facts = nullptr;
        // The installed applications offered among the results (null: none).
        const InstalledApps* apps = nullptr;
        // Turns a question into search keywords (the AI mode).
        std::function<KeywordSource()> keywords;
        // The locations of the sources; browsing ends above them.
        std::function<QStringList()> sourceLocations;
        // Opens a file with its application.
        std::function<void(const ScannedFile&)> open;
        // Shows a file selected in the file manager.
        std::function<void(const ScannedFile&)> reveal;
        // The single selection changed through the results: the detail pane
        // shows that file's analysis (nothing: none).
        std::function<void(const std::optional<ScannedFile>&)> showAnalysis;
        // Files left the index: the library figures are counted again.
        std::function<void()> refreshIndexStats;
        // The window shell, which shows the Find screen without the refresh
        // of its arrival (which would leave browse mode).
        ShellState* shell = nullptr;
    };

    FindState(FeatureContext context, Services services, QObject* parent = nullptr);
    ~FindState() override;

    // Longer search texts are not kept among the recent searches.
    static constexpr qsizetype maxQueryLength = 1000;

    // ---- The query and its results (FindState.cpp) ----

    // Records the search and runs the result query (through the AI keywords in `ai` mode).
    Q_INVOKABLE void submitSearch();
    // The query as typed: the search runs once typing pauses (the results
    // never answer older words under the new ones for long). In `ai` mode,
    // which asks the model, only Return runs it.
    Q_INVOKABLE void typeSearchText(const QString& text);
    // The pause after the last keystroke before the typed query runs.
    static constexpr int typingPauseMs = 250;
    // What the status line says of the results: "N found" when they answer
    // the words in the box, "Searching…" while they are on their way, and
    // "Press Return to search" for words the `ai` mode has not been asked.
    Q_PROPERTY(QString resultStatus READ resultStatus NOTIFY resultStatusChanged)
    QString resultStatus() const;
    Q_SIGNAL void resultStatusChanged();
    // Runs the result query for the current text, mode and filters in the
    // background: the meaning-only search, the extension listing, the
    // combined search or the plain search. Leaves browse mode.
    Q_INVOKABLE void refreshResults();
    // The plain search's parameters with this screen's order and the current
    // index state, for a search run elsewhere.
    SearchPipeline::Query searchQuery(const QString& text, const OptText& group, const OptText& scope, int limit,
                                      const OptText& ext = std::nullopt) const;
    // That search, run here and now: the chat's content search, in this
    // screen's order.
    Files runSearch(const QString& text, const OptText& group, const OptText& scope, int limit,
                    const OptText& ext = std::nullopt) const;
    QString orderSQL() const;
    // The count the type sidebar shows for `group` (0 when missing).
    Q_INVOKABLE qint64 displayGroupCount(const QString& group) const;
    // The title of a type row's menu: the group, and " in " the chosen
    // source's folder name while a source is chosen.
    Q_INVOKABLE QString typeMenuTitle(const QString& group) const;
    qint64 searchFacetTotal() const;
    std::optional<ScannedFile> selectedFile() const;
    Q_INVOKABLE QStringList selectedResultPaths() const;
    // The files of the two multiple selections, in result order.
    Files selectedResultFiles() const;
    Files searchSelectedFiles() const;

    // ---- Search mode and recent searches (FindState.cpp) ----

    // Leaving `ai` forgets the AI keywords; the search runs again.
    void setMode(SearchMode mode);
    Q_INVOKABLE void setMode(const QString& rawMode);
    // Remembers a submitted search at the front of `recentSearches` (at most
    // 8, no repeats in any letter case, none longer than maxQueryLength) and
    // saves the list.
    void recordSearch(const QString& query);
    // The entries of a saved list that may be kept: over-long ones are dropped.
    static QStringList keptRecentSearches(const QStringList& list);
    // In `ai` mode: turns `searchText` into keywords, then re-runs the search.
    Q_INVOKABLE void runAIQuery();
    // Forgets the recent searches, here and in the settings file.
    Q_INVOKABLE void clearRecentSearches();

    // ---- Selection and bulk actions (FindSelection.cpp) ----

    // Moves the single selection by `step` rows within `displayResults`.
    Q_INVOKABLE void moveSelection(int step);
    // Makes the result at `row` of `displayResults` the single selection.
    Q_INVOKABLE void selectRow(int row);
    // Ticks or unticks a result for the selection actions; installed
    // applications (negative ids) are never ticked.
    Q_INVOKABLE void toggleResultSelection(qint64 id);
    // Opens the single selection (as AppState.open does: launchers and
    // scripts are shown, not run), or shows it in the file manager.
    Q_INVOKABLE void openSelected();
    Q_INVOKABLE void revealSelected();
    Q_INVOKABLE void toggleSearchSelect(qint64 id);
    // Selects the range from the anchor row to `id` in `orderedIds`.
    void browseDragSelect(qint64 id, const QList<qint64>& orderedIds);
    // A modified click on a browse row: Shift selects the range from the
    // anchor row, anything else toggles the row and makes it the anchor.
    void browseRowTapped(qint64 id, const QList<qint64>& ordered, bool shift, bool toggle);
    // Empties the multiple selection and forgets its anchor.
    Q_INVOKABLE void clearSearchSelection();
    // Moves the selected files and folders to the Trash, removes the rows at
    // or under each moved path, and reports what moved and what did not (the
    // items that did not move stay selected).
    Q_INVOKABLE void bulkTrash();
    // Ticks every search result that is a file or folder of the index (not
    // the applications), for the selection actions panel.
    Q_INVOKABLE void selectAllResults();
    // Unticks every search result.
    Q_INVOKABLE void clearResultSelection();
    // The results that can be ticked (it follows the results).
    Q_PROPERTY(qint64 selectableResultCount READ selectableResultCount NOTIFY displayResultsChanged)
    qint64 selectableResultCount() const;

    // ---- Browse mode (FindBrowse.cpp) ----

    // Opens a file, or shows a folder.
    void browseInto(const ScannedFile& file);
    // Reloads the shown folder; a listing that arrives after the user moved
    // to another folder or searched is dropped.
    Q_INVOKABLE void refreshBrowse() { listBrowse(false); }
    // The folder being browsed listed again where it is (the index changed):
    // the file picked in it stays picked while it is still there.
    void relistBrowse() { listBrowse(true); }
    // What Find shows read again from the index: the folder being browsed
    // in place, else the results.
    void refreshShown() { browsePath() ? relistBrowse() : refreshResults(); }

private:
    void listBrowse(bool keepPicked);

public:
    Q_INVOKABLE void browseRoot(const QString& path);
    // A source card's "Browse": the Find screen, browsing the source's folder.
    Q_INVOKABLE void openSourceInBrowse(const QString& location);
    // Shows the parent folder, or leaves browse mode above a source's root.
    Q_INVOKABLE void browseUp();
    Q_INVOKABLE void exitBrowse();
    // Shows the file highlighted in its folder, in browse mode.
    void reveal(const ScannedFile& file);
    // The breadcrumb of the shown folder as (name, path) pairs.
    QList<std::pair<QString, QString>> browseCrumbs() const;
    Q_INVOKABLE void pickAllSources();
    Q_INVOKABLE void pickSource(const QString& path);
    Q_INVOKABLE void clearSourceScope();
    Q_INVOKABLE void pickType(const QString& group);
    Q_INVOKABLE void pickExtension(const QString& group, const QString& ext);
    Q_INVOKABLE void clearTypeFilter();
    std::vector<std::pair<QString, qint64>> extensionsFor(const QString& group);
    // Computes a folder's index status once.
    Q_INVOKABLE void requestDirStatus(const QString& path);
    // A walk of these folders ended: their status is computed again when asked.
    void forgetDirStatus(const QStringList& paths);
    void cacheBrowseDirectoryFacts(const QList<BrowseEntry>& entries);
    // Computes missing folder totals on disk, at most four walks at a time.
    void requestBrowseDirectoryFacts(const QList<BrowseEntry>& entries);
    void refreshScopedGroupCounts();
    static ScannedFile folderStub(const QString& path);
    // Makes `file` the single selection; the detail pane shows it.
    void selectResult(const ScannedFile& file);

    // ---- The browse views (FindBrowse.cpp) ----

    // The layout buttons: shows `raw` ("list", "grid" or "columns") and
    // saves it under "korvane.findLayout"; anything else changes nothing.
    Q_INVOKABLE void chooseLayout(const QString& raw);
    // A click on the browse row at `row` (of `browseRows`): the single
    // selection the preview shows.
    Q_INVOKABLE void selectBrowseRow(int row);
    // The arrows in browse mode: the single selection moves by `step` rows
    // of `browseRows`, in their shown order, and stays within them.
    Q_INVOKABLE void moveBrowseSelection(int step);
    // A Shift/Ctrl click on an indexed browse row (see browseRowTapped), and
    // a drag over the rows reaching the row of `id`, over the shown order.
    Q_INVOKABLE void tapBrowseRow(qint64 id, bool shift);
    Q_INVOKABLE void dragSelectBrowseRow(qint64 id);
    // A drag selection starts again from the row where it begins.
    Q_INVOKABLE void startBrowseDrag(qint64 id);
    // The breadcrumb of the shown folder as {name, path} objects, from the
    // outermost ("~" for the home folder) to the shown folder.
    Q_INVOKABLE QVariantList browseCrumbList() const;
    // Where the cloud drive `name` is mounted: "Korvane Drives/<name>" in the home folder.
    Q_INVOKABLE static QString cloudDrivePath(const QString& name);
    // What the browse list says when it has no rows: the type filter (in the
    // source's folder or the index), an empty folder, no query, or no matches.
    Q_INVOKABLE QString browseEmptyMessage() const;
    // What dragging a selected browse row carries: the paths of every
    // selected indexed row, in the shown order (also rows not built yet).
    Q_INVOKABLE QStringList browseSelectedPaths() const;
    // The extensions of a type group in the current scope, as {ext, count}
    // objects for the browse sidebar (none before the index is open).
    Q_INVOKABLE QVariantList browseExtensions(const QString& group);

    // ---- The lists the screen shows ----

    // The results (or the indexed rows of the shown folder), in step with
    // `displayResults`; rows of `searchSelected` are marked selected.
    Q_PROPERTY(FileRowModel* results READ results CONSTANT)
    FileRowModel* results() const { return m_results; }
    // Every entry of the shown folder, in step with `browseEntries` and the
    // folder totals found since.
    Q_PROPERTY(BrowseEntryModel* browseRows READ browseRows CONSTANT)
    BrowseEntryModel* browseRows() const { return m_browseRows; }
    // The folders open as columns in the `columns` layout, and their rows.
    Q_PROPERTY(ColumnStack* columns READ columns CONSTANT)
    ColumnStack* columns() const { return m_columns; }
    // The type sidebar's rows for the current query: its facets and the type
    // and extension filters.
    Q_PROPERTY(TypeFacetModel* typeFacets READ typeFacets CONSTANT)
    TypeFacetModel* typeFacets() const { return m_typeFacets; }
    // Rebuilds the sidebar rows; also when the library's type groups change
    // (the facets of a query may arrive before the library's counts).
    void refreshTypeFacets();

    // ---- Published state ----

    KORVANE_PROPERTY(QString, searchText, setSearchText)
    KORVANE_VALUE(OptText, typeFilter, setTypeFilter)
    KORVANE_VALUE(OptText, extFilter, setExtFilter)
    KORVANE_VALUE(CountMap, searchFacetGroups, setSearchFacetGroups)
    KORVANE_VALUE(ExtCountsByGroup, searchFacetExts, setSearchFacetExts)
    KORVANE_VALUE(IdSet, selectedResultIDs, setSelectedResultIDs)
    KORVANE_VALUE(OptText, scopeRootPath, setScopeRootPath)
    KORVANE_VALUE(OptText, sourceScope, setSourceScope)
    KORVANE_VALUE(CountMap, scopedGroupCounts, setScopedGroupCounts)
    KORVANE_VALUE(OptInt, selectedFileID, setSelectedFileID)
    KORVANE_VALUE(std::optional<ScannedFile>, selectedFileObj, setSelectedFileObj)
    // The shown results. `results` (and the top of browse mode's rows) take
    // them before the change is announced: QML handlers of a signal run
    // before its C++ slots, and read the list models in them.
    Q_PROPERTY(QVariant displayResults READ displayResultsQml NOTIFY displayResultsChanged)
    // The shown results counted as Browse's line tells them: "181 files", or
    // "181 files · 16 folders" (the sidebar's "All files" counts files only).
    Q_PROPERTY(QString resultCountText READ resultCountText NOTIFY displayResultsChanged)
public:
    QString resultCountText() const;
    QVariant displayResultsQml() const { return toQml(m_displayResults); }
    const Files& displayResults() const { return m_displayResults; }
    void setDisplayResults(const Files& files);
    Q_SIGNAL void displayResultsChanged();

private:
    Files m_displayResults;

    KORVANE_PROPERTY(qint64, resultCount, setResultCount, 0)
    KORVANE_PROPERTY(bool, resultsCapped, setResultsCapped, false)
    // Why the last search asked for by meaning matched names and content
    // instead (nothing has a meaning vector yet, or the query could not be
    // given one); empty when no such search fell back.
    KORVANE_PROPERTY(QString, meaningNote, setMeaningNote)
    KORVANE_VALUE(SortField, sortField, setSortField, SortField::modified)
    KORVANE_PROPERTY(bool, sortAscending, setSortAscending, false)
    KORVANE_PROPERTY(QString, submittedQuery, setSubmittedQuery)
    // A result query has started and not published yet.
    KORVANE_PROPERTY(bool, searching, setSearching, false)
    KORVANE_PROPERTY(bool, findBrowse, setFindBrowse, false)
    KORVANE_VALUE(BrowseLayout, findLayout, setFindLayout, BrowseLayout::list)
    KORVANE_VALUE(OptText, browsePath, setBrowsePath)
    KORVANE_VALUE(OptText, pendingRevealPath, setPendingRevealPath)
    KORVANE_VALUE(OptText, revealedPath, setRevealedPath)
    KORVANE_VALUE(DirStatusMap, dirStatus, setDirStatus)
    KORVANE_VALUE(QList<BrowseEntry>, browseEntries, setBrowseEntries)
    KORVANE_VALUE(DirFactsMap, browseDirectoryFacts, setBrowseDirectoryFacts)
    KORVANE_VALUE(TextSet, browseDirectoryFactsLoading, setBrowseDirectoryFactsLoading)
    KORVANE_VALUE(IdSet, searchSelected, setSearchSelected)
    KORVANE_VALUE(SearchMode, searchMode, setSearchMode, SearchMode::precise)
    KORVANE_VALUE(ScoreMap, semanticScores, setSemanticScores)
    KORVANE_PROPERTY(QStringList, aiKeywords, setAiKeywords)
    KORVANE_PROPERTY(bool, aiThinking, setAiThinking, false)
    KORVANE_PROPERTY(QStringList, recentSearches, setRecentSearches)

public:
    // ---- Working state (announces nothing) ----

    // Set while several filters change together, so that the change of each
    // does not start a search of its own (AppState's filter subscription reads it).
    bool suppressFilterRefresh = false;
    // Turns a question into search keywords off the main thread; always
    // gives a list. Unset, the `keywords` service's source runs; tests set it.
    KeywordSource keywordSource;
    // The row the next Shift-selection starts from.
    std::optional<qint64> browseAnchorIndex;

private:
    // A result query as read on the main thread, and what it delivers back.
    struct Request;
    struct Outcome;
    static Outcome search(SQLiteStore& store, const Request& request);
    void applyOutcome(const Outcome& outcome);
    void publishResults(Files files, const Files& apps);
    void maintainSelection();
    // Starts counting the type sidebar's facets for a query about to run:
    // returns the facets' key when its results are to be counted, else
    // empty (the facets stay, are emptied, or come from a search of their own).
    QString planSearchFacets(const QString& text, const Request& request);
    void showSearchFacets(const QString& key, const Files& rows);
    Files applicationEntries(const QString& text) const;
    void startNextFolderWalk();
    // Shows the shown folder's entries in `browseRows`, or at the top of
    // browse mode (no folder) the results as entries.
    void showBrowseRows();
    // Runs `work` on the executor, then the continuation it returns on the
    // main thread (dropped when this object is gone).
    void inBackground(std::function<std::function<void()>()> work);
    // The same, delivering only while no newer run of `run` has started.
    void inBackground(LatestRun& run, std::function<std::function<void()>()> work);
    SearchExecutor& executor() const;
    std::shared_ptr<SQLiteStore> sharedStore() const;
    TextSet offlineSourcePaths() const;
    CountMap groupCounts() const;

    FeatureContext m_context;
    Services m_services;
    FileRowModel* m_results = new FileRowModel(this);
    BrowseEntryModel* m_browseRows = new BrowseEntryModel(this);
    TypeFacetModel* m_typeFacets = new TypeFacetModel(this);
    ColumnStack* m_columns = nullptr;

    // The result list's newest search or browse listing: whichever started
    // last is the one that publishes.
    LatestRun m_resultsRun;
    LatestRun m_facetRun; // the facet counts of the newest query
    QString m_lastFacetKey;
    // The sidebar's counts are not yet those of the words in the box.
    bool m_facetsPending = false;
    QTimer* m_typingPause = nullptr;
    QStringList m_folderWalkQueue;
    int m_folderWalksRunning = 0;
};
