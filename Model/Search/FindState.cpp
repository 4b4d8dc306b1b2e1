// The result query of Find: its four paths (all in the background),
// publishing with the 1000-file cap and application entries, facets,
// selection upkeep, the search mode and the recent searches.
#include "Model/Search/FindState.h"

#include "Model/Enrichment/NLP.h"
#include "Model/Models/Format.h"
#include "Model/Models/LibraryFacts.h"
#include "Model/Models/SettingsKeys.h"
#include "Model/Models/TypeGroups.h"
#include "Model/Search/InstalledApps.h"
#include "Model/Search/LibrarySearch.h"
#include "Model/Store/SQLiteStore.h"
#include "Platform/Settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonValue>
#include <QPointer>
#include <QTextBoundaryFinder>
#include <QtConcurrent/QtConcurrentRun>

namespace {
constexpr int kFetch = 1001; // one more than kept, to tell a cut list
constexpr int kKeep = 1000;
constexpr int kAppLimit = 6;
constexpr int kMeaningOnly = 200;
constexpr int kMaxRecent = 8;

// The type sidebar's counts of a result list. Rows of no type group
// (folders, applications, files of kinds no group takes) count under the
// empty name: in "All types", in no group's row.
struct FacetCounts {
    QMap<QString, qint64> groups;
    QMap<QString, QMap<QString, qint64>> exts;
};

FacetCounts countFacets(const QList<ScannedFile>& rows)
{
    FacetCounts out;
    for (const ScannedFile& f : rows) {
        const std::optional<QString> group = f.isDir ? std::nullopt : TypeGroups::group(f.ext);
        if (!group) {
            out.groups[QString()] += 1;
            continue;
        }
        out.groups[*group] += 1;
        out.exts[*group][f.ext.toLower()] += 1;
    }
    return out;
}

qsizetype graphemeCount(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype n = 0;
    while (finder.toNextBoundary() != -1)
        ++n;
    return n;
}
} // namespace

// Everything a result query needs, read on the main thread when it starts.
struct FindState::Request {
    SearchMode mode = SearchMode::precise;
    QString searchText;        // as typed: what the meaning-only search embeds
    QString text;              // the query: the AI keywords in `ai` mode
    SearchPipeline::Query plain;
    SearchPipeline::Combined combined;
    OptText extFilter;
    SortField sortField = SortField::modified;
    bool sortAscending = false;
    bool hasEmbeddings = false;
    Files apps;
    SearchPipeline::Embedder embedder;
};

struct FindState::Outcome {
    Files files;
    Files apps;
    ScoreMap scores;
    bool meaningOnly = false; // ranked by meaning alone: never capped, no applications
    QString meaningNote;      // a search by meaning that could not run: why
    // Set when the type sidebar counts these results (the query is not
    // narrowed by a type or extension): the facets' key.
    QString facetKey;

    // The rows shown: at most 1000 files, after the applications.
    Files shown() const
    {
        if (meaningOnly)
            return files;
        Files out = files.size() > kKeep ? files.first(kKeep) : files;
        return apps.isEmpty() ? out : apps + out;
    }
};

