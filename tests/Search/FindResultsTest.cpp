// The result query of Find, the palette feed and application entries on a
// real index in a temporary home, with a manual executor deciding when the
// background searches finish.
#include "tests/AppState/AppStateFixture.h"

#include "Model/Models/SettingsKeys.h"
#include "Model/Models/TypeGroups.h"
#include "Model/Search/SearchExecutor.h"
#include "Model/Search/SearchPipeline.h"
#include "tests/Search/SearchTestSupport.h"
#include "tests/support/Names.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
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
        state->search()->executor = exec;
        // The tests run each query themselves; filter changes start none.
        state->find()->suppressFilterRefresh = true;
        state->facts()->setHasEmbeddings(false);
        state->search()->queryEmbedder = [](const QString&) { return std::optional<std::vector<float>>(axis(0)); };
        state->apps()->setApps({app(-1, "Budgeteer"), app(-2, "Calculator")});
    }

    std::shared_ptr<ManualExecutor> exec = std::make_shared<ManualExecutor>();
};

TEST_F(FindResults, EmptyTextListsNewestFirstWithoutFacets)
{
    state->find()->setTypeFilter(QStringLiteral("PDF"));
    state->find()->refreshResults();
    EXPECT_EQ(exec->jobs.size(), 1u); // the listing, and no facets
    exec->drain();
    EXPECT_EQ(namesOf(state->find()->displayResults()), (QStringList{"report.pdf", "manual.pdf", "old report.pdf"}));
    EXPECT_FALSE(state->find()->resultsCapped());
    EXPECT_TRUE(state->find()->searchFacetGroups().isEmpty());
    EXPECT_EQ(state->find()->selectedFileObj()->name, "report.pdf");
}

// Browse's count line tells files from folders, so it agrees with "All
// files", which counts files only.
TEST_F(FindResults, TheCountLineTellsFilesFromFolders)
{
    state->find()->refreshResults();
    exec->drain();
    ASSERT_EQ(state->find()->resultCount(), 8);
    EXPECT_EQ(state->find()->resultCountText(), "7 files · 1 folder");
    state->find()->setTypeFilter(QStringLiteral("PDF"));
    state->find()->refreshResults();
    exec->drain();
    EXPECT_EQ(state->find()->resultCountText(), "3 files");
}

TEST_F(FindResults, ExtensionQueryListsThatExtensionOnly)
{
    state->facts()->setHasEmbeddings(true);
    state->find()->setExtFilter(QStringLiteral("xlsx")); // ignored on this path
    state->find()->setSearchText(QStringLiteral(".pdf"));
    state->find()->refreshResults();
    exec->drain();
    EXPECT_EQ(namesOf(state->find()->displayResults()), (QStringList{"report.pdf", "manual.pdf", "old report.pdf"}));
    EXPECT_TRUE(state->find()->semanticScores().isEmpty());
    EXPECT_EQ(state->find()->resultCount(), 3);
}

TEST_F(FindResults, SynchronousSearchPutsApplicationsFirst)
{
    state->find()->setSearchText(QStringLiteral("budget"));
    state->find()->refreshResults();
    exec->drain();
    const QStringList got = namesOf(state->find()->displayResults());
    ASSERT_GE(got.size(), 4);
    EXPECT_EQ(got[0], "Budgeteer");
    EXPECT_EQ(got[1], "Budget.xlsx"); // exact stem beats the prefix match
    EXPECT_TRUE(got.contains("budget2024.xlsx"));
    EXPECT_TRUE(got.contains("beach.jpg")); // found through its analysis
    EXPECT_TRUE(state->find()->semanticScores().isEmpty());

    // A type filter drops the application entries.
    state->find()->setTypeFilter(QStringLiteral("Spreadsheets"));
    state->find()->refreshResults();
    exec->drain();
    EXPECT_EQ(namesOf(state->find()->displayResults()), (QStringList{"Budget.xlsx", "budget2024.xlsx"}));
}

