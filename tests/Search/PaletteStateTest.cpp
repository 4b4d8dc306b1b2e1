// The palette's state object on its own, over a real index in a temporary
// home: typing settles into one search on the pool (an extension query
// included), nothing is searched on the UI thread, and the results reach the
// list models QML binds to.
#include "Model/Search/InstalledApps.h"
#include "Model/Search/LibrarySearch.h"
#include "Model/Search/PaletteState.h"
#include "Model/Store/SQLiteStore.h"
#include "tests/AppState/AppStateFixture.h"
#include "tests/Search/SearchTestSupport.h"

#include <QAbstractItemModelTester>

namespace {

class PaletteStateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        store = std::make_shared<SQLiteStore>();
        store->beginScan({}, 1);
        for (const char* path : {"/h/docs/plan.pdf", "/h/docs/annual.pdf", "/h/docs/scan.pdf", "/h/docs/plans.txt",
                                 "/h/pics/planet.jpg"}) {
            ScannedFile f = fileEntry(QString::fromUtf8(path));
            f.group = f.ext == "pdf" ? "PDF" : f.ext == "jpg" ? "Images" : "Documents";
            store->write(f);
        }
        store->finishScan(false);

        FeatureContext context;
        context.timers = &timers;
        context.shareStore = [this] { return store; };
        PaletteState::Services s;
        search = std::make_unique<LibrarySearch>(context);
        search->executor = std::shared_ptr<SearchExecutor>(std::shared_ptr<SearchExecutor>(), &exec);
        search->queryEmbedder = [](const QString&) { return std::optional<std::vector<float>>(); };
        apps = std::make_unique<InstalledApps>(&search->executor);
        s.search = search.get();
        s.apps = apps.get();
        s.findQuery = [] { return SearchPipeline::Query(); };
        palette = std::make_unique<PaletteState>(context, s);
        palette->followQuery([this] { palette->paletteRefresh(); });
    }

    void type(const QString& text)
    {
        for (qsizetype n = 1; n <= text.size(); ++n) {
            palette->setPaletteQuery(text.left(n));
            timers.advance(40);
        }
    }

    TempHome home;
    std::shared_ptr<SQLiteStore> store;
    ManualTimers timers;
    ManualExecutor exec;
    std::unique_ptr<LibrarySearch> search;
    std::unique_ptr<InstalledApps> apps;
    std::unique_ptr<PaletteState> palette;
};

QStringList titles(const PaletteState& p)
{
    QStringList out;
    for (const auto& g : p.paletteGroups())
        out << g.title;
    return out;
}

} // namespace

// Key presses only restart the quiet period; the search runs on the pool
// once the query has settled, for an extension as for words.
TEST_F(PaletteStateTest, TypingSettlesIntoOneSearchOnThePool)
{
    QAbstractItemModelTester flatTester(palette->flatModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    QAbstractItemModelTester groupTester(palette->groupModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    timers.advance(PaletteState::quietMs); // the first refresh, of the empty query: no search
    EXPECT_TRUE(exec.jobs.empty());

    for (const QString& query : {QStringLiteral(".pdf"), QStringLiteral("plan")}) {
        const size_t before = exec.jobs.size();
        type(query);
        EXPECT_EQ(exec.jobs.size(), before) << "nothing while typing";
        timers.advance(PaletteState::quietMs - 40);
        ASSERT_EQ(exec.jobs.size(), before + 1) << query.toStdString();
        exec.drain();
    }
    // "plan": the exact name first, then the groups in their order.
    ASSERT_TRUE(palette->paletteTopHit());
    EXPECT_EQ(palette->paletteTopHit()->name, "plan.pdf");
    EXPECT_EQ(titles(*palette), (QStringList{"Documents", "Images"}));
    EXPECT_EQ(palette->flatModel()->count(), 3);
    EXPECT_EQ(palette->groupModel()->index(1).data(PaletteGroupModel::FirstRowRole).toInt(), 2);
    EXPECT_EQ(palette->paletteTopHitQml().toMap().value("name").toString(), "plan.pdf");
}

TEST_F(PaletteStateTest, AnExtensionListsItsFilesAfterTheMatchingApplications)
{
    ScannedFile viewer;
    viewer.id = -1;
    viewer.name = "PDF Viewer";
    viewer.ext = "app";
    viewer.group = "Applications";
    viewer.isPackage = true;
    apps->setApps({viewer});
    palette->setPaletteQuery(".pdf");
    palette->paletteRefresh();
    EXPECT_EQ(palette->paletteTotal(), 0) << "nothing before the search has run";
    exec.drain();
    EXPECT_EQ(palette->paletteTotal(), 3); // ".pdf" names no application
    EXPECT_EQ(titles(*palette), (QStringList{"PDF"}));

    palette->setPaletteQuery("pdf");
    palette->paletteRefresh();
    exec.drain();
    EXPECT_EQ(palette->paletteTotal(), 4);
    EXPECT_EQ(palette->paletteTopHit()->name, "PDF Viewer");
    EXPECT_EQ(palette->groupModel()->index(0).data(PaletteGroupModel::FirstRowRole).toInt(), 1);

    // Blank again: cleared at once, without a search.
    const size_t before = exec.jobs.size();
    palette->setPaletteQuery(" \t");
    palette->paletteRefresh();
    EXPECT_EQ(exec.jobs.size(), before);
    EXPECT_FALSE(palette->paletteTopHit());
    EXPECT_EQ(palette->flatModel()->count(), 0);
    EXPECT_EQ(palette->groupModel()->count(), 0);
    EXPECT_TRUE(palette->paletteTopHitQml().isNull());
}