FindState::FindState(FeatureContext context, Services services, QObject* parent)
    : QObject(parent), m_context(std::move(context)), m_services(std::move(services))
{
    for (auto changed : {&FindState::browseEntriesChanged, &FindState::browseDirectoryFactsChanged,
                         &FindState::browsePathChanged})
        connect(this, changed, this, &FindState::showBrowseRows);
    // Folder sizes fill in as the walks end; the index's own totals first.
    connect(this, &FindState::browseEntriesChanged, this, [this] {
        if (!browsePath())
            return;
        cacheBrowseDirectoryFacts(m_browseEntries);
        requestBrowseDirectoryFacts(m_browseEntries);
    });
    connect(this, &FindState::searchSelectedChanged, this, [this] {
        m_results->setSelectedIds(m_searchSelected);
        m_browseRows->setSelectedIds(m_searchSelected);
    });
    for (auto changed : {&FindState::searchFacetGroupsChanged, &FindState::searchFacetExtsChanged,
                         &FindState::typeFilterChanged, &FindState::extFilterChanged})
        connect(this, changed, this, &FindState::refreshTypeFacets);
    // The library's groups are not read yet: the store opens after this.
    m_typeFacets->setFacets({}, {}, {}, std::nullopt, std::nullopt, false);
    m_typingPause = new QTimer(this);
    m_typingPause->setSingleShot(true);
    m_typingPause->setInterval(typingPauseMs);
    connect(m_typingPause, &QTimer::timeout, this, &FindState::refreshResults);
    for (auto changed : {&FindState::searchTextChanged, &FindState::submittedQueryChanged, &FindState::searchingChanged,
                         &FindState::resultCountChanged, &FindState::searchModeChanged})
        connect(this, changed, this, &FindState::resultStatusChanged);
    m_columns = new ColumnStack(*this,
                                {[this]() -> SearchExecutor& { return executor(); },
                                 [this] { return sharedStore(); }, m_services.sourceLocations},
                                this);
}

FindState::~FindState() = default;

void FindState::setDisplayResults(const Files& files)
{
    if (!publishValue(m_displayResults, files))
        return;
    m_results->setFiles(m_displayResults);
    showBrowseRows();
    Q_EMIT displayResultsChanged();
}

void FindState::refreshTypeFacets()
{
    const QStringList groupNames = m_services.facts ? m_services.facts->groupCounts().keys() : QStringList();
    m_typeFacets->setFacets(groupNames, m_searchFacetGroups, m_searchFacetExts, m_typeFilter, m_extFilter,
                            m_facetsPending);
}

SearchExecutor& FindState::executor() const
{
    return m_services.search ? *m_services.search->executor : *SearchExecutor::threadPool();
}

std::shared_ptr<SQLiteStore> FindState::sharedStore() const { return m_context.sharedStore(); }

FindState::TextSet FindState::offlineSourcePaths() const
{
    return m_services.search ? m_services.search->offlineSourcePaths() : TextSet();
}

FindState::CountMap FindState::groupCounts() const
{
    return m_services.facts ? m_services.facts->groupCounts() : CountMap();
}

void FindState::inBackground(std::function<std::function<void()>()> work)
{
    runInBackground(executor(), this, std::move(work));
}

void FindState::inBackground(LatestRun& run, std::function<std::function<void()>()> work)
{
    run.start(executor(), this, std::move(work), [](std::function<void()> then) {
        if (then)
            then();
    });
}

void FindState::typeSearchText(const QString& text)
{
    if (text == searchText())
        return;
    setSearchText(text);
    if (searchMode() == SearchMode::ai)
        return;
    m_facetsPending = !SearchPipeline::queryTerms(text).isEmpty();
    refreshTypeFacets();
    m_typingPause->start();
}

QString FindState::resultCountText() const
{
    qint64 folders = 0;
    for (const ScannedFile& f : m_displayResults)
        folders += f.isDir ? 1 : 0;
    const qint64 files = m_displayResults.size() - folders;
    QString text = groupedNumber(files) + (files == 1 ? QStringLiteral(" file") : QStringLiteral(" files"));
    if (folders > 0)
        text += QStringLiteral(" · ") + groupedNumber(folders)
            + (folders == 1 ? QStringLiteral(" folder") : QStringLiteral(" folders"));
    return text;
}

QString FindState::resultStatus() const
{
    if (searchText() != submittedQuery())
        return searchMode() == SearchMode::ai ? QStringLiteral("Press Return to search") : QStringLiteral("Searching…");
    if (searching())
        return QStringLiteral("Searching…");
    return groupedNumber(resultCount()) + QStringLiteral(" found");
}

void FindState::submitSearch()
{
    m_typingPause->stop();
    recordSearch(searchText());
    // A search asked for again is counted again: the index may have gained
    // or lost files since it last ran (a search made during the first scan).
    m_lastFacetKey.clear();
    if (searchMode() == SearchMode::ai)
        runAIQuery();
    else
        refreshResults();
}

QString FindState::orderSQL() const { return SearchPipeline::orderSQL(sortField(), sortAscending()); }

