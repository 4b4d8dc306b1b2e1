// The result query of Find, the palette feed and application entries on a
// real index in a temporary home, with a manual executor deciding when the
// background searches finish.
#include "tests/AppState/AppStateFixture.h"

#include "Model/Models/TypeGroups.h"
#include "Model/Search/SearchExecutor.h"
#include "Model/Search/SearchPipeline.h"
#include "tests/Search/SearchTestSupport.h"

#include <QThreadPool>

namespace {

ScannedFile entry(const QString& path, double modified, bool isDir = false)
{
    ScannedFile f = fileEntry(path, 10, isDir);
    f.modified = modified;
    if (!isDir)
        f.group = TypeGroups::group(f.ext);
    return f;
}

std::vector<float> axis(int i)
{
    std::vector<float> v(8, 0.0f);
    v[size_t(i)] = 1.0f;
    return v;
}

QStringList names(const QList<ScannedFile>& files)
{
    return namesOf(files);
}

ScannedFile app(qint64 id, const QString& name)
{
    ScannedFile f;
    f.id = id;
    f.name = name;
    f.path = QStringLiteral("/usr/share/applications/") + name.toLower() + QStringLiteral(".desktop");
    f.ext = QStringLiteral("app");
    f.group = QStringLiteral("Applications");
    f.isPackage = true;
    return f;
}

} // namespace

class FindResults : public AppStateTest {
protected:
    void SetUp() override
    {
        addFiles({
            entry("/h/docs/Budget.xlsx", 500),
            entry("/h/docs/budget2024.xlsx", 400),
            entry("/h/docs/report.pdf", 300),
            entry("/h/docs/old report.pdf", 100),
            entry("/h/docs/manual.pdf", 200),
            entry("/h/pics/beach.jpg", 600),
            entry("/h/pics/budget-photo.png", 50),
            entry("/h/docs", 10, true),
        });
        SQLiteStore& st = openStore();
        st.saveAnalysis(QStringLiteral("/h/pics/beach.jpg"), QStringLiteral("a budget holiday"), {}, "caption");
        st.saveEmbedding(QStringLiteral("/h/pics/beach.jpg"), axis(0));
        st.saveEmbedding(QStringLiteral("/h/docs/manual.pdf"), axis(1));
        start();
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        state->searchExecutor = exec;
        // The tests run each query themselves; filter changes start none.
        state->suppressFilterRefresh = true;
        state->setHasEmbeddings(false);
        state->queryEmbedder = [](const QString&) { return std::optional<std::vector<float>>(axis(0)); };
        state->setInstalledApps({app(-1, "Budgeteer"), app(-2, "Calculator")});
    }

    std::shared_ptr<ManualExecutor> exec = std::make_shared<ManualExecutor>();
};

TEST_F(FindResults, EmptyTextListsNewestFirstWithoutFacets)
{
    state->setTypeFilter(QStringLiteral("PDF"));
    state->refreshResults();
    EXPECT_EQ(names(state->displayResults()), (QStringList{"report.pdf", "manual.pdf", "old report.pdf"}));
    EXPECT_FALSE(state->resultsCapped());
    EXPECT_TRUE(state->searchFacetGroups().isEmpty());
    EXPECT_TRUE(exec->jobs.empty());
    EXPECT_EQ(state->selectedFileObj()->name, "report.pdf");
}

TEST_F(FindResults, ExtensionQueryListsThatExtensionOnly)
{
    state->setHasEmbeddings(true);
    state->setExtFilter(QStringLiteral("xlsx")); // ignored on this path
    state->setSearchText(QStringLiteral(".pdf"));
    state->refreshResults();
    EXPECT_EQ(names(state->displayResults()), (QStringList{"report.pdf", "manual.pdf", "old report.pdf"}));
    EXPECT_TRUE(state->semanticScores().isEmpty());
    EXPECT_EQ(state->resultCount(), 3);
}

