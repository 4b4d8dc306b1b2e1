// The result query of Find: its four paths, publishing with the 1000-file cap
// and application entries, facets, selection upkeep and the accessors the
// screens read.
#include "Model/AppState/AppState.h"

#include "Model/Enrichment/NLP.h"
#include "Model/Models/TypeGroups.h"
#include "Model/Search/DesktopApps.h"
#include "Model/Search/SearchPipeline.h"
#include "Model/Store/SQLiteStore.h"

#include <QCoreApplication>
#include <QPointer>

namespace {
constexpr int kFetch = 1001;  // one more than kept, to tell a cut list
constexpr int kKeep = 1000;
constexpr int kAppLimit = 6;
constexpr int kFacetFetch = 3000;
constexpr int kMeaningOnly = 200;
} // namespace

void AppState::inBackground(std::function<std::function<void()>()> work)
{
    QPointer<AppState> self(this);
    searchExecutor->run([self, work = std::move(work)] {
        std::function<void()> then = work();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, then = std::move(then)] {
                if (self && then)
                    then();
            },
            Qt::QueuedConnection);
    });
}

void AppState::inBackground(LatestRun& run, std::function<std::function<void()>()> work)
{
    run.start(*searchExecutor, this, std::move(work), [](std::function<void()> then) {
        if (then)
            then();
    });
}

void AppState::submitSearch()
{
    recordSearch(searchText());
    if (searchMode() == SearchMode::ai)
        runAIQuery();
    else
        refreshResults();
}

QString AppState::orderSQL() const
{
    return SearchPipeline::orderSQL(sortField(), sortAscending());
}

AppState::OptText AppState::extensionQuery(const QString& text)
{
    return SearchPipeline::extensionQuery(store(), text);
}

AppState::Files AppState::dropOfflineResults(const Files& files, const OptText& scope) const
{
    return SearchPipeline::dropOfflineResults(files, scope, offlineSourcePaths());
}

AppState::Files AppState::runSearch(const QString& text, const OptText& group, const OptText& scope, int limit,
                                    const OptText& ext)
{
    SearchPipeline::Query q;
    q.text = text;
    q.group = group;
    q.scope = scope;
    q.limit = limit;
    q.ext = ext;
    q.ftsReady = ftsReady();
    q.order = orderSQL();
    q.offline = offlineSourcePaths();
    return SearchPipeline::runSearch(store(), q);
}

AppState::Files AppState::applicationEntries(const QString& text) const
{
    if (typeFilter() || text.trimmed().isEmpty())
        return {};
    return appMatches(text, kAppLimit);
}

void AppState::refreshResults()
{
    setBrowsePath(std::nullopt);
    setBrowseChildren({});
    setSubmittedQuery(searchText());
    const QString text = searchMode() == SearchMode::ai ? aiKeywords().join(QLatin1Char(' ')) : searchText();
    recomputeSearchFacets(text);

    // Every path takes a new number, so a background search that is still
    // running can never publish over the results of a later query.
    ++searchSeq;

    if (searchMode() == SearchMode::semantic && !searchText().isEmpty() && hasEmbeddings()) {
        const auto embedder = queryEmbedder ? queryEmbedder : SearchPipeline::Embedder(&NLP::embed);
        if (auto vec = embedder(searchText())) {
            startMeaningSearch(std::move(*vec));
            return;
        }
    }
    if (const OptText ext = extensionQuery(text)) {
        setSemanticScores({});
        publishResults(runSearch(QString(), typeFilter(), scopeRootPath(), kFetch, ext), {});
        return;
    }
    const Files apps = applicationEntries(text);
    if (!SearchPipeline::queryTerms(text).isEmpty() && hasEmbeddings()) {
        startCombinedSearch(text, apps);
        return;
    }
    setSemanticScores({});
    publishResults(runSearch(text, typeFilter(), scopeRootPath(), kFetch, extFilter()), apps);
}

void AppState::publishResults(Files files, const Files& apps)
{
    setResultsCapped(files.size() > kKeep);
    if (files.size() > kKeep)
        files.resize(kKeep);
    if (!apps.isEmpty())
        files = apps + files;
    setDisplayResults(files);
    setResultCount(files.size());
    maintainSelection();
}

void AppState::maintainSelection()
{
    if (const auto& sel = selectedFileObj()) {
        for (const ScannedFile& f : displayResults())
            if (f.id == sel->id)
                return;
    }
    if (displayResults().isEmpty()) {
        setSelectedFileObj(std::nullopt);
        setSelectedFileID(std::nullopt);
        setSelectedAnalysis(std::nullopt);
        return;
    }
    selectResult(displayResults().front());
}

void AppState::startMeaningSearch(std::vector<float> vector)
{
    const qint64 seq = searchSeq;
    std::shared_ptr<SQLiteStore> st = m_store;
    inBackground([this, seq, st, vector = std::move(vector)]() -> std::function<void()> {
        const auto pairs = st->semanticRank(vector, kMeaningOnly);
        std::vector<qint64> ids;
        ids.reserve(pairs.size());
        for (const auto& p : pairs)
            ids.push_back(p.first);
        Files files = SearchPipeline::filesInOrder(*st, ids);
        return [this, seq, pairs, files]() mutable {
            if (seq != searchSeq)
                return;
            ScoreMap scores;
            for (const auto& [id, sim] : pairs)
                scores.insert(id, sim);
            setSemanticScores(scores);
            SearchPipeline::sortListing(files, sortField(), sortAscending());
            files = dropOfflineResults(files, scopeRootPath());
            setDisplayResults(files);
            setResultCount(files.size());
            setResultsCapped(false);
            maintainSelection();
        };
    });
}

