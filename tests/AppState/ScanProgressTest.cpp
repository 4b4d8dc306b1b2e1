// The onboarding scan's reports on the state object: running totals, the
// completion on the final report, and the guard against reports of a scan
// that is no longer the current one.
#include "AppStateFixture.h"

#include <QThreadPool>
#include "tests/Search/SearchTestSupport.h"

namespace {

// Feeds hand-built scan reports into the sources state and checks what reaches the facts, the
// nominated ids and the search results. Each test first marks a scan as current through
// startScanning, and a report counts only while its id equals activeScanId. A report with done set
// ends the scan and clears that id; unless it is cancelled it also starts a background read of the
// index, whose results have to be awaited.
ScanSnapshot report(qint64 id, qint64 files, QHash<QString, qint64> groups, bool done = false, bool cancelled = false)
{
    ScanSnapshot s;
    s.scanId = id;
    s.files = files;
    s.typeCounts = std::move(groups);
    s.done = done;
    s.cancelled = cancelled;
    return s;
}

} // namespace

class ScanProgressTest : public AppStateTest {
protected:
    // Sets the id and the flag by hand instead of running a scan, so a test decides alone which
    // reports arrive and when.
    AppState& startScanning(qint64 id)
    {
        AppState& st = start();
        st.sources()->activeScanId = id;
        st.sources()->setScanning(true);
        return st;
    }
};

TEST_F(ScanProgressTest, ProgressReportsPublishTotalsAndReplaceTheGroupMap)
{
    AppState& st = startScanning(7);
    st.sources()->apply(report(7, 10, {{"Images", 4}, {"PDF", 6}}));
    EXPECT_EQ(st.facts()->totalIndexed(), 10);
    EXPECT_EQ(st.facts()->groupCounts(), (QMap<QString, qint64>{{"Images", 4}, {"PDF", 6}}));
    EXPECT_GT(st.facts()->dbSizeBytes(), 0);
    st.sources()->apply(report(7, 12, {{"Code", 12}}));
    // Images and PDF from the first report are gone: each report carries the full map, and merging
    // would have left three groups here.
    EXPECT_EQ(st.facts()->groupCounts(), (QMap<QString, qint64>{{"Code", 12}}));
    EXPECT_TRUE(st.sources()->scanning());
    EXPECT_EQ(st.sources()->activeScanId, 7);
}

TEST_F(ScanProgressTest, ReportsOfAnotherScanOrWithNoScanChangeNothing)
{
    AppState& st = startScanning(7);
    st.sources()->apply(report(7, 3, {{"PDF", 3}}));
    st.sources()->apply(report(6, 99, {{"Images", 99}}, true)); // an older scan, still queued
    EXPECT_EQ(st.facts()->totalIndexed(), 3);
    EXPECT_TRUE(st.sources()->scanning());
    st.sources()->activeScanId.reset(); // stopped
    // The id matches the scan that was stopped, but with no current scan even that is refused, so
    // the 3 files stay.
    st.sources()->apply(report(7, 50, {{"PDF", 50}}, true));
    EXPECT_EQ(st.facts()->totalIndexed(), 3);
    EXPECT_EQ(st.facts()->groupCounts(), (QMap<QString, qint64>{{"PDF", 3}}));
}

TEST_F(ScanProgressTest, TheCompleteFinalReportEndsTheScanAndReadsTheIndex)
{
    addFiles({fileEntry("/a/one.txt"), fileEntry("/a/two.txt"), fileEntry("/a/three.txt")});
    execOnStore("INSERT INTO mcp_exposure(path, allow_content) VALUES('/a/one.txt', 1)");
    execOnStore("INSERT INTO analysis(path, summary) VALUES('/a/two.txt', 's')");
    // This path has no row in the file table, so it must not turn up among the analyzed ids.
    execOnStore("INSERT INTO analysis(path, summary) VALUES('/gone.txt', 's')");
    execOnStore("INSERT INTO embedding(path, dim, vec) VALUES('/a/two.txt', 1, x'00')");
    AppState& st = startScanning(9);
    // The published sets hold row ids rather than paths, hence the lookup for the comparison.
    const qint64 one = dbText("SELECT rowid FROM file WHERE path = '/a/one.txt'").toLongLong();
    const qint64 two = dbText("SELECT rowid FROM file WHERE path = '/a/two.txt'").toLongLong();

    st.sources()->apply(report(9, 3, {{"Documents", 3}}, true));
    EXPECT_FALSE(st.sources()->scanning());
    EXPECT_FALSE(st.sources()->activeScanId.has_value());
    // Read away from the UI thread.
    ASSERT_TRUE(waitUntil([&] { return st.facts()->hasEmbeddings(); }));
    EXPECT_EQ(st.access()->nominated(), QSet<qint64>{one});
    EXPECT_EQ(st.facts()->analyzedIds(), QSet<qint64>{two});

    // A second copy of the same report is dropped by the guard.
    st.facts()->setTotalIndexed(0);
    // The total was set to 0 just before, so an accepted report would show as 3.
    st.sources()->apply(report(9, 3, {{"Documents", 3}}, true));
    EXPECT_EQ(st.facts()->totalIndexed(), 0);
}

TEST_F(ScanProgressTest, ACancelledFinalReportStillEndsTheScanButCompletesNothing)
{
    addFiles({fileEntry("/a/one.txt")});
    execOnStore("INSERT INTO mcp_exposure(path, allow_content) VALUES('/a/one.txt', 1)");
    AppState& st = startScanning(4);
    // Emptied so that an id seen at the end could only come from a read made after this point.
    st.access()->setNominated({});
    st.sources()->apply(report(4, 1, {{"Documents", 1}}, true, true));
    // The totals of a cancelled report are still taken over; only the completion is skipped.
    EXPECT_EQ(st.facts()->totalIndexed(), 1);
    EXPECT_FALSE(st.sources()->scanning());
    EXPECT_FALSE(st.sources()->activeScanId.has_value());
    // Whatever the completion would have read in the background has arrived.
    QThreadPool::globalInstance()->waitForDone();
    // Results from pool threads reach this thread as events, so events are processed only after
    // the pool has finished.
    QCoreApplication::processEvents();
    EXPECT_TRUE(st.access()->nominated().isEmpty()); // the completion did not run
}

TEST_F(ScanProgressTest, AFilesBatchRequeriesResultsOnlyOnTheFindStep)
{
    addFiles({fileEntry("/a/one.txt")});
    AppState& st = startScanning(3);
    auto exec = std::make_shared<ManualExecutor>();
    // Jobs wait in this executor until drain() runs them, so an empty list shows that no query was
    // issued.
    st.search()->executor = exec;
    st.shell()->setStep(FlowStep::indexing);
    st.sources()->applyFilesBatch(3);
    EXPECT_TRUE(exec->jobs.empty());
    st.shell()->setStep(FlowStep::search);
    st.sources()->applyFilesBatch(2); // not the current scan
    EXPECT_TRUE(exec->jobs.empty());
    st.sources()->applyFilesBatch(3);
    ASSERT_EQ(exec->jobs.size(), 1u); // the result query
    exec->drain();
    EXPECT_EQ(namesOf(st.find()->displayResults()), QStringList{"one.txt"});
}