TEST_F(FindResults, SynchronousSearchPutsApplicationsFirst)
{
    state->setSearchText(QStringLiteral("budget"));
    state->refreshResults();
    const QStringList got = names(state->displayResults());
    ASSERT_GE(got.size(), 4);
    EXPECT_EQ(got[0], "Budgeteer");
    EXPECT_EQ(got[1], "Budget.xlsx"); // exact stem beats the prefix match
    EXPECT_TRUE(got.contains("budget2024.xlsx"));
    EXPECT_TRUE(got.contains("beach.jpg")); // found through its analysis
    EXPECT_TRUE(state->semanticScores().isEmpty());

    // A type filter drops the application entries.
    state->setTypeFilter(QStringLiteral("Spreadsheets"));
    state->refreshResults();
    EXPECT_EQ(names(state->displayResults()), (QStringList{"Budget.xlsx", "budget2024.xlsx"}));
}

TEST_F(FindResults, CombinedSearchPublishesInTheBackground)
{
    state->setHasEmbeddings(true);
    state->setSearchText(QStringLiteral("holiday budget"));
    const QStringList before = names(state->displayResults());
    state->refreshResults();
    EXPECT_EQ(names(state->displayResults()), before); // nothing until the search comes back
    ASSERT_EQ(exec->jobs.size(), 2u);                // facets, then the search
    exec->finish(1);
    const QStringList got = names(state->displayResults());
    ASSERT_FALSE(got.isEmpty());
    EXPECT_EQ(got.front(), "beach.jpg");
    EXPECT_FLOAT_EQ(state->semanticScores().value(state->displayResults().front().id), 1.0f);
}

TEST_F(FindResults, OnlyTheLatestSearchPublishes)
{
    state->setHasEmbeddings(true);
    state->setSearchText(QStringLiteral("manual"));
    state->refreshResults();
    state->setSearchText(QStringLiteral("report"));
    state->refreshResults();
    std::vector<size_t> searches;
    for (size_t i = 0; i < exec->jobs.size(); ++i)
        searches.push_back(i);
    // Finish the newer search first, the older one last: the older is dropped.
    for (auto it = searches.rbegin(); it != searches.rend(); ++it)
        exec->finish(*it);
    EXPECT_TRUE(names(state->displayResults()).contains("report.pdf"));
    EXPECT_FALSE(names(state->displayResults()).contains("manual.pdf"));

    // A synchronous search after a background one: the late background result is dropped too.
    state->setSearchText(QStringLiteral("beach"));
    state->refreshResults();
    const size_t pending = exec->jobs.size() - 1;
    state->setHasEmbeddings(false);
    state->setSearchText(QStringLiteral("manual"));
    state->refreshResults();
    exec->finish(pending);
    EXPECT_EQ(names(state->displayResults()), (QStringList{"manual.pdf"}));
}

TEST_F(FindResults, MeaningModeRanksWholeIndexNewestFirst)
{
    state->setHasEmbeddings(true);
    state->setSearchMode(SearchMode::semantic);
    state->setTypeFilter(QStringLiteral("PDF")); // does not restrict this mode
    state->setSearchText(QStringLiteral("seaside"));
    state->refreshResults();
    exec->finish(exec->jobs.size() - 1);
    EXPECT_EQ(names(state->displayResults()), (QStringList{"beach.jpg", "manual.pdf"}));
    EXPECT_EQ(state->semanticScores().size(), 2);
    EXPECT_FALSE(state->resultsCapped());
}

TEST_F(FindResults, FacetsCountMatchesByGroupAndExtension)
{
    state->setSearchText(QStringLiteral("report"));
    state->refreshResults();
    ASSERT_EQ(exec->jobs.size(), 1u);
    exec->finish(0);
    EXPECT_EQ(state->searchFacetGroups(), (AppState::CountMap{{"PDF", 2}}));
    EXPECT_EQ(state->searchFacetExts().value("PDF"), (AppState::CountMap{{"pdf", 2}}));
    EXPECT_EQ(state->searchFacetTotal(), 2);

    // Changing only the type filter repeats the search but not the facets.
    state->setTypeFilter(QStringLiteral("Images"));
    state->refreshResults();
    EXPECT_EQ(exec->jobs.size(), 1u);
    EXPECT_EQ(state->displayGroupCount(QStringLiteral("Nope")), 0);
}