SearchPipeline::Query FindState::searchQuery(const QString& text, const OptText& group, const OptText& scope,
                                             int limit, const OptText& ext) const
{
    SearchPipeline::Query q;
    q.text = text;
    q.group = group;
    q.scope = scope;
    q.limit = limit;
    q.ext = ext;
    q.ftsReady = m_services.facts && m_services.facts->ftsReady();
    q.order = orderSQL();
    q.offline = offlineSourcePaths();
    return q;
}

FindState::Files FindState::runSearch(const QString& text, const OptText& group, const OptText& scope, int limit,
                                      const OptText& ext) const
{
    return SearchPipeline::runSearch(*sharedStore(), searchQuery(text, group, scope, limit, ext));
}

FindState::Files FindState::applicationEntries(const QString& text) const
{
    if (typeFilter() || text.trimmed().isEmpty())
        return {};
    return m_services.apps ? m_services.apps->matches(text, kAppLimit) : Files();
}

void FindState::refreshResults()
{
    m_typingPause->stop();
    setBrowsePath(std::nullopt);
    setSubmittedQuery(searchText());
    const QString text = searchMode() == SearchMode::ai ? aiKeywords().join(QLatin1Char(' ')) : searchText();

    Request r;
    r.mode = searchMode();
    r.searchText = searchText();
    r.text = text;
    r.plain = searchQuery(text, typeFilter(), scopeRootPath(), kFetch, extFilter());
    SearchPipeline::Combined& c = r.combined;
    c.terms = SearchPipeline::queryTerms(text);
    c.text = text;
    c.group = typeFilter();
    c.scope = scopeRootPath();
    c.order = r.plain.order;
    c.ftsReady = r.plain.ftsReady;
    c.embedText = searchText().trimmed();
    c.limit = kFetch;
    r.extFilter = extFilter();
    r.sortField = sortField();
    r.sortAscending = sortAscending();
    r.hasEmbeddings = m_services.facts && m_services.facts->hasEmbeddings();
    r.apps = applicationEntries(text);
    r.embedder = m_services.search ? m_services.search->queryEmbedder : SearchPipeline::Embedder();
    if (!r.embedder)
        r.embedder = &NLP::embed;

    const QString facetKey = planSearchFacets(text, r);
    setSearching(true);
    std::shared_ptr<SQLiteStore> st = sharedStore();
    m_resultsRun.start(
        executor(), this,
        [st, r = std::move(r), facetKey] {
            Outcome out = search(*st, r);
            out.facetKey = facetKey;
            return out;
        },
        [this](const Outcome& outcome) { applyOutcome(outcome); });
}