TEST_F(FindResults, CombinedSearchPublishesInTheBackground)
{
    state->facts()->setHasEmbeddings(true);
    state->find()->setSearchText(QStringLiteral("holiday budget"));
    const QStringList before = namesOf(state->find()->displayResults());
    state->find()->refreshResults();
    EXPECT_EQ(namesOf(state->find()->displayResults()), before); // nothing until the search comes back
    ASSERT_EQ(exec->jobs.size(), 1u); // the search, which also gives the facets
    exec->finish(0);
    const QStringList got = namesOf(state->find()->displayResults());
    ASSERT_FALSE(got.isEmpty());
    EXPECT_EQ(got.front(), "beach.jpg");
    EXPECT_FLOAT_EQ(state->find()->semanticScores().value(state->find()->displayResults().front().id), 1.0f);
}

TEST_F(FindResults, OnlyTheLatestSearchPublishes)
{
    state->facts()->setHasEmbeddings(true);
    state->find()->setSearchText(QStringLiteral("manual"));
    state->find()->refreshResults();
    state->find()->setSearchText(QStringLiteral("report"));
    state->find()->refreshResults();
    std::vector<size_t> searches;
    for (size_t i = 0; i < exec->jobs.size(); ++i)
        searches.push_back(i);
    // Finish the newer search first, the older one last: the older is dropped.
    for (auto it = searches.rbegin(); it != searches.rend(); ++it)
        exec->finish(*it);
    EXPECT_TRUE(namesOf(state->find()->displayResults()).contains("report.pdf"));
    EXPECT_FALSE(namesOf(state->find()->displayResults()).contains("manual.pdf"));

    // A plain search after a combined one: the late combined result is dropped too.
    state->find()->setSearchText(QStringLiteral("beach"));
    state->find()->refreshResults();
    const size_t pending = exec->jobs.size() - 1;
    state->facts()->setHasEmbeddings(false);
    state->find()->setSearchText(QStringLiteral("manual"));
    state->find()->refreshResults();
    const size_t plain = exec->jobs.size() - 1;
    exec->finish(plain);
    exec->finish(pending);
    EXPECT_EQ(namesOf(state->find()->displayResults()), (QStringList{"manual.pdf"}));
}

// Meaning mode lists the closest files first, whatever the listing's sort:
// two queries with different answers give different tops.
TEST_F(FindResults, MeaningModeRanksTheWholeIndexByMeaningWhateverTheSort)
{
    SQLiteStore& st = openStore();
    std::vector<float> nearManual = axis(1);
    nearManual[0] = 0.5f; // a little of both, newest of the three
    st.saveEmbedding(QStringLiteral("/h/docs/Budget.xlsx"), nearManual);
    state->search()->queryEmbedder = [](const QString& text) {
        return std::optional<std::vector<float>>(text.contains("sea") ? axis(0) : axis(1));
    };
    state->facts()->setHasEmbeddings(true);
    state->find()->setSearchMode(SearchMode::semantic);
    state->find()->setTypeFilter(QStringLiteral("PDF")); // does not restrict this mode
    struct Case {
        const char* query;
        QStringList order;
    } cases[] = {
        {"salty waves by the seaside", {"beach.jpg", "Budget.xlsx", "manual.pdf"}},
        {"how to assemble the shelf", {"manual.pdf", "Budget.xlsx", "beach.jpg"}},
    };
    for (const Case& c : cases) {
        for (const SortField field : {SortField::modified, SortField::name, SortField::size, SortField::type}) {
            for (const bool ascending : {false, true}) {
                state->find()->setSortField(field);
                state->find()->setSortAscending(ascending);
                state->find()->setSearchText(QString::fromUtf8(c.query));
                state->find()->refreshResults();
                exec->finish(exec->jobs.size() - 1);
                EXPECT_EQ(namesOf(state->find()->displayResults()), c.order)
                    << c.query << " sorted by " << int(field) << (ascending ? " ascending" : " descending");
            }
        }
    }
    EXPECT_EQ(state->find()->semanticScores().size(), 3);
    EXPECT_FALSE(state->find()->resultsCapped());
}