TEST_F(FindResults, SelectionFollowsResults)
{
    state->setSearchText(QStringLiteral("report"));
    state->refreshResults();
    const ScannedFile second = state->displayResults().at(1);
    state->setSelectedFileObj(second);
    state->setTypeFilter(QStringLiteral("PDF"));
    state->refreshResults();
    EXPECT_EQ(state->selectedFileObj()->id, second.id); // still among the results: kept

    state->setSearchText(QStringLiteral("beach"));
    state->setTypeFilter(std::nullopt);
    state->refreshResults();
    EXPECT_EQ(state->selectedFileObj()->name, "beach.jpg");
    ASSERT_TRUE(state->selectedAnalysis());
    EXPECT_EQ(state->selectedAnalysis()->summary, "a budget holiday");

    state->setSearchText(QStringLiteral("nothingmatchesthis"));
    state->refreshResults();
    EXPECT_FALSE(state->selectedFile());
}

TEST_F(FindResults, ResultsAreCappedAtOneThousand)
{
    QList<ScannedFile> many;
    for (int i = 0; i < 1002; ++i)
        many << entry(QStringLiteral("/h/bulk/f%1.txt").arg(i), 1000 + i);
    addFiles(many);
    state->refreshResults();
    EXPECT_TRUE(state->resultsCapped());
    EXPECT_EQ(state->displayResults().size(), 1000);
    EXPECT_EQ(state->displayResults().front().name, "f1001.txt");
}

TEST_F(FindResults, OfflineSourcesAreHiddenUnlessScopedInside)
{
    addFiles({entry("/media/u/Photo/a.jpg", 700), entry("/media/u/Photo2/b.jpg", 700)});
    state->setOfflineSourcePaths({QStringLiteral("/media/u/Photo")});
    state->setSearchText(QStringLiteral(".jpg"));
    state->refreshResults();
    EXPECT_EQ(names(state->displayResults()), (QStringList{"b.jpg", "beach.jpg"}));
    state->setScopeRootPath(QStringLiteral("/media/u/Photo"));
    state->refreshResults();
    EXPECT_EQ(names(state->displayResults()), (QStringList{"a.jpg"}));
}

TEST_F(FindResults, QuickSearch)
{
    EXPECT_TRUE(state->quickSearch(QStringLiteral("  "), 24).isEmpty());
    const QStringList got = names(state->quickSearch(QStringLiteral("calc"), 24));
    EXPECT_EQ(got, (QStringList{"Calculator"}));
}

// ---- Palette feed ----

TEST_F(FindResults, PaletteGroupsAndTopHit)
{
    state->setPaletteQuery(QStringLiteral("budget"));
    state->paletteRefresh();
    exec->finish(exec->jobs.size() - 1);
    // No name equals the query; the first that begins with it is the application.
    ASSERT_TRUE(state->paletteTopHit());
    EXPECT_EQ(state->paletteTopHit()->name, "Budgeteer");
    ASSERT_FALSE(state->paletteGroups().isEmpty());
    EXPECT_EQ(state->paletteGroups().front().title, "Spreadsheets");
    EXPECT_EQ(names(state->paletteGroups().front().items), (QStringList{"Budget.xlsx", "budget2024.xlsx"}));
    EXPECT_EQ(state->paletteFlat().front().name, "Budgeteer");
    EXPECT_EQ(state->paletteTotal(), state->paletteFlat().size());
    EXPECT_EQ(state->paletteSelection(), 0);

    // An application named as typed is the top hit.
    state->setPaletteQuery(QStringLiteral("Calculator"));
    state->paletteRefresh();
    exec->finish(exec->jobs.size() - 1);
    EXPECT_EQ(state->paletteTopHit()->name, "Calculator");

    // Spaces only clear the palette.
    state->setPaletteQuery(QStringLiteral("   "));
    state->paletteRefresh();
    EXPECT_FALSE(state->paletteTopHit());
    EXPECT_TRUE(state->paletteFlat().isEmpty());
    EXPECT_EQ(state->paletteTotal(), 0);
    EXPECT_FALSE(state->palettePick());
    state->paletteMove(1);
    EXPECT_EQ(state->paletteSelection(), 0);
}