void AppState::startCombinedSearch(const QString& text, const Files& apps)
{
    const qint64 seq = searchSeq;
    SearchPipeline::Combined c;
    c.terms = SearchPipeline::queryTerms(text);
    c.text = text;
    c.group = typeFilter();
    c.scope = scopeRootPath();
    c.order = orderSQL();
    c.ftsReady = ftsReady();
    c.embedText = searchText().trimmed();
    c.limit = kFetch;
    const OptText ext = extFilter();
    const QSet<QString> offline = offlineSourcePaths();
    const auto embedder = queryEmbedder ? queryEmbedder : SearchPipeline::Embedder(&NLP::embed);
    std::shared_ptr<SQLiteStore> st = m_store;
    inBackground([this, seq, st, c, ext, offline, apps, embedder]() -> std::function<void()> {
        RankFusion::Fused fused = SearchPipeline::combinedSearch(*st, c, embedder);
        Files rows = SearchPipeline::dropOfflineResults(fused.rows, c.scope, offline);
        if (ext && !ext->isEmpty()) {
            const QString want = ext->toLower();
            rows.removeIf([&](const ScannedFile& f) { return f.ext.toLower() != want; });
        }
        return [this, seq, rows, scores = fused.scores, apps]() mutable {
            if (seq != searchSeq)
                return;
            ScoreMap map;
            for (auto it = scores.cbegin(); it != scores.cend(); ++it)
                map.insert(it.key(), it.value());
            setSemanticScores(map);
            if (!apps.isEmpty())
                rows.removeIf([](const ScannedFile& f) { return f.id < 0; });
            publishResults(rows, apps);
        };
    });
}

void AppState::recomputeSearchFacets(const QString& text)
{
    const QString trimmed = text.trimmed();
    const QStringList terms = SearchPipeline::queryTerms(text);
    if (trimmed.isEmpty() || terms.isEmpty()) {
        setSearchFacetGroups({});
        setSearchFacetExts({});
        lastFacetKey.clear();
        return;
    }
    const QString key = trimmed + QLatin1Char('|') + scopeRootPath().value_or(QString());
    if (key == lastFacetKey)
        return;
    lastFacetKey = key;
    std::shared_ptr<SQLiteStore> st = m_store;
    const OptText scope = scopeRootPath();
    const QString order = orderSQL();
    const bool fts = ftsReady();
    const SearchPipeline::ContentQuery content = SearchPipeline::contentQuery(text);
    inBackground(facetRun, [this, st, terms, content, scope, order, fts]() -> std::function<void()> {
        std::vector<ScannedFile> enriched = st->searchEnriched(terms, std::nullopt, scope, kFacetFetch, order);
        const std::vector<ScannedFile> inText =
            st->searchContent(content.words, content.phrases, std::nullopt, scope, kFacetFetch, order);
        const Files byName = SearchPipeline::nameHits(*st, terms, std::nullopt, scope, kFacetFetch, order, fts);
        CountMap groups;
        ExtCountsByGroup exts;
        QSet<qint64> counted;
        auto count = [&](const ScannedFile& f) {
            if (f.isDir || counted.contains(f.id))
                return;
            counted.insert(f.id);
            const auto g = TypeGroups::group(f.ext);
            if (!g)
                return;
            groups[*g] += 1;
            exts[*g][f.ext.toLower()] += 1;
        };
        for (const ScannedFile& f : enriched)
            count(f);
        for (const ScannedFile& f : inText)
            count(f);
        for (const ScannedFile& f : byName)
            count(f);
        return [this, groups, exts] {
            setSearchFacetGroups(groups);
            setSearchFacetExts(exts);
        };
    });
}

qint64 AppState::displayGroupCount(const QString& group) const
{
    return (sourceScope() ? scopedGroupCounts() : groupCounts()).value(group, 0);
}

std::optional<ScannedFile> AppState::selectedFile() const
{
    if (selectedFileObj())
        return selectedFileObj();
    if (!displayResults().isEmpty())
        return displayResults().front();
    return std::nullopt;
}

QStringList AppState::selectedResultPaths() const
{
    QStringList out;
    for (const ScannedFile& f : displayResults())
        if (selectedResultIDs().contains(f.id))
            out << f.path;
    return out;
}

qint64 AppState::searchFacetTotal() const
{
    qint64 total = 0;
    for (qint64 n : searchFacetGroups())
        total += n;
    return total;
}

void AppState::loadInstalledApps()
{
    const QStringList folders = applicationFolders;
    inBackground([this, folders]() -> std::function<void()> {
        Files apps = DesktopApps::load(folders);
        return [this, apps] { setInstalledApps(apps); };
    });
}

AppState::Files AppState::appMatches(const QString& text, int limit) const
{
    return DesktopApps::matches(installedApps(), text, limit);
}

AppState::Files AppState::quickSearch(const QString& text, int limit)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {};
    return appMatches(trimmed, kAppLimit) + runSearch(trimmed, std::nullopt, scopeRootPath(), limit);
}