// Runs on a worker: which search runs depends on the index (an extension
// query needs its counts), so the choice is made here too.
FindState::Outcome FindState::search(SQLiteStore& st, const Request& r)
{
    Outcome out;
    // A search by meaning that cannot run falls back to names and content,
    // and says so: its label alone would promise matches by meaning.
    const bool byMeaning = r.mode == SearchMode::semantic && !r.searchText.trimmed().isEmpty();
    if (byMeaning && !r.hasEmbeddings)
        out.meaningNote = QStringLiteral("No file can be matched by meaning yet: none has been prepared for AI. "
                                         "These are matches by name and content.");
    if (byMeaning && r.hasEmbeddings) {
        // No vector: none of the words is known to the meaning search, or
        // its word data (WordNet) is not installed.
        out.meaningNote = QStringLiteral("These words can't be matched by meaning (or the word data meaning search "
                                         "needs isn't installed). These are matches by name and content.");
        if (const auto vector = r.embedder(r.searchText)) {
            out.meaningNote.clear();
            const auto pairs = st.semanticRank(*vector, kMeaningOnly);
            std::vector<qint64> ids;
            ids.reserve(pairs.size());
            for (const auto& [id, similarity] : pairs) {
                ids.push_back(id);
                out.scores.insert(id, similarity);
            }
            // Best match first: ordered by date or name, a question's answer
            // would sink among every other file that has a vector.
            const Files files = SearchPipeline::filesInOrder(st, ids);
            out.files = SearchPipeline::dropOfflineResults(files, r.plain.scope, r.plain.offline);
            out.meaningOnly = true;
            return out;
        }
    }
    if (const OptText ext = SearchPipeline::extensionQuery(st, r.text)) {
        SearchPipeline::Query q = r.plain;
        q.text.clear();
        q.ext = ext;
        out.files = SearchPipeline::runSearch(st, q);
        return out;
    }
    out.apps = r.apps;
    if (!r.combined.terms.isEmpty() && r.hasEmbeddings) {
        RankFusion::Fused fused = SearchPipeline::combinedSearch(st, r.combined, r.embedder);
        Files rows = SearchPipeline::dropOfflineResults(fused.rows, r.combined.scope, r.plain.offline);
        if (r.extFilter && !r.extFilter->isEmpty()) {
            const QString want = r.extFilter->toLower();
            rows.removeIf([&](const ScannedFile& f) { return f.ext.toLower() != want; });
        }
        for (auto it = fused.scores.cbegin(); it != fused.scores.cend(); ++it)
            out.scores.insert(it.key(), it.value());
        if (!out.apps.isEmpty())
            rows.removeIf([](const ScannedFile& f) { return f.id < 0; });
        out.files = rows;
        return out;
    }
    out.files = SearchPipeline::runSearch(st, r.plain);
    return out;
}

void FindState::applyOutcome(const Outcome& outcome)
{
    setSemanticScores(outcome.scores);
    setMeaningNote(outcome.meaningNote);
    const Files shown = outcome.shown();
    setResultsCapped(!outcome.meaningOnly && outcome.files.size() > kKeep);
    setDisplayResults(shown);
    setResultCount(shown.size());
    if (!outcome.facetKey.isEmpty())
        showSearchFacets(outcome.facetKey, shown);
    setSearching(false);
    maintainSelection();
}

void FindState::publishResults(Files files, const Files& apps)
{
    Outcome outcome;
    outcome.files = std::move(files);
    outcome.apps = apps;
    const Files shown = outcome.shown();
    setMeaningNote(QString());
    setResultsCapped(outcome.files.size() > kKeep);
    setDisplayResults(shown);
    setResultCount(shown.size());
    maintainSelection();
}

void FindState::showSearchFacets(const QString& key, const Files& rows)
{
    const FacetCounts counts = countFacets(rows);
    m_lastFacetKey = key;
    m_facetsPending = false;
    setSearchFacetGroups(counts.groups);
    setSearchFacetExts(counts.exts);
    // (Counts equal to the last ones change nothing above, but the sidebar
    // still has to hear that the counting is over: two searches in a row
    // that both find nothing.)
    refreshTypeFacets();
}

QString FindState::planSearchFacets(const QString& text, const Request& request)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || SearchPipeline::queryTerms(text).isEmpty()) {
        m_facetsPending = false;
        m_facetRun.invalidate();
        setSearchFacetGroups({});
        setSearchFacetExts({});
        m_lastFacetKey.clear();
        return {};
    }
    const QString key = QString::number(int(request.mode)) + QLatin1Char('|') + trimmed + QLatin1Char('|')
                        + scopeRootPath().value_or(QString());
    // The counts are those of the whole query: the results themselves,
    // counted as they arrive, so the sidebar always agrees with them…
    if (!request.plain.group && !request.extFilter) {
        m_facetRun.invalidate();
        m_facetsPending = true;
        return key;
    }
    // …unless a type or extension narrows them. Then picking another type
    // keeps the counts; a new query counts itself in a search of its own
    // without those.
    if (key == m_lastFacetKey) {
        m_facetsPending = false;
        return {};
    }
    m_facetRun.invalidate();
    m_facetsPending = true;
    Request whole = request;
    whole.plain.group.reset();
    whole.plain.ext.reset();
    whole.combined.group.reset();
    whole.extFilter.reset();
    whole.apps = m_services.apps ? m_services.apps->matches(text, kAppLimit) : Files();
    std::shared_ptr<SQLiteStore> st = sharedStore();
    inBackground(m_facetRun, [this, st, whole = std::move(whole), key]() -> std::function<void()> {
        const Files rows = search(*st, whole).shown();
        return [this, key, rows] { showSearchFacets(key, rows); };
    });
    return {};
}