TEST_F(FindResults, LatePaletteResultIsDropped)
{
    state->setPaletteQuery(QStringLiteral("manual"));
    state->paletteRefresh();
    const size_t first = exec->jobs.size() - 1;
    state->setPaletteQuery(QStringLiteral("beach"));
    state->paletteRefresh();
    exec->finish(exec->jobs.size() - 1);
    exec->finish(first);
    EXPECT_EQ(state->paletteTopHit()->name, "beach.jpg");

    // Cleared after a search started: the late result does not come back.
    state->setPaletteQuery(QStringLiteral("manual"));
    state->paletteRefresh();
    const size_t pending = exec->jobs.size() - 1;
    state->setPaletteQuery(QString());
    state->paletteRefresh();
    exec->finish(pending);
    EXPECT_TRUE(state->paletteFlat().isEmpty());
}

TEST_F(FindResults, PaletteMoveStaysInRange)
{
    state->setPaletteQuery(QStringLiteral("report"));
    state->paletteRefresh();
    exec->finish(exec->jobs.size() - 1);
    const qint64 n = state->paletteFlat().size();
    ASSERT_GE(n, 2);
    state->paletteMove(-1);
    EXPECT_EQ(state->paletteSelection(), 0);
    state->paletteMove(int(n) + 5);
    EXPECT_EQ(state->paletteSelection(), n - 1);
    EXPECT_EQ(state->palettePick()->id, state->paletteFlat().back().id);
}

// Submitting a search remembers it among the recent searches and runs it: at
// once in the index modes, through the question's keywords in the AI mode.
TEST_F(FindResults, SubmitRemembersTheQueryAndRunsTheSearch)
{
    state->setRecentSearches({QStringLiteral("Report"), QStringLiteral("beach")});
    state->setSearchText(QStringLiteral(" report "));
    state->submitSearch();
    EXPECT_EQ(state->recentSearches(), (QStringList{"report", "beach"})); // trimmed, no repeat in another case
    EXPECT_EQ(state->submittedQuery(), " report ");
    EXPECT_EQ(names(state->displayResults()), (QStringList{"report.pdf", "old report.pdf"}));

    // One character is searched but not remembered.
    state->setSearchText(QStringLiteral("m"));
    state->submitSearch();
    EXPECT_EQ(state->recentSearches(), (QStringList{"report", "beach"}));
    EXPECT_TRUE(names(state->displayResults()).contains("manual.pdf"));

    state->keywordSource = [](const QString&) { return QStringList{QStringLiteral("manual")}; };
    state->setSearchMode(SearchMode::ai);
    state->setSearchText(QStringLiteral("where is the printer manual"));
    state->submitSearch();
    EXPECT_EQ(state->recentSearches().front(), "where is the printer manual");
    ASSERT_TRUE(waitUntil([this] { return !state->aiThinking(); }));
    EXPECT_EQ(state->aiKeywords(), (QStringList{"manual"}));
    EXPECT_EQ(names(state->displayResults()), (QStringList{"manual.pdf"}));
}

// A search link runs its search once: one facet count and one combined
// search in the background, one query embedded.
TEST_F(FindResults, SearchLinkSearchesOnce)
{
    int embedded = 0;
    state->queryEmbedder = [&embedded](const QString&) {
        ++embedded;
        return std::optional<std::vector<float>>(axis(0));
    };
    state->setHasEmbeddings(true);
    state->handleIncomingLink(QStringLiteral("korvane://search?q=holiday%20budget"));
    EXPECT_EQ(exec->jobs.size(), 2u); // facets, then the search
    exec->drain();
    EXPECT_EQ(embedded, 1);
    EXPECT_EQ(state->recentSearches().front(), "holiday budget");
    ASSERT_FALSE(state->displayResults().isEmpty());
    EXPECT_EQ(state->displayResults().front().name, "beach.jpg");
}

// Typing in the palette starts one ranked search per settled query and no
// other background work.
TEST_F(FindResults, PaletteKeyPressesStartOneSearch)
{
    timers->advance(1000); // the start-up refresh of the empty query
    const size_t before = exec->jobs.size();
    for (const char* typed : {"b", "be", "bea", "beach"}) {
        state->setPaletteQuery(QString::fromUtf8(typed));
        timers->advance(50);
    }
    timers->advance(200);
    ASSERT_EQ(exec->jobs.size(), before + 1);
    exec->drain();
    EXPECT_EQ(state->paletteTopHit()->name, "beach.jpg");
}
