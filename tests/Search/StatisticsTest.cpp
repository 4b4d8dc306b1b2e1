// Library statistics on a real index, with a manual executor to hold the
// refresh while more requests arrive.
#include "tests/AppState/AppStateFixture.h"

#include "tests/Search/SearchTestSupport.h"

#include <QSignalSpy>
#include <QThreadPool>
#include <QUrl>

class Statistics : public AppStateTest {};

TEST_F(Statistics, OverlappingRequestsCollapseIntoOneMore)
{
    ScannedFile pdf = fileEntry("/src/a/x.pdf", 100);
    pdf.group = QStringLiteral("PDF");
    ScannedFile img = fileEntry("/src/b/y.jpg", 50);
    img.group = QStringLiteral("Images");
    addFiles({pdf, img, fileEntry("/src/a", 0, true)});
    start();
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    auto exec = std::make_shared<ManualExecutor>();
    state->search()->executor = exec;

    SuggestedRoot a;
    a.path = QStringLiteral("/elsewhere");
    a.url = QUrl::fromLocalFile(QStringLiteral("/src/a"));
    a.selected = true;
    SuggestedRoot b;
    b.path = QStringLiteral("/src/b");
    state->sources()->setRoots({a, b});

    QSignalSpy told(state->statistics(), &LibraryStatistics::indexFilesChanged);
    state->statistics()->refreshIndexStats();
    state->statistics()->refreshIndexStats();
    state->statistics()->refreshIndexStats();
    state->statistics()->refreshIndexStats();
    ASSERT_EQ(exec->jobs.size(), 1u);
    exec->finish(0);
    ASSERT_EQ(exec->jobs.size(), 2u); // exactly one follow-up
    exec->finish(1);
    EXPECT_EQ(exec->jobs.size(), 2u);
    // Each request is told once, as it comes; the follow-up tells nothing more.
    EXPECT_EQ(told.count(), 4);
    EXPECT_FALSE(state->statistics()->refreshing());

    EXPECT_EQ(state->facts()->totalIndexed(), 2);
    EXPECT_EQ(state->facts()->typeGroupNames(), (QStringList{"Images", "PDF"}));
    // Keyed by the source's location (a's is its URL's path); files only, not the folder row.
    const LibraryFacts& facts = *state->facts();
    const QString at = SourcesState::rootLocation(a), bt = SourcesState::rootLocation(b);
    EXPECT_EQ(at, "/src/a");
    EXPECT_EQ(facts.rootCounts().value(at), 1);
    EXPECT_EQ(facts.rootBytes().value(at), 100);
    EXPECT_EQ(facts.rootCounts().value(bt), 1);
    EXPECT_EQ(facts.rootEnriched().value(bt), 0); // not selected
    EXPECT_EQ(facts.rootBytes().value(bt), 0);

    // Without a scope, the ready count never exceeds the total.
    state->facts()->setAnalyzedIds({1, 2, 3, 4, 5});
    state->statistics()->refreshEnrichUniverse();
    EXPECT_EQ(state->enrichment()->enrichUniverseTotal(), 2);
    EXPECT_EQ(state->enrichment()->enrichUniverseReady(), 2);
}