QString FindState::typeMenuTitle(const QString& group) const
{
    const OptText scope = sourceScope();
    if (!scope || scope->isEmpty())
        return group;
    return group + QStringLiteral(" in ") + QFileInfo(QDir::cleanPath(*scope)).fileName();
}

qint64 FindState::displayGroupCount(const QString& group) const
{
    return (sourceScope() ? scopedGroupCounts() : groupCounts()).value(group, 0);
}

qint64 FindState::searchFacetTotal() const
{
    qint64 total = 0;
    for (qint64 n : searchFacetGroups())
        total += n;
    return total;
}

std::optional<ScannedFile> FindState::selectedFile() const
{
    if (selectedFileObj())
        return selectedFileObj();
    if (!displayResults().isEmpty())
        return displayResults().front();
    return std::nullopt;
}

QStringList FindState::selectedResultPaths() const
{
    QStringList out;
    for (const ScannedFile& f : displayResults())
        if (selectedResultIDs().contains(f.id))
            out << f.path;
    return out;
}

FindState::Files FindState::selectedResultFiles() const
{
    Files out;
    for (const ScannedFile& f : m_displayResults)
        if (f.id >= 0 && m_selectedResultIDs.contains(f.id))
            out << f;
    return out;
}

FindState::Files FindState::searchSelectedFiles() const
{
    Files out;
    for (const ScannedFile& f : m_displayResults)
        if (m_searchSelected.contains(f.id))
            out << f;
    return out;
}

// ---- Search mode and recent searches ----

void FindState::setMode(SearchMode mode)
{
    setSearchMode(mode);
    if (mode != SearchMode::ai)
        setAiKeywords({});
    refreshResults();
}

void FindState::setMode(const QString& rawMode)
{
    if (const auto mode = searchModeFromRaw(rawMode))
        setMode(*mode);
}

QStringList FindState::keptRecentSearches(const QStringList& list)
{
    QStringList kept;
    for (const QString& entry : list)
        if (entry.size() <= maxQueryLength)
            kept << entry;
    return kept;
}

void FindState::recordSearch(const QString& query)
{
    const QString text = query.trimmed();
    if (graphemeCount(text) < 2 || text.size() > maxQueryLength)
        return;
    QStringList list;
    list << text;
    for (const QString& entry : keptRecentSearches(m_recentSearches))
        if (entry.compare(text, Qt::CaseInsensitive) != 0)
            list << entry;
    if (list.size() > kMaxRecent)
        list = list.mid(0, kMaxRecent);
    setRecentSearches(list);
    if (m_context.settings)
        m_context.settings->setValue(SettingsKeys::recentSearches, QJsonValue::fromVariant(list));
}

void FindState::clearRecentSearches()
{
    setRecentSearches({});
    if (m_context.settings)
        m_context.settings->remove(SettingsKeys::recentSearches);
}

void FindState::runAIQuery()
{
    if (m_searchMode != SearchMode::ai || m_searchText.isEmpty())
        return;
    const QString question = m_searchText;
    setAiThinking(true);
    const KeywordSource source = keywordSource ? keywordSource : m_services.keywords();
    QPointer<FindState> self(this);
    // Each query publishes when it ends; the later-finishing one wins.
    QtConcurrent::run([source, question] { return source(question); })
        .then(this, [self](const QStringList& keywords) {
            if (!self)
                return;
            // A task that finished before the continuation was attached runs it
            // inside this call; publishing from the event loop keeps the busy
            // state visible until runAIQuery has returned, whichever came first.
            QMetaObject::invokeMethod(
                self.data(),
                [self, keywords] {
                    if (!self)
                        return;
                    self->setAiKeywords(keywords);
                    self->setAiThinking(false);
                    self->refreshResults();
                },
                Qt::QueuedConnection);
        });
}