// A search by meaning that cannot run matches names and content instead and
// says why; one that runs, or a search of another mode, says nothing.
TEST_F(FindResults, MeaningModeWithoutMeaningSaysSoAndMatchesNames)
{
    using Embedded = std::optional<std::vector<float>>;
    struct Case {
        const char* what;
        SearchMode mode;
        bool hasEmbeddings;
        Embedded vector;
        const char* note;
    } cases[] = {
        {"no file has a vector yet", SearchMode::semantic, false, axis(0),
         "No file can be matched by meaning yet: none has been prepared for AI. These are matches by name and content."},
        {"the query gets no vector", SearchMode::semantic, true, std::nullopt,
         "These words can't be matched by meaning (or the word data meaning search needs isn't installed). These are "
         "matches by name and content."},
        {"a search by meaning", SearchMode::semantic, true, axis(0), ""},
        {"a smart search without vectors", SearchMode::precise, false, axis(0), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        state->facts()->setHasEmbeddings(c.hasEmbeddings);
        state->search()->queryEmbedder = [v = c.vector](const QString&) { return v; };
        state->find()->setSearchMode(c.mode);
        state->find()->setSearchText(QStringLiteral("budget"));
        state->find()->refreshResults();
        exec->drain();
        EXPECT_EQ(state->find()->meaningNote(), QString::fromUtf8(c.note));
        const QStringList got = namesOf(state->find()->displayResults());
        if (QByteArray(c.note).isEmpty() && c.mode == SearchMode::semantic)
            EXPECT_EQ(got.value(0), "beach.jpg") << "ranked by meaning";
        else
            EXPECT_TRUE(got.contains("Budget.xlsx")) << "matched by name";
    }
}

// The type sidebar counts the query's own results: every row counts in
// "All types" (those of no type group under the empty name), typed files in
// their group and extension.
TEST_F(FindResults, FacetsCountTheResultsByGroupAndExtension)
{
    state->find()->setSearchText(QStringLiteral("report"));
    state->find()->refreshResults();
    ASSERT_EQ(exec->jobs.size(), 1u); // the search, which also gives the facets
    exec->finish(0);
    EXPECT_EQ(state->find()->searchFacetGroups(), (QMap<QString, qint64>{{"PDF", 2}}));
    EXPECT_EQ(state->find()->searchFacetExts().value("PDF"), (QMap<QString, qint64>{{"pdf", 2}}));
    EXPECT_EQ(state->find()->searchFacetTotal(), state->find()->resultCount());

    // Changing only the type filter repeats the search but not the facets.
    state->find()->setTypeFilter(QStringLiteral("Images"));
    state->find()->refreshResults();
    EXPECT_EQ(exec->jobs.size(), 2u); // the search alone
    exec->drain();
    EXPECT_EQ(state->find()->searchFacetGroups(), (QMap<QString, qint64>{{"PDF", 2}}));
    EXPECT_EQ(state->find()->displayGroupCount(QStringLiteral("Nope")), 0);

    // A new query under the type filter counts the whole query in a search
    // of its own: the same counts the unfiltered results then give.
    state->find()->setSearchText(QStringLiteral("budget"));
    state->find()->refreshResults();
    EXPECT_EQ(exec->jobs.size(), 4u); // the facets' search, then the filtered one
    exec->drain();
    const QMap<QString, qint64> narrowed = state->find()->searchFacetGroups();
    EXPECT_EQ(narrowed.value("Images"), 2); // the photo by name, the beach by its caption
    EXPECT_EQ(narrowed.value("Spreadsheets"), 2) << narrowed.keys().join(",").toStdString();
    EXPECT_GE(narrowed.value(QString()), 1) << "the application counts in All types";
    EXPECT_LT(state->find()->resultCount(), state->find()->searchFacetTotal());
    state->find()->setTypeFilter(std::nullopt);
    state->find()->refreshResults();
    EXPECT_EQ(exec->jobs.size(), 5u); // the search alone
    exec->drain();
    EXPECT_EQ(state->find()->searchFacetGroups(), narrowed);
    EXPECT_EQ(state->find()->resultCount(), state->find()->searchFacetTotal());
}

// The same query run again after the index gained files: a search made
// while the first scan runs, then Return once it has ended, or "All types"
// picked after that. The sidebar counts the files found now, not those of
// the first run, with or without a type picked.
TEST_F(FindResults, ARepeatedQueryCountsWhatTheIndexHoldsNow)
{
    const struct {
        const char* name;
        std::optional<QString> typeFilter;
        bool submitted; // Return in the field; else a filter's own refresh
        qsizetype shown;
    } cases[] = {
        {"Return, no type picked", std::nullopt, true, 3},
        {"Return, a type picked", QStringLiteral("PDF"), true, 2},
        {"a filter change, no type left picked", std::nullopt, false, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString word = QStringLiteral("harbour") + QString::number(int(&c - cases));
        FindState& find = *state->find();
        find.setTypeFilter(std::nullopt);
        find.setSearchText(word);
        state->find()->submitSearch();
        exec->drain();
        ASSERT_EQ(find.resultCount(), 0);
        EXPECT_EQ(state->find()->searchFacetTotal(), 0);

        addFiles({entry("/h/new/" + word + " tides.pdf", 700), entry("/h/new/" + word + " charts.pdf", 710),
                  entry("/h/new/" + word + " fees.xlsx", 720)});
        find.setTypeFilter(c.typeFilter);
        if (c.submitted)
            state->find()->submitSearch();
        else
            state->find()->refreshResults();
        exec->drain();
        EXPECT_EQ(find.resultCount(), c.shown);
        EXPECT_EQ(find.searchFacetGroups(), (QMap<QString, qint64>{{"PDF", 2}, {"Spreadsheets", 1}}));
        EXPECT_EQ(state->find()->searchFacetTotal(), 3);
    }
}

TEST_F(FindResults, SelectionFollowsResults)
{
    state->find()->setSearchText(QStringLiteral("report"));
    state->find()->refreshResults();
    exec->drain();
    const ScannedFile second = state->find()->displayResults().at(1);
    state->find()->setSelectedFileObj(second);
    state->find()->setTypeFilter(QStringLiteral("PDF"));
    state->find()->refreshResults();
    exec->drain();
    EXPECT_EQ(state->find()->selectedFileObj()->id, second.id); // still among the results: kept

    state->find()->setSearchText(QStringLiteral("beach"));
    state->find()->setTypeFilter(std::nullopt);
    state->find()->refreshResults();
    exec->drain();
    EXPECT_EQ(state->find()->selectedFileObj()->name, "beach.jpg");
    ASSERT_TRUE(state->detail()->selectedAnalysis());
    EXPECT_EQ(state->detail()->selectedAnalysis()->summary, "a budget holiday");

    state->find()->setSearchText(QStringLiteral("nothingmatchesthis"));
    state->find()->refreshResults();
    exec->drain();
    EXPECT_FALSE(state->find()->selectedFile());
}

TEST_F(FindResults, RowOperationsOfTheScreen)
{
    FindState& find = *state->find();
    QStringList revealed;
    state->fileActions()->revealInFiles = [&](const QString& path) { revealed << path; };
    find.setSearchText(QStringLiteral("budget"));
    find.refreshResults();
    exec->drain();
    const auto rows = find.displayResults();
    ASSERT_GE(rows.size(), 3);
    ASSERT_LT(rows[0].id, 0) << "the application comes first";

    find.selectRow(2);
    EXPECT_EQ(find.selectedFileObj()->id, rows[2].id);
    find.selectRow(int(rows.size())); // past the end: kept
    EXPECT_EQ(find.selectedFileObj()->id, rows[2].id);
    find.revealSelected();
    EXPECT_EQ(revealed, QStringList{rows[2].path});

    // Applications are never ticked; files toggle.
    find.toggleResultSelection(rows[0].id);
    find.toggleResultSelection(rows[1].id);
    find.toggleResultSelection(rows[2].id);
    find.toggleResultSelection(rows[2].id);
    EXPECT_EQ(find.selectedResultIDs(), FindState::IdSet{rows[1].id});
    EXPECT_EQ(find.selectedResultPaths(), QStringList{rows[1].path});
}

TEST_F(FindResults, ClearingRecentSearchesForgetsTheSavedList)
{
    state->find()->recordSearch(QStringLiteral("budget"));
    ASSERT_TRUE(settings().contains(SettingsKeys::recentSearches));
    state->find()->clearRecentSearches();
    EXPECT_TRUE(state->find()->recentSearches().isEmpty());
    EXPECT_FALSE(settings().contains(SettingsKeys::recentSearches));
    stop();
    start();
    EXPECT_TRUE(state->find()->recentSearches().isEmpty());
}

TEST_F(FindResults, ResultsAreCappedAtOneThousand)
{
    QList<ScannedFile> many;
    for (int i = 0; i < 1002; ++i)
        many << entry(QStringLiteral("/h/bulk/f%1.txt").arg(i), 1000 + i);
    addFiles(many);
    state->find()->refreshResults();
    exec->drain();
    EXPECT_TRUE(state->find()->resultsCapped());
    EXPECT_EQ(state->find()->displayResults().size(), 1000);
    EXPECT_EQ(state->find()->displayResults().front().name, "f1001.txt");
}

// A full answer reaches the list as one reset, whatever it replaces: no rows
// are inserted or removed one by one, and the same answer again announces
// nothing (the cards on screen stay).
TEST_F(FindResults, AThousandRowAnswerReachesTheListAsOneReset)
{
    QList<ScannedFile> many;
    for (int i = 0; i < 1002; ++i) {
        many << entry(QStringLiteral("/h/bulk/alpha-%1.txt").arg(i), 1000 + i);
        many << entry(QStringLiteral("/h/bulk/omega-%1.txt").arg(i), 1000 + i);
    }
    addFiles(many);
    FileRowModel* rows = state->find()->results();
    QAbstractItemModelTester tester(rows, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy resets(rows, &QAbstractItemModel::modelReset);
    QSignalSpy inserts(rows, &QAbstractItemModel::rowsInserted);
    QSignalSpy removes(rows, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changes(rows, &QAbstractItemModel::dataChanged);

    const struct {
        const char* query;
        int resets;
        const char* first;
    } answers[] = {
        {"alpha", 1, "alpha-1001.txt"}, // from no rows
        {"omega", 2, "omega-1001.txt"}, // 1,000 other files
        {"omega", 2, "omega-1001.txt"}, // the same files again
    };
    for (const auto& a : answers) {
        state->find()->setSearchText(QString::fromLatin1(a.query));
        state->find()->refreshResults();
        exec->drain();
        EXPECT_EQ(resets.size(), a.resets) << a.query;
        ASSERT_EQ(rows->rowCount(), 1000) << a.query;
        EXPECT_EQ(rows->index(0).data(FileRowModel::NameRole).toString(), a.first);
        EXPECT_EQ(namesOf(rows->files()), namesOf(state->find()->displayResults()));
    }
    EXPECT_EQ(inserts.size(), 0);
    EXPECT_EQ(removes.size(), 0);
    EXPECT_EQ(changes.size(), 0);
}

TEST_F(FindResults, OfflineSourcesAreHiddenUnlessScopedInside)
{
    addFiles({entry("/media/u/Photo/a.jpg", 700), entry("/media/u/Photo2/b.jpg", 700)});
    state->search()->setOfflineSourcePaths({QStringLiteral("/media/u/Photo")});
    state->find()->setSearchText(QStringLiteral(".jpg"));
    state->find()->refreshResults();
    exec->drain();
    EXPECT_EQ(namesOf(state->find()->displayResults()), (QStringList{"b.jpg", "beach.jpg"}));
    state->find()->setScopeRootPath(QStringLiteral("/media/u/Photo"));
    state->find()->refreshResults();
    exec->drain();
    EXPECT_EQ(namesOf(state->find()->displayResults()), (QStringList{"a.jpg"}));
}

TEST_F(FindResults, QuickSearch)
{
    LatestRun run;
    QObject panel;
    std::optional<QStringList> got;
    auto search = [&](const char* text) {
        state->palette()->quickSearch(run, &panel, QString::fromUtf8(text), 24,
                                      [&](const QList<ScannedFile>& rows) { got = namesOf(rows); });
    };
    const size_t before = exec->jobs.size();
    search("  ");
    EXPECT_EQ(exec->jobs.size(), before); // a blank query searches nothing
    search("calc");
    exec->drain();
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, (QStringList{"Calculator"}));
}

// ---- Palette feed ----

TEST_F(FindResults, PaletteGroupsAndTopHit)
{
    state->palette()->setPaletteQuery(QStringLiteral("budget"));
    state->palette()->paletteRefresh();
    exec->finish(exec->jobs.size() - 1);
    // No name equals the query; the first that begins with it is the application.
    ASSERT_TRUE(state->palette()->paletteTopHit());
    EXPECT_EQ(state->palette()->paletteTopHit()->name, "Budgeteer");
    ASSERT_FALSE(state->palette()->paletteGroups().isEmpty());
    EXPECT_EQ(state->palette()->paletteGroups().front().title, "Spreadsheets");
    EXPECT_EQ(namesOf(state->palette()->paletteGroups().front().items), (QStringList{"Budget.xlsx", "budget2024.xlsx"}));
    EXPECT_EQ(state->palette()->paletteFlat().front().name, "Budgeteer");
    EXPECT_EQ(state->palette()->paletteTotal(), state->palette()->paletteFlat().size());
    EXPECT_EQ(state->palette()->paletteSelection(), 0);

    // An application named as typed is the top hit.
    state->palette()->setPaletteQuery(QStringLiteral("Calculator"));
    state->palette()->paletteRefresh();
    exec->finish(exec->jobs.size() - 1);
    EXPECT_EQ(state->palette()->paletteTopHit()->name, "Calculator");

    // Spaces only clear the palette.
    state->palette()->setPaletteQuery(QStringLiteral("   "));
    state->palette()->paletteRefresh();
    EXPECT_FALSE(state->palette()->paletteTopHit());
    EXPECT_TRUE(state->palette()->paletteFlat().isEmpty());
    EXPECT_EQ(state->palette()->paletteTotal(), 0);
    EXPECT_FALSE(state->palette()->palettePick());
    state->palette()->paletteMove(1);
    EXPECT_EQ(state->palette()->paletteSelection(), 0);
}

TEST_F(FindResults, LatePaletteResultIsDropped)
{
    state->palette()->setPaletteQuery(QStringLiteral("manual"));
    state->palette()->paletteRefresh();
    const size_t first = exec->jobs.size() - 1;
    state->palette()->setPaletteQuery(QStringLiteral("beach"));
    state->palette()->paletteRefresh();
    exec->finish(exec->jobs.size() - 1);
    exec->finish(first);
    EXPECT_EQ(state->palette()->paletteTopHit()->name, "beach.jpg");

    // Cleared after a search started: the late result does not come back.
    state->palette()->setPaletteQuery(QStringLiteral("manual"));
    state->palette()->paletteRefresh();
    const size_t pending = exec->jobs.size() - 1;
    state->palette()->setPaletteQuery(QString());
    state->palette()->paletteRefresh();
    exec->finish(pending);
    EXPECT_TRUE(state->palette()->paletteFlat().isEmpty());
}

TEST_F(FindResults, PaletteMoveStaysInRange)
{
    state->palette()->setPaletteQuery(QStringLiteral("report"));
    state->palette()->paletteRefresh();
    exec->finish(exec->jobs.size() - 1);
    const qint64 n = state->palette()->paletteFlat().size();
    ASSERT_GE(n, 2);
    state->palette()->paletteMove(-1);
    EXPECT_EQ(state->palette()->paletteSelection(), 0);
    state->palette()->paletteMove(int(n) + 5);
    EXPECT_EQ(state->palette()->paletteSelection(), n - 1);
    EXPECT_EQ(state->palette()->palettePick()->id, state->palette()->paletteFlat().back().id);
}

// Submitting a search remembers it among the recent searches and runs it: at
// once in the index modes, through the question's keywords in the AI mode.
TEST_F(FindResults, SubmitRemembersTheQueryAndRunsTheSearch)
{
    state->find()->setRecentSearches({QStringLiteral("Report"), QStringLiteral("beach")});
    state->find()->setSearchText(QStringLiteral(" report "));
    state->find()->submitSearch();
    exec->drain();
    EXPECT_EQ(state->find()->recentSearches(), (QStringList{"report", "beach"})); // trimmed, no repeat in another case
    EXPECT_EQ(state->find()->submittedQuery(), " report ");
    EXPECT_EQ(namesOf(state->find()->displayResults()), (QStringList{"report.pdf", "old report.pdf"}));

    // One character is searched but not remembered.
    state->find()->setSearchText(QStringLiteral("m"));
    state->find()->submitSearch();
    exec->drain();
    EXPECT_EQ(state->find()->recentSearches(), (QStringList{"report", "beach"}));
    EXPECT_TRUE(namesOf(state->find()->displayResults()).contains("manual.pdf"));

    state->find()->keywordSource = [](const QString&) { return QStringList{QStringLiteral("manual")}; };
    state->find()->setSearchMode(SearchMode::ai);
    state->find()->setSearchText(QStringLiteral("where is the printer manual"));
    state->find()->submitSearch();
    exec->drain();
    EXPECT_EQ(state->find()->recentSearches().front(), "where is the printer manual");
    ASSERT_TRUE(waitUntil([this] { return !state->find()->aiThinking(); }));
    EXPECT_EQ(state->find()->aiKeywords(), (QStringList{"manual"}));
    EXPECT_EQ(namesOf(state->find()->displayResults()), (QStringList{"manual.pdf"}));
}

// A search link runs its search once: one combined search in the
// background (its results give the facets), one query embedded.
TEST_F(FindResults, SearchLinkSearchesOnce)
{
    int embedded = 0;
    state->search()->queryEmbedder = [&embedded](const QString&) {
        ++embedded;
        return std::optional<std::vector<float>>(axis(0));
    };
    state->facts()->setHasEmbeddings(true);
    state->links()->handleIncomingLink(QStringLiteral("korvane://search?q=holiday%20budget"));
    EXPECT_EQ(exec->jobs.size(), 1u);
    exec->drain();
    EXPECT_EQ(embedded, 1);
    EXPECT_EQ(state->find()->recentSearches().front(), "holiday budget");
    ASSERT_FALSE(state->find()->displayResults().isEmpty());
    EXPECT_EQ(state->find()->displayResults().front().name, "beach.jpg");
}

// Typing in the palette starts one ranked search per settled query and no
// other background work.
TEST_F(FindResults, PaletteKeyPressesStartOneSearch)
{
    timers->advance(1000); // the start-up refresh of the empty query
    const size_t before = exec->jobs.size();
    for (const char* typed : {"b", "be", "bea", "beach"}) {
        state->palette()->setPaletteQuery(QString::fromUtf8(typed));
        timers->advance(50);
    }
    timers->advance(200);
    ASSERT_EQ(exec->jobs.size(), before + 1);
    exec->drain();
    EXPECT_EQ(state->palette()->paletteTopHit()->name, "beach.jpg");
}

// ---- The newest search publishes; the lists the screen binds to ----

// Two searches started back to back, the first one slower: its late result
// never lands on the newer one's, on every path (plain, extension, combined).
TEST_F(FindResults, AnOlderSlowerSearchNeverOverwritesANewerOne)
{
    struct Case {
        const char* first;
        const char* second;
        bool embeddings;
        QStringList expected;
    };
    const Case cases[] = {
        {"manual", "beach", false, {"beach.jpg"}},
        {".pdf", ".png", false, {"budget-photo.png"}},
        {"manual", ".xlsx", false, {"Budget.xlsx", "budget2024.xlsx"}},
        {"manual", "holiday", true, {"beach.jpg"}},
    };
    for (const Case& c : cases) {
        state->facts()->setHasEmbeddings(c.embeddings);
        state->find()->setSearchText(QString::fromUtf8(c.first));
        state->find()->refreshResults();
        const size_t older = exec->jobs.size() - 1;
        state->find()->setSearchText(QString::fromUtf8(c.second));
        state->find()->refreshResults();
        const size_t newer = exec->jobs.size() - 1;
        exec->finish(newer);
        EXPECT_EQ(namesOf(state->find()->displayResults()), c.expected) << c.second;
        exec->finish(older); // the slower, older search ends last
        EXPECT_EQ(namesOf(state->find()->displayResults()), c.expected) << c.first << " after " << c.second;
        EXPECT_EQ(state->find()->submittedQuery(), QString::fromUtf8(c.second));
        exec->drain();
    }
}

// A browse listing started after a search wins over it, and a search started
// after a listing wins over that.
TEST_F(FindResults, SearchesAndBrowseListingsShareOneNewestRun)
{
    state->find()->setSearchText(QStringLiteral("manual"));
    state->find()->refreshResults();
    const size_t search = exec->jobs.size() - 1;
    state->find()->browseRoot(QStringLiteral("/h/pics"));
    const size_t listing = exec->jobs.size() - 1;
    exec->finish(listing);
    exec->finish(search);
    EXPECT_EQ(state->find()->browsePath(), QStringLiteral("/h/pics"));
    EXPECT_FALSE(namesOf(state->find()->displayResults()).contains("manual.pdf"));

    state->find()->browseRoot(QStringLiteral("/h/docs"));
    const size_t docs = exec->jobs.size() - 1;
    state->find()->refreshResults();
    exec->finish(exec->jobs.size() - 1);
    exec->finish(docs);
    EXPECT_FALSE(state->find()->browsePath());
    EXPECT_EQ(namesOf(state->find()->displayResults()), (QStringList{"manual.pdf"}));
}

TEST_F(FindResults, TheResultListFollowsTheResultsAndTheSelectionByRow)
{
    FileRowModel* rows = state->find()->results();
    QAbstractItemModelTester tester(rows, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy resets(rows, &QAbstractItemModel::modelReset);
    QSignalSpy changes(rows, &QAbstractItemModel::dataChanged);

    state->find()->setSearchText(QStringLiteral("report"));
    state->find()->refreshResults();
    exec->drain();
    EXPECT_EQ(resets.size(), 1);
    EXPECT_EQ(namesOf(rows->files()), namesOf(state->find()->displayResults()));
    ASSERT_EQ(rows->count(), 2);

    const qint64 second = state->find()->displayResults().at(1).id;
    state->find()->toggleSearchSelect(second);
    EXPECT_EQ(resets.size(), 1); // marked by row
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes.at(0).at(0).value<QModelIndex>().row(), 1);
    EXPECT_TRUE(rows->index(1).data(FileRowModel::SelectedRole).toBool());
    EXPECT_FALSE(rows->index(0).data(FileRowModel::SelectedRole).toBool());

    state->find()->setSearchText(QStringLiteral("beach"));
    state->find()->refreshResults();
    exec->drain();
    EXPECT_EQ(resets.size(), 2); // other files: a new list
    EXPECT_EQ(namesOf(rows->files()), QStringList{"beach.jpg"});
}
